#pragma once

#include "Permissions.h"

#include <QWidget>
#include <functional>

// The base of every editor: it fills its controls from its entity, tells the frame whether its content may be
// saved, and saves.
class TEntityEditForm : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Set by the frame; called with true while the content may be saved, else with what is missing.
    std::function<void(bool valid, const QString& reason)> OnValidChange;
    // Set by the frame: saves as its Save button does, runs then (if any) while the editor is still open, and
    // closes; true when saved.
    std::function<bool(const std::function<void()>& then)> SaveRequested;
    // The operator changed something since the editor was loaded: closing it asks first, and Save is enabled.
    bool Modified = false;
    // Set by the frame: told when the editor becomes modified.
    std::function<void()> OnModified;
    void MarkModified() {
        if (Modified)
            return;
        Modified = true;
        if (OnModified)
            OnModified();
    }
    // Enter in the box from: true when the editor moved the focus itself (else it goes to the next field).
    virtual bool MoveOnFrom(QWidget* from) {
        static_cast<void>(from);
        return false;
    }

    virtual void LoadControls() = 0;
    // Copies the controls into the entity and saves it; a database failure raises.
    virtual void SaveEntity() = 0;
    // What the save is, for who may do it: completing an entry, changing a completed one, adding to a reference
    // book, changing a row of it that entries name.
    virtual TAct SaveAct() const = 0;
    // Whether the frame shows the entry's history beside the editor's own page (a journal entry's).
    virtual bool HasHistory() const { return false; }
    // Whether the frame shows the photos of the entry's weighings beside it (a journal entry's).
    virtual bool HasPhotos() const { return false; }

protected:
    void ReportValid(bool valid, const QString& reason = {}) {
        if (OnValidChange)
            OnValidChange(valid, valid ? QString() : reason);
    }
};
