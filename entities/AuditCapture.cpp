/*
 * Collects, per transaction, the audited rows about to change together with their text before the
 * change. Just before commit it compares each with what the row holds now, and appends Inserted,
 * Updated or Deleted records. All state lives in one process-wide TCaptureState: whether the audit
 * tables exist, the noted rows in order with a key index, and prepared reads per statement text.
 * NoteRowChange and NoteRowsChange add to it only while a transaction runs. ForgetNotedChanges and
 * AppendNotedChanges empty it, and ForgetAuditState drops everything when the connection changes.
 */
#include "AuditCapture.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "SqlDialect.h"
#include "StorageServices.h"
#include "Transaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <optional>

namespace {

struct TNotedRow {
    QString Table;
    qint64 Id = 0;
    QString Before;
};

struct TCaptureState {
    // Unset until first asked, and reset by ForgetAuditState.
    std::optional<bool> Available;
    QList<TNotedRow> Noted;
    // Lets a repeated note of the same row be skipped by key, while Noted keeps rows in the order
    // they were first noted.
    QHash<QString, qsizetype> Index; // "table id" -> position in Noted
    // prepared reads by statement text, on the program's connection
    QHash<QString, std::shared_ptr<QSqlQuery>> Reads;
};

TCaptureState& State() {
    static TCaptureState state;
    return state;
}

QString Key(const QString& table, qint64 id) { return table + QLatin1Char(' ') + QString::number(id); }

// Prepares each statement text once and keeps it. A failed prepare is removed from the cache so
// that the next call tries again, and the failure is noted on the connection before raising.
QSqlQuery& PreparedRead(const QSqlDatabase& db, const QString& statement) {
    std::shared_ptr<QSqlQuery>& kept = State().Reads[statement];
    if (!kept) {
        auto query = std::make_shared<QSqlQuery>(db);
        query->setForwardOnly(true);
        if (!query->prepare(statement)) {
            const QSqlError error = query->lastError();
            State().Reads.remove(statement);
            NoteConnectionFailure(db, error);
            throw Exception(StatementFailure(db, statement, error).toStdString());
        }
        kept = std::move(query);
    }
    return *kept;
}

// Runs a prepared read with one bound value and hands each row to take.
template <typename Take>
void ReadRows(const QString& statement, qint64 value, Take take) {
    const QSqlDatabase db = ProgramDatabase();
    QSqlQuery& query = PreparedRead(db, statement);
    query.bindValue(0, value);
    if (!RunWatched(query)) {
        const QSqlError error = query.lastError();
        // Finished before raising, so the kept prepared query holds no open result when it is
        // reused.
        query.finish();
        NoteConnectionFailure(db, error);
        throw Exception(StatementFailure(db, statement, error).toStdString());
    }
    while (query.next())
        take(query);
    query.finish();
}

// Stays empty when no row has this id, which is how an absent row reads, both as a before text and
// as an after text.
QString RowNow(const QString& table, qint64 id) {
    QString text;
    ReadRows(AuditRowSelect(table) + QStringLiteral(" where id = ?"), id,
             [&](const QSqlQuery& row) { text = AuditRowText(table, row.record()); });
    return text;
}

void Note(const QString& table, qint64 id, const QString& before) {
    TCaptureState& state = State();
    const QString key = Key(table, id);
    if (state.Index.contains(key))
        return; // the row as it was before this transaction is what the audit compares with
    state.Index.insert(key, state.Noted.size());
    state.Noted.append({table, id, before});
}

TAuditRecord ActorRecord() {
    const TAuditActor actor = AuditActor();
    TAuditRecord record;
    record.At = AuditMoment();
    record.Station = actor.Station;
    record.Operator = actor.Operator;
    record.Approver = TAuditApproval::Current();
    return record;
}

} // namespace

bool AuditAvailable() {
    TCaptureState& state = State();
    // A closed connection answers false without caching, so the question is asked again once the
    // connection opens.
    if (!state.Available) {
        const QSqlDatabase db = ProgramDatabase();
        if (!db.isOpen())
            return false;
        state.Available = TSqlDialect::Of(db).TableExists(db, QStringLiteral("audit_head"));
    }
    return *state.Available;
}

void ForgetAuditState() {
    TCaptureState& state = State();
    state.Available.reset();
    state.Reads.clear();
    state.Noted.clear();
    state.Index.clear();
}

void NoteRowChange(const QString& table, qint64 id, bool absent) {
    // Outside a transaction nothing is noted, and a row already noted is not read a second time.
    if (!TTransaction::Running() || !AuditAvailable() || State().Index.contains(Key(table, id)))
        return;
    // With absent the before text is empty, which AppendNotedChanges later reads as an insert.
    Note(table, id, absent ? QString() : RowNow(table, id));
}

void NoteRowsChange(const QString& table, const QString& column, qint64 value) {
    if (!TTransaction::Running() || !AuditAvailable())
        return;
    // Every matching row is noted with its current text. Note keeps the first text of any row
    // already noted in this transaction.
    ReadRows(AuditRowSelect(table) + QStringLiteral(" where \"%1\" = ? order by id").arg(column), value,
             [&](const QSqlQuery& row) { Note(table, row.value(0).toLongLong(), AuditRowText(table, row.record())); });
}

void ForgetNotedChanges() {
    State().Noted.clear();
    State().Index.clear();
}

void AppendNotedChanges(const QSqlDatabase& db) {
    TCaptureState& state = State();
    if (state.Noted.isEmpty())
        return;
    // Taken out with exchange first, so the notes are gone even if reading rows or appending below
    // raises.
    const QList<TNotedRow> noted = std::exchange(state.Noted, {});
    state.Index.clear();
    QList<TAuditRecord> records;
    const TAuditRecord actor = ActorRecord();
    for (const TNotedRow& row : noted) {
        const QString after = RowNow(row.Table, row.Id);
        if (after == row.Before)
            continue; // written with the values it had
        TAuditRecord record = actor;
        // Empty before and non-empty after gives Inserted. Non-empty before with no row left gives
        // Deleted. Two non-empty, different texts give Updated.
        record.Act = row.Before.isEmpty() ? AuditAct::Inserted : after.isEmpty() ? AuditAct::Deleted : AuditAct::Updated;
        record.Table = row.Table;
        record.RowId = row.Id;
        record.Before = row.Before;
        record.After = after;
        records.append(std::move(record));
    }
    AppendAudit(db, records);
}

void RecordAuditEvent(const QString& act, const QString& table, qint64 rowId, const QString& before,
                      const QString& after, const QString& asOperator) {
    if (!AuditAvailable())
        return;
    RunTransaction([&] {
        QList<TAuditRecord> records{ActorRecord()};
        records[0].Act = act;
        records[0].Table = table;
        records[0].RowId = rowId;
        records[0].Before = before;
        records[0].After = after;
        // An empty asOperator keeps the signed-in operator that ActorRecord filled in.
        if (!asOperator.isEmpty())
            records[0].Operator = asOperator;
        AppendAudit(ProgramDatabase(), records);
    });
}
