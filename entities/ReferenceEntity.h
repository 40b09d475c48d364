#pragma once

#include "Query.h"
#include "Entity.h"

// What the delete of a reference row must know of its kind: its table, how to find one row referring to it (:id
// bound; at most one row counted, however long the journal grows), how to count them all for the operator, and the
// refusal that says so.
struct TReferenceKind {
    QString Table;
    QString FindReference;
    QString CountUses;
    QString (*Refusal)(int uses);
};

// What vehicles, models and drivers share: load by id from their table (first row wins, a missing row loads
// nothing silently) and a delete refused while other rows refer to the row. Each kind gives its table, statements
// and fields; saving is TQuery::SaveRow.
class TReferenceEntityImpl : public TQuery {
protected:
    // The delete of every kind: row id goes unless something refers to it; id 0 is no row, and nothing goes.
    bool DeleteRow(const TReferenceKind& kind, int id, TDeleteCheck& check) {
        return id > 0 && DeleteUnreferenced(id, kind.Table, kind.FindReference, check);
    }
    TDeleteCheck CheckDeleteOf(const TReferenceKind& kind, int id) {
        return CheckInUse(kind.Table, id, kind.CountUses, kind.Refusal);
    }
    // Loads the first row of "select * from <table> where id = :id" through fill; true when one was found.
    bool LoadRow(const QString& table, int id, const std::function<void()>& fill);
    // Deletes row id of table unless countSql (:id bound) finds a reference to it, in one transaction: the row is
    // deleted first, so a journal entry naming it being saved meanwhile is waited for and then counted. False when
    // refused, gone already or failed (failures are reported); check then says which it was (Refusal, Gone).
    bool DeleteUnreferenced(int id, const QString& table, const QString& countSql, TDeleteCheck& check);
    // The row as loaded; a later update writes only while the row still holds it.
    TStoredValues Loaded;
    // The first row of sql (:id bound to id, it lists id and column) whose column is the same as what is being
    // saved; 0 when none is. The rows are compared in code, as the kind stores them now.
    int FindTwin(const QString& sql, int id, const QString& column, const std::function<bool(const QString&)>& same);
    // Before a delete: Gone when table has no row id; else Refusal made by refusal from the number of rows that
    // usesSql (a count as cnt, :id bound) finds, when there are any. A failing query is reported and refuses.
    TDeleteCheck CheckInUse(const QString& table, int id, const QString& usesSql,
                            const std::function<QString(int uses)>& refusal);
};

// "в 1 записи журнала", "в 5 записях журнала": the number with the word agreeing with it.
QString InJournalEntries(int count);
