#include "WeighingCard.h"

#include "Compliance.h"
#include "JournalEntry.h"
#include "Reporter.h"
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
    const qint32 netto = entry.LoadState == LOAD_EMPTY    ? 0
                         : entry.LoadState == LOAD_LOADED ? (entry.TareMeasurement->Id != 0 ? entry.Netto : -1)
                                                           : -1;
    reporter.SetVariable(QStringLiteral("НЕТТО"), netto);
    reporter.SetVariable(QStringLiteral("ДАТА"), entry.Measurement->TimeStamp.toString(QStringLiteral("dd.MM.yyyy")));
    reporter.SetVariable(QStringLiteral("ВРЕМЯ"), entry.Measurement->TimeStamp.toString(QStringLiteral("HH:mm")));
    reporter.SetVariable(QStringLiteral("ТЯГАЧ_МОДЕЛЬ"), entry.Tractor->Model->PrintLabel);
    reporter.SetVariable(QStringLiteral("ТЯГАЧ_НОМЕР"), entry.Tractor->RegNum);
    reporter.SetVariable(QStringLiteral("ПРИЦЕП_МОДЕЛЬ"), entry.Trailer->Model->PrintLabel);
    reporter.SetVariable(QStringLiteral("ПРИЦЕП_НОМЕР"), entry.Trailer->RegNum);
    reporter.SetVariable(QStringLiteral("ДОКУМЕНТ"), entry.Document);
    // a driver not chosen has no name: not the blanks between empty parts
    reporter.SetVariable(QStringLiteral("ВОДИТЕЛЬ"), entry.Driver->Id != 0 ? entry.Driver->FullName() : QString());
    FillLoadVariables(entry, reporter, configDir);
}

QString MakeWeighingCard(const TJournalEntry& entry, quint8 action) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    if (!reporter)
        return {};
    FillCardVariables(entry, *reporter, InterfaceForm->GetConfigDir());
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
    TJournalEntryImpl entry;
    if (!entry.Load(id))
        return false;
    entry.ComputeNetto(); // a completed entry keeps what was stored; one not completed gets its gross weight
    printed = MakeWeighingCard(entry, action);
    return true;
}
