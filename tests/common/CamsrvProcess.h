#pragma once

// camsrv started as a process on a free port for a test suite; stopped with the object. Its HTTPS certificate is
// self-signed, so the helpers here take it as it is: they talk to the stand-in, not about trust.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>

class TCamsrvProcess {
public:
    // Adds --port 0 --port-file <temp>; waits up to 10 s for the port (Port() stays 0 when it never comes).
    explicit TCamsrvProcess(QStringList arguments = {}) : Tls(arguments.contains(QStringLiteral("--tls-cert"))) {
        const QString portFile = Folder.filePath(QStringLiteral("port"));
        Child.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its complaints show in the test's log
        Child.start(QStringLiteral(CAMSRV_PATH), arguments << QStringLiteral("--port") << QStringLiteral("0")
                                                           << QStringLiteral("--port-file") << portFile);
        QElapsedTimer clock;
        clock.start();
        while (ListeningPort == 0 && clock.elapsed() < 10000 && Child.state() != QProcess::NotRunning) {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly))
                ListeningPort = quint16(file.readAll().trimmed().toUInt());
            else
                Child.waitForFinished(20); // a camsrv that fails ends here at once
        }
    }

    // SIGTERM, wait, kill if needed.
    ~TCamsrvProcess() {
        if (Child.state() == QProcess::NotRunning)
            return;
        Child.terminate();
        if (!Child.waitForFinished(5000)) {
            Child.kill();
            Child.waitForFinished(2000);
        }
    }

    TCamsrvProcess(const TCamsrvProcess&) = delete;
    TCamsrvProcess& operator=(const TCamsrvProcess&) = delete;

    quint16 Port() const { return ListeningPort; }
    QProcess& Process() { return Child; } // to watch it end

    // "http://127.0.0.1:PORT/snapshot.jpg" and "?" + query when given; "https://" when started with --tls-cert.
    QString Url(const QString& query = QString()) const { return Address(QStringLiteral("/snapshot.jpg"), query); }

    // GET /control?query: true on "ok".
    bool Control(const QString& query) {
        int status = 0;
        return Get(Address(QStringLiteral("/control"), query), &status).trimmed() == "ok" && status == 200;
    }

    // The /stats count of snapshot requests answered with an image, -1 on failure.
    int Snapshots() {
        int status = 0;
        const QByteArray text = Get(Address(QStringLiteral("/stats")), &status).trimmed();
        bool ok = false;
        const int count = text.startsWith("snapshots ") ? text.mid(10).toInt(&ok) : -1;
        return status == 200 && ok ? count : -1;
    }

    // A blocking GET of a path of camsrv (5 s at most): the body, the status into *status (0 when none came).
    QByteArray Get(const QString& url, int* status) {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        if (Tls)
            reply->ignoreSslErrors();
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->isFinished() ? reply->readAll() : QByteArray();
    }

    QString Address(const QString& path, const QString& query = QString()) const {
        return QStringLiteral("%1://127.0.0.1:%2%3%4")
            .arg(Tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(ListeningPort)
            .arg(path, query.isEmpty() ? QString() : QLatin1Char('?') + query);
    }

private:
    QTemporaryDir Folder;
    QProcess Child;
    bool Tls;
    quint16 ListeningPort = 0;
};
