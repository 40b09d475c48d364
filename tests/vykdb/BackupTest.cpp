#include "DatabaseBackup.h"
#include "Installation.h"

#include <QThread>
#include <atomic>

namespace {

int Count(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    return query.exec(statement) && query.next() ? query.value(0).toInt() : -1;
}

// A station saving measurements of three weighings each, one transaction per measurement, on a connection of
// its own, until it is told to stop.
class TSavingStation : public QThread {
public:
    explicit TSavingStation(const TDatabaseSettings& settings) : Settings(settings) {}
    std::atomic<int> Saved{0};
    std::atomic<bool> Stop{false};
    QString Failure;

protected:
    void run() override {
        const QString name = QStringLiteral("saving station");
        {
            QSqlDatabase db = OpenDatabase(Settings, name);
            for (int id = 1; !Stop; ++id) {
                QSqlQuery query(db);
                bool done = query.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                            query.exec(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) "
                                                      "values (%1, '2026.12.13 10:00:00', 3, 2, 0)").arg(id));
                for (int w = 0; done && w < 3; ++w)
                    done = query.exec(QStringLiteral("insert into weighs (id, type, num, weight, msr_id) values (%1, 3, %2, 5000, %3)")
                                          .arg(id * 10 + w).arg(w).arg(id));
                if (!done || !query.exec(QStringLiteral("COMMIT"))) {
                    Failure = query.lastError().text();
                    break;
                }
                Saved = id;
            }
        }
        CloseDatabase(name);
    }

private:
    TDatabaseSettings Settings;
};

} // namespace

TEST(Backup, ACopyMadeWhileAStationSavesIsWholeAndRestoreAsksBeforePuttingItBack) {
    TInstallation station(Backend::Sqlite);
    ASSERT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    {
        // some 16 MB, so that the copy takes many steps while the station saves
        const QSqlDatabase db = station.Db();
        QSqlQuery fill(db);
        ASSERT_TRUE(fill.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 120000) "
                                             "insert into drivers (id, name, surname, patronimyc) select i, printf('%020d', i), "
                                             "printf('%020d', i * 7), printf('%020d', i * 13) from n")));
    }
    TSavingStation saving(station.Settings);
    saving.start();
    while (saving.Saved < 50 && saving.isRunning())
        QThread::msleep(5);
    const QString copy = station.Path(QStringLiteral("copy.sqlite"));
    const TVykdbResult backup = station.Run({QStringLiteral("backup"), copy});
    const int savedAfterTheCopy = saving.Saved;
    while (saving.Saved < savedAfterTheCopy + 20 && saving.isRunning()) // the station saved on after the copy
        QThread::msleep(5);
    saving.Stop = true;
    saving.wait();
    ASSERT_TRUE(saving.Failure.isEmpty()) << saving.Failure.toStdString();
    ASSERT_EQ(backup.ExitCode, 0) << backup.Output.toStdString();
    EXPECT_TRUE(backup.Output.contains(copy)) << backup.Output.toStdString();
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".part")));

    int copied = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(copy);
        ASSERT_TRUE(db.open());
        EXPECT_EQ(Count(db, QStringLiteral("select count(*) from pragma_quick_check where quick_check = 'ok'")), 1);
        // one moment of the database: every measurement with all three of its weighings
        copied = Count(db, QStringLiteral("select count(*) from measure"));
        EXPECT_EQ(Count(db, QStringLiteral("select count(*) from drivers")), 120000);
        EXPECT_GE(copied, 50);
        EXPECT_EQ(Count(db, QStringLiteral("select count(*) from weighs")), 3 * copied);
        EXPECT_EQ(Count(db, QStringLiteral("select max(id) from measure")), copied);
        QSqlQuery mode(db);
        ASSERT_TRUE(mode.exec(QStringLiteral("pragma journal_mode")) && mode.next());
        EXPECT_EQ(mode.value(0).toString(), QStringLiteral("delete")); // one file, whatever the database ran with
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    const int saved = saving.Saved;
    ASSERT_GT(saved, copied);

    const TVykdbResult declined = station.Run({QStringLiteral("restore"), copy}, "n\n");
    EXPECT_EQ(declined.ExitCode, 2) << declined.Output.toStdString();
    EXPECT_TRUE(declined.Output.contains(QStringLiteral("Replace everything in QSQLITE %1 with the copy %2").arg(station.Settings.SqliteFile(), copy)))
        << declined.Output.toStdString();
    EXPECT_TRUE(declined.Output.contains(QStringLiteral("(0 journal entries, the latest measurement of 2026.12.13 10:00:00)")))
        << declined.Output.toStdString();
    EXPECT_EQ(Count(station.Db(), QStringLiteral("select count(*) from measure")), saved);

    const QString notADatabase = station.Path(QStringLiteral("notes.txt"));
    station.Write(QStringLiteral("notes.txt"), QByteArray("not a database, but long enough to look like one\n").repeated(200));
    const TVykdbResult refused = station.Run({QStringLiteral("restore"), notADatabase, QStringLiteral("--yes")});
    EXPECT_EQ(refused.ExitCode, 1) << refused.Output.toStdString();
    EXPECT_TRUE(refused.Output.contains(QStringLiteral("nothing was changed"))) << refused.Output.toStdString();
    EXPECT_EQ(Count(station.Db(), QStringLiteral("select count(*) from measure")), saved);

    const TVykdbResult restored = station.Run({QStringLiteral("restore"), copy}, "y\n");
    ASSERT_EQ(restored.ExitCode, 0) << restored.Output.toStdString();
    EXPECT_EQ(Count(station.Db(), QStringLiteral("select count(*) from measure")), copied);
    EXPECT_EQ(Count(station.Db(), QStringLiteral("select count(*) from weighs")), 3 * copied);
    // the database as it was before, aside
    const QString aside = restored.Output.section(QStringLiteral("the database as it was is in "), 1).section(QStringLiteral(".sqlite"), 0, 0) +
                          QStringLiteral(".sqlite");
    ASSERT_TRUE(QFile::exists(aside)) << restored.Output.toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("aside"));
        db.setDatabaseName(aside);
        ASSERT_TRUE(db.open());
        EXPECT_EQ(Count(db, QStringLiteral("select count(*) from measure")), saved);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("aside"));

    // the database itself is no place for its copy
    const TVykdbResult itself = station.Run({QStringLiteral("backup"), station.Settings.SqliteFile()});
    EXPECT_EQ(itself.ExitCode, 1) << itself.Output.toStdString();
    EXPECT_TRUE(itself.Output.contains(QStringLiteral("is the database itself"))) << itself.Output.toStdString();
    EXPECT_EQ(Count(station.Db(), QStringLiteral("select count(*) from measure")), copied);

    // a copy put back where the database was lost with its disk
    CloseDatabase(QStringLiteral("installation"));
    ASSERT_TRUE(QDir(station.Settings.Folder).removeRecursively());
    const TVykdbResult lost = station.Run({QStringLiteral("restore"), copy, QStringLiteral("--yes")});
    ASSERT_EQ(lost.ExitCode, 0) << lost.Output.toStdString();
    EXPECT_TRUE(lost.Output.contains(QStringLiteral("the database as it was is in nowhere: there was no database file")))
        << lost.Output.toStdString();
    EXPECT_EQ(Count(station.Db(), QStringLiteral("select count(*) from measure")), copied);

    // a copy that cannot be written leaves nothing behind under its name
    const QString nowhere = station.Path(QStringLiteral("no such folder/copy.sqlite"));
    const TVykdbResult failed = station.Run({QStringLiteral("backup"), nowhere});
    EXPECT_EQ(failed.ExitCode, 1) << failed.Output.toStdString();
    EXPECT_TRUE(failed.Output.contains(QStringLiteral("no backup was made"))) << failed.Output.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(Backup, AServerDatabaseIsDumpedAndPutBack) {
    if (qEnvironmentVariableIsEmpty("VYK_TEST_PG"))
        GTEST_SKIP() << "VYK_TEST_PG names no PostgreSQL server";
    TInstallation station(Backend::Postgres);
    ASSERT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    {
        const QSqlDatabase db = station.Db();
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("insert into drivers (id, name, surname) values (1, 'Пётр', 'Ёлкин')")));
    }
    const QString copy = station.Path(QStringLiteral("copy.dump"));
    const TVykdbResult backup = station.Run({QStringLiteral("backup"), copy});
    ASSERT_EQ(backup.ExitCode, 0) << backup.Output.toStdString();
    {
        const QSqlDatabase db = station.Db();
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("delete from drivers")));
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("insert into drivers (id, name, surname) values (2, 'Иван', 'Позже')")));
    }
    CloseDatabase(QStringLiteral("installation")); // pg_restore drops and makes the tables again

    EXPECT_EQ(station.Run({QStringLiteral("restore"), copy}, "\n").ExitCode, 2);
    EXPECT_EQ(station.Dump(), QStringList{QStringLiteral("drivers: 2|Иван|Позже|NULL")});
    CloseDatabase(QStringLiteral("installation"));

    const TVykdbResult restored = station.Run({QStringLiteral("restore"), copy, QStringLiteral("--yes")});
    ASSERT_EQ(restored.ExitCode, 0) << restored.Output.toStdString();
    EXPECT_EQ(station.Dump(), QStringList{QStringLiteral("drivers: 1|Пётр|Ёлкин|NULL")});
    const QString aside = restored.Output.section(QStringLiteral("the database as it was is in "), 1).section(QStringLiteral(".dump"), 0, 0) +
                          QStringLiteral(".dump");
    EXPECT_TRUE(QFile::exists(aside)) << restored.Output.toStdString();
    QFile::remove(aside);
}

TEST(DailyBackup, OneCopyADayTheNewestFourteenKeptOthersFilesLeftAlone) {
    TInstallation station(Backend::Sqlite);
    ASSERT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    const QString folder = DailyBackupFolder(station.Settings);
    ASSERT_EQ(folder, station.Path(QStringLiteral("cfg/database/backup/")));
    QDir().mkpath(folder);
    station.Write(QStringLiteral("cfg/database/backup/before-restore-20261201-100000.sqlite"), "kept");
    station.Write(QStringLiteral("cfg/database/backup/other-2026-11-01.sqlite"), "kept");

    const QDate first(2026, 11, 20);
    for (int day = 0; day < 16; ++day) {
        const TDailyBackupResult result = MakeDailyBackup(station.Settings, first.addDays(day));
        EXPECT_TRUE(result.Made) << day;
        EXPECT_EQ(result.File, folder + QStringLiteral("vyk-%1.sqlite").arg(first.addDays(day).toString(Qt::ISODate)));
        EXPECT_EQ(result.Removed.size(), day < 14 ? 0 : 1) << day;
    }
    QStringList kept = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(kept.size(), 16);
    EXPECT_EQ(kept.value(0), QStringLiteral("before-restore-20261201-100000.sqlite"));
    EXPECT_EQ(kept.value(1), QStringLiteral("other-2026-11-01.sqlite"));
    EXPECT_EQ(kept.value(2), QStringLiteral("vyk-2026-11-22.sqlite"));
    EXPECT_EQ(kept.last(), QStringLiteral("vyk-2026-12-05.sqlite"));

    // the day's second start finds the copy made
    {
        const QSqlDatabase db = station.Db();
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("insert into drivers (id, surname) values (1, 'Позже')")));
    }
    const TDailyBackupResult again = MakeDailyBackup(station.Settings, first.addDays(15));
    EXPECT_FALSE(again.Made);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("day copy"));
    db.setDatabaseName(again.File);
    ASSERT_TRUE(db.open());
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) from drivers")), 0);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("day copy"));
}
