#include "Measurement.h"
#include "QtPrinters.h"
#include "JournalEntry.h"
#include "ServerSettings.h"
#include "StorageFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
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

// A measurement of five axles weighed whole, as the fixture's are.
QString MeasureRow(int id, const char* stamp) {
    return QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (%1, '%2', 1, 5, 0)")
        .arg(id)
        .arg(QLatin1String(stamp));
}

// A weighing of type (1 the vehicle, 2 a bogie, 3 an axle) in place num; measurement is an id or NULL.
QString Weighing(qint64 id, const char* stamp, int type, int num, qint64 weight, const char* measurement) {
    return QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", "
                          "msr_id) values (%1, '%2', %3, %4, 0, 0, %5, 0, 0, %6)")
        .arg(id)
        .arg(QLatin1String(stamp))
        .arg(type)
        .arg(num)
        .arg(weight)
        .arg(QLatin1String(measurement));
}

// Two lorries of a quiet afternoon, hours apart: lorry 4 loaded, its entry completed (its net weight against the
// empty entry 2), and lorry 5, not yet completed.
QStringList QuietAfternoon() {
    return {MeasureRow(4, "2024.05.01 12:00:00"),
            Weighing(14, "2024.05.01 11:59:40", 1, 0, 38000, "4"),
            QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, "
                           "brutto, document) values (4, 2, 1, 2, 1, 0, 2, 23000, 38000, 'ТН-4')"),
            MeasureRow(5, "2024.05.01 15:00:00"),
            Weighing(15, "2024.05.01 14:59:50", 1, 0, 40000, "5"),
            QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, "
                           "brutto, document) values (5, 0, 0, 0, 0, 0, 0, 0, 40000, '')")};
}

const QString kMovedWeighing = QStringLiteral("update weighs set msr_id = 5 where id = 14");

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
        Settings = settings;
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
    TDatabaseSettings Settings; // the database vykdb works on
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
        // one without a journal row: nobody has completed it
        {"MeasurementWithoutWeighing",
         {MeasureRow(4, "2024.05.01 10:04:00")},
         QStringLiteral("measure: measurement 4 has no weighing"),
         {QStringLiteral("deleted from measure (it has no weighing): id=4, time_stamp='2024.05.01 10:04:00', type=1, "
                         "axes_cnt=5, bogies_cnt=0")},
         QStringLiteral("select count(*) from measure where id = 4"),
         1,
         0},
        // lorry 4's entry not completed yet: its measurement gets the weighing back before it could go for lacking one
        {"MovedWeighing",
         QuietAfternoon() << QStringLiteral("delete from records where id = 4") << kMovedWeighing,
         QStringLiteral("weighs: weighing 14: msr_id 5, but its time_stamp '2024.05.01 11:59:40' is that of "
                        "measurement 4 ('2024.05.01 12:00:00')"),
         {QStringLiteral("weighs: msr_id of weighing 14 set from 5 to 4: its time_stamp '2024.05.01 11:59:40' is that "
                         "of measurement 4 ('2024.05.01 12:00:00')")},
         QStringLiteral("select count(*) from weighs where msr_id = 4"),
         0,
         1},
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

// One way a database is damaged that the stations stumble on, and every line check says of it (in any order).
struct Finding {
    const char* Name;
    QStringList Statements;
    QStringList Faults;
    bool SqliteOnly = false; // only SQLite keeps a value of another type than its column's
};

const std::vector<Finding>& FindingCases() {
    static const std::vector<Finding> cases = {
        {"JournalGrossIsNotTheMeasuredOne",
         {QStringLiteral("update records set brutto = 99999 where id = 1")},
         {QStringLiteral("records: journal row 1: brutto 99999 is not the measured gross 30000")}},
        {"SecondVehicleWeighing",
         {Weighing(14, "2024.05.01 10:00:50", 1, 0, 31000, "1")},
         {QStringLiteral("measure: measurement 1 has 2 vehicle weighings: weighs 11, 14")}},
        // the first by id is the measured gross
        {"SecondVehicleWeighingOfALowerId",
         {Weighing(10, "2024.05.01 10:00:50", 1, 0, 31000, "1")},
         {QStringLiteral("measure: measurement 1 has 2 vehicle weighings: weighs 10, 11"),
          QStringLiteral("records: journal row 1: brutto 30000 is not the measured gross 31000")}},
        // a copy is said as one, not as a second weighing in its place
        {"CopiedWeighings",
         {QStringLiteral("insert into weighs select * from weighs where id in (11, 12)"),
          Weighing(14, "2024.05.01 10:01:50", 1, 0, 16000, "2")},
         {QStringLiteral("weighs: 2 rows of id 11"), QStringLiteral("weighs: 2 rows of id 12"),
          QStringLiteral("measure: measurement 2 has 2 vehicle weighings: weighs 12, 14")}},
        {"TwoWeighingsOfOneBogie",
         {Weighing(14, "2024.05.01 10:00:40", 2, 1, 14000, "1"), Weighing(15, "2024.05.01 10:00:50", 2, 1, 16000, "1")},
         {QStringLiteral("measure: measurement 1 has 2 weighings of bogie 1: weighs 14, 15")}},
        {"TextInLoad",
         {QStringLiteral("update records set load = 'с грузом' where id = 2")},
         {QStringLiteral("records: journal row 2: load 'с грузом' is not a whole number")},
         true},
        // said once: the gross is not compared with a text
        {"TextInBrutto",
         {QStringLiteral("update records set brutto = 'много' where id = 1")},
         {QStringLiteral("records: journal row 1: brutto 'много' is not a whole number")},
         true},
        {"TextInWeight",
         {QStringLiteral("update weighs set weight = '15 т' where id = 12")},
         {QStringLiteral("weighs: weighing 12: weight '15 т' is not a whole number")},
         true},
        {"FractionInAxleCount",
         {QStringLiteral("update measure set axes_cnt = 4.5 where id = 3")},
         {QStringLiteral("measure: measurement 3: axes_cnt 4.5 is not a whole number")},
         true},
        {"TextId",
         {QStringLiteral("insert into drivers (id, name, surname, patronimyc) values ('Д7', 'Пётр', 'Петров', '')")},
         {QStringLiteral("drivers: driver 'Д7': id 'Д7' is not a whole number")},
         true},
        {"WeightBeyond32Bits",
         {QStringLiteral("update weighs set weight = 1099511627776 where id = 13")},
         {QStringLiteral("weighs: weighing 13: weight 1099511627776 is outside 0..2147483647"),
          QStringLiteral("records: journal row 3: brutto 12000 is not the measured gross 1099511627776")},
         true},
        {"IdAtTheTop",
         {QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (2147483647, 'МАЗ', "
                         "'МАЗ', 1, 7000)")},
         {QStringLiteral("models: model 2147483647: id 2147483647 is above 2146483647: the stations give max(id) + 1, "
                         "which cannot pass 2147483647")}},
        {"IdNearTheTop",
         {Weighing(2146483648, "2024.05.01 10:00:40", 2, 1, 14000, "1")},
         {QStringLiteral("weighs: weighing 2146483648: id 2146483648 is above 2146483647: the stations give max(id) "
                         "+ 1, which cannot pass 2147483647")}},
        {"IdZero",
         {QStringLiteral("insert into vehicles (id, model_id, regnum) values (0, 1, 'Х000ХХ00')")},
         {QStringLiteral("vehicles: vehicle 0: id 0 is outside 1..2146483647")}},
        {"TenAxles",
         {QStringLiteral("update measure set axes_cnt = 10 where id = 1")},
         {QStringLiteral("measure: measurement 1: axes_cnt 10 is outside 0..9")}},
        {"SevenBogies",
         {QStringLiteral("update measure set bogies_cnt = 7 where id = 1")},
         {QStringLiteral("measure: measurement 1: bogies_cnt 7 is outside 0..6")}},
        {"BogieOfTenAxles",
         {QStringLiteral("update weighs set axes_cnt = 10 where id = 11")},
         {QStringLiteral("weighs: weighing 11: axes_cnt 10 is outside 0..9")}},
        {"NegativeWeight",
         {Weighing(14, "2024.05.01 10:00:40", 2, 1, -300, "1")},
         {QStringLiteral("weighs: weighing 14: weight -300 is outside 0..2147483647")}},
        {"NegativeNetto",
         {QStringLiteral("update records set netto = -15000 where id = 1")},
         {QStringLiteral("records: journal row 1: netto -15000 is outside 0..2147483647")}},
        {"LoadThree",
         {QStringLiteral("update records set load = 3 where id = 2")},
         {QStringLiteral("records: journal row 2: load 3 is outside 0..2")}},
        {"WeighingOfTypeFour",
         {QStringLiteral("update weighs set type = 4 where id = 12")},
         {QStringLiteral("weighs: weighing 12: type 4 is outside 1..3")}},
        {"SeventhBogie",
         {Weighing(14, "2024.05.01 10:00:40", 2, 7, 14000, "1")},
         {QStringLiteral("weighs: weighing 14: num 7 is outside 1..6")}},
        {"TenthAxle",
         {Weighing(14, "2024.05.01 10:00:40", 3, 10, 7000, "1")},
         {QStringLiteral("weighs: weighing 14: num 10 is outside 1..9")}},
        // and two of them are not said to take one place
        {"AxlesWithoutPlace",
         {Weighing(14, "2024.05.01 10:00:40", 3, 0, 7000, "1"), Weighing(15, "2024.05.01 10:00:45", 3, 0, 7000, "1"),
          QStringLiteral("update weighs set num = null where id in (14, 15)")},
         {QStringLiteral("weighs: weighing 14: num is NULL"), QStringLiteral("weighs: weighing 15: num is NULL")}},
        {"MeasurementWithoutTime",
         {QStringLiteral("update measure set time_stamp = null where id = 2")},
         {QStringLiteral("measure: measurement 2: time_stamp is NULL")}},
        {"WeighingWithoutTime",
         {QStringLiteral("update weighs set time_stamp = null where id = 12")},
         {QStringLiteral("weighs: weighing 12: time_stamp is NULL")}},
        {"WeighingWithoutWeight",
         {QStringLiteral("update weighs set weight = null where id = 12")},
         {QStringLiteral("weighs: weighing 12: weight is NULL")}},
        {"WeighingWithoutType",
         {QStringLiteral("update weighs set type = null where id = 12")},
         {QStringLiteral("weighs: weighing 12: type is NULL")}},
        {"JournalRowWithoutLoad",
         {QStringLiteral("update records set load = null where id = 3")},
         {QStringLiteral("records: journal row 3: load is NULL")}},
        {"JournalRowWithoutGross",
         {QStringLiteral("update records set brutto = null where id = 3")},
         {QStringLiteral("records: journal row 3: brutto is NULL")}},
        // lorry 4's weighing put into entry 5, which shows it as its gross
        {"MovedWeighing",
         QuietAfternoon() << kMovedWeighing,
         {QStringLiteral("measure: measurement 4 has no weighing"),
          QStringLiteral("measure: measurement 5 has 2 vehicle weighings: weighs 14, 15"),
          QStringLiteral("records: journal row 5: brutto 40000 is not the measured gross 38000"),
          QStringLiteral("weighs: weighing 14: msr_id 5, but its time_stamp '2024.05.01 11:59:40' is that of "
                         "measurement 4 ('2024.05.01 12:00:00')")}},
        // moved with a copy of it: said once
        {"MovedWeighingAndItsCopy",
         QuietAfternoon() << kMovedWeighing << QStringLiteral("insert into weighs select * from weighs where id = 14"),
         {QStringLiteral("weighs: 2 rows of id 14"), QStringLiteral("measure: measurement 4 has no weighing"),
          QStringLiteral("measure: measurement 5 has 2 vehicle weighings: weighs 14, 15"),
          QStringLiteral("records: journal row 5: brutto 40000 is not the measured gross 38000"),
          QStringLiteral("weighs: weighing 14: msr_id 5, but its time_stamp '2024.05.01 11:59:40' is that of "
                         "measurement 4 ('2024.05.01 12:00:00')")}},
        // a fixation of lorry 4 broken off, then put into entry 5
        {"MovedFixation",
         QuietAfternoon() << Weighing(16, "2024.05.01 11:59:20", 1, 0, 38100, "5"),
         {QStringLiteral("measure: measurement 5 has 2 vehicle weighings: weighs 15, 16"),
          QStringLiteral("weighs: weighing 16: msr_id 5, but its time_stamp '2024.05.01 11:59:20' is that of "
                         "measurement 4 ('2024.05.01 12:00:00')")}},
        // lorry 6 came in the same hour as lorry 4: the time stamp names neither
        {"MovedWeighingOfABusyHour",
         QuietAfternoon() << MeasureRow(6, "2024.05.01 12:20:00")
                          << Weighing(16, "2024.05.01 12:19:50", 1, 0, 39000, "6") << kMovedWeighing,
         {QStringLiteral("measure: measurement 4 has no weighing"),
          QStringLiteral("measure: measurement 5 has 2 vehicle weighings: weighs 14, 15"),
          QStringLiteral("records: journal row 5: brutto 40000 is not the measured gross 38000")}},
    };
    return cases;
}

// One way a database is damaged that the repair leaves to a person, what check says of it, and the lines in which
// the repair says so; it changes nothing.
struct Holdback {
    const char* Name;
    QStringList Statements;
    QString Finding;
    QStringList Left;
};

const std::vector<Holdback>& HoldbackCases() {
    static const std::vector<Holdback> cases = {
        {"RecordWithoutMeasurement",
         {QStringLiteral("insert into records (id, tractor_id, load, document) values (9, 1, 1, 'ТН-9')")},
         QStringLiteral("records: journal row 9 has no measurement"),
         {QStringLiteral("left for a person: records: journal row 9 is kept, though it has no measurement: id=9, "
                         "base_id=NULL, tractor_id=1, trailer_id=NULL, driver_id=NULL, type=NULL, load=1, netto=NULL, "
                         "brutto=NULL, document='ТН-9'")}},
        {"MeasurementOfAJournalRowWithoutWeighing",
         {QStringLiteral("delete from weighs where msr_id = 2")},
         QStringLiteral("measure: measurement 2 has no weighing"),
         {QStringLiteral("left for a person: records: journal row 2 is kept, though its measurement has no weighing: "
                         "id=2, base_id=0, tractor_id=1, trailer_id=2, driver_id=0, type=0, load=1, netto=0, "
                         "brutto=15000, document=''")}},
        {"WeighingOfAJournalRowWithoutMeasurement",
         {QStringLiteral("delete from measure where id = 3")},
         QStringLiteral("weighs: weighing 13 names measurement 3, which is not in measure"),
         {QStringLiteral("left for a person: weighs: weighing 13 is kept: its measurement is missing, but not the "
                         "journal row of it: id=13, time_stamp='2024.05.01 10:03:00', type=1, num=0, calc=0, "
                         "axes_cnt=5, weight=12000, error=0, limit=0, msr_id=3"),
          QStringLiteral("left for a person: records: journal row 3 is kept, though it has no measurement: id=3, "
                         "base_id=0, tractor_id=0, trailer_id=0, driver_id=0, type=0, load=0, netto=0, brutto=12000, "
                         "document=''")}},
        {"MovedFixationWhosePlaceIsTaken",
         QuietAfternoon() << Weighing(16, "2024.05.01 11:59:20", 1, 0, 38100, "5"),
         QStringLiteral("measure: measurement 5 has 2 vehicle weighings: weighs 15, 16"),
         {QStringLiteral("left for a person: weighs: weighing 16 of measurement 5 has the time_stamp "
                         "'2024.05.01 11:59:20' of measurement 4 ('2024.05.01 12:00:00'), which has a weighing in its "
                         "place already"),
          QStringLiteral("left for a person: measure: measurement 5 has 2 vehicle weighings: weighs 15, 16")}},
        {"MovedWeighingOfABusyHour",
         QuietAfternoon() << MeasureRow(6, "2024.05.01 12:20:00")
                          << Weighing(16, "2024.05.01 12:19:50", 1, 0, 39000, "6") << kMovedWeighing,
         QStringLiteral("measure: measurement 4 has no weighing"),
         {QStringLiteral("left for a person: records: journal row 4 is kept, though its measurement has no weighing: "
                         "id=4, base_id=2, tractor_id=1, trailer_id=2, driver_id=1, type=0, load=2, netto=23000, "
                         "brutto=38000, document='ТН-4'"),
          QStringLiteral("left for a person: measure: measurement 5 has 2 vehicle weighings: weighs 14, 15")}},
    };
    return cases;
}

template <auto Cases> std::string CaseName(const ::testing::TestParamInfo<std::tuple<Backend, size_t>>& info) {
    return (std::get<0>(info.param) == Backend::Sqlite ? std::string("Sqlite_") : std::string("Postgres_")) +
           Cases()[std::get<1>(info.param)].Name;
}

class VykdbRepair : public VykdbFixture<std::tuple<Backend, size_t>> {
protected:
    Backend Kind() const override { return std::get<0>(GetParam()); }
};

class VykdbFinding : public VykdbRepair {};

class VykdbHoldback : public VykdbRepair {};

// The fault lines of check's output, each naming its table first, sorted.
QStringList Faults(const QString& output) {
    static const QRegularExpression fault(QStringLiteral("^(measure|weighs|records|vehicles|models|drivers): "));
    QStringList faults;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (fault.match(line).hasMatch())
            faults.append(line);
    faults.sort();
    return faults;
}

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
    Run(Weighing(20, "2024.05.01 10:09:00", 1, 0, 5000, "99"));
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
    Run(Weighing(20, "2024.05.01 10:09:00", 1, 0, 5000, "99"));
    const Result keys = Vykdb({QStringLiteral("check"), QStringLiteral("--repair"), QStringLiteral("--add-keys")});
    EXPECT_EQ(keys.ExitCode, 1) << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(QStringLiteral("the primary keys were not added"))) << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(QStringLiteral("vehicles: 2 rows of id 2"))) << keys.Output.toStdString();
    // the rest of the repair stands
    EXPECT_EQ(Value(Db, QStringLiteral("select count(*) from weighs where id = 20")), 0);
    Run(QStringLiteral("insert into measure (id) values (1)"));
}

// Lorry 4's weighing went into entry 5: it comes back, and entry 4 with its journal row is as it was.
TEST_P(VykdbCheck, RepairGivesAMovedWeighingBackToItsEntry) {
    for (const QString& statement : QuietAfternoon())
        Run(statement);
    const QStringList sound = Dump(Db);
    Run(kMovedWeighing);

    const Result repair = Vykdb({QStringLiteral("check"), QStringLiteral("--repair")});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Output.toStdString();
    EXPECT_TRUE(repair.Output.contains(QStringLiteral("weighs: msr_id of weighing 14 set from 5 to 4: its time_stamp "
                                                      "'2024.05.01 11:59:40' is that of measurement 4 "
                                                      "('2024.05.01 12:00:00')\n")))
        << repair.Output.toStdString();
    EXPECT_FALSE(repair.Output.contains(QStringLiteral("deleted from"))) << repair.Output.toStdString();
    EXPECT_EQ(Value(Db, QStringLiteral("select count(*) from records where id = 4 and document = 'ТН-4' and "
                                       "netto = 23000")),
              1);
    EXPECT_EQ(Value(Db, QStringLiteral("select count(*) from weighs where msr_id = 5 and type = 1")), 1);
    EXPECT_EQ(Dump(Db), sound);

    const Result after = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(after.ExitCode, 0) << after.Output.toStdString();
}

// Only SQLite keeps a text id; the keys name the row that stops them instead of failing on it.
TEST_P(VykdbCheck, AddKeysNamesTheRowsThatStopThem) {
    if (GetParam() == Backend::Postgres)
        GTEST_SKIP() << "PostgreSQL refuses a text id";
    Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values ('Д7', 'Пётр', 'Петров', '')"));
    const Result keys = Vykdb({QStringLiteral("check"), QStringLiteral("--repair"), QStringLiteral("--add-keys")});
    EXPECT_EQ(keys.ExitCode, 1) << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(QStringLiteral("the primary keys were not added"))) << keys.Output.toStdString();
    EXPECT_TRUE(keys.Output.contains(QStringLiteral("drivers: driver 'Д7': id 'Д7' is not a whole number\n")))
        << keys.Output.toStdString();
    Run(QStringLiteral("insert into measure (id) values (1)"));
}

// What the stations write is clean, however it was weighed: whole, by bogies (their axles and total derived), axle
// by axle with the first axle fixed hours before the save while another station saved a lorry, and completed
// entries, one loaded against the other's empty weight.
TEST_P(VykdbCheck, WhatTheStationsSaveIsClean) {
    RecordingErrorSink errors;
    OpenDatabase(Settings);
    const auto closing = qScopeGuard([] { CloseDatabase(); }); // a server database with a session open stays
    // each weighing is stored as it is fixed (type, kg, axles of a bogie, seconds ago), the measurement when the
    // operator saves it
    const auto weigh = [](TVYKMeasurementImpl& measurement, std::vector<std::tuple<int, int, int, int>> fixed) {
        for (const auto& [type, weight, axles, secondsAgo] : fixed) {
            std::unique_ptr<TVYKWeighing> weighing = std::make_unique<TVYKWeighingImpl>();
            weighing->Type = type;
            weighing->Weight = weight;
            weighing->AxleCount = axles;
            weighing->Num = type == WEIGHING_BOGIE  ? measurement.BogieCount + 1
                            : type == WEIGHING_AXLE ? measurement.AxleCount + 1
                                                    : 0;
            weighing->TimeStamp = QDateTime::currentDateTime().addSecs(-secondsAgo);
            weighing->Save();
            EXPECT_TRUE(measurement.AddWeighing(weighing));
        }
    };
    const auto save = [](TVYKMeasurementImpl& measurement, int secondsAgo) {
        measurement.TimeStamp = QDateTime::currentDateTime().addSecs(-secondsAgo);
        measurement.Save();
        return measurement.Id;
    };
    const auto complete = [](int id, int load) {
        TJournalEntryImpl record;
        ASSERT_TRUE(record.Load(id));
        record.Tractor->Load(1);
        record.Trailer->Load(2);
        record.Driver->Load(1);
        record.LoadState = load;
        record.ComputeNetto();
        record.Save();
    };
    TVYKMeasurementImpl slow, empty, whole, bogies;
    weigh(slow, {{WEIGHING_AXLE, 6000, 0, 3 * 3600}});
    weigh(empty, {{WEIGHING_VEHICLE, 15500, 0, 2 * 3600 + 50 * 60 + 30}});
    complete(save(empty, 2 * 3600 + 50 * 60), LOAD_EMPTY);
    weigh(whole, {{WEIGHING_VEHICLE, 31000, 0, 40}});
    save(whole, 0);
    weigh(bogies, {{WEIGHING_BOGIE, 17000, 2, 300}, {WEIGHING_BOGIE, 24000, 3, 240}});
    complete(save(bogies, 0), LOAD_LOADED);
    EXPECT_EQ(Value(Db, QStringLiteral("select netto from records where id = %1").arg(bogies.Id)), 41000 - 15500);
    weigh(slow, {{WEIGHING_AXLE, 7000, 0, 180}, {WEIGHING_AXLE, 7000, 0, 150}, {WEIGHING_AXLE, 7500, 0, 120}});
    save(slow, 0);
    EXPECT_TRUE(errors.Reports.isEmpty()) << errors.Reports.value(0).Info.toStdString();

    const Result check = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
    EXPECT_TRUE(check.Output.contains(QStringLiteral(" is clean."))) << check.Output.toStdString();
}

// A reset ("сброс") after two axles were fixed leaves them stored and naming no measurement, as the old program
// left its resets and as its tables come in (msr_id empty, or 0): check lists them as discarded, not as faults,
// and a repair of a real fault beside them keeps them.
TEST_P(VykdbCheck, WeighingsAResetLeavesAreDiscardedNotFaults) {
    RecordingErrorSink errors;
    OpenDatabase(Settings);
    const auto closing = qScopeGuard([] { CloseDatabase(); });
    // what the station does: each fixation stored at once, the measurement at "записать", nothing at "сброс"
    const auto fix = [](TVYKMeasurementImpl& measurement, int type, int weight) {
        std::unique_ptr<TVYKWeighing> weighing = std::make_unique<TVYKWeighingImpl>();
        weighing->Type = type;
        weighing->Weight = weight;
        weighing->Num = type == WEIGHING_AXLE ? measurement.AxleCount + 1 : 0;
        weighing->TimeStamp = QDateTime::currentDateTime();
        weighing->Save();
        EXPECT_TRUE(measurement.AddWeighing(weighing));
    };
    TVYKMeasurementImpl station;
    fix(station, WEIGHING_AXLE, 6000);
    fix(station, WEIGHING_AXLE, 7000);
    station.Clear(); // the reset
    fix(station, WEIGHING_VEHICLE, 31000); // the next lorry, weighed and saved
    station.TimeStamp = QDateTime::currentDateTime();
    station.Save();
    EXPECT_TRUE(errors.Reports.isEmpty()) << errors.Reports.value(0).Info.toStdString();
    const int reset = Value(Db, QStringLiteral("select count(*) from weighs where msr_id is null"));
    ASSERT_EQ(reset, 2);
    // and two of the old program's, brought in by the import
    Run(Weighing(40, "2024.05.01 10:05:00", 3, 1, 5000, "NULL"));
    Run(Weighing(41, "2024.05.01 10:06:00", 1, 0, 9000, "0"));

    const Result check = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
    EXPECT_TRUE(check.Output.contains(QStringLiteral(" is clean."))) << check.Output.toStdString();
    EXPECT_TRUE(check.Output.contains(QStringLiteral("vykdb: kept, not a fault: 4 discarded weighing(s), fixed at the "
                                                     "scales and reset or never saved with a measurement "
                                                     "(weighs.msr_id empty): 14, 15, 40, 41\n")))
        << check.Output.toStdString();

    Run(Weighing(20, "2024.05.01 10:09:00", 1, 0, 5000, "99")); // a real fault beside them
    const Result repair = Vykdb({QStringLiteral("check"), QStringLiteral("--repair")});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Output.toStdString();
    EXPECT_EQ(Value(Db, QStringLiteral("select count(*) from weighs where id = 20")), 0);
    EXPECT_EQ(Value(Db, QStringLiteral("select count(*) from weighs where msr_id is null or msr_id = 0")), 4);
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

TEST_P(VykdbFinding, CheckSaysEachFault) {
    const Finding& finding = FindingCases()[std::get<1>(GetParam())];
    if (finding.SqliteOnly && Kind() == Backend::Postgres)
        GTEST_SKIP() << "PostgreSQL refuses the value";
    for (const QString& statement : finding.Statements)
        Run(statement);
    const Result check = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(check.ExitCode, 1) << check.Output.toStdString();
    QStringList expected = finding.Faults;
    expected.sort();
    EXPECT_EQ(Faults(check.Output), expected) << check.Output.toStdString();
}

// A journal entry, and what it shows, stay whatever they lack; so does a weighing nobody can place for sure.
TEST_P(VykdbHoldback, RepairLeavesItForAPersonAndSaysWhy) {
    const Holdback& holdback = HoldbackCases()[std::get<1>(GetParam())];
    for (const QString& statement : holdback.Statements)
        Run(statement);
    const QStringList before = Dump(Db);

    const Result repair = Vykdb({QStringLiteral("check"), QStringLiteral("--repair")});
    EXPECT_EQ(repair.ExitCode, 1) << repair.Output.toStdString();
    for (const QString& line : holdback.Left)
        EXPECT_TRUE(repair.Output.contains(line + QLatin1Char('\n'))) << line.toStdString() << "\n"
                                                                      << repair.Output.toStdString();
    EXPECT_EQ(Dump(Db), before);

    const Result after = Vykdb({QStringLiteral("check")});
    EXPECT_EQ(after.ExitCode, 1);
    EXPECT_TRUE(after.Output.contains(holdback.Finding + QLatin1Char('\n'))) << after.Output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, VykdbCheck, ::testing::ValuesIn(AvailableBackends()), BackendName);
INSTANTIATE_TEST_SUITE_P(Damages, VykdbRepair,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Range(size_t{0}, DamageCases().size())),
                         CaseName<DamageCases>);
INSTANTIATE_TEST_SUITE_P(Damages, VykdbFinding,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Range(size_t{0}, FindingCases().size())),
                         CaseName<FindingCases>);
INSTANTIATE_TEST_SUITE_P(Damages, VykdbHoldback,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Range(size_t{0}, HoldbackCases().size())),
                         CaseName<HoldbackCases>);
