#include "CheckCommand.h"

#include "AuditBaseline.h"
#include "AuditVerify.h"
#include "StorageServices.h"

#include "Backup.h"
#include "Check.h"
#include "Keys.h"
#include "Output.h"
#include "Repair.h"
#include "Sql.h"
#include "WeighingPlaces.h"

namespace {

const QString kConnection = QStringLiteral("vykdb");

// What the latest look found of the discarded weighings: said with the verdict, never counted in it.
QString Discarded;

// The faults as the tables stand at one moment, even while stations write.
QStringList FindFaultsAtOnce(const QSqlDatabase& db) {
    TTransactionScope reading =
        BeginTransaction(db, db.driverName() == QLatin1String("QPSQL") ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                                                                       : QStringLiteral("BEGIN"));
    const QStringList faults = FindFaults(db);
    Discarded = DiscardedWeighings(db);
    reading.End();
    return faults;
}

// Says the faults and the verdict; the exit status.
int Report(const QStringList& faults, const TDatabaseSettings& settings, const QString& advice) {
    for (const QString& fault : faults)
        Print(stdout, fault);
    if (!Discarded.isEmpty())
        Print(stdout, Discarded);
    const QString database = settings.Driver + QLatin1Char(' ') + settings.Location();
    if (faults.isEmpty()) {
        Print(stdout, QStringLiteral("vykdb: %1 is clean.").arg(database));
        return kCheckClean;
    }
    Print(stdout, QStringLiteral("vykdb: %1 has %2 fault(s)%3").arg(database).arg(faults.size()).arg(advice));
    return kCheckFaults;
}

// Inside one transaction that keeps the stations from writing: the repair, and the keys when it leaves the
// database clean. Any failure undoes all of it.
void RepairAtOnce(const QSqlDatabase& db, bool addKeys) {
    TTransactionScope repairing = BeginWritingEveryTable(db);
    // what differed from the audit before the repair stays a fault for vykdb verify; the repair's own changes are
    // audited as the repair's
    const bool audited = HasAuditTables(db);
    const QSet<QString> outOfAudit = audited ? RowsOutOfAudit(db) : QSet<QString>();
    for (const QString& change : Repair(db))
        Print(stdout, change);
    if (addKeys) {
        const QStringList remaining = FindFaults(db);
        const QStringList tables = TablesWithoutKey(db);
        if (!remaining.isEmpty()) {
            Print(stdout, QStringLiteral("vykdb: the primary keys were not added: the faults below remain."));
        } else if (tables.isEmpty()) {
            Print(stdout, QStringLiteral("vykdb: every table already has its primary key; nothing to add."));
        } else {
            for (const QString& table : tables)
                AddKey(db, table);
            Print(stdout,
                  QStringLiteral("vykdb: added the primary key id to %1.").arg(tables.join(QStringLiteral(", "))));
        }
    }
    if (audited)
        Print(stdout, QStringLiteral("vykdb: rows changed by the repair, in the audit: %1.")
                          .arg(AuditToolChanges(db, AuditAct::Repair, SystemUserName(), outOfAudit)));
    repairing.Commit();
}

int Run(const TDatabaseSettings& settings, bool repair, bool addKeys) {
    const QSqlDatabase db = OpenDatabase(settings, kConnection);
    const QStringList faults = FindFaultsAtOnce(db);
    if (!repair)
        return Report(faults, settings, QStringLiteral("; vykdb check --repair mends them after a backup."));
    for (const QString& fault : faults)
        Print(stdout, fault);
    if (faults.isEmpty() && (!addKeys || TablesWithoutKey(db).isEmpty())) {
        if (addKeys)
            Print(stdout, QStringLiteral("vykdb: every table already has its primary key; nothing to add."));
        return Report({}, settings, {});
    }
    Print(stdout, QStringLiteral("vykdb: backup: %1").arg(MakeBackup(db, settings)));
    try {
        RepairAtOnce(db, addKeys);
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: the repair failed and nothing was changed: %1")
                          .arg(QString::fromUtf8(error.what())));
        return kCheckFailed;
    }
    Print(stdout, QStringLiteral("vykdb: checking again after the repair:"));
    return Report(FindFaultsAtOnce(db), settings, QStringLiteral(" that the repair leaves to a person."));
}

} // namespace

int Check(const TDatabaseSettings& settings, bool repair, bool addKeys) {
    int status = kCheckFailed;
    try {
        status = Run(settings, repair, addKeys);
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: %1").arg(QString::fromUtf8(error.what())));
    }
    CloseDatabase(kConnection);
    return status;
}
