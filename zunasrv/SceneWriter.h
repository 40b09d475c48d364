#pragma once

#include "ScalesScene.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TZunaServer;

// Keeps the scene file up to date for the camera stand-in: rewritten whole (so a reader never sees half a scene)
// whenever what stands on the scales changes, but at most every kMinIntervalMs, as a rolling vehicle changes the
// weight at every tick. The file goes away with the server, so a camera does not show a vehicle that has gone.
class TSceneWriter : public QObject {
    Q_OBJECT
public:
    TSceneWriter(TZunaServer& server, QString path, QObject* parent = nullptr);
    ~TSceneWriter() override;

    static constexpr int kMinIntervalMs = 100;
    // The reason the last write failed, empty after one that worked.
    QString ErrorText() const { return Error; }

private:
    TScalesScene Current() const;
    void Schedule();
    void Write();

    TZunaServer& Server;
    QString Path;
    QString Error;
    QByteArray Written; // what the file holds, as this server wrote it
    QElapsedTimer SinceWrite;
    QTimer Pending;
};
