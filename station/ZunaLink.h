#pragma once

#include "ZunaProtocol.h"

#include <QElapsedTimer>
#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <functional>

// The station's connection to the scales server.
//
// The server answers the sends of one connection in order, so every result belongs to the oldest send still
// unanswered, even one whose caller stopped waiting: such a late result is taken off and dropped, never read as the
// answer to a later question. A result also names what it answers (the message and the send's wParam); one that
// does not fit, a result nobody asked for, or a frame outside the protocol's message range means the stream is
// garbled, and the connection is closed.
//
// Posts never wait. Send waits for its result at most Zuna::kSendTimeoutMs and gives 0 when none comes or there is
// no connection, as a message to a missing window does. SendAsync returns at once; its handler runs from the event
// loop when the result comes. Posts of the server that arrive while a send waits are delivered after it, in order.
class TZunaLink : public QObject {
    Q_OBJECT
public:
    using ResultHandler = std::function<void(qint64 result)>;

    explicit TZunaLink(QObject* parent = nullptr);
    ~TZunaLink() override;

    // "Finds the server window": connects to the server's socket. False when no server of this user listens
    // there; ErrorText() then says why when there is more to say than "no server".
    bool Connect();
    bool IsConnected() const;
    void Disconnect();
    QString ErrorText() const { return Error; }

    void Post(quint32 message, qint64 wParam = 0, qint64 lParam = 0);
    // answered (when given) tells a result of 0 from no result at all.
    qint64 Send(quint32 message, qint64 wParam = 0, qint64 lParam = 0, bool* answered = nullptr);
    // Sends without waiting. The handler is called only if the result comes while this connection lasts.
    void SendAsync(quint32 message, qint64 wParam, ResultHandler handler);

    // Sends of this connection not answered yet, timed-out ones included, and how long the oldest has waited.
    int Unanswered() const { return int(Pending.size()); }
    qint64 OldestUnansweredMs() const;

    // A server that leaves this many sends unanswered is not a server any more: the connection is closed.
    static constexpr int kMaxUnanswered = 256;

signals:
    // A post of the server (WM_ZUNA_STATE, WM_ZUNA_NOTIFY, …), delivered from the event loop.
    void MessageReceived(quint32 message, qint64 wParam, qint64 lParam);
    // The server closed the connection, died, or broke the protocol.
    void ConnectionLost();

private:
    struct PendingSend {
        quint64 Id;
        quint32 Message;
        qint64 WParam;
        QElapsedTimer Sent;
        ResultHandler Handler;   // SendAsync's; empty for Send
    };
    // A post of the server, or the result of a SendAsync (its handler set, the result in Frame.WParam).
    struct Incoming {
        Zuna::Frame Frame;
        ResultHandler Handler;
    };

    quint64 Enqueue(quint32 message, qint64 wParam, qint64 lParam, ResultHandler handler);
    void ReadAvailable();
    // Reads what the socket holds; false when the stream turned out garbled (the connection is then closed).
    bool TakeFrames();
    bool TakeResult(const Zuna::Frame& frame);
    void Deliver();
    void Lose();

    QLocalSocket Socket;
    QByteArray Buffer;
    QList<PendingSend> Pending;  // sends in the order the server will answer them
    QList<Incoming> Inbox;       // not yet handed out, in the order they came
    quint64 NextId = 1;
    quint64 WaitingId = 0;       // the Send now waiting, and its result once it came
    bool WaitingDone = false;
    qint64 WaitingResult = 0;
    bool Connected = false;
    quint64 Generation = 0;      // counts lost connections
    QString Error;
};
