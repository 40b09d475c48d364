// The weighing card prepared and written as PDF, a data-band report of 100 to 10,000 records prepared, and a chain of
// template variables of 10 to 30 links (goal: linear in the links).
// Goals: a record at 10,000 costs at most 1.2 × a record at 100; 10,000 records in under 2 s; peak memory under
// 200 MB (the peak_rss_mb counter is the process's peak so far).
#include "ReportOutput.h"
#include "ReportPainter.h"
#include "ReportPreparer.h"
#include "ReportTemplate.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

const QHash<QString, QVariant>& CardValues() {
    static const QHash<QString, QVariant> values{
        {QStringLiteral("ТИП_ЗАГРУЗКИ"), 2},           {QStringLiteral("БРУТТО"), 40000},
        {QStringLiteral("НЕТТО"), 25500},              {QStringLiteral("ДАТА"), QStringLiteral("07.03.2015")},
        {QStringLiteral("ВРЕМЯ"), QStringLiteral("09:05")}, {QStringLiteral("ТЯГАЧ_МОДЕЛЬ"), QStringLiteral("КАМАЗ 65115")},
        {QStringLiteral("ТЯГАЧ_НОМЕР"), QStringLiteral("А123ВС 77")}, {QStringLiteral("ПРИЦЕП_МОДЕЛЬ"), QStringLiteral("НЕФАЗ 8560")},
        {QStringLiteral("ПРИЦЕП_НОМЕР"), QStringLiteral("АВ 1234 77")}, {QStringLiteral("ДОКУМЕНТ"), QStringLiteral("ПЛ-000123")},
        {QStringLiteral("ВОДИТЕЛЬ"), QStringLiteral("Иванов Иван Иванович")}, {QStringLiteral("СТАНЦИЯ"), QStringLiteral("Весовая №3")}};
    return values;
}

TReportEvents CardEvents() {
    TReportEvents events;
    events.GetValue = [](const QString& name, QVariant& value) { value = CardValues().value(name); };
    return events;
}

void PrepareCard(benchmark::State& state) {
    const TReportTemplate card = ReportTemplateFile::Load(QStringLiteral(CARD_FRF));
    const TReportEvents events = CardEvents();
    for (auto _ : state)
        benchmark::DoNotOptimize(PrepareReport(card, events));
}

void CardToPdf(benchmark::State& state) {
    const TReportTemplate card = ReportTemplateFile::Load(QStringLiteral(CARD_FRF));
    const TReportEvents events = CardEvents();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("card.pdf"));
    for (auto _ : state)
        WritePdf(PrepareReport(card, events), path);
}

// A journal listing: a heading, and per record five cells with expressions, in a band 6 mm high.
TReportTemplate ListTemplate() {
    TReportTemplate report;
    TReportPage page;
    TReportObject heading;
    heading.Rect = QRectF(10, 10, 190, 8);
    heading.Memo = {QStringLiteral("Журнал взвешиваний")};
    page.Objects.append(heading);
    page.HasBand = true;
    page.Band.Top = 25;
    page.Band.Height = 6;
    const QStringList cells = {QStringLiteral("[НОМЕР]"), QStringLiteral("[ДАТА] [ВРЕМЯ]"), QStringLiteral("[ТЯГАЧ_НОМЕР]"),
                               QStringLiteral("[FORMATFLOAT('#,##0', БРУТТО + НОМЕР)]"),
                               QStringLiteral("[IIF(НЕТТО < 0, '—', FORMATFLOAT('0.00', НЕТТО / 1000))]")};
    for (int i = 0; i < cells.size(); ++i) {
        TReportObject cell;
        cell.Rect = QRectF(10 + 38 * i, 0, 38, 6);
        cell.Frame = {true, true, true, true};
        cell.Memo = {cells[i]};
        page.Band.Objects.append(cell);
    }
    report.Pages.append(page);
    return report;
}

void BandReport(benchmark::State& state) {
    const int records = int(state.range(0));
    const TReportTemplate report = ListTemplate();
    int current = 0;
    TReportEvents events = CardEvents();
    events.GetValue = [&current](const QString& name, QVariant& value) {
        value = name == u"НОМЕР" ? QVariant(current + 1) : CardValues().value(name);
    };
    events.First = [&current] { current = 0; };
    events.Next = [&current] { ++current; };
    events.Eof = [&current, records] { return current >= records; };
    for (auto _ : state)
        benchmark::DoNotOptimize(PrepareReport(report, events));
    state.counters["per_record_us"] =
        benchmark::Counter(double(records) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_mb"] = PeakRssMb();
}

// A chain of template variables, each link using the one before twice, on a single sheet: worked out once per record,
// its cost grows with the chain's length, not with 2 to its power.
void VariableChain(benchmark::State& state) {
    const int links = int(state.range(0));
    TReportTemplate report;
    report.Variables.append({QStringLiteral("V0"), QStringLiteral("1"), false});
    for (int link = 1; link <= links; ++link)
        report.Variables.append({QStringLiteral("V%1").arg(link), QStringLiteral("V%1 + V%1").arg(link - 1), false});
    TReportPage page;
    TReportObject memo;
    memo.Rect = QRectF(10, 10, 100, 10);
    memo.Memo = {QStringLiteral("[V%1]").arg(links)};
    page.Objects.append(memo);
    report.Pages.append(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(PrepareReport(report, {}));
    state.counters["per_link_us"] =
        benchmark::Counter(double(links) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(VariableChain)->Arg(10)->Arg(22)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrepareCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(CardToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BandReport)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
