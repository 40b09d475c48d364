// Several sites replicated into an office, on three PostgreSQL clusters of the benchmark's own (two sites and the
// office, wal_level=logical, the servers' other settings as shipped), set up by vykdb as an administrator would.
// Goals:
// - SaveToOffice: two sites each saving 10 measurements a second; from a save's commit at its site to its row in
//   the office's central_journal, p99 ≤ 2 s.
// - CatchUp: the office stopped while a site saves 100,000 measurements (each its own transaction, as stations
//   save); from the office's start until it holds them all, < 60 s.
// - OfficeJournal: 10 sites × 1,000,000 entries in the office (one a minute each, so a day is 14,400 entries): the
//   office journal's first screen ≤ 2 × the raw first page of central_journal (500 rows), a day's refresh ≤ 1.2 ×
//   the raw query of that day. Program and raw run in turn in each round; the counters are the medians.
#include "BenchInterfaceForm.h"
#include "CentralJournal.h"
#include "DBGridFit.h"
#include "Connection.h"
#include "Database.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "DictModel.h"
#include "FilterBars.h"
#include "JournalView.h"
#include "ServerSettings.h"
#include "Sites.h"
#include "ThrowAwayCluster.h"

#include <QApplication>
#include <libpq-fe.h>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <utility>

namespace {

const QString kLogical = QStringLiteral("-c wal_level=logical");

struct TClusters {
    TThrowAwayCluster SiteA{kLogical}, SiteB{kLogical}, Office{kLogical};
};

TClusters*& ClustersMade() {
    static TClusters* made = nullptr;
    return made;
}

// Made at the first use and stopped while the application still runs: a static's destructor comes after it, too
// late for the servers to be stopped, and they would outlive the benchmark.
TClusters& Clusters() {
    TClusters*& made = ClustersMade();
    if (!made) {
        made = new TClusters;
        qAddPostRoutine([] { delete std::exchange(ClustersMade(), nullptr); });
    }
    return *made;
}

void Run(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        std::fprintf(stderr, "%s\n%s\n", statement.toUtf8().constData(), query.lastError().text().toUtf8().constData());
}

qint64 Number(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    return query.exec(statement) && query.next() ? query.value(0).toLongLong() : -1;
}

// A fresh database on a cluster with vykdb beside its own vyk.ini and config.ini, as an installation has them.
class TInstallation {
public:
    TInstallation(const TThrowAwayCluster& cluster, const QString& name) {
        Settings = PostgresSettings(cluster.Keywords());
        {
            const QSqlDatabase admin = OpenDatabase(Settings, QStringLiteral("admin"), true);
            Run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            Run(admin, QStringLiteral("CREATE DATABASE %1").arg(name));
        }
        CloseDatabase(QStringLiteral("admin"));
        Settings.Name = name;
        QFile::copy(QStringLiteral(VYKDB_PATH), Dir.filePath(QStringLiteral("vykdb")));
        QFile::setPermissions(Dir.filePath(QStringLiteral("vykdb")), QFile::ReadOwner | QFile::ExeOwner);
        Write(QStringLiteral("vyk.ini"), "[config]\ndir=" + Dir.filePath(QStringLiteral("cfg/")).toUtf8() + "\n");
        QDir().mkpath(Dir.filePath(QStringLiteral("cfg")));
        Write(QStringLiteral("cfg/config.ini"), QStringLiteral("[database]\ndriver=QPSQL\nname=%1\nhost=%2\nport=%3\nuser=%4\n")
                                                   .arg(name, Settings.Host)
                                                   .arg(Settings.Port)
                                                   .arg(Settings.User)
                                                   .toUtf8());
    }
    bool Tool(const QStringList& arguments) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Dir.filePath(QStringLiteral("vykdb")), arguments);
        process.waitForFinished(600000);
        if (process.exitCode() != 0)
            std::fprintf(stderr, "vykdb %s: %s\n", arguments.join(QLatin1Char(' ')).toUtf8().constData(), process.readAll().constData());
        return process.exitCode() == 0;
    }
    QString Conninfo() const {
        return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(Settings.Host).arg(Settings.Port).arg(Settings.User, Settings.Name);
    }
    QSqlDatabase Connect(const QString& connection) const { return OpenDatabase(Settings, connection); }

    TDatabaseSettings Settings;

private:
    void Write(const QString& name, const QByteArray& text) const {
        QFile file(Dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QTemporaryDir Dir;
};

// A site made and added to the office.
bool AddSite(const TInstallation& site, const TInstallation& office, int number) {
    const QString name = QStringLiteral("Площадка %1").arg(number);
    return site.Tool({QStringLiteral("init")}) &&
           site.Tool({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"), QString::number(number),
                      QStringLiteral("--name"), name}) &&
           office.Tool({QStringLiteral("central"), QStringLiteral("add-site"), name, site.Conninfo()});
}

bool WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A station's save, as its statements reach the server: the measurement, its weighing, its journal entry and
// the audit's row and head, in one transaction.
void Save(const QSqlDatabase& db, int id) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    Run(db, QStringLiteral("BEGIN"));
    Run(db, QStringLiteral("insert into measure values (%1, '%2', 1, 2, 0)").arg(id).arg(stamp));
    Run(db, QStringLiteral("insert into weighs values (%1, '%2', 1, 0, 0, 2, %3, 0, 0, %1)").arg(id).arg(stamp).arg(20000 + id % 1000));
    Run(db, QStringLiteral("insert into records values (%1, 0, 0, 0, 0, 0, 1, 0, %2, 'ПЛ-%1')").arg(id).arg(20000 + id % 1000));
    Run(db, QStringLiteral("insert into audit values (%1 + 1000000, '%2.000', 'станция', 'весовщик', '', 'Добавлено', 'measure', %1, "
                           "'', 'id=%1 time_stamp=%2', repeat('0', 64), repeat('1', 64))")
                .arg(id)
                .arg(stamp));
    Run(db, QStringLiteral("update audit_head set last_id = %1 + 1000000, last_hash = repeat('1', 64)").arg(id));
    Run(db, QStringLiteral("COMMIT"));
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

void SaveToOffice(benchmark::State& state) {
    TInstallation office(Clusters().Office, QStringLiteral("office_saves")), siteA(Clusters().SiteA, QStringLiteral("site_saves")),
        siteB(Clusters().SiteB, QStringLiteral("site_saves"));
    if (!office.Tool({QStringLiteral("central"), QStringLiteral("init")}) || !AddSite(siteA, office, 1) || !AddSite(siteB, office, 2)) {
        state.SkipWithError("the sites could not be set up");
        return;
    }
    const QSqlDatabase officeDb = office.Connect(QStringLiteral("office"));
    WaitFor([&] { return Number(officeDb, QStringLiteral("select count(*) from pg_subscription_rel where srsubstate <> 'r'")) == 0; }, 60000);
    const QSqlDatabase writers[2] = {siteA.Connect(QStringLiteral("siteA")), siteB.Connect(QStringLiteral("siteB"))};
    const int seconds = int(state.range(0));
    std::vector<double> latencies;
    for (auto _ : state) {
        std::map<std::pair<int, int>, qint64> committed; // (site, id) → ms
        int lastSeen[2] = {0, 0}, nextId[2] = {0, 0};
        QElapsedTimer clock;
        clock.start();
        const auto poll = [&] {
            QSqlQuery arrived(officeDb);
            arrived.exec(QStringLiteral("select site, max(id) from central_journal group by site"));
            const qint64 now = clock.elapsed();
            while (arrived.next()) {
                const int site = arrived.value(0).toInt() - 1, top = arrived.value(1).toInt();
                for (int id = lastSeen[site] + 1; id <= top; ++id)
                    if (const auto found = committed.find({site, id}); found != committed.end())
                        latencies.push_back(double(now - found->second));
                lastSeen[site] = std::max(lastSeen[site], top);
            }
        };
        // 10 saves a second at each site: one save every 50 ms, in turn
        for (qint64 due = 0; due < seconds * 1000; due += 50) {
            while (clock.elapsed() < due) {
                poll();
                QThread::msleep(5);
            }
            const int site = int(due / 50) % 2;
            Save(writers[site], ++nextId[site]);
            committed[{site, nextId[site]}] = clock.elapsed();
        }
        WaitFor([&] { poll(); return lastSeen[0] == nextId[0] && lastSeen[1] == nextId[1]; }, 30000);
        state.counters["saves"] = double(committed.size());
        state.counters["arrived"] = double(latencies.size());
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
    for (const char* site : {"1", "2"})
        office.Tool({QStringLiteral("central"), QStringLiteral("remove-site"), QStringLiteral("Площадка %1").arg(QLatin1String(site))});
    for (const char* connection : {"office", "siteA", "siteB"})
        CloseDatabase(QLatin1String(connection));
}

void CatchUp(benchmark::State& state) {
    TInstallation office(Clusters().Office, QStringLiteral("office_catchup")), site(Clusters().SiteA, QStringLiteral("site_catchup"));
    if (!office.Tool({QStringLiteral("central"), QStringLiteral("init")}) || !AddSite(site, office, 3)) {
        state.SkipWithError("the site could not be set up");
        return;
    }
    const int saves = int(state.range(0));
    {
        const QSqlDatabase officeDb = office.Connect(QStringLiteral("office"));
        WaitFor([&] { return Number(officeDb, QStringLiteral("select count(*) from pg_subscription_rel where srsubstate <> 'r'")) == 0; }, 60000);
    }
    CloseDatabase(QStringLiteral("office"));
    for (auto _ : state) {
        Clusters().Office.Stop();
        {
            // each save its own transaction, as stations commit them
            const QSqlDatabase db = site.Connect(QStringLiteral("site"));
            Run(db, QStringLiteral("DO $$ BEGIN FOR i IN 1..%1 LOOP "
                                   "INSERT INTO measure VALUES (i, to_char(now(), 'YYYY.MM.DD HH24:MI:SS'), 1, 2, 0); "
                                   "INSERT INTO weighs VALUES (i, to_char(now(), 'YYYY.MM.DD HH24:MI:SS'), 1, 0, 0, 2, 20000 + i %% 1000, 0, 0, i); "
                                   "INSERT INTO records VALUES (i, 0, 0, 0, 0, 0, 1, 0, 20000 + i %% 1000, 'ПЛ'); "
                                   "UPDATE audit_head SET last_id = last_id; COMMIT; END LOOP; END $$")
                            .arg(saves)
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
        }
        CloseDatabase(QStringLiteral("site"));
        QElapsedTimer clock;
        clock.start();
        Clusters().Office.Start();
        const QSqlDatabase officeDb = office.Connect(QStringLiteral("office"));
        const bool all = WaitFor([&] { return Number(officeDb, QStringLiteral("select count(*) from site_003.measure")) == saves; }, 600000);
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        state.counters["caught_up_s"] = double(clock.elapsed()) / 1000.0;
        state.counters["complete"] = all ? 1 : 0;
        CloseDatabase(QStringLiteral("office"));
    }
    office.Tool({QStringLiteral("central"), QStringLiteral("remove-site"), QStringLiteral("Площадка 3")});
}

// The office journal over many sites, its rows written straight into the sites' schemas of the office: the
// reading is what is measured, not how the rows came.
class OfficeJournal {
public:
    OfficeJournal(int sites, int perSite) : Office(Clusters().Office, QStringLiteral("office_journal")) {
        const QSqlDatabase db = OpenDatabase(Office.Settings, QStringLiteral("fill"), true); // no tables yet
        Run(db, QStringLiteral("BEGIN"));
        CreateCentralObjects(db, QStringLiteral("public"));
        for (int site = 1; site <= sites; ++site) {
            const QString schema = SiteSchema(site);
            CreateSiteTables(db, site, QStringLiteral("public"));
            for (const char* table : {"measure", "records"})
                Run(db, QStringLiteral("ALTER TABLE %1.%2 DISABLE TRIGGER central_arrived").arg(schema, QLatin1String(table)));
            // one entry a minute, the last ones now; every third loaded with a tare, a tenth with a trailer
            const QString stamp = QStringLiteral("to_char(now() - (%1 - i) * interval '1 minute', 'YYYY.MM.DD HH24:MI:SS')").arg(perSite);
            Run(db, QStringLiteral("INSERT INTO %1.site VALUES (%2, 'Площадка %2', 'bench', '')").arg(schema).arg(site));
            Run(db, QStringLiteral("INSERT INTO %1.vehicles SELECT i, 0, 'А' || (100 + i) || 'ВС' FROM generate_series(1, 900) i").arg(schema));
            Run(db, QStringLiteral("INSERT INTO %1.drivers SELECT i, 'Иван', 'Петров' || i, '' FROM generate_series(1, 50) i").arg(schema));
            Run(db, QStringLiteral("INSERT INTO %1.measure SELECT i, %2, 1, 5, 0 FROM generate_series(1, %3) i").arg(schema, stamp).arg(perSite));
            Run(db, QStringLiteral("INSERT INTO %1.weighs SELECT i * 6 + a, %2, CASE WHEN a = 0 THEN 1 ELSE 3 END, a, "
                                   "CASE WHEN a = 0 THEN 1 ELSE 0 END, CASE WHEN a = 0 THEN 5 ELSE 1 END, "
                                   "CASE WHEN a = 0 THEN 40000 + i %% 9000 ELSE 8000 + i %% 1800 END, 0, 0, i "
                                   "FROM generate_series(1, %3) i, generate_series(0, 5) a")
                            .arg(schema, stamp)
                            .arg(perSite)
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
            Run(db, QStringLiteral("INSERT INTO %1.records SELECT i, CASE WHEN i %% 3 = 0 THEN i - 1 ELSE 0 END, 1 + i %% 900, "
                                   "CASE WHEN i %% 10 = 0 THEN 1 + (i + 7) %% 900 ELSE 0 END, 1 + i %% 50, 0, 1 + i %% 2, "
                                   "CASE WHEN i %% 3 = 0 THEN 20000 ELSE 0 END, 40000 + i %% 9000, 'ПЛ-' || i FROM generate_series(1, %2) i")
                            .arg(schema)
                            .arg(perSite)
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
            for (const char* table : {"measure", "records"})
                Run(db, QStringLiteral("ALTER TABLE %1.%2 ENABLE ALWAYS TRIGGER central_arrived").arg(schema, QLatin1String(table)));
            Run(db, QStringLiteral("INSERT INTO central_sites (number, name, installation, conninfo, subscription) "
                                   "VALUES (%1, 'Площадка %1', 'bench', '', 'none')")
                        .arg(site));
        }
        RebuildCentralJournal(db);
        Run(db, QStringLiteral("COMMIT"));
        Run(db, QStringLiteral("VACUUM ANALYZE"));
        CloseDatabase(QStringLiteral("fill"));
        OpenDatabase(Office.Settings);
        RawLink = PQconnectdb(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                  .arg(Office.Settings.Host)
                                  .arg(Office.Settings.Port)
                                  .arg(Office.Settings.User, Office.Settings.Name)
                                  .toUtf8()
                                  .constData());
        List = TJournalView::Office();
        List->ShowDictionary();
        List->DictForm()->resize(1000, 700);
        Day = QDate::currentDate().addDays(-1);
    }
    ~OfficeJournal() {
        List.reset();
        CloseDatabase();
    }
    TDictForm& View() { return *List->DictForm(); }
    void Whole() {
        for (const auto& filter : List->DictConfig()->Filters)
            View().RemoveFilterBar(filter.get());
    }
    void OneDay() {
        Whole();
        TFilter* date = List->DictConfig()->FindFilter(QStringLiteral("date"));
        View().FilterMenuClick(date);
        View().Bars->BarOf(date)->findChild<QDateTimeEdit*>()->setDateTime(QDateTime(Day, QTime(12, 0)));
    }
    void Refresh() {
        View().Refresh();
        while (View().Loading())
            QCoreApplication::processEvents();
    }
    // The raw query's rows, every value's text read, as the thinnest client reads them: libpq on a connection of
    // its own.
    int Raw(const QString& statement) const {
        PGresult* result = PQexec(RawLink, statement.toUtf8().constData());
        const int rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
        if (rows < 0)
            std::fprintf(stderr, "%s\n", PQresultErrorMessage(result));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                benchmark::DoNotOptimize(*PQgetvalue(result, row, column));
        PQclear(result);
        return rows;
    }

    BenchInterfaceForm Services;
    TInstallation Office;
    std::unique_ptr<TJournalView> List;
    PGconn* RawLink = nullptr;
    QDate Day;
};

// Program and raw in turn, each round timed; the medians and their ratio are the counters.
template <typename ProgramStep, typename RawStep>
void Interleaved(benchmark::State& state, ProgramStep program, RawStep raw) {
    std::vector<double> programMs, rawMs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        program();
        programMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        clock.restart();
        raw();
        rawMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["program_ms"] = Median(programMs);
    state.counters["raw_ms"] = Median(rawMs);
    state.counters["ratio"] = Median(programMs) / std::max(Median(rawMs), 1e-6);
}

// Made once for both benchmarks and left to the end of the process: its windows cannot outlive the application
// that a static's destructor would run after.
OfficeJournal& Journal(int sites, int perSite) {
    static OfficeJournal* journal = new OfficeJournal(sites, perSite);
    return *journal;
}

void OfficeFirstScreen(benchmark::State& state) {
    OfficeJournal& journal = Journal(int(state.range(0)), int(state.range(1)));
    journal.Whole();
    TDictForm& view = journal.View();
    Interleaved(
        state,
        [&] {
            view.Refresh();
            benchmark::DoNotOptimize(view.DBGrid->viewport()->grab()); // the first screen painted
        },
        [&] { journal.Raw(QStringLiteral("select * from central_journal order by time_stamp desc, id desc limit 500")); });
    state.counters["rows"] = view.Rows->rowCount();
}

void OfficeDayRefresh(benchmark::State& state) {
    OfficeJournal& journal = Journal(int(state.range(0)), int(state.range(1)));
    journal.OneDay();
    const QString day = journal.Day.toString(QStringLiteral("yyyy.MM.dd"));
    int rawRows = 0;
    Interleaved(
        state, [&] { journal.Refresh(); },
        [&] {
            rawRows = journal.Raw(QStringLiteral("select * from central_journal where time_stamp >= '%1 00:00:00' and "
                                                 "time_stamp <= '%1 23:59:59' order by time_stamp desc, id desc")
                                      .arg(day));
        });
    state.counters["rows"] = journal.View().Rows->rowCount();
    state.counters["raw_rows"] = rawRows;
}

} // namespace

BENCHMARK(SaveToOffice)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(CatchUp)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// VYK_BENCH_SITE_ROWS: fewer entries a site, for a quick look
const int kSiteRows = qEnvironmentVariableIsSet("VYK_BENCH_SITE_ROWS") ? qEnvironmentVariableIntValue("VYK_BENCH_SITE_ROWS") : 1'000'000;
BENCHMARK(OfficeFirstScreen)->Args({10, kSiteRows})->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(OfficeDayRefresh)->Args({10, kSiteRows})->Iterations(7)->Unit(benchmark::kMillisecond);
