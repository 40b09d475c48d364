#include "WeighingCard.h"

#include "AuditCapture.h"
#include "CardPrints.h"
#include "Compliance.h"
#include "Connection.h"
#include "JournalEntry.h"
#include "Logger.h"
#include "Photos.h"
#include "Reporter.h"
#include "PermittedAct.h"
#include <QApplication>
#include "QrCode.h"
#include "StorageServices.h"
#include "VYKInterfaceForm.h"

namespace {

// The card's axle loads: the table of loads, limits and excesses, the verdict, the largest excess, each axle.
void FillLoadVariables(const TJournalEntry& entry, IReporter& reporter, const QString& configDir) {
    const TVYKMeasurement& measurement = *entry.Measurement;
    // the limits in force when the vehicle was weighed
    const TAxleLimits limits = configDir.isEmpty() ? TAxleLimits{} : TAxleLimits::InForceAt(configDir, measurement.TimeStamp);
    TAxleLimits listed = limits;
    if (!listed.Loaded) {
        listed = {};
        listed.Loaded = true;
    }
    const TCompliance verdict =
        CheckCompliance(measurement, TrailerOf(entry.Stored || entry.Tractor->Id != 0, entry.Trailer->Id), listed);
    // without limits the card shows nothing of them, as the station and the journal do
    reporter.SetVariable(QStringLiteral("НАГРУЗКИ"), limits.Loaded ? LoadTable(verdict) : QString());
    reporter.SetVariable(QStringLiteral("НАГРУЗКИ_ВЕРДИКТ"), limits.Loaded ? verdict.VerdictText() : QString());
    reporter.SetVariable(QStringLiteral("ПЕРЕГРУЗ"), limits.Loaded ? verdict.LargestExcess : 0);
    for (int i = 0; i < TVYKMeasurement::kMaxAxles; ++i) {
        const TVYKWeighing* axle = measurement.AxleWeighings[size_t(i)].get();
        reporter.SetVariable(QStringLiteral("ОСЬ_%1").arg(i + 1), axle && i < measurement.AxleCount ? axle->Weight : 0);
    }
}

} // namespace

void FillCardVariables(const TJournalEntry& entry, IReporter& reporter, const QString& configDir) {
    reporter.ClearVariables();
    reporter.SetVariable(QStringLiteral("ТИП_ЗАГРУЗКИ"), entry.LoadState);
    reporter.SetVariable(QStringLiteral("БРУТТО"), entry.Brutto);
    reporter.SetVariable(QStringLiteral("НЕТТО"), CardNet(entry.LoadState, entry.TareMeasurement->Id, entry.Netto));
    reporter.SetVariable(QStringLiteral("ДАТА"), entry.Measurement->TimeStamp.toString(QStringLiteral("dd.MM.yyyy")));
    reporter.SetVariable(QStringLiteral("ВРЕМЯ"), entry.Measurement->TimeStamp.toString(QStringLiteral("HH:mm")));
    // a completed entry prints the names it was completed with, not what the books say now
    const TEntryNames names = entry.PrintedNames();
    reporter.SetVariable(QStringLiteral("ТЯГАЧ_МОДЕЛЬ"), names.TractorModel);
    reporter.SetVariable(QStringLiteral("ТЯГАЧ_НОМЕР"), names.TractorPlate);
    reporter.SetVariable(QStringLiteral("ПРИЦЕП_МОДЕЛЬ"), names.TrailerModel);
    reporter.SetVariable(QStringLiteral("ПРИЦЕП_НОМЕР"), names.TrailerPlate);
    reporter.SetVariable(QStringLiteral("ДОКУМЕНТ"), entry.Document);
    // a driver not chosen has no name: not the blanks between empty parts
    reporter.SetVariable(QStringLiteral("ВОДИТЕЛЬ"), names.Driver);
    FillLoadVariables(entry, reporter, configDir);
}

void FillCardPhotos(const TJournalEntry& entry, IReporter& reporter) {
    std::array<QImage, 4> photos;
    try {
        photos = CardPhotos(entry.Measurement->Id);
    } catch (const std::exception& error) {
        // the photos only show what was weighed: a card is never refused for want of them, and the log says why
        Logger().LogError("Снимки для карточки записи %d не прочитаны: %s", entry.Id, error.what());
    }
    for (size_t i = 0; i < photos.size(); ++i)
        reporter.SetVariable(QStringLiteral("ФОТО_%1").arg(i + 1), photos[i]);
}

TCardValues CardValuesOf(const TJournalEntry& entry) {
    TCardValues values;
    values.Site = AuditActor().Station;
    values.EntryId = entry.Id;
    values.Date = entry.Measurement->TimeStamp.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    values.Gross = entry.Brutto;
    values.Net = CardNet(entry.LoadState, entry.TareMeasurement->Id, entry.Netto);
    values.Tare = CardTare(values.Gross, values.Net, entry.LoadState);
    return values;
}

void FillCardCheck(IReporter& reporter, const TCardValues& values, const QString& code, const TAuditHead& head, int copy) {
    reporter.SetVariable(QStringLiteral("КОД_КАРТОЧКИ"), code);
    reporter.SetVariable(QStringLiteral("QR"), code.isEmpty() ? QImage() : QrCodeImage(CardCode::QrText(values, code)));
    reporter.SetVariable(QStringLiteral("ДУБЛИКАТ"), copy > 1 ? QStringLiteral("Дубликат №%1").arg(copy - 1) : QString());
    reporter.SetVariable(QStringLiteral("ЖУРНАЛ_ИЗМЕНЕНИЙ"),
                         head.Id > 0 ? QStringLiteral("журнал изменений №%1 %2").arg(head.Id).arg(head.Hash.left(8)) : QString());
}

TReportResult MakeCardReport(IReporter& reporter, quint8 action) {
    TReportData request;
    request.Template = QStringLiteral("file://") + InterfaceForm->GetConfigDir() + QStringLiteral("reports/card.frf");
    request.Action = action;
    request.AllowEdit = false;
    request.Copies = 1;
    TReportResult result;
    reporter.Make(&request, &result);
    return result;
}

QString MakeWeighingCard(const TJournalEntry& entry, quint8 action) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    if (!reporter)
        return {};
    // the card carries the audit's head at its printing and a code a person can check it by later
    const bool audited = AuditAvailable();
    TCardPrint print;
    TAuditHead head;
    try {
        if (audited) {
            head = ReadAuditHead(ProgramDatabase());
            print.Copy = CardPrintCount(ProgramDatabase(), entry.Id) + 1;
        }
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ MakeWeighingCard"),
                           QStringLiteral("Журнал изменений не читается: карточка не напечатана"));
        return {};
    }
    // a card printed before is a duplicate: a supervisor's to make
    QString status;
    RunPermitted(print.Copy > 1 ? TAct::Reprint : TAct::Print, QApplication::activeWindow(), [&] {
        print.EntryId = entry.Id;
        print.Values = CardValuesOf(entry);
        print.Code = audited ? CardCode::Make(print.Values, head) : QString();
        FillCardVariables(entry, *reporter, InterfaceForm->GetConfigDir());
        FillCardCheck(*reporter, print.Values, print.Code, head, print.Copy);
        FillCardPhotos(entry, *reporter);
        const TReportResult result = MakeCardReport(*reporter, action);
        if (result.Printed && audited) {
            print.Queue = result.PrintQueue;
            try {
                RecordCardPrint(print, head);
            } catch (const std::exception& error) {
                ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ MakeWeighingCard"),
                                   QStringLiteral("Печать карточки не записана в журнал изменений"));
            }
        }
        status = PrintedStatus(QStringLiteral("Карточка"), result);
    });
    return status;
}

bool MakeWeighingCardOf(int id, quint8 action, QString& printed) {
    TJournalEntryImpl entry;
    if (!entry.Load(id))
        return false;
    entry.ComputeNetto(); // a completed entry keeps what was stored; one not completed gets its gross weight
    printed = MakeWeighingCard(entry, action);
    return true;
}
