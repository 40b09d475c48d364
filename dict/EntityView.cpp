#include "EntityView.h"

#include "DictConfig.h"
#include "DictForm.h"
#include "EditFrameForm.h"
#include "EntityEditForm.h"
#include "Entity.h"
#include "VYKInterfaceForm.h"

TEntityView::TEntityView(TEntity& entity) : Entity(entity) {}

TEntityView::TEntityView(std::unique_ptr<TEntity> owned) : Entity(*owned), Owned(std::move(owned)) {}

TEntityView::~TEntityView() {
    // the editor and the list hold on to the entity and the configuration: they go first
    EditFrameView.reset();
    DictView.reset();
    Config.reset();
}

TDictConfig* TEntityView::DictConfig() {
    if (!Config)
        Config = CreateDictConfig();
    return Config.get();
}

void TEntityView::NotifyChanged(quint16 code, quint16 flag) {
    if (!InterfaceForm)
        return;
    TMessage event;
    event.WParam = MakeEventWord(code, flag);
    event.LParam = this;
    InterfaceForm->PostEvent(event);
}

TDictForm* TEntityView::DictForm() const { return static_cast<TDictForm*>(DictView.get()); }

void TEntityView::ShowDictionary() { ShowView(false); }

void TEntityView::ShowSelector() { ShowView(true); }

void TEntityView::ShowView(bool selectMode) {
    if (!DictView) {
        auto view = std::make_unique<TDictForm>(this, DictConfig());
        view->SelectMode = selectMode;
        view->Setup();
        DictView = std::move(view);
    }
    DictForm()->ShowView();
}

TEditFrameForm* TEntityView::EditFrame() const { return static_cast<TEditFrameForm*>(EditFrameView.get()); }

void TEntityView::ShowEditor() {
    if (!EditFrameView) {
        std::unique_ptr<TEntityEditForm> editor(CreateEditForm());
        if (!editor)
            return;
        EditFrameView = std::make_unique<TEditFrameForm>(this, std::move(editor));
    }
    if (InterfaceForm)
        InterfaceForm->DockForm(EditFrame(), TopLevel);
    EditFrame()->show();
}
