#pragma once

#include "Database.h"
#include "Exception.h"
#include "Schema.h"
#include "ServerSettings.h"
#include "SqlDialect.h"
#include "StorageServices.h"
#include "Vehicle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Keeps what storage reports instead of showing it.
class RecordingErrorSink {
public:
    struct Report {
        QString Info, Text;
    };
    RecordingErrorSink() {
        SetStorageErrorSink([this](const QString& info, const QString& text) {
            Reports.append({info, text});
            if (OnReport) // a test's stand-in for the message window and the event loop it runs
                OnReport();
        });
    }
    ~RecordingErrorSink() { SetStorageErrorSink({}); }
    RecordingErrorSink(const RecordingErrorSink&) = delete;
    RecordingErrorSink& operator=(const RecordingErrorSink&) = delete;

    QList<Report> Reports;
    std::function<void()> OnReport;
};

// The database a storage test runs on: a fresh SQLite file, or a fresh schema in the PostgreSQL server that
// VYK_TEST_PG names ("host=… port=… user=… dbname=…").
enum class Backend { Sqlite, Postgres };

// Both, always: the list of tests must not depend on the environment it was first listed in. Without VYK_TEST_PG
// the PostgreSQL cases are skipped.
inline std::vector<Backend> AvailableBackends() { return {Backend::Sqlite, Backend::Postgres}; }

inline void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

class StorageTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres && qEnvironmentVariableIsEmpty("VYK_TEST_PG"))
            GTEST_SKIP() << "VYK_TEST_PG names no PostgreSQL server";
        TDatabaseSettings settings;
        if (GetParam() == Backend::Sqlite) {
            settings.Driver = QStringLiteral("QSQLITE");
            settings.Folder = Folder.path() + QStringLiteral("/");
            settings.Name = QStringLiteral("vyk.sqlite");
        } else {
            settings = PostgresSettings(qEnvironmentVariable("VYK_TEST_PG"));
        }
        Db = OpenDatabase(settings, QLatin1String(QSqlDatabase::defaultConnection), true);
        if (GetParam() == Backend::Postgres) {
            Schema = QStringLiteral("vyk_test_%1").arg(QCoreApplication::applicationPid());
            Run(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(Schema));
            Run(QStringLiteral("CREATE SCHEMA %1").arg(Schema));
            Run(QStringLiteral("SET search_path TO %1").arg(Schema));
        }
        CreateSchema(Db, BuiltInSchema());
    }

    void TearDown() override {
        SetStorageConfigDir(QString());
        if (!Schema.isEmpty())
            Run(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(Schema));
        Db = QSqlDatabase();
        CloseDatabase();
    }

    bool IsPostgres() const { return GetParam() == Backend::Postgres; }

    void Run(const QString& statement) {
        QSqlQuery query(Db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // The first column of the first row, or an invalid value.
    QVariant Value(const QString& statement) {
        QSqlQuery query(Db);
        if (!query.exec(statement) || !query.next())
            return {};
        return query.value(0);
    }
    // A measurement at stamp with a vehicle weighing of weight kg (none when 0), and, when load is 0 or more, its
    // journal row naming the tractor and trailer ids, its gross weight the measured one.
    void InsertEntry(int id, const QString& stamp, int weight, int load = -1, int tractor = 0, int trailer = 0) {
        Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (%1, '%2', 1, 0, 0)")
                .arg(id)
                .arg(stamp));
        if (weight > 0)
            Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                               "values (%1, '%2', 1, 0, 0, 0, %3, 0, 0, %4)")
                    .arg(1000 + id)
                    .arg(stamp)
                    .arg(weight)
                    .arg(id));
        if (load >= 0)
            Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
                               "document) values (%1, 0, %2, %3, 0, 0, %4, 0, %5, '')")
                    .arg(id)
                    .arg(tractor)
                    .arg(trailer)
                    .arg(load)
                    .arg(weight));
    }
    // Two models (tractors 1, trailers 2), the tractor 1 (А123ВС77) and the trailers 2 and 3, the driver 1.
    void InsertReferences() {
        Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0)"));
        Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (2, 'НЕФАЗ', 'НЕФАЗ 8560', 200, 0)"));
        Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"));
        Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (2, 2, 'АВ123477')"));
        Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (3, 2, 'ВС555577')"));
        Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', 'Иванович')"));
    }
    // A model and a vehicle stored as their editors store them; their ids.
    static int SaveModel(const QString& name, int modelClass) {
        TVYKModelImpl model(modelClass);
        model.ModelName = name;
        model.PrintLabel = name + QStringLiteral(" для печати");
        model.Class = modelClass;
        model.Save();
        return model.Id;
    }
    static int SaveVehicle(const QString& regnum, int modelId) {
        TVYKVehicleImpl vehicle;
        vehicle.RegNum = regnum;
        vehicle.Model->Load(modelId);
        vehicle.Save();
        return vehicle.Id;
    }

    int Count(const QString& table, const QString& condition = QStringLiteral("1 = 1")) {
        return Value(QStringLiteral("select count(*) from %1 where %2").arg(table, condition)).toInt();
    }

    // Takes the primary key off table, as databases of older installations have it, so that a test can store the
    // rows of one id such a database may hold. SQLite cannot drop a key: the table is made anew without it.
    void DropKeys(const QString& table) {
        if (IsPostgres()) {
            Run(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %1_pkey").arg(table));
            return;
        }
        QString create;
        for (const QString& statement : TSqlDialect::Of(Db).SchemaStatements(BuiltInSchema()))
            if (statement.startsWith(QStringLiteral("CREATE TABLE %1 (").arg(table)))
                create = QString(statement)
                             .replace(QStringLiteral("CREATE TABLE %1 (").arg(table),
                                      QStringLiteral("CREATE TABLE keyless_%1 (").arg(table))
                             .remove(QStringLiteral(" NOT NULL PRIMARY KEY"));
        ASSERT_FALSE(create.isEmpty()) << table.toStdString();
        QStringList indexes;
        QSqlQuery query(Db);
        ASSERT_TRUE(query.exec(QStringLiteral("select sql from sqlite_master where type = 'index' and tbl_name = '%1' "
                                              "and sql is not null").arg(table)));
        while (query.next())
            indexes.append(query.value(0).toString());
        query.finish();
        Run(create);
        Run(QStringLiteral("INSERT INTO keyless_%1 SELECT * FROM %1").arg(table));
        Run(QStringLiteral("DROP TABLE %1").arg(table));
        Run(QStringLiteral("ALTER TABLE keyless_%1 RENAME TO %1").arg(table));
        for (const QString& index : indexes)
            Run(index);
    }

    // Makes every later "UPDATE weighs SET msr_id" of the weighing id fail, as a broken disk or a lost server
    // would in the middle of a save.
    void BreakMsrIdUpdate(int weighingId) {
        if (IsPostgres()) {
            Run(QStringLiteral("CREATE FUNCTION fail_update() RETURNS trigger AS $$ BEGIN "
                               "RAISE EXCEPTION 'disk on fire'; END $$ LANGUAGE plpgsql"));
            Run(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE OF msr_id ON weighs FOR EACH ROW "
                               "WHEN (NEW.id = %1) EXECUTE FUNCTION fail_update()").arg(weighingId));
        } else {
            Run(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE OF msr_id ON weighs WHEN NEW.id = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END").arg(weighingId));
        }
    }

    // The configuration folder storage reads the limits file from.
    static void SetConfigDir(const QString& folder) { SetStorageConfigDir(folder); }

    RecordingErrorSink Errors;
    QTemporaryDir Folder;
    QSqlDatabase Db;
    QString Schema;
};


#define STORAGE_TEST_SUITE(Suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::ValuesIn(AvailableBackends()), BackendName)
