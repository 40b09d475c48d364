// Moving an old installation in, and backing the result up while a station saves.
// BM_Import: vykdb import (the program itself, as a site runs it) of generated dBase tables of N measurements with
// three weighings and a journal row each, into a new SQLite database. Goal at 1,000,000: under 60 s, and the
// importer's peak memory under 200 MB whatever N (the 100,000 run shows it does not grow with the tables).
// BM_BackupWhileAStationSaves: vykdb backup of that million-measurement database while a station saves a
// measurement with its weighings and journal row every 20 ms on its own connection. Goal: no save waits more than
// 100 ms while the copy runs.
#include "Database.h"
#include "OldTables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const QString kData = QStringLiteral(VYK_BENCH_DATA_DIR);

struct TRun {
    int Status = -1;
    double Seconds = 0;
    double PeakMegabytes = 0;
};

// Runs vykdb of the installation in folder with arguments, and measures its time and its peak resident memory.
TRun Vykdb(const QString& folder, const QStringList& arguments) {
    std::vector<QByteArray> words{QFile::encodeName(folder + QStringLiteral("/vykdb"))};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    TRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.PeakMegabytes = usage.ru_maxrss / 1024.0;
    }
    run.Seconds = clock.nsecsElapsed() / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// A program folder with vykdb and its vyk.ini, the database in folder/cfg/database/vyk.sqlite (removed first).
QString FreshInstallation(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/cfg/database"));
    QFile::copy(QStringLiteral(VYKDB_PATH), folder + QStringLiteral("/vykdb"));
    QFile ini(folder + QStringLiteral("/vyk.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[config]\ndir=" + QFile::encodeName(folder) + "/cfg/\n");
    return folder;
}

TDatabaseSettings SettingsOf(const QString& installation) {
    TDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.Folder = installation + QStringLiteral("/cfg/database/");
    settings.Name = QStringLiteral("vyk.sqlite");
    return settings;
}

void BM_Import(benchmark::State& state) {
    const int measurements = int(state.range(0));
    const QString tables = kData + QStringLiteral("/old-tables-%1").arg(measurements);
    WriteOldTables(tables, measurements);
    TRun run;
    for (auto _ : state) {
        const QString installation = FreshInstallation(kData + QStringLiteral("/import-%1").arg(measurements));
        run = Vykdb(installation, {QStringLiteral("import"), tables});
        if (run.Status != 0)
            state.SkipWithError("vykdb import failed");
        state.SetIterationTime(run.Seconds);
    }
    state.counters["peak_MB"] = run.PeakMegabytes;
    state.counters["rows_per_s"] = measurements * 5.0 / run.Seconds; // a measurement, three weighings, a journal row
}
BENCHMARK(BM_Import)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A station saving as the program does, every 20 ms: the measurement, its three weighings and its journal row in
// one transaction, on a connection of its own with the program's settings.
class TSavingStation : public QThread {
public:
    explicit TSavingStation(const TDatabaseSettings& settings) : Settings(settings) {}
    std::atomic<bool> Stop{false};
    std::atomic<bool> Measuring{false};
    std::atomic<int> Failed{0}; // a save that fails at once would pass for a short wait
    std::vector<double> WaitsMs; // the saves that ran while Measuring

protected:
    void run() override {
        {
            QSqlDatabase db = OpenDatabase(Settings, QStringLiteral("station"));
            QSqlQuery query(db);
            query.exec(QStringLiteral("select max(id) from measure"));
            int id = query.next() ? query.value(0).toInt() : 0;
            while (!Stop) {
                ++id;
                QElapsedTimer clock;
                clock.start();
                bool saved = query.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                             query.exec(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (%1, '2026.12.13 10:00:00', 1, 0, 0)").arg(id));
                for (int w = 0; saved && w < 3; ++w)
                    saved = query.exec(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                                                      "values ((select max(id) + 1 from weighs), '2026.12.13 10:00:00', 1, 0, 0, 0, 30000, 0, 0, %1)").arg(id));
                saved = saved && query.exec(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, document) "
                                                           "values (%1, 0, 1, 2, 1, 0, 2, 0, 30000, 'ТТН')").arg(id)) &&
                        query.exec(QStringLiteral("COMMIT"));
                if (!saved) {
                    ++Failed;
                    query.exec(QStringLiteral("ROLLBACK"));
                }
                if (Measuring)
                    WaitsMs.push_back(clock.nsecsElapsed() / 1e6);
                QThread::msleep(20);
            }
        }
        CloseDatabase(QStringLiteral("station"));
    }

private:
    TDatabaseSettings Settings;
};

void BM_BackupWhileAStationSaves(benchmark::State& state) {
    const int measurements = 1000000;
    const QString tables = kData + QStringLiteral("/old-tables-%1").arg(measurements);
    WriteOldTables(tables, measurements);
    const QString installation = kData + QStringLiteral("/backup-source");
    if (!QFile::exists(installation + QStringLiteral("/cfg/database/vyk.sqlite"))) {
        FreshInstallation(installation);
        if (Vykdb(installation, {QStringLiteral("import"), tables}).Status != 0) {
            state.SkipWithError("vykdb import failed");
            return;
        }
    }
    // the database is kept from an earlier run; the program is this build's
    QFile::remove(installation + QStringLiteral("/vykdb"));
    QFile::copy(QStringLiteral(VYKDB_PATH), installation + QStringLiteral("/vykdb"));
    const QString copy = kData + QStringLiteral("/backup-copy.sqlite");
    TSavingStation station(SettingsOf(installation));
    station.start();
    QThread::msleep(300);
    TRun run;
    std::vector<double> waits;
    for (auto _ : state) {
        QFile::remove(copy);
        QThread::msleep(500); // removing the last copy is not part of making this one
        station.Measuring = true;
        run = Vykdb(installation, {QStringLiteral("backup"), copy});
        station.Measuring = false;
        if (run.Status != 0)
            state.SkipWithError("vykdb backup failed");
        state.SetIterationTime(run.Seconds);
    }
    station.Stop = true;
    station.wait();
    waits = station.WaitsMs;
    std::sort(waits.begin(), waits.end());
    if (station.Failed > 0)
        state.SkipWithError("the station's saves failed");
    state.counters["saves_during_copy"] = double(waits.size());
    state.counters["save_median_ms"] = waits.empty() ? 0 : waits[waits.size() / 2];
    state.counters["save_max_ms"] = waits.empty() ? 0 : waits.back();
    state.counters["copy_MB"] = QFile(copy).size() / 1048576.0;
    QFile::remove(copy);
}
BENCHMARK(BM_BackupWhileAStationSaves)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
