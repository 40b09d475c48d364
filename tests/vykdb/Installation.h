/*
 * Test helpers that build throw-away vykdb installations and dBase tables of old installations.
 * WriteOldTables turns each TOldTable into a JSON spec and pipes it to a Python script on standard
 * input. TInstallation copies the vykdb binary into a temporary directory and points vyk.ini at
 * cfg/; for PostgreSQL it also creates a database with a unique name over an admin connection and
 * drops it again in the destructor. Run starts that copy and collects its merged output. Db and
 * Dump read the installation's database under the connection name "installation", which the tests
 * close with CloseDatabase after each use.
 */
#pragma once

#include "Database.h"
#include "QtPrinters.h"
#include "Schema.h"
#include "ServerSettings.h"
#include "StorageFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A dBase table of an old installation, written at test time by Debian's python3-dbf.
struct TOldTable {
    QString Name;
    // The field list is handed to the script as it stands, under "fields".
    QString Fields; // "id N(10,0); time_stamp C(19); …"
    QList<QVariantList> Rows;
    QString CodePage = QStringLiteral("cp1251");
    // Sent to the script as the "deleted" array.
    QList<int> Deleted = {};
    QMap<int, int> Header = {}; // header bytes written over: offset → value
};

inline void WriteOldTables(const QString& folder, const QList<TOldTable>& tables) {
    QJsonArray specs;
    for (const TOldTable& table : tables) {
        QJsonArray rows;
        for (const QVariantList& row : table.Rows)
            rows.append(QJsonArray::fromVariantList(row));
        QJsonObject spec{{QStringLiteral("name"), table.Name},
                         {QStringLiteral("fields"), table.Fields},
                         {QStringLiteral("codepage"), table.CodePage},
                         {QStringLiteral("rows"), rows},
                         {QStringLiteral("deleted"), QJsonArray::fromVariantList(QVariantList(table.Deleted.begin(), table.Deleted.end()))}};
        QJsonObject header;
        // JSON object keys must be strings, so each offset becomes decimal text, e.g. offset 8
        // becomes the key "8" with the byte value as a number.
        for (auto byte = table.Header.begin(); byte != table.Header.end(); ++byte)
            header.insert(QString::number(byte.key()), byte.value());
        spec.insert(QStringLiteral("header"), header);
        specs.append(spec);
    }
    QProcess python;
    // The script's errors reach the test's own stderr, so a failed write shows why.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's own interpreter: python3-dbf belongs to it, whatever python3 comes first in PATH
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VYKDB_TESTS_DIR "/write_tables.py")});
    python.write(QJsonDocument(QJsonObject{{QStringLiteral("folder"), folder}, {QStringLiteral("tables"), specs}}).toJson());
    // Closing the write channel gives the script end of file, so it can finish reading the JSON
    // and run.
    python.closeWriteChannel();
    // An ASSERT in a helper returns only from this function, not from the calling test.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << "the tables could not be written";
}

struct TVykdbResult {
    // Stays -1 when the process did not exit normally (see Run).
    int ExitCode = -1;
    QString Output; // standard output and error, merged
};

// A throw-away installation: a copy of vykdb with vyk.ini and config.ini, on a fresh SQLite file (not yet made)
// or a fresh PostgreSQL database of the server VYK_TEST_PG names (or of another server, by its libpq keywords).
class TInstallation {
public:
    // The default server is read from VYK_TEST_PG at each construction; an empty Settings.Name is
    // never used for SQLite.
    explicit TInstallation(Backend backend, const QString& server = qEnvironmentVariable("VYK_TEST_PG")) : Kind(backend) {
        QFile::copy(QStringLiteral(VYKDB_PATH), Path(QStringLiteral("vykdb")));
        // The copy keeps only owner read and execute rights.
        QFile::setPermissions(Path(QStringLiteral("vykdb")), QFile::ReadOwner | QFile::ExeOwner);
        // dir= holds the absolute path of cfg/ with its trailing slash.
        Write(QStringLiteral("vyk.ini"), "[config]\ndir=" + Path(QStringLiteral("cfg/")).toUtf8() + "\n");
        QDir().mkpath(Path(QStringLiteral("cfg")));
        // For SQLite nothing is created and no config.ini is written here; the file is expected at
        // cfg/database/vyk.sqlite once vykdb makes it.
        if (backend == Backend::Sqlite) {
            Settings.Driver = QStringLiteral("QSQLITE");
            Settings.Folder = Path(QStringLiteral("cfg/database/"));
            Settings.Name = QStringLiteral("vyk.sqlite");
            return;
        }
        Admin = PostgresSettings(server);
        Settings = Admin;
        // The process id and a per-process counter make the name unique, e.g. the second
        // installation in process 4123 gets vykdb_import_4123_2.
        Settings.Name = QStringLiteral("vykdb_import_%1_%2").arg(QCoreApplication::applicationPid()).arg(++Counter());
        // Dropped first, so a database left by an earlier process with the same id does not make
        // CREATE fail.
        AdminRun(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Settings.Name));
        AdminRun(QStringLiteral("CREATE DATABASE %1").arg(Settings.Name));
        // The first arg call fills %1 and %2; the next two fill %3 with the port and %4 with the
        // user.
        Write(QStringLiteral("cfg/config.ini"), QStringLiteral("[database]\ndriver=QPSQL\nname=%1\nhost=%2\nport=%3\nuser=%4\n")
                                                   .arg(Settings.Name, Settings.Host)
                                                   .arg(Settings.Port)
                                                   .arg(Settings.User)
                                                   .toUtf8());
    }

    ~TInstallation() {
        // The installation's connection is closed before the drop, as PostgreSQL refuses to drop a
        // database that still has sessions.
        CloseDatabase(QStringLiteral("installation"));
        if (Kind == Backend::Postgres)
            AdminRun(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Settings.Name));
    }

    // Dir is a QTemporaryDir, so every file under it goes when the installation is destroyed.
    QString Path(const QString& name) const { return Dir.filePath(name); }

    void Write(const QString& name, const QByteArray& text) const {
        QFile file(Path(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }

    TVykdbResult Run(const QStringList& arguments, const QByteArray& input = {}) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Path(QStringLiteral("vykdb")), arguments);
        process.write(input);
        process.closeWriteChannel();
        // Waits up to five minutes; input is written and closed first, so a vykdb that reads
        // standard input sees its end.
        process.waitForFinished(300000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
    }

    QSqlDatabase Db() const { return OpenDatabase(Settings, QStringLiteral("installation")); }

    // Every row of the six tables as "table: v1|v2|…" (NULL for an empty value), sorted; empty without tables.
    QStringList Dump() const {
        // Opening a missing SQLite file would create it, so an installation not yet initialised
        // yields an empty dump instead.
        if (Kind == Backend::Sqlite && !QFile::exists(Settings.SqliteFile()))
            return {};
        const QSqlDatabase db = Db();
        QStringList rows;
        for (const QString& table : ExistingTables(db)) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("select * from %1 order by id").arg(table)));
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values.append(query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
                rows.append(table + QStringLiteral(": ") + values.join(QLatin1Char('|')));
            }
        }
        // Sorting makes the dump independent of the order of tables and rows.
        rows.sort();
        return rows;
    }

    Backend Kind;
    TDatabaseSettings Settings;

private:
    // A function-local static keeps a single counter for the inline class across every file that
    // includes this header.
    static int& Counter() {
        static int counter = 0;
        return counter;
    }

    void AdminRun(const QString& statement) const {
        {
            // one name for every server: a test that has several closes it after each statement
            const QSqlDatabase admin = OpenDatabase(Admin, QStringLiteral("admin"), true);
            QSqlQuery query(admin);
            // Keeps notices such as the one of DROP DATABASE IF EXISTS on a missing database out
            // of the output.
            query.exec(QStringLiteral("SET client_min_messages = warning"));
            EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        }
        // The braces end the QSqlDatabase and QSqlQuery copies before the connection is closed.
        CloseDatabase(QStringLiteral("admin"));
    }

    QTemporaryDir Dir;
    // The connection settings of the server itself; Settings copies them and swaps in the test
    // database's name.
    TDatabaseSettings Admin;
};
