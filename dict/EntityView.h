#pragma once

#include "Query.h"

#include <QtGlobal>
#include <functional>
#include <memory>

class QObject;
class QWidget;
class TDictConfig;
class TDictForm;
class TEditFrameForm;
class TEntity;
class TEntityEditForm;

// The windows of one stored object the operator browses and edits: its kind's list window (browse or select mode)
// and its editor in an edit frame. What happened in them reaches the callbacks once the window that said it has
// returned. The object is the view's own or, by reference, its caller's.
class TEntityView {
public:
    // rows: the query the list window reads its rows through, apart from the entity; a plain one by default.
    explicit TEntityView(TEntity& entity, std::unique_ptr<TQuery> rows = std::make_unique<TQuery>());
    explicit TEntityView(std::unique_ptr<TEntity> owned, std::unique_ptr<TQuery> rows = std::make_unique<TQuery>());
    // Destroys the entity's windows and its view configuration, then an entity of its own.
    virtual ~TEntityView();
    TEntityView(const TEntityView&) = delete;
    TEntityView& operator=(const TEntityView&) = delete;

    TEntity& Entity;

    // The configuration of this kind's list window: its .dict name, query, buttons, filters and refresh.
    virtual std::unique_ptr<TDictConfig> CreateDictConfig() = 0;
    // The configuration the list window uses, made by CreateDictConfig on first use and kept.
    TDictConfig* DictConfig();
    // A view of a new, empty instance of the same kind, owning it: an editor opened from the list.
    virtual std::unique_ptr<TEntityView> CreateInstanceView() const = 0;
    // Opens the kind's list window in browse mode, or in select mode for an editor that needs a row of this kind.
    // The window is made by the first call and keeps the mode it was made with.
    void ShowDictionary();
    void ShowSelector();
    // The list window; null before the first ShowDictionary or ShowSelector.
    TDictForm* DictForm() const;
    // A new editor of the entity for the edit frame, owned by the caller; null for a kind without an editor.
    virtual TEntityEditForm* CreateEditForm() { return nullptr; }
    // Opens the entity's editor in its edit frame, made by the first call and docked by every call.
    void ShowEditor();
    TEditFrameForm* EditFrame() const;

    // Run when a row was chosen in the select-mode list window: the entity holds it.
    std::function<void()> OnSelected;
    // Run when the operator asks to edit another row of this kind instead (the one a refused duplicate names).
    std::function<void(int id)> OnOpenExisting;
    // Run when the edit frame closed; saved tells Save from Cancel.
    std::function<void(TEntityView* view, bool saved)> OnEditorClosed;
    // Where the windows put their navigator node: at the root, or under the selected node.
    bool TopLevel = false;

    // Run OnSelected, or OnEditorClosed with saved, after the caller has returned; never once the view is gone.
    void NotifySelected();
    void NotifyEditorClosed(bool saved);

protected:
    // The query the list reads its rows through, apart from the entity; declared before the windows and the
    // configuration, so that it outlives them.
    std::unique_ptr<TQuery> Rows;

private:
    void ShowView(bool selectMode);

    std::unique_ptr<TEntity> Owned;
    std::unique_ptr<QObject> Mailbox; // the calls still to be made die with it
    std::unique_ptr<TDictConfig> Config;
    std::unique_ptr<QWidget> EditFrameView; // the TEditFrameForm, which owns the editor
    std::unique_ptr<QWidget> DictView;      // the TDictForm
};
