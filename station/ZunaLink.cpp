#include "ZunaLink.h"

#include <QDeadlineTimer>

TZunaLink::TZunaLink(QObject* parent) : QObject(parent) {
    connect(&Socket, &QLocalSocket::readyRead, this, [this] {
        if (WaitingId == 0) // a waiting send reads for itself
            ReadAvailable();
    });
    connect(&Socket, &QLocalSocket::disconnected, this, [this] {
        if (Connected)
            Lose();
    });
}

TZunaLink::~TZunaLink() {
    // closing the socket below must not reach the handlers of members that are already gone
    Socket.disconnect(this);
    Socket.abort();
}

bool TZunaLink::Connect() {
    Disconnect();
    Error.clear();
    const QString path = Zuna::SocketPath(&Error);
    if (path.isEmpty())
        return false;
    Socket.connectToServer(path);
    if (!Socket.waitForConnected(Zuna::kSendTimeoutMs)) {
        Socket.abort();
        return false;
    }
    if (!Zuna::PeerIsOwnUser(Socket.socketDescriptor())) {
        Error = QStringLiteral("Сокет %1 открыт процессом другого пользователя.").arg(path);
        Socket.abort();
        return false;
    }
    Connected = true;
    return true;
}

bool TZunaLink::IsConnected() const { return Connected && Socket.state() == QLocalSocket::ConnectedState; }

void TZunaLink::Disconnect() {
    Connected = false; // a deliberate close is no lost connection
    Socket.abort();
    Buffer.clear();
    Pending.clear();
    Inbox.clear();
}

void TZunaLink::Lose() {
    Disconnect();
    // announced from the event loop, so no caller finds its link gone in the middle of a send; a link built up
    // again in the meantime is not reported lost
    const quint64 generation = ++Generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == Generation && !Connected)
                emit ConnectionLost();
        },
        Qt::QueuedConnection);
}

void TZunaLink::Post(quint32 message, qint64 wParam, qint64 lParam) {
    if (!IsConnected())
        return;
    Socket.write(Zuna::Frame{Zuna::Post, message, wParam, lParam}.Encode());
    Socket.flush();
}

quint64 TZunaLink::Enqueue(quint32 message, qint64 wParam, qint64 lParam, ResultHandler handler) {
    PendingSend send{NextId++, message, wParam, {}, std::move(handler)};
    send.Sent.start();
    Pending.append(std::move(send));
    Socket.write(Zuna::Frame{Zuna::Send, message, wParam, lParam}.Encode());
    Socket.flush();
    return Pending.last().Id;
}

qint64 TZunaLink::Send(quint32 message, qint64 wParam, qint64 lParam, bool* answered) {
    if (answered)
        *answered = false;
    if (!IsConnected())
        return 0;
    if (Pending.size() >= kMaxUnanswered) {
        Lose();
        return 0;
    }
    WaitingId = Enqueue(message, wParam, lParam, {});
    WaitingDone = false;
    const QDeadlineTimer until(Zuna::kSendTimeoutMs);
    while (!WaitingDone && IsConnected()) {
        const bool ready = Socket.bytesAvailable() > 0 || Socket.waitForReadyRead(int(until.remainingTime()));
        if (!ready || !TakeFrames() || until.hasExpired())
            break;
    }
    const qint64 result = WaitingDone ? WaitingResult : 0;
    if (answered)
        *answered = WaitingDone;
    WaitingId = 0;
    // what came in while we waited is handed out from the event loop, in order
    if (!Inbox.isEmpty() || Socket.bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &TZunaLink::ReadAvailable, Qt::QueuedConnection);
    return result;
}

void TZunaLink::SendAsync(quint32 message, qint64 wParam, ResultHandler handler) {
    if (!IsConnected())
        return;
    if (Pending.size() >= kMaxUnanswered) {
        Lose();
        return;
    }
    Enqueue(message, wParam, 0, std::move(handler));
}

qint64 TZunaLink::OldestUnansweredMs() const { return Pending.isEmpty() ? 0 : Pending.first().Sent.elapsed(); }

bool TZunaLink::TakeResult(const Zuna::Frame& frame) {
    if (Pending.isEmpty())
        return false; // an answer to nothing
    const PendingSend send = Pending.takeFirst();
    if (send.Message != frame.Message || send.WParam != frame.LParam)
        return false; // the answer to another question
    if (send.Id == WaitingId) {
        WaitingDone = true;
        WaitingResult = frame.WParam;
    } else if (send.Handler) {
        Inbox.append({frame, send.Handler});
    }
    // else: the late result of a send that gave up waiting, dropped
    return true;
}

bool TZunaLink::TakeFrames() {
    Buffer += Socket.readAll();
    qsizetype used = 0;
    for (; Buffer.size() - used >= Zuna::kFrameSize; used += Zuna::kFrameSize) {
        const Zuna::Frame frame = Zuna::Frame::Decode(Buffer.constData() + used);
        bool fits = Zuna::InApplicationRange(frame.Message);
        if (fits && frame.FrameKind == Zuna::Result)
            fits = TakeResult(frame);
        else if (fits && frame.FrameKind == Zuna::Post)
            Inbox.append({frame, {}});
        // a send from the server, or a kind this station does not know: ignored
        if (!fits) {
            Lose();
            return false;
        }
    }
    Buffer.remove(0, used);
    return true;
}

void TZunaLink::ReadAvailable() {
    if (WaitingId != 0 || (IsConnected() && !TakeFrames()))
        return;
    Deliver();
}

void TZunaLink::Deliver() {
    while (!Inbox.isEmpty() && WaitingId == 0) {
        const Incoming item = Inbox.takeFirst();
        if (item.Handler)
            item.Handler(item.Frame.WParam);
        else
            emit MessageReceived(item.Frame.Message, item.Frame.WParam, item.Frame.LParam);
    }
}
