/*
 * Keeps the newest audit head per database location in a one-line file in the user's state folder,
 * named from a hash of the location. It reads the head back, and falls back to id 0 with
 * kAuditGenesis when the file is missing or malformed.
 */
#include "AuditHeadKeeper.h"

#include "Logger.h"
#include "UserFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// One small file per database: "<id> <hash>".
QString HeadFile(const QString& location) {
    const QString folder = QString::fromStdString(ExpandUserFolders("$XDG_STATE_HOME/tarvis"));
    // Sixteen hex digits of the location's SHA-1, giving a fixed-length name that any location can
    // turn into.
    const QByteArray key = QCryptographicHash::hash(location.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/audit-head-") + QString::fromLatin1(key);
}

} // namespace

TAuditHead KeptAuditHead(const QString& location) {
    QFile file(HeadFile(location));
    if (!file.open(QIODevice::ReadOnly))
        return {0, kAuditGenesis};
    const QList<QByteArray> parts = file.readAll().trimmed().split(' ');
    bool whole = false;
    const qint64 id = parts.value(0).toLongLong(&whole);
    // The line must have exactly two parts, a whole-number id and a 64-character hash; anything
    // else counts as nothing kept.
    if (!whole || parts.size() != 2 || parts[1].size() != 64)
        return {0, kAuditGenesis};
    return {id, QString::fromLatin1(parts[1])};
}

void KeepAuditHead(const QString& location, const TAuditHead& head) {
    // The kept head never moves backwards: with id 120 kept and a head of id 100 given, nothing is
    // written.
    if (KeptAuditHead(location).Id > head.Id)
        return;
    const QString path = HeadFile(location);
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous head in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::number(head.Id) + ' ' + head.Hash.toLatin1() + '\n') < 0 || !file.commit())
        Logger().Log("Последняя запись журнала изменений не сохранена в %s: %s", path.toUtf8().constData(),
                     file.errorString().toUtf8().constData());
}

void ForgetKeptAuditHead(const QString& location) { QFile::remove(HeadFile(location)); }
