#pragma once

#include "AuditEntry.h"
#include "EntityView.h"

// "Журнал изменений": the audit, newest first, filtered by period, operator, station, journal entry and act, and
// reported through the report engine. Read only. Refused PINs and locked names are shown to an administrator only.
class TAuditLogView : public TEntityView {
public:
    TAuditLogView();
    std::unique_ptr<TDictConfig> CreateDictConfig() override;
    std::unique_ptr<TEntityView> CreateInstanceView() const override;
    // Reads the rows anew with the filters on.
    void Refresh();
};

// The audit rows of journal entry id (its journal row, measurement and weighings), oldest first: who weighed,
// completed, printed and changed it, with what changed.
struct TEntryHistoryLine {
    QString At, Operator, Approver, Act, What;
};
QList<TEntryHistoryLine> EntryHistory(int id);
