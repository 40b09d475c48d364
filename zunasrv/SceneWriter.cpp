#include "SceneWriter.h"

#include "ZunaServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TSceneWriter::TSceneWriter(TZunaServer& server, QString path, QObject* parent)
    : QObject(parent), Server(server), Path(std::move(path)) {
    Pending.setSingleShot(true);
    connect(&Pending, &QTimer::timeout, this, &TSceneWriter::Write);
    connect(&Server, &TZunaServer::Changed, this, &TSceneWriter::Schedule);
    Write(); // a camera started earlier sees the plate and the empty platform at once
}

TSceneWriter::~TSceneWriter() {
    // only the scene this server wrote: another server may have taken the file over since
    QFile file(Path);
    if (!Written.isEmpty() && file.open(QIODevice::ReadOnly) && file.readAll() == Written)
        QFile::remove(Path);
}

TScalesScene TSceneWriter::Current() const {
    return TScalesScene{Server.Weight(), Server.AxlesOnScales(), Server.AxleCount(), Server.Plate()};
}

void TSceneWriter::Schedule() {
    if (Pending.isActive())
        return; // the write due takes this change along
    const qint64 since = SinceWrite.isValid() ? SinceWrite.elapsed() : kMinIntervalMs;
    Pending.start(int(qMax<qint64>(0, kMinIntervalMs - since)));
}

void TSceneWriter::Write() {
    const QByteArray json = Current().ToJson();
    if (json == Written)
        return;
    SinceWrite.start();
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        Error = QStringLiteral("%1: %2").arg(Path, file.errorString());
        return;
    }
    Error.clear();
    Written = json;
}
