#include "WeighingCard.h"

#include "Compliance.h"
#include "JournalEntry.h"
#include "Reporter.h"
#include "VYKInterfaceForm.h"

namespace {

// The card's axle loads: the table of loads, limits and excesses, the verdict, the largest excess, each axle.
void FillLoadVariables(const TJournalEntry& record, IReporter& reporter, const QString& configDir) {
    const TVYKMeasurement& measurement = *record.Measurement;
    // the limits in force when the vehicle was weighed
    const TAxleLimits limits = configDir.isEmpty() ? TAxleLimits{} : TAxleLimits::InForceAt(configDir, measurement.TimeStamp);
    TAxleLimits listed = limits;
    if (!listed.Loaded) {
        listed = {};
        listed.Loaded = true;
    }
    const TCompliance verdict =
        CheckCompliance(measurement, TrailerOf(record.Stored || record.Tractor->Id != 0, record.Trailer->Id), listed);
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

void FillCardVariables(const TJournalEntry& record, IReporter& reporter, const QString& configDir) {
    reporter.ClearVariables();
    reporter.SetVariable(QStringLiteral("ТИП_ЗАГРУЗКИ"), record.LoadState);
    reporter.SetVariable(QStringLiteral("БРУТТО"), record.Brutto);
    const qint32 netto = record.LoadState == LOAD_EMPTY    ? 0
                         : record.LoadState == LOAD_LOADED ? (record.TareMeasurement->Id != 0 ? record.Netto : -1)
                                                           : -1;
    reporter.SetVariable(QStringLiteral("НЕТТО"), netto);
    reporter.SetVariable(QStringLiteral("ДАТА"), record.Measurement->TimeStamp.toString(QStringLiteral("dd.MM.yyyy")));
    reporter.SetVariable(QStringLiteral("ВРЕМЯ"), record.Measurement->TimeStamp.toString(QStringLiteral("HH:mm")));
    reporter.SetVariable(QStringLiteral("ТЯГАЧ_МОДЕЛЬ"), record.Tractor->Model->PrintLabel);
    reporter.SetVariable(QStringLiteral("ТЯГАЧ_НОМЕР"), record.Tractor->RegNum);
    reporter.SetVariable(QStringLiteral("ПРИЦЕП_МОДЕЛЬ"), record.Trailer->Model->PrintLabel);
    reporter.SetVariable(QStringLiteral("ПРИЦЕП_НОМЕР"), record.Trailer->RegNum);
    reporter.SetVariable(QStringLiteral("ДОКУМЕНТ"), record.Document);
    // a driver not chosen has no name: not the blanks between empty parts
    reporter.SetVariable(QStringLiteral("ВОДИТЕЛЬ"), record.Driver->Id != 0 ? record.Driver->FullName() : QString());
    FillLoadVariables(record, reporter, configDir);
}

QString MakeWeighingCard(const TJournalEntry& record, quint8 action) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    if (!reporter)
        return {};
    FillCardVariables(record, *reporter, InterfaceForm->GetConfigDir());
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
    TJournalEntryImpl record;
    if (!record.Load(id))
        return false;
    record.ComputeNetto(); // a completed entry keeps what was stored; one not completed gets its gross weight
    printed = MakeWeighingCard(record, action);
    return true;
}
