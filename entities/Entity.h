#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <stdexcept>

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

// Type codes of the stored kinds; a table change names its kind by them.
enum TEntityType : int {
    TYPE_WEIGHING = 0,
    TYPE_MEASUREMENT = 1,
    TYPE_ENTRY = 2,
    TYPE_VEHICLE = 3,
    TYPE_MODEL = 4,
    TYPE_DRIVER = 5,
    TYPE_AUDIT = 6,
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
    // Takes what an operator edits from another instance of the same kind: what was typed, kept while an editor
    // shows what another station stored, and given back when the operator asks for it.
    virtual void TakeValues(const TEntity& from) { (void)from; }

    qint32 Id = 0;
};
