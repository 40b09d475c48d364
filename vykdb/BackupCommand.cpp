#include "BackupCommand.h"

#include "AuditTrail.h"
#include "ToolAudit.h"

#include "Check.h"
#include "Connection.h"
#include "DatabaseBackup.h"
#include "Exception.h"
#include "Leftovers.h"
#include "Output.h"
#include "Sql.h"
#include "SqlDialect.h"
#include "UserFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <memory>
#include <iostream>
#include <string>

namespace {

// pg_dump and pg_restore reach the server as the program does: its host, port, user and database; the password
// from ~/.pgpass or PGPASSWORD. They give up a connection that does not answer, and probe an idle one.
QStringList ServerArguments(const TDatabaseSettings& settings) {
    QStringList arguments;
    if (!settings.Host.isEmpty())
        arguments << QStringLiteral("--host") << settings.Host;
    if (settings.Port > 0)
        arguments << QStringLiteral("--port") << QString::number(settings.Port);
    if (!settings.User.isEmpty())
        arguments << QStringLiteral("--username") << settings.User;
    // the connection options of the program's own connection, as libpq keywords
    const QString options = QString(TSqlDialect::OfDriver(settings.Driver).ConnectOptions()).replace(QLatin1Char(';'), QLatin1Char(' '));
    arguments << QStringLiteral("--no-password") << QStringLiteral("--dbname")
              << QStringLiteral("dbname=%1 %2").arg(QuotedConnectionValue(settings.Name), options);
    return arguments;
}

// Runs a PostgreSQL tool. With a server to watch, the server is asked every few seconds whether it still answers
// (a dump's own connection may wait for ever on a server gone silent): when it does not, the tool is stopped.
void RunTool(const QString& tool, const QStringList& arguments, const TDatabaseSettings* server = nullptr) {
    const QString probe = QStringLiteral("vykdb-probe");
    if (server)
        OpenDatabase(*server, probe);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    if (!process.waitForStarted()) {
        CloseDatabase(probe);
        throw Exception(QStringLiteral("%1 cannot be started (Debian's postgresql-client has it): %2")
                            .arg(tool, process.errorString()).toStdString());
    }
    QString silent;
    while (!process.waitForFinished(2000) && process.state() != QProcess::NotRunning && server && silent.isEmpty()) {
        try {
            Rows(QSqlDatabase::database(probe, false), QStringLiteral("select 1"));
        } catch (const std::exception& error) {
            silent = QString::fromUtf8(error.what()).section(QLatin1Char('\n'), 0, 0);
            process.kill();
            process.waitForFinished(-1);
        }
    }
    if (server)
        CloseDatabase(probe);
    if (!silent.isEmpty())
        throw Exception(QStringLiteral("%1 was stopped: %2").arg(tool, silent).toStdString());
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Exception(QStringLiteral("%1 failed%2").arg(tool, output.isEmpty() ? QString() : QStringLiteral(": ") + output)
                            .toStdString());
}

void DumpServer(const TDatabaseSettings& settings, const QString& file) {
    RemoveUnfinished(QFileInfo(file).absolutePath(), QFileInfo(file).fileName());
    const QString part = UnfinishedName(file);
    QFile::remove(part);
    try {
        RunTool(QStringLiteral("pg_dump"),
                QStringList{QStringLiteral("--format=custom"), QStringLiteral("--lock-wait-timeout=%1s").arg(TSqlDialect::kWaitSeconds),
                            QStringLiteral("--file"), part} +
                    ServerArguments(settings),
                &settings);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    QFile::remove(file);
    if (!QFile::rename(part, file))
        throw Exception(QStringLiteral("%1: cannot be written").arg(file).toStdString());
}

bool Confirmed(const QString& question) {
    Print(stdout, question + QStringLiteral(" [y/N]"));
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    const QString answer = QString::fromLocal8Bit(line).trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QStringLiteral("д") ||
           answer == QStringLiteral("да");
}

QString Moment() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

int BackupDatabase(const TDatabaseSettings& settings, const QString& file) {
    const QString target = QFileInfo(file).absoluteFilePath();
    try {
        if (settings.IsSqlite()) {
            if (const QString warning = BackupSqliteFile(settings.SqliteFile(), target); !warning.isEmpty())
                Print(stderr, QStringLiteral("vykdb: %1").arg(warning));
        } else {
            DumpServer(settings, target);
        }
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: %1").arg(QString::fromUtf8(error.what())));
        Print(stderr, QStringLiteral("vykdb: no backup was made."));
        return 1;
    }
    Print(stdout, QStringLiteral("vykdb: backed up %1 %2 into %3.").arg(settings.Driver, settings.Location(), target));
    return 0;
}

namespace {

// The faults vykdb check finds in the staged copy, read without writing to it.
QStringList FaultsOfCopy(const QString& staged) {
    const QString name = QStringLiteral("vykdb-copy");
    QStringList faults;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(staged);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw Exception(QStringLiteral("%1: %2").arg(staged, db.lastError().text()).toStdString());
        faults = FindFaults(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return faults;
}

} // namespace

int RestoreDatabase(const TDatabaseSettings& settings, const QString& file, const TRestoreOptions& options) {
    const QString copy = QFileInfo(file).absoluteFilePath();
    try {
        QString what;
        std::unique_ptr<TStagedCopy> staged;
        if (settings.IsSqlite()) {
            staged = std::make_unique<TStagedCopy>(copy, settings.SqliteFile());
            // the rows as vykdb check reads them: a copy with faults would be put back only to be "repaired"
            if (const QStringList faults = FaultsOfCopy(staged->File()); !faults.isEmpty()) {
                for (const QString& fault : faults)
                    Print(stderr, fault);
                if (!options.DespiteFaults)
                    throw Exception(QStringLiteral("%1: копия не прошла проверку vykdb check (%2 неисправн., выше); "
                                                   "вернуть её всё же: --despite-faults")
                                        .arg(copy).arg(faults.size()).toStdString());
            }
            what = staged->Describe();
        } else {
            if (!QFileInfo::exists(copy))
                throw Exception(QStringLiteral("%1: there is no such file").arg(copy).toStdString());
            RunTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), copy}); // refuses what is no archive
            what = QStringLiteral("a pg_dump archive");
        }
        const QString question = QStringLiteral("Replace everything in %1 %2 with the copy %3 of %4 (%5)? What was "
                                                "saved since that copy is lost.")
                                     .arg(settings.Driver, settings.Location(), copy,
                                          QFileInfo(copy).lastModified().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")), what);
        if (!options.Confirmed && !Confirmed(question)) {
            Print(stderr, QStringLiteral("vykdb: not confirmed; nothing was changed."));
            return 2;
        }
        // the database as it was, in case the wrong copy was chosen: beside the daily copies, or for a server in
        // the user's state folder (the temporary folder is emptied at every boot)
        QString aside = settings.IsSqlite()
                            ? DailyBackupFolder(settings) + QStringLiteral("before-restore-%1.sqlite").arg(Moment())
                            : QString::fromStdString(ExpandUserFolders("$XDG_STATE_HOME/tarvis/")) +
                                  QStringLiteral("before-restore-%1.dump").arg(Moment());
        QDir().mkpath(QFileInfo(aside).absolutePath());
        if (settings.IsSqlite()) {
            if (QFileInfo::exists(settings.SqliteFile())) {
                // a damaged database is what is most often put back: its copy aside is kept all the same
                if (const QString warning = BackupSqliteFile(settings.SqliteFile(), aside); !warning.isEmpty())
                    Print(stderr, QStringLiteral("vykdb: %1").arg(warning));
            } else {
                aside = QStringLiteral("nowhere: there was no database file");
            }
            staged->PutBack();
        } else {
            DumpServer(settings, aside);
            RunTool(QStringLiteral("pg_restore"), QStringList{QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                                              QStringLiteral("--single-transaction"),
                                                              QStringLiteral("--no-owner"), copy} +
                                                      ServerArguments(settings),
                    &settings);
        }
        Print(stdout, QStringLiteral("vykdb: put %1 back into %2 %3; the database as it was is in %4.")
                          .arg(copy, settings.Driver, settings.Location(), aside));
        // the stations that saw a newer chain say so at their next start; this row says why
        RecordToolAct(settings, AuditAct::Restore, QStringLiteral("копия=%1\nпрежняя база=%2\n").arg(file, aside));
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: %1").arg(QString::fromUtf8(error.what())));
        Print(stderr, QStringLiteral("vykdb: nothing was changed."));
        return 1;
    }
    return 0;
}
