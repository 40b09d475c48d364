// Two stations on one database: how soon a weighing saved at one shows in the other's journal, and what an idle
// station sends to the database. The observing station is this program's connection with its change listener and
// journal query; the weighing station is a second connection that saves as a station does (the measurement, its
// weighing and, on PostgreSQL, the announcement, in one transaction). SQLite runs on a fresh file; PostgreSQL on the
// server VYK_BENCH_PG names ("host=… port=… user=… dbname=…"), in a schema of its own, skipped without it.
// Goals: ≤ 1 s from the save's commit to the row in the other view at the 99th percentile; an idle station sends
// no statement in a minute to PostgreSQL and ≤ 60 to SQLite.
#include "BenchInterfaceForm.h"
#include "ChangeWatcher.h"
#include "Database.h"
#include "DictConfig.h"
#include "JournalView.h"
#include "JournalEntry.h"
#include "Schema.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// The observing station (the program's connection) and the weighing one, on a database of their own.
class TwoStations {
public:
    explicit TwoStations(bool postgres) {
        TDatabaseSettings settings;
        if (!postgres) {
            settings.Driver = QStringLiteral("QSQLITE");
            settings.Folder = Folder.path() + QLatin1Char('/');
            settings.Name = QStringLiteral("vyk.sqlite");
        } else {
            settings = PostgresSettings(qEnvironmentVariable("VYK_BENCH_PG"));
        }
        QSqlDatabase db = OpenDatabase(settings, QLatin1String(QSqlDatabase::defaultConnection), true);
        if (postgres) {
            Schema = QStringLiteral("vyk_bench_%1").arg(QCoreApplication::applicationPid());
            QSqlQuery(db).exec(QStringLiteral("CREATE SCHEMA %1").arg(Schema));
            QSqlQuery(db).exec(QStringLiteral("SET search_path TO %1").arg(Schema));
        }
        CreateSchema(db, BuiltInSchema());
        Writer = OpenDatabase(settings, QStringLiteral("writer"), true);
        if (postgres)
            QSqlQuery(Writer).exec(QStringLiteral("SET search_path TO %1").arg(Schema));
        Watcher = std::make_unique<TChangeWatcher>();
        QObject::connect(Watcher.get(), &TChangeWatcher::Changed, [this] { Refresh(); });
        Journal = std::make_unique<TJournalEntryImpl>();
        JournalList = std::make_unique<TJournalView>(*Journal);
        QElapsedTimer clock;
        clock.start();
        while (postgres && !Watcher->Listening() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~TwoStations() {
        JournalList.reset();
        Journal.reset();
        Watcher.reset();
        if (!Schema.isEmpty())
            QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(Schema));
        Writer.close();
        Writer = QSqlDatabase();
        CloseDatabase(QStringLiteral("writer"));
        CloseDatabase();
    }
    // The weighing station saves measurement id; the time of its commit starts the clock.
    void Save(int id) {
        QSqlQuery query(Writer);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
        query.exec(Writer.driverName() == QLatin1String("QPSQL") ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        query.exec(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (%1, '%2', 1, 0, 0)")
                       .arg(id)
                       .arg(stamp));
        query.exec(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", "
                                  "msr_id) values (%1, '%2', 1, 0, 0, 0, 20000, 0, 0, %1)")
                       .arg(id)
                       .arg(stamp));
        if (Writer.driverName() == QLatin1String("QPSQL"))
            query.exec(QStringLiteral("select pg_notify('tarvis_changes_' || current_schema(), 'measure %1')").arg(id));
        query.exec(QStringLiteral("COMMIT"));
    }
    void Refresh() {
        JournalList->DictConfig()->OnRefresh();
        Shown.clear();
        TJournalQuery& rows = JournalList->Query;
        for (rows.First(); !rows.Eof(); rows.Next())
            Shown.append(rows.GetInt(QStringLiteral("id")));
    }
    bool Shows(int id) const { return Shown.contains(id); }

    QTemporaryDir Folder;
    QString Schema;
    QSqlDatabase Writer;
    std::unique_ptr<TChangeWatcher> Watcher;
    std::unique_ptr<TJournalEntryImpl> Journal;
    std::unique_ptr<TJournalView> JournalList;
    QList<int> Shown;
};

bool PostgresMissing(benchmark::State& state, bool postgres) {
    if (postgres && qEnvironmentVariableIsEmpty("VYK_BENCH_PG")) {
        state.SkipWithError("VYK_BENCH_PG names no PostgreSQL server");
        return true;
    }
    return false;
}

void BM_SaveShownAtTheOtherStation(benchmark::State& state) {
    const bool postgres = state.range(0) != 0;
    if (PostgresMissing(state, postgres))
        return;
    BenchInterfaceForm form;
    TwoStations stations(postgres);
    std::vector<double> latencies;
    int id = 0;
    for (auto _ : state) {
        ++id;
        // saves come at any moment of the other station's second: not right after its last look
        state.PauseTiming();
        QElapsedTimer pause;
        pause.start();
        const int wait = int(QRandomGenerator::global()->bounded(1000));
        while (pause.elapsed() < wait)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        QElapsedTimer clock;
        stations.Save(id);
        clock.start();
        while (!stations.Shows(id) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, size_t(double(latencies.size()) * 0.99))];
    state.counters["max_ms"] = latencies.back();
}
BENCHMARK(BM_SaveShownAtTheOtherStation)->ArgName("postgres")->Arg(0)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveShownAtTheOtherStation)->ArgName("postgres")->Arg(1)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// An idle station for 20 s, its statements counted and given per minute.
void BM_IdleStationStatementsPerMinute(benchmark::State& state) {
    const bool postgres = state.range(0) != 0;
    if (PostgresMissing(state, postgres))
        return;
    BenchInterfaceForm form;
    TwoStations stations(postgres);
    double perMinute = 0;
    for (auto _ : state) {
        const quint64 before = stations.Watcher->StatementsSent();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        perMinute = double(stations.Watcher->StatementsSent() - before) * 60000.0 / double(clock.elapsed());
    }
    state.counters["statements_per_minute"] = perMinute;
}
BENCHMARK(BM_IdleStationStatementsPerMinute)->ArgName("postgres")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
