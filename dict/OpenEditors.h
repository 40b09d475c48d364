#pragma once

#include <vector>

class TEntityView;

// The editors open in all of the program's list windows: an entry has one editor, whichever list opened it, and a
// second open brings that one forward with what was typed. The main window keeps the program's one and hands it in
// at start; without one (a tool, a test of one list) each list keeps to its own editors.
class TOpenEditors {
public:
    void Opened(TEntityView* editor);
    void Closed(TEntityView* editor);
    // The open editor of the entry of kind with id; null when none (or id is 0, a new entry).
    TEntityView* Find(int kind, int id) const;

private:
    std::vector<TEntityView*> Editors;
};

// The program's open editors; null while none was handed in.
TOpenEditors* OpenEditors();
void SetOpenEditors(TOpenEditors* editors);
