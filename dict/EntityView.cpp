/*
 * Gives an entity its list form and its editor frame, both created on first use and kept, and
 * passes their events to the view's callbacks. The entity is either borrowed or owned by the view.
 * Notifications go out as queued calls, so each callback runs from the event loop after the caller
 * has returned.
 */
#include "EntityView.h"

#include "DictConfig.h"
#include "DictForm.h"
#include "EditFrameForm.h"
#include "EntityEditForm.h"
#include "OpenEditors.h"
#include "Entity.h"
#include "VYKInterfaceForm.h"

#include <QObject>

TEntityView::TEntityView(TEntity& entity, std::unique_ptr<TQuery> rows)
    : Entity(entity), Rows(std::move(rows)), Mailbox(std::make_unique<QObject>()) {}

TEntityView::TEntityView(std::unique_ptr<TEntity> owned, std::unique_ptr<TQuery> rows)
    : Entity(*owned), Rows(std::move(rows)), Owned(std::move(owned)), Mailbox(std::make_unique<QObject>()) {}

TEntityView::~TEntityView() {
    // however it goes, an editor's view leaves the program's open editors with it
    if (TOpenEditors* editors = OpenEditors())
        editors->Closed(this);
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

void TEntityView::NotifySelected() {
    // Queued through Mailbox, which the view owns. A call still pending when the view is destroyed
    // is dropped along with the mailbox, so the captured this is not used after that.
    QMetaObject::invokeMethod(
        Mailbox.get(),
        [this] {
            if (OnSelected)
                OnSelected();
        },
        Qt::QueuedConnection);
}

void TEntityView::NotifyEditorClosed(bool saved) {
    QMetaObject::invokeMethod(
        Mailbox.get(),
        [this, saved] {
            if (OnEditorClosed)
                OnEditorClosed(this, saved);
        },
        Qt::QueuedConnection);
}

TDictForm* TEntityView::DictForm() const { return static_cast<TDictForm*>(DictView.get()); }

void TEntityView::ShowDictionary() { ShowView(false); }

void TEntityView::ShowSelector() { ShowView(true); }

void TEntityView::ShowView(bool selectMode) {
    // The form is built once, so the first call's mode stays. For example, ShowSelector after
    // ShowDictionary reuses the non-selecting form.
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
        // With no editor form from CreateEditForm, nothing is created or shown.
        if (!editor)
            return;
        EditFrameView = std::make_unique<TEditFrameForm>(this, std::move(editor));
    }
    // Docked again on every call, not only when the frame is first created.
    if (InterfaceForm)
        InterfaceForm->DockForm(EditFrame(), TopLevel);
    EditFrame()->show();
}
