#include "WeighingCard.h"

#include "Record.h"
#include "Reporter.h"
#include "VYKInterfaceForm.h"

void MakeWeighingCard(TVYKRecord& record, quint8 action) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    if (!reporter)
        return;
    record.FillReportVariables();
    TReportData request;
    request.Template = QStringLiteral("file://") + InterfaceForm->GetConfigDir() + QStringLiteral("reports/card.frf");
    request.Action = action;
    request.AllowEdit = false;
    request.Copies = 1;
    TReportResult result;
    reporter->Make(&request, &result);
}

bool MakeWeighingCardOf(int id, quint8 action) {
    TVYKRecordImpl record;
    if (!record.Load(id))
        return false;
    record.ComputeNetto(); // a completed entry keeps what was stored; one not completed gets its gross weight
    MakeWeighingCard(record, action);
    return true;
}
