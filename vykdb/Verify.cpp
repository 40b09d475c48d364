/*
 * Runs the audit check of vykdb verify: Run opens the database, refuses one without audit tables,
 * lets VerifyAudit walk the chain while a callback counts and prints each fault, then checks that
 * the newest head this machine's stations kept is still in the chain. The fault count decides the
 * status; Verify turns any exception into "not checked" and closes the connection afterwards.
 */
#include "Verify.h"

#include "AuditBaseline.h"
#include "AuditHeadKeeper.h"
#include "AuditVerify.h"
#include "Output.h"

#include <QSqlQuery>

namespace {

const QString kConnection = QStringLiteral("vykdb-verify");
constexpr int kIntact = 0, kFaults = 1, kNotChecked = 2;

int Run(const TDatabaseSettings& settings) {
    const QSqlDatabase db = OpenDatabase(settings, kConnection);
    if (!HasAuditTables(db)) {
        Print(stderr, QStringLiteral("vykdb: the database has no audit yet (no station of this version has opened it); "
                                     "nothing to verify against."));
        return kNotChecked;
    }
    // one pass over every row: mapping the file into memory would only make the process look as large as the file
    if (settings.IsSqlite())
        QSqlQuery(db).exec(QStringLiteral("PRAGMA mmap_size=0"));
    qint64 faults = 0;
    // One callback takes both VerifyAudit's faults and the head check's, so the total counts both.
    const auto say = [&](const TAuditFault& fault) {
        ++faults;
        Print(stdout, AuditFaultLine(fault));
    };
    TAuditHead last;
    // last receives the chain's final head; its Id is printed as the number of audit rows.
    const qint64 rows = VerifyAudit(db, say, last);
    // the newest head a station of this machine has seen must still be in the chain
    if (const TAuditHead kept = KeptAuditHead(settings.Location()); kept.Id > 0 && !AuditChainHolds(db, kept))
        say({TAuditFault::HeadMismatch, QStringLiteral("audit"), kept.Id,
             QStringLiteral("станция этой машины видела запись №%1, а в журнале изменений её нет или она другая: "
                            "база восстановлена из более старой копии или конец журнала изменений удалён")
                 .arg(kept.Id)});
    if (faults > 0) {
        Print(stdout, QStringLiteral("vykdb: %1 faults; audit rows: %2, table rows compared: %3.").arg(faults).arg(last.Id).arg(rows));
        return kFaults;
    }
    Print(stdout, QStringLiteral("vykdb: intact; audit rows: %1, table rows compared: %2; head %3 %4.")
                      .arg(last.Id)
                      .arg(rows)
                      .arg(last.Id)
                      .arg(last.Hash));
    return kIntact;
}

} // namespace

int Verify(const TDatabaseSettings& settings) {
    // Starts as kNotChecked, so an exception thrown inside Run leaves the exit status at 2.
    int status = kNotChecked;
    try {
        status = Run(settings);
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: could not verify: %1").arg(QString::fromUtf8(error.what())));
    }
    CloseDatabase(kConnection);
    return status;
}
