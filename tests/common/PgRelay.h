#pragma once

// A TCP relay in front of the test PostgreSQL server that fails at chosen moments of the protocol, as a network
// or a hung server would: it keeps reading what arrives (so the kernel acknowledges everything, as a silent
// server's would) and forwards nothing. It reads the station's side of the protocol to find the moment: the
// COMMIT, or the first statement after a BEGIN. It runs in a thread of its own, so the station under test can
// block in the interface thread while the relay keeps going.

#include <QLocalSocket>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <memory>

class TPgRelay : public QObject {
public:
    enum class TMode {
        Forward,           // a healthy network
        Silent,            // everything stops, on every connection and on new ones
        HoldCommit,        // the COMMIT never reaches the server, nor anything after it on that connection
        CutAtCommit,       // the same, and from that moment the whole relay is silent: the station vanished
        DropCommitAnswer,  // the COMMIT reaches the server; its answer and everything after it are lost
        CloseAtCommit,     // the COMMIT reaches the server, and the connection ends before its answer (a restart)
        SilentInTransaction, // the first statement after a BEGIN is lost, and from then on everything
        Down,              // the line is cut: every connection ends and new ones are refused, until another mode
    };

    // Forwards to the server's Unix-socket folder (host starting with '/') or host, at port.
    TPgRelay(QString host, int port) : Host(std::move(host)), Port(port) {
        Thread.start();
        moveToThread(&Thread);
        QMetaObject::invokeMethod(this, [this] { Listen(); }, Qt::BlockingQueuedConnection);
    }
    ~TPgRelay() override {
        QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::BlockingQueuedConnection);
        Thread.quit();
        Thread.wait();
    }

    int ListeningPort() const { return Listening; }
    // The fault to make, once: after its moment the relay forwards again (Silent and a cut station stay silent).
    void SetMode(TMode mode) {
        Triggered = mode == TMode::Silent || mode == TMode::Down;
        Mode = mode;
        if (mode == TMode::Down)
            QMetaObject::invokeMethod(this, [this] { EndLinks(); }, Qt::BlockingQueuedConnection);
    }
    // Whether the chosen moment came (and the relay acted on it).
    bool HasTriggered() const { return Triggered; }

private:
    struct TLink {
        QTcpSocket* Client = nullptr;
        QIODevice* Upstream = nullptr;
        QByteArray Pending; // the station's bytes not yet a whole message
        bool Started = false; // past the start-up packet: messages carry a type byte
        bool InTransaction = false;
        bool Frozen = false; // nothing more is forwarded either way
    };

    void Listen() {
        Server = new QTcpServer(this);
        Server->listen(QHostAddress::LocalHost);
        connect(Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = Server->nextPendingConnection())
                Accept(client);
        });
        Listening = Server->serverPort();
    }
    void Close() {
        EndLinks();
        delete Server;
    }
    void EndLinks() {
        for (const auto& link : Links)
            link->Client->abort();
        Links.clear();
    }

    void Accept(QTcpSocket* client) {
        if (Mode == TMode::Down) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto link = std::make_shared<TLink>();
        link->Client = client;
        if (Host.startsWith(QLatin1Char('/'))) {
            auto* local = new QLocalSocket(client);
            local->connectToServer(QStringLiteral("%1/.s.PGSQL.%2").arg(Host).arg(Port));
            local->waitForConnected(3000);
            link->Upstream = local;
        } else {
            auto* tcp = new QTcpSocket(client);
            tcp->connectToHost(Host, quint16(Port));
            tcp->waitForConnected(3000);
            link->Upstream = tcp;
        }
        Links.push_back(link);
        connect(client, &QIODevice::readyRead, this, [this, link] { FromStation(*link); });
        connect(link->Upstream, &QIODevice::readyRead, this, [this, link] { FromServer(*link); });
    }

    bool Silenced(const TLink& link) const { return Mode == TMode::Silent || link.Frozen; }

    void FromServer(TLink& link) {
        const QByteArray data = link.Upstream->readAll();
        if (!Silenced(link) && link.Client->isOpen()) // a cut line loses what the server still sends
            link.Client->write(data);
    }

    void FromStation(TLink& link) {
        link.Pending += link.Client->readAll();
        for (;;) {
            const qsizetype header = link.Started ? 5 : 4;
            if (link.Pending.size() < header)
                return;
            const qsizetype length = qFromBigEndian<qint32>(link.Pending.constData() + header - 4) + (header - 4);
            if (length < header - 1 || link.Pending.size() < length)
                return;
            const QByteArray message = link.Pending.left(length);
            link.Pending.remove(0, length);
            Pass(link, message);
        }
    }

    // One whole message of the station: forwarded, or the moment to fail.
    void Pass(TLink& link, const QByteArray& message) {
        if (!link.Started) {
            // an SSL or GSS request (8 bytes) is answered by one byte; the start-up packet ends the untyped part
            const quint32 code = message.size() >= 8 ? qFromBigEndian<quint32>(message.constData() + 4) : 0;
            link.Started = code == 196608; // protocol 3.0
        }
        const bool query = link.Started && message.startsWith('Q');
        const QByteArray text = query ? message.mid(5).trimmed().toUpper() : QByteArray();
        const bool commit = query && text.startsWith("COMMIT");
        const bool begin = query && text.startsWith("BEGIN");
        const TMode mode = Mode;
        if (!Silenced(link)) {
            if (commit && (mode == TMode::HoldCommit || mode == TMode::CutAtCommit)) {
                Trigger(link, mode == TMode::CutAtCommit);
                return;
            }
            if (link.InTransaction && !begin && mode == TMode::SilentInTransaction) {
                Trigger(link, true);
                return;
            }
            link.Upstream->write(message);
            if (commit && (mode == TMode::DropCommitAnswer || mode == TMode::CloseAtCommit))
                Trigger(link, false);
            if (commit && mode == TMode::CloseAtCommit) {
                link.Upstream->waitForReadyRead(2000); // the server has the COMMIT: its answer comes
                link.Client->abort();
            }
        }
        if (begin)
            link.InTransaction = true;
        else if (commit || (query && text.startsWith("ROLLBACK")))
            link.InTransaction = false;
    }

    void Trigger(TLink& link, bool everything) {
        link.Frozen = true;
        Mode = everything ? TMode::Silent : TMode::Forward;
        Triggered = true;
    }

    QString Host;
    int Port;
    QThread Thread;
    QTcpServer* Server = nullptr;
    std::vector<std::shared_ptr<TLink>> Links;
    std::atomic<int> Listening{0};
    std::atomic<TMode> Mode{TMode::Forward};
    std::atomic<bool> Triggered{false};
};
