/*
 * Encodes and decodes the fixed 24-byte frames of the scales protocol and finds the local socket
 * the station connects to. Encode and Decode mirror each other: fields at offsets 0, 4, 8 and 16,
 * all little-endian, so a frame reads back the same on any host. SocketPath picks the path by
 * precedence, and only its last fallback, a folder under /tmp, goes through EnsurePrivateFolder.
 * PeerIsOwnUser is the check made once a connection exists.
 */
#include "ZunaProtocol.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zuna {

QByteArray Frame::Encode() const {
    // The four fields fill bytes 0–3, 4–7, 8–15 and 16–23, so every byte of the zero-filled array
    // is overwritten.
    QByteArray bytes(kFrameSize, '\0');
    char* p = bytes.data();
    qToLittleEndian<quint32>(FrameKind, p);
    qToLittleEndian<quint32>(Message, p + 4);
    qToLittleEndian<qint64>(WParam, p + 8);
    qToLittleEndian<qint64>(LParam, p + 16);
    return bytes;
}

Frame Frame::Decode(const char* data) {
    Frame frame;
    // Reads with no bounds check: the caller must hold kFrameSize bytes, as TZunaLink::TakeFrames
    // does by decoding only while that many remain.
    frame.FrameKind = qFromLittleEndian<quint32>(data);
    frame.Message = qFromLittleEndian<quint32>(data + 4);
    frame.WParam = qFromLittleEndian<qint64>(data + 8);
    frame.LParam = qFromLittleEndian<qint64>(data + 16);
    return frame;
}

bool EnsurePrivateFolder(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // An existing entry of any kind passes this step; the lstat below judges what it is.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Не удаётся создать папку %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat, not stat, so a symbolic link is seen as a link and fails S_ISDIR below.
    if (::lstat(name.constData(), &info) != 0) {
        *error = QStringLiteral("Папка %1 недоступна: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // checked after the creation, on the link itself: whoever made it first, it is used only if it is ours alone
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        *error = QStringLiteral("Папка %1 принадлежит другому пользователю или открыта для других; "
                                "удалите её, и она будет создана заново.")
                     .arg(path);
        return false;
    }
    return true;
}

QString SocketPath(QString* error) {
    // A configured path is returned as given, without the folder check.
    const QString configured = qEnvironmentVariable("ZUNA_SOCKET");
    if (!configured.isEmpty())
        return configured;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/PLQ_ZUNA_unique_name");
    // The effective uid in the name gives each user a folder of their own, e.g. uid 1000 gives
    // /tmp/tarvis-1000.
    const QString folder = QStringLiteral("/tmp/tarvis-%1").arg(::geteuid());
    QString reason;
    if (!EnsurePrivateFolder(folder, &reason)) {
        if (error)
            *error = reason;
        return {};
    }
    return folder + QStringLiteral("/PLQ_ZUNA_unique_name");
}

bool PeerIsOwnUser(qintptr descriptor) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    // When the credentials cannot be read, the peer counts as another user's.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
}

} // namespace Zuna
