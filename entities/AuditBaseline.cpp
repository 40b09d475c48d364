/*
 * Gives a database that lacks them its audit tables, and records one baseline row for each
 * existing row the audit does not yet hold. EnsureAuditTrail opens a transaction and checks again
 * for the tables. It then runs the schema statements and the entry-names fill, and calls
 * AppendBaseline before committing. AppendBaseline pages through each audited table by id and
 * hands each page to AppendAudit.
 */
#include "AuditBaseline.h"

#include "AuditTrail.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "EntryNames.h"
#include "Exception.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "StorageServices.h"
#include "TransactionScope.h"

#include <QSqlError>
#include <QSqlQuery>
#include <limits>

namespace {

// Rows read and appended per round, so only one page of records is built at a time however large
// the table is.
constexpr int kPageRows = 5000;

} // namespace

QStringList AuditSchemaStatements(const QSqlDatabase& db) {
    return TSqlDialect::Of(db).SchemaStatements(BuiltInAuditSchema());
}

bool HasAuditTables(const QSqlDatabase& db) { return TSqlDialect::Of(db).TableExists(db, QStringLiteral("audit_head")); }

qint64 AppendBaseline(const QSqlDatabase& db, const QString& operatorName) {
    const TAuditActor actor = AuditActor();
    qint64 taken = 0;
    for (const QString& table : AuditedTables()) {
        // Audited tables that this database does not have are skipped rather than treated as a
        // failure.
        if (!TSqlDialect::Of(db).TableExists(db, table))
            continue;
        // Keyset paging: the last id of a page becomes the lower bound of the next, and the first
        // page starts below every possible id.
        qint64 above = std::numeric_limits<qint64>::min();
        // Selects rows whose newest audit row is missing, or has an empty after_text (the row was
        // last recorded as deleted). The cast makes the bound qint64 compare as bigint.
        QSqlQuery page(db);
        page.setForwardOnly(true);
        // the row's last audit row, found through the audit's index by table and id
        page.prepare(AuditRowSelect(table) +
                     QStringLiteral(" t where id > cast(? as bigint) and coalesce((select a.after_text from audit a where "
                                    "a.tbl = '%1' and a.row_id = t.id order by a.id desc limit 1), '') = '' "
                                    "order by id limit %2")
                         .arg(table)
                         .arg(kPageRows));
        for (;;) {
            page.bindValue(0, above);
            if (!RunWatched(page))
                throw Exception(QStringLiteral("Журнал изменений: таблица %1 не читается: %2")
                                    .arg(table, DriverText(page.lastError()))
                                    .toStdString());
            QList<TAuditRecord> records;
            while (page.next()) {
                TAuditRecord record;
                record.At = AuditMoment();
                record.Station = actor.Station;
                record.Operator = operatorName;
                record.Act = AuditAct::Baseline;
                record.Table = table;
                record.RowId = page.value(0).toLongLong();
                record.After = AuditRowText(table, page.record());
                above = record.RowId;
                records.append(std::move(record));
            }
            page.finish();
            AppendAudit(db, records);
            taken += records.size();
            // A page shorter than kPageRows was the last one. A full page leads to one more read,
            // which may come back empty and append nothing.
            if (records.size() < kPageRows)
                break;
        }
    }
    return taken;
}

qint64 EnsureAuditTrail(const QSqlDatabase& db, const QString& operatorName) {
    // −1 tells the caller the tables were already there, and no transaction is opened in that
    // case.
    if (HasAuditTables(db))
        return -1;
    QSqlQuery query(db);
    const auto run = [&](const QString& statement) {
        if (!RunWatched(query, statement))
            throw Exception(QStringLiteral("Журнал изменений не создан: %1\nSQL : %2")
                                .arg(DriverText(query.lastError()), statement)
                                .toStdString());
    };
    // The scope runs its statements through run, which raises on failure, and issues ROLLBACK to
    // undo. The statement that begins the transaction comes from the database's dialect.
    TTransactionScope creating(run, [&] { query.exec(QStringLiteral("ROLLBACK")); }, TSqlDialect::Of(db).BeginStatement());
    // a second station starting at the same moment made them meanwhile: its baseline is the one
    if (HasAuditTables(db)) {
        creating.End();
        return -1;
    }
    for (const QString& statement : AuditSchemaStatements(db))
        run(statement);
    // the cards of entries completed until now print the names their rows name now, and keep them from now on
    run(EntryNames::FillStatement());
    // The baseline is appended inside the same transaction as the new tables, before the commit.
    const qint64 taken = AppendBaseline(db, operatorName);
    creating.Commit();
    return taken;
}
