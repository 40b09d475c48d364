#include "AuditStartCheck.h"

#include "AuditBaseline.h"
#include "AuditCapture.h"
#include "AuditHeadKeeper.h"
#include "AuditVerify.h"

namespace {
// A chain damaged in many places says the first few; vykdb verify lists them all.
constexpr int kFaultsSaid = 10;
} // namespace

TAuditStart CheckAuditAtStart(const QSqlDatabase& db, const QString& location) {
    TAuditStart start;
    const TAuditHead kept = KeptAuditHead(location);
    const bool hadAudit = HasAuditTables(db);
    if (!hadAudit && kept.Id > 0) {
        // the audit this station saw is gone: taking the rows on record anew would hide what happened to them
        start.Faults.append(QStringLiteral("журнал изменений удалён из базы данных (станция видела его запись №%1); "
                                           "изменения не записываются в журнал изменений, проверьте базу: vykdb verify")
                                .arg(kept.Id));
        return start;
    }
    start.TakenOnRecord = EnsureAuditTrail(db, QStringLiteral("система"));
    ForgetAuditState(); // the tables may be new
    TAuditHead from = kept;
    if (!AuditChainHolds(db, kept)) {
        start.Faults.append(QStringLiteral("журнал изменений старше, чем видела станция (её запись №%1 в нём отсутствует или "
                                           "другая): база восстановлена из более старой копии или конец журнала "
                                           "изменений удалён; подробности: vykdb verify")
                                .arg(kept.Id));
        from = {0, kAuditGenesis};
    }
    const TAuditHead head = CheckAuditChain(db, [&](const TAuditFault& fault) {
        if (start.Faults.size() < kFaultsSaid)
            start.Faults.append(AuditFaultLine(fault));
    }, from);
    if (start.Faults.isEmpty())
        KeepAuditHead(location, head);
    return start;
}
