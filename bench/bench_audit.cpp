// The audit's own costs: vykdb verify over a journal of a million measurements with its audit (every row of the six
// tables taken on record: some 7.5 million audit rows), and a sign-in, whose PIN hash takes its time on purpose.
// Goals: verify under 60 s and 300 MB; sign-in to the journal on screen under 1 s (this sign-in plus the journal's
// first screen of bench_journal).
//
//   build/bench/bench_audit              (the data set is generated once into build/bench/data/)
#include "AuditVerify.h"
#include "Connection.h"
#include "Database.h"
#include "Operators.h"
#include "Schema.h"
#include "StorageData.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void VerifyTheWholeAudit(benchmark::State& state) {
    const TStorageData data(int(state.range(0)));
    TDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    const QString cached = data.CachedFile(QStringLiteral(VYK_BENCH_DATA_DIR));
    settings.Folder = QFileInfo(cached).absolutePath() + QLatin1Char('/');
    settings.Name = QFileInfo(cached).fileName();
    const QSqlDatabase db = OpenDatabase(settings, QStringLiteral("verify"));
    QSqlQuery(db).exec(QStringLiteral("PRAGMA mmap_size=0")); // as vykdb verify reads it
    qint64 faults = 0, rows = 0;
    const double before = PeakMegabytes();
    for (auto _ : state) {
        TAuditHead head;
        rows = VerifyAudit(db, [&](const TAuditFault&) { ++faults; }, head);
        state.counters["audit_rows"] = double(head.Id);
    }
    state.counters["table_rows"] = double(rows);
    state.counters["faults"] = double(faults);
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["peak_MB_before"] = before;
    CloseDatabase(QStringLiteral("verify"));
}

void SignIn(benchmark::State& state) {
    QTemporaryDir folder;
    TDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.Folder = folder.path() + QLatin1Char('/');
    settings.Name = QStringLiteral("vyk.sqlite");
    CreateSchema(OpenDatabase(settings, QLatin1String(QSqlDatabase::defaultConnection), true), BuiltInSchema());
    Operators::Add(QStringLiteral("Смирнова"), TRole::Weigher, QStringLiteral("4817"));
    for (auto _ : state)
        benchmark::DoNotOptimize(Operators::SignIn(QStringLiteral("Смирнова"), QStringLiteral("4817")));
    CloseDatabase();
}

} // namespace

BENCHMARK(VerifyTheWholeAudit)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(SignIn)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
