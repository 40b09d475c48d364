#include "OpenEditors.h"

#include "Entity.h"
#include "EntityView.h"

#include <algorithm>

namespace {
TOpenEditors* Program = nullptr;
} // namespace

TOpenEditors* OpenEditors() { return Program; }

void SetOpenEditors(TOpenEditors* editors) { Program = editors; }

void TOpenEditors::Opened(TEntityView* editor) { Editors.push_back(editor); }

void TOpenEditors::Closed(TEntityView* editor) { std::erase(Editors, editor); }

TEntityView* TOpenEditors::Find(int kind, int id) const {
    if (id == 0)
        return nullptr;
    // an editor's entry may have been saved under a new id since it opened: its id now counts
    const auto found = std::find_if(Editors.begin(), Editors.end(), [kind, id](const TEntityView* editor) {
        return editor->Entity.Id == id && editor->Entity.TypeCode() == kind;
    });
    return found == Editors.end() ? nullptr : *found;
}
