#include "QtPrinters.h"
#include "ServerSettings.h"
#include "StorageFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    int ExitCode;
    QString Output;
};

// Runs a copy of vykdb placed in folder, as an installation would have it.
Result RunVykdb(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(folder + QStringLiteral("/vykdb"), arguments);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

TEST(Vykdb, InitCreatesTheTablesOnceAndRefusesAfterwards) {
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VYKDB_PATH), folder.filePath(QStringLiteral("vykdb"))));
    QFile::setPermissions(folder.filePath(QStringLiteral("vykdb")), QFile::ReadOwner | QFile::ExeOwner);
    const QString configDir = folder.filePath(QStringLiteral("station/cfg/"));
    QFile vykIni(folder.filePath(QStringLiteral("vyk.ini")));
    ASSERT_TRUE(vykIni.open(QIODevice::WriteOnly));
    vykIni.write("[config]\ndir=" + configDir.toUtf8() + "\n");
    vykIni.close();

    EXPECT_EQ(RunVykdb(folder.path(), {}).ExitCode, 64);

    const Result first = RunVykdb(folder.path(), {QStringLiteral("init")});
    EXPECT_EQ(first.ExitCode, 0) << first.Output.toStdString();
    const QString file = configDir + QStringLiteral("database/vyk.sqlite");
    EXPECT_TRUE(first.Output.contains(file)) << first.Output.toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        for (const char* table : {"measure", "weighs", "records", "vehicles", "models", "drivers"})
            EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))))
                << table;
        EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral("insert into drivers (id, surname) values (1, 'Иванов')")));
        // every id is the table's primary key
        for (const char* table : {"measure", "weighs", "records", "vehicles", "models", "drivers"}) {
            QSqlQuery(db).exec(QStringLiteral("insert into %1 (id) values (5)").arg(QLatin1String(table)));
            EXPECT_FALSE(QSqlQuery(db).exec(QStringLiteral("insert into %1 (id) values (5)").arg(QLatin1String(table))))
                << table;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    const Result second = RunVykdb(folder.path(), {QStringLiteral("init")});
    EXPECT_EQ(second.ExitCode, 2);
    EXPECT_TRUE(second.Output.contains(QStringLiteral("nothing was changed"))) << second.Output.toStdString();
}

namespace {

// The tables of an older installation: no keys.
QString OldSchema() {
    return BuiltInSchema().replace(QStringLiteral(" NOT NULL PRIMARY KEY"), QString());
}

// Every row of the six tables, as text: what a failed repair must leave as it was.
QStringList Dump(const QSqlDatabase& db) {
    QStringList rows;
    for (const QString& table : SchemaTables()) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("select * from %1").arg(table))) << table.toStdString();
        while (query.next()) {
            QString row = table;
            for (int i = 0; i < query.record().count(); ++i)
                row += QLatin1Char(' ') + (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            rows.append(row);
        }
    }
    rows.sort();
    return rows;
}

// An installation with vykdb and a database of an older installation holding a sound day: a model, two vehicles,
// a driver, three measurements with a weighing each, and their journal rows (the third not completed).
template <class Param> class VykdbFixture : public ::testing::TestWithParam<Param> {
protected:
    virtual Backend Kind() const = 0;

    void SetUp() override {
        if (Kind() == Backend::Postgres && qEnvironmentVariableIsEmpty("VYK_TEST_PG"))
            GTEST_SKIP() << "VYK_TEST_PG names no PostgreSQL server";
        ASSERT_TRUE(QFile::copy(QStringLiteral(VYKDB_PATH), Folder.filePath(QStringLiteral("vykdb"))));
        QFile::setPermissions(Folder.filePath(QStringLiteral("vykdb")), QFile::ReadOwner | QFile::ExeOwner);
        const QString configDir = Folder.filePath(QStringLiteral("cfg/"));
        Write(QStringLiteral("vyk.ini"), "[config]\ndir=" + configDir.toUtf8() + "\n");
        TDatabaseSettings settings;
        if (Kind() == Backend::Sqlite) {
            settings.Driver = QStringLiteral("QSQLITE");
            settings.Folder = configDir + QStringLiteral("database/");
            settings.Name = QStringLiteral("vyk.sqlite");
            ASSERT_TRUE(QDir().mkpath(settings.Folder));
        } else {
            settings = ServerSettings();
            Database = QStringLiteral("vykdb_check_%1").arg(QCoreApplication::applicationPid());
            {
                const QSqlDatabase admin = OpenDatabase(settings, QStringLiteral("admin"), true);
                QSqlQuery(admin).exec(QStringLiteral("SET client_min_messages = warning"));
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Database));
                ASSERT_TRUE(QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(Database)));
            }
            CloseDatabase(QStringLiteral("admin"));
            Admin = settings;
            settings.Name = Database;
            Write(QStringLiteral("cfg/config.ini"),
                  QStringLiteral("[database]\ndriver=QPSQL\nname=%1\nhost=%2\nport=%3\nuser=%4\n")
                      .arg(settings.Name, settings.Host)
                      .arg(settings.Port)
                      .arg(settings.User)
                      .toUtf8());
        }
        Db = OpenDatabase(settings, QStringLiteral("fixture"), true);
        CreateSchema(Db, OldSchema());
        for (const char* statement :
             {"insert into models (id, name, printlabel, class, unladen_w) values (1, 'КамАЗ 5490', 'КамАЗ', 1, 8000)",
              "insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')",
              "insert into vehicles (id, model_id, regnum) values (2, 1, 'ВС4567 77')",
              "insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', 'Иванович')",
              "insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (1, '2024.05.01 10:01:00', 1, "
              "5, 0)",
              "insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (2, '2024.05.01 10:02:00', 1, "
              "5, 0)",
              "insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (3, '2024.05.01 10:03:00', 1, "
              "5, 0)",
              "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
              "values (11, '2024.05.01 10:01:00', 1, 0, 0, 5, 30000, 0, 0, 1)",
              "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
              "values (12, '2024.05.01 10:02:00', 1, 0, 0, 5, 15000, 0, 0, 2)",
              "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
              "values (13, '2024.05.01 10:03:00', 1, 0, 0, 5, 12000, 0, 0, 3)",
              "insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
              "document) "
              "values (1, 2, 1, 2, 1, 0, 2, 15000, 30000, 'ТН-1')",
              "insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
              "document) "
              "values (2, 0, 1, 2, 0, 0, 1, 0, 15000, '')",
              "insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
              "document) "
              "values (3, 0, 0, 0, 0, 0, 0, 0, 12000, '')"})
            Run(QString::fromUtf8(statement));
    }

    void TearDown() override {
        Db = QSqlDatabase();
        CloseDatabase(QStringLiteral("fixture"));
        if (!Database.isEmpty()) {
            {
                const QSqlDatabase admin = OpenDatabase(Admin, QStringLiteral("admin"), true);
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE %1").arg(Database));
            }
            CloseDatabase(QStringLiteral("admin"));
        }
    }

    static TDatabaseSettings ServerSettings() { return PostgresSettings(qEnvironmentVariable("VYK_TEST_PG")); }

    void Write(const QString& name, const QByteArray& text) {
        QDir().mkpath(QFileInfo(Folder.filePath(name)).path());
        QFile file(Folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    void Run(const QString& statement) {
        QSqlQuery query(Db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }

    static int Value(const QSqlDatabase& db, const QString& statement) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement) && query.next()) << statement.toStdString();
        return query.value(0).toInt();
    }

    Result Vykdb(const QStringList& arguments) { return RunVykdb(Folder.path(), arguments); }

    // The first column of statement run on the backup that the repair's output names.
    int BackupValue(const QString& output, const QString& statement) {
        if (Kind() == Backend::Sqlite) {
            const QString file =
                QRegularExpression(QStringLiteral("backup: the file (\\S+)")).match(output).captured(1);
            EXPECT_TRUE(QFileInfo::exists(file)) << output.toStdString();
            int value = 0;
            {
                QSqlDatabase backup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
                backup.setDatabaseName(file);
                EXPECT_TRUE(backup.open());
                value = Value(backup, statement);
            }
            QSqlDatabase::removeDatabase(QStringLiteral("backup"));
            return value;
        }
        const QString prefix =
            QRegularExpression(QStringLiteral("backup: the tables (\\S+)<table>")).match(output).captured(1);
        EXPECT_FALSE(prefix.isEmpty()) << output.toStdString();
        return Value(Db, QString(statement).replace(QRegularExpression(QStringLiteral(
                                                        "\\b(measure|weighs|records|vehicles|models|drivers)\\b")),
                                                    prefix + QStringLiteral("\\1")));
    }

    // Makes every change of a journal row's tractor fail, as a full disk would in the middle of the repair.
    void BreakTractorUpdate() {
        if (Kind() == Backend::Postgres) {
            Run(QStringLiteral("CREATE FUNCTION fail_update() RETURNS trigger AS $$ BEGIN "
                               "RAISE EXCEPTION 'disk on fire'; END $$ LANGUAGE plpgsql"));
            Run(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE OF tractor_id ON records FOR EACH ROW "
                               "EXECUTE FUNCTION fail_update()"));
        } else {
            Run(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE OF tractor_id ON records "
                               "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"));
        }
    }

    QTemporaryDir Folder;
    QSqlDatabase Db;
    QString Database; // PostgreSQL: the database made for the test
    TDatabaseSettings Admin;
};

class VykdbCheck : public VykdbFixture<Backend> {
protected:
    Backend Kind() const override { return GetParam(); }
};

// One way a database is damaged, what check says of it, what the repair says it did, and a query that tells the
// damaged state (the backup) from the repaired one.
struct Damage {
    const char* Name;
    QStringList Statements;
    QString Finding;
    QStringList Changes;
    QString Witness;
    int Damaged, Repaired;
};

const std::vector<Damage>& DamageCases() {
    static const std::vector<Damage> cases = {
        {"RecordWithoutMeasurement",
         {QStringLiteral("insert into records (id, tractor_id, load, document) values (9, 1, 1, 'ТН-9')")},
         QStringLiteral("records: journal row 9 has no measurement"),
         {QStringLiteral(
             "deleted from records (its measurement is missing): id=9, base_id=NULL, tractor_id=1, "
             "trailer_id=NULL, driver_id=NULL, type=NULL, load=1, netto=NULL, brutto=NULL, document='ТН-9'")},
         QStringLiteral("select count(*) from records where id = 9"),
         1,
         0},
        // of three rows the one with its load stated stays, though stored last and with less filled in
        {"RecordsOfOneId",
         {QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, "
                         "brutto, document) values (3, 0, 1, 2, 1, 0, 0, 0, 12000, 'ТН-3')"),
          QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, "
                         "brutto, document) values (3, 0, 0, 0, 0, 0, 1, 0, 12000, '')")},
         QStringLiteral("records: 3 journal rows of id 3"),
         {QStringLiteral("deleted from records (another journal row of id 3 is kept: id=3, base_id=0, tractor_id=0, "
                         "trailer_id=0, driver_id=0, type=0, load=1, netto=0, brutto=12000, document=''): id=3, "
                         "base_id=0, tractor_id=1, trailer_id=2, driver_id=1, type=0, load=0, netto=0, brutto=12000, "
                         "document='ТН-3'"),
          QStringLiteral("deleted from records (another journal row of id 3 is kept: id=3, base_id=0, tractor_id=0, "
                         "trailer_id=0, driver_id=0, type=0, load=1, netto=0, brutto=12000, document=''): id=3, "
                         "base_id=0, tractor_id=0, trailer_id=0, driver_id=0, type=0, load=0, netto=0, brutto=12000, "
                         "document=''")},
         QStringLiteral("select count(*) from records where id = 3 and load = 0"),
         2,
         0},
        // without a load stated, the row with more filled in stays, though stored last
        {"RecordsOfOneIdWithoutLoad",
         {QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, "
                         "brutto, document) values (3, 0, 0, 0, 0, 0, 0, 0, 12000, 'ТН-3')")},
         QStringLiteral("records: 2 journal rows of id 3"),
         {QStringLiteral("deleted from records (another journal row of id 3 is kept: id=3, base_id=0, tractor_id=0, "
                         "trailer_id=0, driver_id=0, type=0, load=0, netto=0, brutto=12000, document='ТН-3'): id=3, "
                         "base_id=0, tractor_id=0, trailer_id=0, driver_id=0, type=0, load=0, netto=0, brutto=12000, "
                         "document=''")},
         QStringLiteral("select count(*) from records where id = 3 and document = ''"),
         1,
         0},
        {"WeighingWithoutMeasurement",
         {QStringLiteral(
             "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
             "values (20, '2024.05.01 10:09:00', 1, 0, 0, 2, 5000, 0, 0, 99)")},
         QStringLiteral("weighs: weighing 20 names measurement 99, which is not in measure"),
         {QStringLiteral("deleted from weighs (its measurement is missing): id=20, time_stamp='2024.05.01 10:09:00', "
                         "type=1, num=0, calc=0, axes_cnt=2, weight=5000, error=0, limit=0, msr_id=99")},
         QStringLiteral("select count(*) from weighs where id = 20"),
         1,
         0},
        // its journal row goes with it
        {"MeasurementWithoutWeighing",
         {QStringLiteral("delete from weighs where msr_id = 2")},
         QStringLiteral("measure: measurement 2 has no weighing"),
         {QStringLiteral("deleted from records (its measurement has no weighing): id=2, base_id=0, tractor_id=1, "
                         "trailer_id=2, driver_id=0, type=0, load=1, netto=0, brutto=15000, document=''"),
          QStringLiteral("deleted from measure (it has no weighing): id=2, time_stamp='2024.05.01 10:02:00', type=1, "
                         "axes_cnt=5, bogies_cnt=0")},
         QStringLiteral(
             "select (select count(*) from measure where id = 2) + (select count(*) from records where id = 2)"),
         2,
         0},
        {"MissingTractor",
         {QStringLiteral("update records set tractor_id = 77 where id = 1")},
         QStringLiteral("records: journal row 1 names the tractor 77, which is not in vehicles"),
         {QStringLiteral("records: tractor_id of row 1 set from 77 to 0, 77 is not in vehicles")},
         QStringLiteral("select count(*) from records where id = 1 and tractor_id = 0 and trailer_id = 2"),
         0,
         1},
        {"MissingTrailer",
         {QStringLiteral("update records set trailer_id = 78 where id = 1")},
         QStringLiteral("records: journal row 1 names the trailer 78, which is not in vehicles"),
         {QStringLiteral("records: trailer_id of row 1 set from 78 to 0, 78 is not in vehicles")},
         QStringLiteral("select count(*) from records where id = 1 and trailer_id = 0 and tractor_id = 1"),
         0,
         1},
        {"MissingDriver",
         {QStringLiteral("update records set driver_id = 79 where id = 1")},
         QStringLiteral("records: journal row 1 names the driver 79, which is not in drivers"),
         {QStringLiteral("records: driver_id of row 1 set from 79 to 0, 79 is not in drivers")},
         QStringLiteral("select count(*) from records where id = 1 and driver_id = 0"),
         0,
         1},
        {"MissingModel",
         {QStringLiteral("update vehicles set model_id = 5 where id = 2")},
         QStringLiteral("vehicles: vehicle 2 names the model 5, which is not in models"),
         {QStringLiteral("vehicles: model_id of row 2 set from 5 to 0, 5 is not in models")},
         QStringLiteral("select count(*) from vehicles where id = 2 and model_id = 0"),
         0,
         1},
        {"IdenticalDrivers",
         {QStringLiteral("insert into drivers select * from drivers")},
         QStringLiteral("drivers: 2 rows of id 1"),
         {QStringLiteral("deleted from drivers (1 identical copies of one row): id=1, name='Иван', surname='Иванов', "
                         "patronimyc='Иванович'")},
         QStringLiteral("select count(*) from drivers"),
         2,
         1},
    };
    return cases;
}

std::string DamageName(const ::testing::TestParamInfo<std::tuple<Backend, size_t>>& info) {
    return (std::get<0>(info.param) == Backend::Sqlite ? std::string("Sqlite_") : std::string("Postgres_")) +
           DamageCases()[std::get<1>(info.param)].Name;
}

class VykdbRepair : public VykdbFixture<std::tuple<Backend, size_t>> {
protected:
    Backend Kind() const override { return std::get<0>(GetParam()); }
};

} // namespace

TEST_P(VykdbCheck, SoundDatabaseIsClean) {
    const Result check = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
    EXPECT_TRUE(check.Output.contains(QStringLiteral(" is clean."))) << check.Output.toStdString();
}

TEST_P(VykdbCheck, AddKeysWithoutRepairAndUnknownArgumentsAreRefused) {
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("check"), QStringLiteral("--add-keys")},
          QStringList{QStringLiteral("check"), QStringLiteral("--repiar")},
          QStringList{QStringLiteral("check"), QStringLiteral("--repair"), QStringLiteral("--repair")},
          QStringList{QStringLiteral("init"), QStringLiteral("--repair")}}) {
        const QStringList before = Dump(Db);
        const Result result = Vykdb(arguments);
        EXPECT_EQ(result.ExitCode, 64) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Dump(Db), before);
    }
}

TEST_P(VykdbCheck, MissingDatabaseIsAnErrorNotAFinding) {
    Write(QStringLiteral("cfg/config.ini"), "[database]\ndriver=QSQLITE\nname=missing.sqlite\n");
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("check")}, QStringList{QStringLiteral("check"), QStringLiteral("--repair")}}) {
        const Result result = Vykdb(arguments);
        EXPECT_EQ(result.ExitCode, 2) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(QStringLiteral("missing.sqlite"))) << result.Output.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Folder.filePath(QStringLiteral("cfg/database/missing.sqlite"))));
}

// The repair runs in one transaction: when its last change fails, the deletions before it are undone too.
TEST_P(VykdbCheck, RepairThatFailsMidwayChangesNothing) {
    Run(QStringLiteral("insert into records (id, tractor_id, load) values (9, 1, 1)"));
    Run(QStringLiteral("update records set tractor_id = 77 where id = 1"));
    BreakTractorUpdate();
    const QStringList before = Dump(Db);
    const Result repair = Vykdb({QStringLiteral("check"), QStringLiteral("--repair")});
    EXPECT_EQ(repair.ExitCode, 2) << repair.Output.toStdString();
    EXPECT_TRUE(repair.Output.contains(QStringLiteral("the repair failed and nothing was changed")));
    EXPECT_TRUE(repair.Output.contains(QStringLiteral("disk on fire"))) << repair.Output.toStdString();
    EXPECT_EQ(Dump(Db), before);
    EXPECT_EQ(Vykdb({QStringLiteral("check")}).ExitCode, 1);
}

TEST_P(VykdbCheck, AddKeysGivesACleanOldDatabaseItsKeys) {
    const QStringList before = Dump(Db);
    const Result keys = Vykdb({QStringLiteral("check"), QStringLiteral("--repair"), QStringLiteral("--add-keys")});
    EXPECT_EQ(keys.ExitCode, 0) << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(
        QStringLiteral("added the primary key id to measure, weighs, records, vehicles, models, drivers")))
        << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(QStringLiteral("backup: "))) << keys.Output.toStdString();
    EXPECT_EQ(Dump(Db), before);
    for (const QString& table : SchemaTables())
        EXPECT_FALSE(QSqlQuery(Db).exec(
            QStringLiteral("insert into %1 select * from %1 where id = (select min(id) from %1)").arg(table)))
            << table.toStdString();
    // the indexes survive the rebuild of an SQLite table
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(Value(Db, QStringLiteral("select count(*) from sqlite_master where type = 'index' and name in "
                                           "('weighs_msr_id', 'records_driver_id', 'measure_time_stamp')")),
                  3);
    }

    const Result again = Vykdb({QStringLiteral("check"), QStringLiteral("--repair"), QStringLiteral("--add-keys")});
    EXPECT_EQ(again.ExitCode, 0) << again.Output.toStdString();
    EXPECT_TRUE(again.Output.contains(QStringLiteral("every table already has its primary key; nothing to add")))
        << again.Output.toStdString();
}

// Two different vehicles of one id are left for a person to tell apart, and no key goes on a table that holds them.
TEST_P(VykdbCheck, AddKeysIsRefusedWhileTheDatabaseIsDamaged) {
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (2, 1, 'Е001КХ50')"));
    Run(QStringLiteral("insert into records (id, tractor_id, load) values (9, 1, 1)"));
    const Result keys = Vykdb({QStringLiteral("check"), QStringLiteral("--repair"), QStringLiteral("--add-keys")});
    EXPECT_EQ(keys.ExitCode, 1) << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(QStringLiteral("the primary keys were not added"))) << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(QStringLiteral("vehicles: 2 rows of id 2"))) << keys.Output.toStdString();
    // the rest of the repair stands
    EXPECT_EQ(Value(Db, QStringLiteral("select count(*) from records where id = 9")), 0);
    Run(QStringLiteral("insert into measure (id) values (1)"));
}

TEST_P(VykdbRepair, CheckFindsRepairMendsCheckIsClean) {
    const Damage& damage = DamageCases()[std::get<1>(GetParam())];
    for (const QString& statement : damage.Statements)
        Run(statement);

    const Result check = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(check.ExitCode, 1) << check.Output.toStdString();
    EXPECT_TRUE(check.Output.contains(damage.Finding + QLatin1Char('\n'))) << check.Output.toStdString();

    const Result repair = Vykdb({QStringLiteral("check"), QStringLiteral("--repair")});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Output.toStdString();
    for (const QString& change : damage.Changes)
        EXPECT_TRUE(repair.Output.contains(change + QLatin1Char('\n'))) << change.toStdString() << "\n"
                                                                        << repair.Output.toStdString();
    EXPECT_EQ(BackupValue(repair.Output, damage.Witness), damage.Damaged);
    EXPECT_EQ(Value(Db, damage.Witness), damage.Repaired);

    const Result after = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(after.ExitCode, 0) << after.Output.toStdString();
    EXPECT_TRUE(after.Output.contains(QStringLiteral(" is clean."))) << after.Output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, VykdbCheck, ::testing::ValuesIn(AvailableBackends()), BackendName);
INSTANTIATE_TEST_SUITE_P(Damages, VykdbRepair,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Range(size_t{0}, DamageCases().size())),
                         DamageName);
