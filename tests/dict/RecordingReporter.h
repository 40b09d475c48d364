#pragma once

#include "Reporter.h"

#include <QImage>
#include <QStringList>

// A reporter that keeps the requests it is given and the net weight of each, instead of making the report.
class RecordingReporter : public TReporter {
public:
    void Make(TReportData* data, TReportResult* result) override {
        Actions.append(data->Action);
        QVariant netto;
        GetVariable(QStringLiteral("НЕТТО"), netto);
        Netto.append(netto.toInt());
        QVariant duplicate, code, qr;
        GetVariable(QStringLiteral("ДУБЛИКАТ"), duplicate);
        GetVariable(QStringLiteral("КОД_КАРТОЧКИ"), code);
        GetVariable(QStringLiteral("QR"), qr);
        Duplicates.append(duplicate.toString());
        Codes.append(code.toString());
        Qr.append(qr.value<QImage>());
        result->Made = true;
        result->Printed = data->Action == REPORT_PRINT;
        result->PrintQueue = QStringLiteral("tarvis");
        result->PrintJob = Actions.size();
    }
    QList<quint8> Actions;
    QList<int> Netto;
    QStringList Duplicates, Codes; // the card's "Дубликат №N" (empty on the first print) and its check code
    QList<QImage> Qr;
};
