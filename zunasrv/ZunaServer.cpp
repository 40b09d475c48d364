/*
 * Implements the scales-server side of the ZUNA protocol: it claims the local socket under a file
 * lock, accepts only connections from its own user, cuts each connection's incoming bytes into
 * fixed-size frames and dispatches them through Handle to Answer or Perform. Buffers holds each
 * live connection's unread bytes, and being a key in it is what Read and Handle check to know a
 * connection still stands. Stations holds the registered (connection, handle) pairs that state
 * broadcasts go to. SilentUntil pauses reading, and ResumeTimer goes back to the buffered frames
 * once it has passed.
 */
#include "ZunaServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Milliseconds since the first call, from a monotonic clock; the first call returns about 0, so
// the initial SilentUntil of 0 silences nothing.
qint64 NowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

// The simulator's weight goes through SetWeight, so its ticks emit Changed only when the weight
// really moves.
TZunaServer::TZunaServer(QObject* parent) : QObject(parent) {
    ConnectTimer.setSingleShot(true);
    connect(&ConnectTimer, &QTimer::timeout, this, [this] { SendState(1); });
    ResumeTimer.setSingleShot(true);
    connect(&ResumeTimer, &QTimer::timeout, this, &TZunaServer::Resume);
    connect(&Server, &QLocalServer::newConnection, this, &TZunaServer::Accept);
    connect(&Simulator, &TVehicleSimulator::WeightChanged, this, &TZunaServer::SetWeight);
    connect(&Simulator, &TVehicleSimulator::AxlesOnChanged, this, &TZunaServer::Changed);
}

TZunaServer::~TZunaServer() {
    // the connections die with the listening server: their handlers must not run into members already gone
    for (QLocalSocket* socket : Buffers.keys())
        socket->disconnect(this);
    Server.close();
}

bool TZunaServer::Listen() {
    const QString path = Zuna::SocketPath(&Error);
    if (path.isEmpty())
        return false;
    // Probing for a live server, taking over a stale socket and listening are one step under a lock: of two
    // servers started at once, the second finds the first listening instead of removing its socket.
    const QString lockPath = path + QStringLiteral(".lock");
    // The lock file is a separate file next to the socket, so removing a stale socket never
    // touches it.
    const int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        Error = QStringLiteral("%1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Blocks until this process holds the lock; a wait cut short by a signal is retried.
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    const bool listening = ListenLocked(path);
    ::close(lock); // releases the lock; a later server finds this one listening
    return listening;
}

bool TZunaServer::ListenLocked(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    // A probe that connects within 200 ms means another server is answering, and this one must not
    // take its socket.
    if (probe.waitForConnected(200)) {
        Error = QStringLiteral("Сервер ZUNA уже запущен (%1).").arg(path);
        return false;
    }
    if (Settings.TakeOverDelayMs > 0)
        QThread::msleep(ulong(Settings.TakeOverDelayMs));
    QLocalServer::removeServer(path); // a socket file left by a server that died
    // Only the user running the server may connect to the socket.
    Server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!Server.listen(path)) {
        Error = Server.errorString();
        return false;
    }
    return true;
}

// Equal weights are dropped, so a vehicle standing still emits no Changed.
void TZunaServer::SetWeight(int kilograms) {
    if (CurrentWeight == kilograms)
        return;
    CurrentWeight = kilograms;
    emit Changed();
}

void TZunaServer::SetPlate(const QString& plate) {
    if (VehiclePlate == plate)
        return;
    VehiclePlate = plate;
    emit Changed();
}

// Stations see "connecting" (2) at once and "connected" (1) after ConnectDelayMs; a second call
// restarts the delay.
void TZunaServer::ConnectScales() {
    SendState(2);
    ConnectTimer.start(Settings.ConnectDelayMs);
}

void TZunaServer::DisconnectScales() {
    // Stopped first, so a pending "connected" cannot follow the "disconnected".
    ConnectTimer.stop();
    SendState(0);
}

void TZunaServer::SendState(int state) {
    State = state;
    const auto stations = Stations; // a connection dropped while writing leaves the table
    for (const auto& [socket, handle] : stations)
        if (socket)
            Write(socket, Zuna::Frame{Zuna::Post, Zuna::WM_ZUNA_STATE, state, handle});
    emit Changed();
}

void TZunaServer::Accept() {
    while (QLocalSocket* socket = Server.nextPendingConnection()) {
        if (!Zuna::PeerIsOwnUser(socket->socketDescriptor())) {
            socket->abort(); // only the stations of this server's own user
            socket->deleteLater();
            continue;
        }
        // An empty buffer marks the connection as live from now on.
        Buffers.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            Forget(socket);
            socket->deleteLater();
        });
    }
}

void TZunaServer::Forget(QLocalSocket* socket) {
    Buffers.remove(socket);
    // Entries whose pointer has gone null are swept out here as well.
    Stations.removeIf([socket](const TStation& station) { return station.first == socket || !station.first; });
    emit Changed();
}

void TZunaServer::Drop(QLocalSocket* socket) {
    Forget(socket);
    // Forgotten before aborting, so the disconnected handler that the abort may trigger finds
    // nothing left to remove.
    socket->abort();
}

void TZunaServer::Write(QLocalSocket* socket, const Zuna::Frame& frame) {
    socket->write(frame.Encode());
    // For example, a client that never reads gets dropped once more than 64 KiB of answers are
    // queued; callers check Buffers afterwards.
    if (socket->bytesToWrite() > kMaxUnsentBytes)
        Drop(socket);
}

void TZunaServer::Read(QLocalSocket* socket) {
    if (!Buffers.contains(socket))
        return;
    // The reference stays valid because nothing is added to Buffers during the loop; a Drop
    // removes the entry, which is why the loop returns before touching buffer again.
    QByteArray& buffer = Buffers[socket];
    buffer += socket->readAll();
    qsizetype used = 0;
    // With 2.5 frames buffered, two frames are handled, used becomes twice kFrameSize and the half
    // frame waits for more bytes.
    for (; buffer.size() - used >= Zuna::kFrameSize; used += Zuna::kFrameSize) {
        // Checked before each frame, so a ZT_STOP_ANSWERING frame holds back the frames after it
        // in the same read.
        if (NowMs() < SilentUntil) {
            ResumeTimer.start(int(SilentUntil - NowMs()) + 1); // playing a hung server: the rest waits
            break;
        }
        const Zuna::Frame frame = Zuna::Frame::Decode(buffer.constData() + used);
        if (!Zuna::InApplicationRange(frame.Message)) {
            Drop(socket); // not this protocol: a garbled stream
            return;
        }
        if (frame.KnownKind())
            Handle(socket, frame); // a frame of an unknown kind is ignored
        if (!Buffers.contains(socket))
            return; // the connection was closed while handling
    }
    // Only whole frames that were handled are removed; frames held back by the silence stay for
    // Resume.
    buffer.remove(0, used);
    if (buffer.size() > kMaxUnreadBytes)
        Drop(socket);
}

void TZunaServer::Resume() {
    // The silence may have been extended meanwhile, so the deadline is checked again.
    if (NowMs() < SilentUntil) {
        ResumeTimer.start(int(SilentUntil - NowMs()) + 1);
        return;
    }
    // The keys are copied first because Read can drop connections.
    for (QLocalSocket* socket : Buffers.keys())
        Read(socket);
}

void TZunaServer::RollVehicle(const TVehicleSimulator::Vehicle& vehicle, const TVehicleSimulator::Scales& scales) {
    Simulator.Start(vehicle, scales);
    emit Changed(); // a vehicle is on its way, though nothing weighs yet
}

bool TZunaServer::IsQuestion(quint32 message) const {
    return message == Zuna::WM_ZUNA_GET_WEIGHT || message == Zuna::WM_ZUNA_QUERY || message == Zuna::ZT_STATION_COUNT;
}

qint64 TZunaServer::Answer(const Zuna::Frame& frame) const {
    if (frame.Message == Zuna::WM_ZUNA_GET_WEIGHT)
        return CurrentWeight;
    if (frame.Message == Zuna::ZT_STATION_COUNT)
        return Stations.size();
    switch (frame.WParam) {
    case Zuna::ZQ_VERSION: return Settings.Version;
    case Zuna::ZQ_STATIC: return Settings.Static;
    case Zuna::ZQ_AUTO: return Settings.Auto;
    case Zuna::ZQ_PLATFORM: return Settings.Platform;
    // The comparison gives 1 or 0.
    case Zuna::ZQ_WEIGHT_ALERT: return CurrentWeight > Settings.AlertWeight;
    // Any other query code is answered with 0.
    default: return 0;
    }
}

void TZunaServer::Handle(QLocalSocket* socket, const Zuna::Frame& frame) {
    if (frame.FrameKind == Zuna::Post) {
        Perform(socket, frame);
        return;
    }
    // Frames of any other kind get no reply.
    if (frame.FrameKind != Zuna::Send)
        return;
    // a command sent instead of posted is answered once it is done, so a test knows it is in effect
    const qint64 result = IsQuestion(frame.Message) ? Answer(frame) : qint64(Perform(socket, frame));
    // Perform may have closed this connection, for example through ZT_CLOSE_ALL.
    if (Buffers.contains(socket))
        Write(socket, Zuna::Frame{Zuna::Result, frame.Message, result, frame.WParam});
}

bool TZunaServer::Perform(QLocalSocket* socket, const Zuna::Frame& frame) {
    switch (frame.Message) {
    case Zuna::WM_ZUNA_REGISTER:
        // Registering twice with the same connection and handle adds no second entry.
        if (!Stations.contains(TStation{socket, frame.WParam}))
            Stations.append({socket, frame.WParam});
        break;
    case Zuna::WM_ZUNA_UNREGISTER: Stations.removeAll(TStation{socket, frame.WParam}); break;
    case Zuna::WM_ZUNA_HANDLE_CHANGED:
        Stations.removeAll(TStation{socket, frame.WParam});
        // The station keeps its connection and takes the new handle from LParam.
        Stations.append({socket, frame.LParam});
        break;
    case Zuna::WM_ZUNA_OPTIONS: emit OptionsRequested(); return true;
    case Zuna::WM_ZUNA_CONNECT: ConnectScales(); return true;
    case Zuna::WM_ZUNA_DISCONNECT: DisconnectScales(); return true;
    case Zuna::WM_ZUNA_MODE: WeighingMode = int(frame.LParam); break;
    case Zuna::ZT_SET_WEIGHT:
        Simulator.Stop();
        SetWeight(int(frame.WParam));
        return true;
    case Zuna::ZT_ROLL_VEHICLE: RollVehicle(); return true;
    case Zuna::ZT_SEND_STATE: SendState(int(frame.WParam)); return true;
    // WParam milliseconds from now; Read stops at the next frame.
    case Zuna::ZT_STOP_ANSWERING: SilentUntil = NowMs() + frame.WParam; return true;
    case Zuna::ZT_QUIT: QCoreApplication::quit(); return true;
    case Zuna::ZT_CLOSE_ALL:
        // Closes the sender too, so Handle writes it no result.
        for (QLocalSocket* each : Buffers.keys())
            Drop(each);
        return true;
    default: return false; // unknown messages are ignored
    }
    // Cases that break change the station list or the mode; cases that return early rely on the
    // functions they call to emit Changed.
    emit Changed();
    return true;
}
