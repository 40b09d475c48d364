#pragma once

// A PostgreSQL cluster of a test's own, in a temporary folder, for a test that must restart its server: the
// server the test command starts is shared by every test running at the same time.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <unistd.h>

class TThrowAwayCluster {
public:
    // settings: more server settings for its command line ("-c wal_level=logical").
    explicit TThrowAwayCluster(QString settings = {}) : Settings(std::move(settings)) {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (versions.isEmpty() || !Folder.isValid())
            return;
        Bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
        QTcpServer probe; // a port nobody listens on
        probe.listen(QHostAddress::LocalHost);
        Port = probe.serverPort();
        probe.close();
        if (geteuid() == 0) // the server does not run as root
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), Folder.path()});
        Ready = Run(QStringLiteral("initdb"), {QStringLiteral("-D"), Data(), QStringLiteral("-A"), QStringLiteral("trust"),
                                               QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                                               QStringLiteral("UTF8"), QStringLiteral("--no-sync")}) &&
                Control(QStringLiteral("start"));
    }
    ~TThrowAwayCluster() {
        if (Ready)
            Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), Data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                                           QStringLiteral("stop")});
    }

    bool IsReady() const { return Ready; }
    // The libpq keywords of its postgres database, as VYK_TEST_PG gives them.
    QString Keywords() const {
        return QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres").arg(Folder.path()).arg(Port);
    }
    // The server killed in the middle of whatever it does and started again, as a power cut would.
    bool RestartImmediately() { return Control(QStringLiteral("restart")); }
    // The server killed, as a power cut or a pulled cable at its end would, and started again later.
    bool Stop() { return Control(QStringLiteral("stop")); }
    bool Start() { return Control(QStringLiteral("start")); }
    QString SocketFolder() const { return Folder.path(); }
    // The end of the server's log, for a failure's message.
    std::string LogTail(qsizetype bytes = 4000) const {
        QFile log(Folder.path() + QStringLiteral("/log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        log.seek(std::max<qint64>(0, log.size() - bytes));
        return log.readAll().toStdString();
    }
    int ServerPort() const { return Port; }

private:
    QString Data() const { return Folder.path() + QStringLiteral("/data"); }
    bool Control(const QString& action) {
        return Run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), Data(), QStringLiteral("-l"), Folder.path() + QStringLiteral("/log"),
                    QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-o"),
                    QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off %3").arg(Folder.path()).arg(Port).arg(Settings), action});
    }
    bool Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        if (geteuid() == 0)
            process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                                                 Bin + program} + arguments);
        else
            process.start(Bin + program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString Settings;
    QTemporaryDir Folder;
    QString Bin;
    int Port = 0;
    bool Ready = false;
};
