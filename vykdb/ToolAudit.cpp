/*
 * Writes a single audit event for a vykdb act on a connection of its own: it opens the database
 * and, only when the audit tables exist, fills one record with the moment, station, system user,
 * act and text and appends it inside a transaction committed right after. Any exception is printed
 * and makes the result false.
 */
#include "ToolAudit.h"

#include "AuditBaseline.h"
#include "AuditTrail.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "Output.h"
#include "SqlDialect.h"
#include "StorageServices.h"
#include "TransactionScope.h"

#include <QSqlError>
#include <QSqlQuery>

bool RecordToolAct(const TDatabaseSettings& settings, const QString& act, const QString& about) {
    const QString connection = QStringLiteral("vykdb-audit");
    bool recorded = false;
    try {
        const QSqlDatabase db = OpenDatabase(settings, connection);
        if (HasAuditTables(db)) {
            QSqlQuery query(db);
            // The scope runs its BEGIN and ROLLBACK through this query directly and reports the
            // driver's text, not through Exec.
            TTransactionScope appending(
                [&](const QString& statement) {
                    if (!query.exec(statement))
                        throw Exception(DriverText(query.lastError()).toStdString());
                },
                [&] { query.exec(QStringLiteral("ROLLBACK")); }, TSqlDialect::Of(db).BeginStatement());
            const TAuditActor actor = AuditActor();
            QList<TAuditRecord> records(1);
            records[0].At = AuditMoment();
            records[0].Station = actor.Station;
            records[0].Operator = SystemUserName();
            records[0].Act = act;
            records[0].After = about;
            AppendAudit(db, records);
            appending.Commit();
        }
        // Also reached when the database has no audit tables: nothing to record counts as
        // recorded.
        recorded = true;
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: the audit row of this act was not written: %1").arg(QString::fromUtf8(error.what())));
    }
    CloseDatabase(connection);
    return recorded;
}
