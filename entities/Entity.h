#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;
class TDictConfig;
class TDictForm;
class TEditFrameForm;
class TEntityEditForm;

// What the view asks or says before a row goes: Gone when the row is no longer there (another station deleted it),
// Refusal when it may not go (it is in use, and by how many), Note what else its going would change.
struct TDeleteCheck {
    bool Gone = false;
    QString Refusal;
    QString Note;
    // What tells the row the operator saw from another one that got its id later (a measurement's time stamp);
    // absent when the id is enough.
    std::optional<QString> Version;
};

// A save refused because another row of the kind already has what must be unique; ExistingId names that row.
class TDuplicateError : public std::runtime_error {
public:
    TDuplicateError(const QString& message, int existingId)
        : std::runtime_error(message.toStdString()), ExistingId(existingId) {}
    int ExistingId;
};

// A save refused because another station changed the row (Changed) or deleted it (Deleted) since this instance
// loaded it: nothing was written. The text is the operator's.
class TConflictError : public std::runtime_error {
public:
    enum Kind { Changed, Deleted };
    TConflictError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), What(kind) {}
    TConflictError(Kind kind)
        : TConflictError(kind, kind == Changed ? QStringLiteral("запись изменена на другой станции")
                                               : QStringLiteral("запись удалена на другой станции")) {}
    Kind What;
};

// Type codes of the stored kinds; the high word of event 100 names the kind whose table changed.
enum TEntityType : int {
    TYPE_WEIGHING = 0,
    TYPE_MEASUREMENT = 1,
    TYPE_RECORD = 2,
    TYPE_VEHICLE = 3,
    TYPE_MODEL = 4,
    TYPE_DRIVER = 5,
};

// A stored object with an integer id (0: new or cleared) that loads, saves, deletes and resets itself.
class TEntity {
public:
    virtual ~TEntity() = default;

    virtual int TypeCode() const = 0;
    // Clears the instance, then fills it from the row with that id; true when it holds a stored row.
    virtual bool Load(int id) = 0;
    // Inserts a new instance (allocating its id first) or updates a stored one.
    virtual void Save() = 0;
    // Deletes the row with that id, after the kind's reference check; true when deleted.
    virtual bool Delete(int id) = 0;
    // Whether row id is still there and may go, asked before the operator is; nothing is changed.
    virtual TDeleteCheck CheckDelete(int id) { (void)id; return {}; }
    // Deletes row id once the operator agreed to what check described. When it went meanwhile, is another row
    // under the same id now, or got a reference meanwhile, nothing is deleted and check says so (Gone, Refusal).
    virtual bool DeleteChecked(int id, TDeleteCheck& check) { (void)check; return Delete(id); }
    // A new, empty instance of the same kind, owned by the caller.
    virtual std::unique_ptr<TEntity> CreateInstance() const = 0;
    virtual void Clear() { Id = 0; }

    qint32 Id = 0;
};

// An entity the operator browses and edits. It announces what happened in its windows through posted form
// events, which the main window turns into calls of these callbacks.
class TVisualEntity : public TEntity {
public:
    TVisualEntity();
    // Runs ReleaseHook, then destroys the entity's windows and its view configuration, in that order.
    ~TVisualEntity() override;

    // The configuration of this kind's dictionary view: its .dict name, query, buttons, filters and refresh.
    virtual std::unique_ptr<TDictConfig> CreateDictConfig() = 0;
    // The configuration the entity's view uses, made by CreateDictConfig on first use and kept.
    TDictConfig* DictConfig();
    // Opens the entity's list window in browse mode, or in select mode for an editor that needs a row of this kind.
    // The window is made by the first call and keeps the mode it was made with.
    void ShowDictionary();
    void ShowSelector();
    // The entity's list window; null before the first ShowDictionary or ShowSelector.
    TDictForm* DictForm() const;
    // A new editor of this entity for the edit frame, owned by the caller; null for a kind without an editor.
    virtual TEntityEditForm* CreateEditForm();
    // Opens the entity's editor in its edit frame, made by the first call and docked by every call.
    void ShowEditor();
    TEditFrameForm* EditFrame() const;

    // Run when a row was chosen in this entity's select-mode view.
    std::function<void()> OnSelected;
    // Run when the operator asks to edit another row of this kind instead (the one a refused duplicate names).
    std::function<void(int id)> OnOpenExisting;
    // Run when this entity's edit frame closed; saved tells Save from Cancel.
    std::function<void(TVisualEntity* entity, bool saved)> OnEditorClosed;
    // Where this entity's windows put their navigator node: at the root, or under the selected node.
    bool TopLevel = false;

    // Takes what an operator edits from another instance of the same kind: what was typed, kept while the editor
    // shows what another station stored, and given back when the operator asks for it.
    virtual void TakeValues(const TVisualEntity& from) { (void)from; }

    // Called first when the entity is destroyed, and when an editor that used it closes.
    virtual void ReleaseHook() {}

    // Posts a form event with this entity as its object: code in the low word, flag in the high word.
    void NotifyChanged(quint16 code, quint16 flag);

protected:
    // Destroys the edit frame (with its editor) and the list window now. A kind whose editor uses the kind's own
    // members calls it first in its destructor, while those members still exist.
    void DestroyWindows();

private:
    void ShowView(bool selectMode);

    std::unique_ptr<TDictConfig> Config;
    std::unique_ptr<QWidget> EditFrameView; // the TEditFrameForm, which owns the editor
    std::unique_ptr<QWidget> DictView;      // the TDictForm
};
