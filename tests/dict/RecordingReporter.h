#pragma once

#include "Reporter.h"

// A reporter that keeps the requests it is given and the net weight of each, instead of making the report.
class RecordingReporter : public TReporter {
public:
    void Make(TReportData* data, TReportResult* result) override {
        Actions.append(data->Action);
        QVariant netto;
        GetVariable(QStringLiteral("НЕТТО"), netto);
        Netto.append(netto.toInt());
        result->Made = true;
        result->Printed = data->Action == REPORT_PRINT;
        result->PrintQueue = QStringLiteral("tarvis");
        result->PrintJob = Actions.size();
    }
    QList<quint8> Actions;
    QList<int> Netto;
};
