#include "DatabaseBackup.h"
#include "EndedProcess.h"
#include "Installation.h"

#include <QThread>
#include <sys/stat.h>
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
                    done = query.exec(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, msr_id) "
                                                     "values (%1, '2026.12.13 10:00:00', 2, %2, 0, 0, 5000, %3)")
                                          .arg(id * 10 + w).arg(w + 1).arg(id));
                done = done && query.exec(QStringLiteral("insert into records values (%1, %1, 0, 0, 0, 0, 0, 0, 15000, '')").arg(id));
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
    EXPECT_TRUE(declined.Output.contains(QStringLiteral("%1 journal entries, the latest measurement of 2026.12.13 10:00:00)").arg(copied)))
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

namespace {

void SetWritten(const QString& file, const QDate& day) {
    QFile copy(file);
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(QDateTime(day, QTime(9, 0)), QFileDevice::FileModificationTime));
}

} // namespace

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
        SetWritten(result.File, first.addDays(day)); // as written on that day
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

namespace {

// Runs statements on an SQLite file of its own, outside the program's connections.
void OnFile(const QString& file, const QStringList& statements) {
    const QString name = QStringLiteral("fixture file");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << file.toStdString();
        QSqlQuery query(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

QStringList TablesOf(const QString& file) {
    const QString name = QStringLiteral("tables of");
    QStringList tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            tables = db.tables();
    }
    QSqlDatabase::removeDatabase(name);
    tables.sort();
    return tables;
}

// An installation with three measurements of three weighings each, and its journal.
void Weighed(const TInstallation& station) {
    ASSERT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    QStringList statements;
    for (int id = 1; id <= 3; ++id) {
        statements << QStringLiteral("insert into measure values (%1, '2026.12.1%1 10:00:00', 3, 3, 0)").arg(id)
                   << QStringLiteral("insert into records values (%1, %1, 0, 0, 0, 0, 0, 0, 15000, '')").arg(id);
        for (int w = 1; w <= 3; ++w)
            statements << QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, msr_id) "
                                         "values (%1, '2026.12.1%2 10:00:00', 2, %3, 0, 0, 5000, %2)").arg(id * 10 + w).arg(id).arg(w);
    }
    OnFile(station.Settings.SqliteFile(), statements);
    CloseDatabase(QStringLiteral("installation"));
}

// Flips the last byte of the index of weighings by measurement, a row id of one entry: the quick check passes the
// file, the index lies about its table.
void FlipAnIndexByte(const QString& file) {
    qint64 root = 0, pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("select rootpage from sqlite_master where name = 'weighs_msr_id'")) && query.next());
        root = query.value(0).toLongLong();
        ASSERT_TRUE(query.exec(QStringLiteral("pragma page_size")) && query.next());
        pageSize = query.value(0).toLongLong();
        ASSERT_TRUE(query.exec(QStringLiteral("pragma wal_checkpoint(truncate)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pages"));
    QFile data(file);
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.seek(root * pageSize - 1));
    char byte = 0;
    ASSERT_TRUE(data.getChar(&byte));
    ASSERT_TRUE(data.seek(root * pageSize - 1));
    ASSERT_TRUE(data.putChar(char(byte ^ 0x01)));
}

} // namespace

// A copy written over an old database whose write-ahead journal is still beside it: the journal belonged to the old
// file, and any reader opening the copy would replay it and see the old file's tables.
TEST(Backup, ACopyOverADatabaseWithAStaleJournalIsTheCopy) {
    TInstallation station(Backend::Sqlite);
    Weighed(station);
    const QString target = station.Path(QStringLiteral("copy.sqlite"));
    OnFile(target, {QStringLiteral("pragma journal_mode = wal")});
    {
        // the old file's last transaction is in its journal, left there by a program killed before a checkpoint
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(target);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("pragma wal_autocheckpoint = 0")));
        ASSERT_TRUE(query.exec(QStringLiteral("create table other (x)")));
        ASSERT_TRUE(QFile::copy(target + QStringLiteral("-wal"), station.Path(QStringLiteral("stale-wal"))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    ASSERT_TRUE(QFile::copy(station.Path(QStringLiteral("stale-wal")), target + QStringLiteral("-wal")));

    const TVykdbResult backup = station.Run({QStringLiteral("backup"), target});
    ASSERT_EQ(backup.ExitCode, 0) << backup.Output.toStdString();
    EXPECT_EQ(TablesOf(target), QStringList({QStringLiteral("audit"), QStringLiteral("audit_head"), QStringLiteral("drivers"),
                                             QStringLiteral("measure"), QStringLiteral("models"), QStringLiteral("operators"),
                                             QStringLiteral("photos"), QStringLiteral("record_names"), QStringLiteral("records"),
                                             QStringLiteral("vehicles"), QStringLiteral("weighs")}));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("-wal")));
}

// An installation weighed, its rows as they were, and a sound copy of it made by vykdb backup.
class Restore : public testing::Test {
protected:
    void SetUp() override {
        Weighed(station);
        before = station.Dump();
        CloseDatabase(QStringLiteral("installation"));
        ASSERT_EQ(station.Run({QStringLiteral("backup"), good}).ExitCode, 0);
    }

    TInstallation station{Backend::Sqlite};
    QStringList before;
    const QString good = station.Path(QStringLiteral("good.sqlite"));
};

// A copy is checked whole before anything is put back, and what is wrong with it is said. The quick check passed a
// copy whose index lies about its table: vykdb check then saw measurements without weighings that were there, and
// its repair deleted them.
TEST_F(Restore, ACopyIsCheckedWholeBeforeAnythingIsPutBack) {
    const auto variant = [&](const QString& name, const QStringList& statements) {
        const QString file = station.Path(name);
        QFile::copy(good, file);
        OnFile(file, statements);
        return file;
    };
    const QString flipped = variant(QStringLiteral("flipped.sqlite"), {});
    FlipAnIndexByte(flipped);
    OnFile(flipped, {QStringLiteral("select 1 from pragma_quick_check where quick_check = 'ok'")});
    const QString otherColumns = station.Path(QStringLiteral("other-columns.sqlite"));
    QStringList tables;
    for (const QString& table : SchemaTables())
        tables << QStringLiteral("create table %1 (id integer primary key, name text)").arg(table);
    OnFile(otherColumns, tables);
    const QString faulty = variant(QStringLiteral("faulty.sqlite"), {QStringLiteral("delete from weighs where msr_id = 2")});
    const QString pipe = station.Path(QStringLiteral("pipe.sqlite"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct TCase {
        QString Copy;
        QString Said;
    };
    const TCase refused[] = {
        {flipped, QStringLiteral("%1: файл повреждён или не база SQLite (row 1").arg(flipped)},
        {otherColumns, QStringLiteral("%1: в таблице measure нет столбцов time_stamp, type, axes_cnt, bogies_cnt — это "
                                      "не база программы").arg(otherColumns)},
        {faulty, QStringLiteral("%1: копия не прошла проверку vykdb check (1 неисправн., выше)").arg(faulty)},
        {pipe, QStringLiteral("%1: не файл копии (папка, устройство или канал)").arg(pipe)},
        {station.Path(QStringLiteral("none.sqlite")), QStringLiteral("нет такого файла")},
    };
    for (const TCase& test : refused) {
        const TVykdbResult result = station.Run({QStringLiteral("restore"), test.Copy, QStringLiteral("--yes")});
        EXPECT_EQ(result.ExitCode, 1) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(test.Said)) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(QStringLiteral("nothing was changed"))) << result.Output.toStdString();
        EXPECT_EQ(station.Dump(), before) << test.Copy.toStdString();
        CloseDatabase(QStringLiteral("installation"));
    }
    EXPECT_TRUE(station.Run({QStringLiteral("restore"), faulty, QStringLiteral("--yes")}).Output.contains(
        QStringLiteral("measurement 2 has no weighing")));
    // nothing staged is left behind
    EXPECT_EQ(QDir(DailyBackupFolder(station.Settings)).entryList({QStringLiteral("restore-*")}, QDir::Files), QStringList());

    // what a person decides to put back all the same
    const TVykdbResult despite = station.Run({QStringLiteral("restore"), faulty, QStringLiteral("--yes"), QStringLiteral("--despite-faults")});
    EXPECT_EQ(despite.ExitCode, 0) << despite.Output.toStdString();
    EXPECT_EQ(station.Dump().size(), before.size() - 3);
    CloseDatabase(QStringLiteral("installation"));

    // a copy of another page size is put back whole into a database that runs with a write-ahead journal (which
    // takes no pages of another size: "attempt to write a readonly database")
    const QString bigPages = variant(QStringLiteral("big-pages.sqlite"), {QStringLiteral("pragma page_size = 65536"), QStringLiteral("vacuum")});
    const TVykdbResult big = station.Run({QStringLiteral("restore"), bigPages, QStringLiteral("--yes")});
    EXPECT_EQ(big.ExitCode, 0) << big.Output.toStdString();
    EXPECT_EQ(station.Dump(), before);
    CloseDatabase(QStringLiteral("installation"));

    // a copy whose last rows are still in its write-ahead journal, as a reader opening it would see them
    const QString source = variant(QStringLiteral("source.sqlite"), {QStringLiteral("pragma journal_mode = wal")});
    const QString withJournal = station.Path(QStringLiteral("with-journal.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
        db.setDatabaseName(source);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("pragma wal_autocheckpoint = 0")));
        ASSERT_TRUE(query.exec(QStringLiteral("insert into drivers (id, surname) values (7, 'Ёлкин')")));
        ASSERT_TRUE(QFile::copy(source, withJournal));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("-wal"), withJournal + QStringLiteral("-wal")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("source"));
    const TVykdbResult journal = station.Run({QStringLiteral("restore"), withJournal, QStringLiteral("--yes")});
    EXPECT_EQ(journal.ExitCode, 0) << journal.Output.toStdString();
    EXPECT_TRUE(station.Dump().contains(QStringLiteral("drivers: 7|NULL|Ёлкин|NULL")));
    CloseDatabase(QStringLiteral("installation"));
    EXPECT_EQ(QDir(DailyBackupFolder(station.Settings)).entryList({QStringLiteral("restore-*")}, QDir::Files), QStringList());
}

// A clock set back (a dead battery) made the day's copy the oldest of them, deleted as soon as made, at every start.
TEST(DailyBackup, CopiesFromAfterTodayAreKeptAndSaidAndTheDaysCopyStays) {
    TInstallation station(Backend::Sqlite);
    ASSERT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    const QString folder = DailyBackupFolder(station.Settings);
    const QDate december(2026, 12, 1);
    for (int day = 0; day < 14; ++day)
        SetWritten(MakeDailyBackup(station.Settings, december.addDays(day)).File, december.addDays(day));
    // a copy named for a day in spring but written in December is from after today too
    const QString misnamed = folder + QStringLiteral("vyk-2026-05-20.sqlite");
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("vyk-2026-12-01.sqlite"), misnamed));
    SetWritten(misnamed, QDate(2026, 12, 20));
    const QDate june(2026, 6, 1);
    for (int start = 0; start < 2; ++start) {
        const TDailyBackupResult result = MakeDailyBackup(station.Settings, june);
        EXPECT_TRUE(QFile::exists(result.File)) << start;
        EXPECT_TRUE(result.Removed.isEmpty()) << start;
        EXPECT_EQ(result.Future.size(), 15) << start;
        EXPECT_EQ(FutureCopiesText(result.Future),
                  QStringLiteral("Резервные копии базы датированы будущим числом (15 шт., последняя vyk-2026-12-14.sqlite) — "
                                 "часы станции отстают? Эти копии сохранены"));
    }
    SetWritten(folder + QStringLiteral("vyk-2026-06-01.sqlite"), june);
    // the clock right again: they are copies like any other, and the oldest go
    const TDailyBackupResult right = MakeDailyBackup(station.Settings, QDate(2026, 12, 20));
    EXPECT_TRUE(right.Future.isEmpty());
    EXPECT_EQ(right.Removed, QStringList({misnamed, folder + QStringLiteral("vyk-2026-06-01.sqlite"), folder + QStringLiteral("vyk-2026-12-01.sqlite")}));
    EXPECT_TRUE(QFile::exists(right.File));
}

// Parts that killed runs left half written, of every kind, go at the next start of any tool; the parts of a
// running program stay. A copy into a folder of the user's choosing clears the parts of its own name.
TEST(Leftovers, PartsOfEndedRunsGoAtTheNextStartOfAnyTool) {
    TInstallation station(Backend::Sqlite);
    ASSERT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    const QString state = station.Path(QStringLiteral("state"));
    const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.toUtf8());
    const qint64 ended = EndedProcessId(), running = QCoreApplication::applicationPid();
    const QStringList places = {
        QStringLiteral("cfg/database/backup/vyk-2026-12-01.sqlite.part-%1"),
        QStringLiteral("cfg/database/backup/before-restore-20261201-100000.sqlite.part-%1"),
        QStringLiteral("cfg/database/backup/restore-copy.sqlite.part-%1"),
        QStringLiteral("cfg/database/backup/restore-copy.sqlite.part-%1-journal"),
        QStringLiteral("cfg/database/vyk.sqlite.backup-20261201-100000.part-%1"),
        QStringLiteral("state/tarvis/before-restore-20261201-100000.dump.part-%1"),
        QStringLiteral("usb/copy.sqlite.part-%1"),
    };
    QDir().mkpath(station.Path(QStringLiteral("cfg/database/backup")));
    QDir().mkpath(station.Path(QStringLiteral("state/tarvis")));
    QDir().mkpath(station.Path(QStringLiteral("usb")));
    QDir().mkpath(station.Path(QStringLiteral("cfg.part-%1/reports").arg(ended))); // a configuration made from its template
    for (const QString& place : places) {
        station.Write(place.arg(ended), "half written");
        station.Write(place.arg(running), "being written");
    }
    // a file of the user's that only looks like a part, beside the configuration and the database
    const QStringList users = {QStringLiteral("notes.txt.part-%1").arg(ended), QStringLiteral("cfg/database/report.part-%1").arg(ended)};
    for (const QString& file : users)
        station.Write(file, "the user's own");
    const TVykdbResult check = station.Run({QStringLiteral("check")});
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
    EXPECT_FALSE(QFile::exists(station.Path(QStringLiteral("cfg.part-%1").arg(ended))));
    for (const QString& place : places.mid(0, places.size() - 1)) {
        EXPECT_FALSE(QFile::exists(station.Path(place.arg(ended)))) << place.toStdString();
        EXPECT_TRUE(check.Output.contains(QStringLiteral("vykdb: removed %1, left half written by a run that ended").arg(station.Path(place.arg(ended)))))
            << check.Output.toStdString();
    }
    for (const QString& place : places)
        EXPECT_TRUE(QFile::exists(station.Path(place.arg(running)))) << place.toStdString();
    for (const QString& file : users)
        EXPECT_TRUE(QFile::exists(station.Path(file))) << file.toStdString();
    // a copy where the user chose: its own name's parts go with the next copy of that name
    EXPECT_TRUE(QFile::exists(station.Path(places.last().arg(ended))));
    ASSERT_EQ(station.Run({QStringLiteral("backup"), station.Path(QStringLiteral("usb/copy.sqlite"))}).ExitCode, 0);
    EXPECT_FALSE(QFile::exists(station.Path(places.last().arg(ended))));
    EXPECT_TRUE(QFile::exists(station.Path(places.last().arg(running))));
    if (stateBefore.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", stateBefore);
}

// A damaged database is what is most often put back: its copy aside, and any copy of it, is kept with a warning
// rather than refused, or there would be no restore and no backup of it at all.
TEST_F(Restore, ADamagedDatabaseIsCopiedAsItIsAndPutBackFromASoundCopy) {
    FlipAnIndexByte(station.Settings.SqliteFile());

    const QString copyOfDamaged = station.Path(QStringLiteral("damaged-copy.sqlite"));
    const TVykdbResult backup = station.Run({QStringLiteral("backup"), copyOfDamaged});
    EXPECT_EQ(backup.ExitCode, 0) << backup.Output.toStdString();
    EXPECT_TRUE(backup.Output.contains(QStringLiteral("vykdb: копия повторяет повреждённую базу: %1: файл повреждён или не база SQLite (row 1")
                                           .arg(station.Settings.SqliteFile()))) << backup.Output.toStdString();
    EXPECT_TRUE(QFile::exists(copyOfDamaged));
    const TDailyBackupResult daily = MakeDailyBackup(station.Settings, QDate(2026, 12, 13));
    EXPECT_TRUE(QFile::exists(daily.File));
    EXPECT_TRUE(daily.Warning.startsWith(QStringLiteral("копия повторяет повреждённую базу"))) << daily.Warning.toStdString();

    const TVykdbResult restored = station.Run({QStringLiteral("restore"), good, QStringLiteral("--yes")});
    ASSERT_EQ(restored.ExitCode, 0) << restored.Output.toStdString();
    EXPECT_TRUE(restored.Output.contains(QStringLiteral("копия повторяет повреждённую базу"))) << restored.Output.toStdString();
    EXPECT_EQ(station.Dump(), before);
    CloseDatabase(QStringLiteral("installation"));
    EXPECT_TRUE(station.Run({QStringLiteral("check")}).Output.contains(QStringLiteral("is clean")));
}
