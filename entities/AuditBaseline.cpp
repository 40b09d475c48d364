#include "AuditBaseline.h"

#include "AuditTrail.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "StorageServices.h"
#include "TransactionScope.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int kPageRows = 5000;

} // namespace

QStringList AuditSchemaStatements(const QSqlDatabase& db) {
    return TSqlDialect::Of(db).SchemaStatements(BuiltInAuditSchema());
}

bool HasAuditTables(const QSqlDatabase& db) { return TSqlDialect::Of(db).TableExists(db, QStringLiteral("audit_head")); }

qint64 AppendBaseline(const QSqlDatabase& db, const QString& operatorName, const QList<TBaselineFrom>& from) {
    const TAuditActor actor = AuditActor();
    qint64 taken = 0;
    for (const QString& table : SchemaTables()) {
        qint64 above = 0;
        for (const TBaselineFrom& start : from)
            if (start.Table == table)
                above = start.AboveId;
        QSqlQuery page(db);
        page.setForwardOnly(true);
        page.prepare(AuditRowSelect(table) + QStringLiteral(" where id > ? order by id limit %1").arg(kPageRows));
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
            if (records.size() < kPageRows)
                break;
        }
    }
    return taken;
}

qint64 EnsureAuditTrail(const QSqlDatabase& db, const QString& operatorName) {
    if (HasAuditTables(db))
        return -1;
    QSqlQuery query(db);
    const auto run = [&](const QString& statement) {
        if (!RunWatched(query, statement))
            throw Exception(QStringLiteral("Журнал изменений не создан: %1\nSQL : %2")
                                .arg(DriverText(query.lastError()), statement)
                                .toStdString());
    };
    TTransactionScope creating(run, [&] { query.exec(QStringLiteral("ROLLBACK")); }, TSqlDialect::Of(db).BeginStatement());
    // a second station starting at the same moment made them meanwhile: its baseline is the one
    if (HasAuditTables(db)) {
        creating.End();
        return -1;
    }
    for (const QString& statement : AuditSchemaStatements(db))
        run(statement);
    const qint64 taken = AppendBaseline(db, operatorName);
    creating.Commit();
    return taken;
}
