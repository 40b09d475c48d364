#include "WeighingCard.h"

#include "Record.h"
#include "Reporter.h"
#include "VYKInterfaceForm.h"

QString MakeWeighingCard(TVYKRecord& record, quint8 action) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    if (!reporter)
        return {};
    record.FillReportVariables();
    TReportData request;
    request.Template = QStringLiteral("file://") + InterfaceForm->GetConfigDir() + QStringLiteral("reports/card.frf");
    request.Action = action;
    request.AllowEdit = false;
    request.Copies = 1;
    TReportResult result;
    reporter->Make(&request, &result);
    return PrintedStatus(QStringLiteral("Карточка"), result);
}

bool MakeWeighingCardOf(int id, quint8 action, QString& printed) {
    TVYKRecordImpl record;
    if (!record.Load(id))
        return false;
    record.ComputeNetto(); // a completed entry keeps what was stored; one not completed gets its gross weight
    printed = MakeWeighingCard(record, action);
    return true;
}
