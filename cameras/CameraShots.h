#pragma once

#include "CameraSettings.h"
#include "SnapshotFetch.h"

#include <QMap>
#include <QObject>
#include <QThread>
#include <memory>

class QNetworkAccessManager;

// The site's cameras at work: a snapshot from every camera that is on, fetched on a thread of its own so that the
// station never waits for one. Answers come back on the owner's thread as signals.
class TCameraShots : public QObject {
    Q_OBJECT
public:
    explicit TCameraShots(std::vector<TCameraSettings> cameras, QObject* parent = nullptr);
    ~TCameraShots() override;

    const std::vector<TCameraSettings>& Cameras() const { return Settings; }
    int EnabledCount() const;
    // Asks every camera that is on for a snapshot; each answer comes as Answered with tag. Returns how many were
    // asked.
    int Take(quint64 tag);
    // The cameras failing now, in words for the status line ("камера «Въезд» не отвечает"); empty when all answer.
    QString TroubleText() const;

signals:
    void Answered(const TSnapshot& snapshot);
    // The trouble text changed: a camera began to fail, failed otherwise, or answers again. Not repeated while a
    // camera goes on failing the same way.
    void TroubleChanged(const QString& text);

private:
    void Arrived(TSnapshot snapshot);

    std::vector<TCameraSettings> Settings;
    QThread Worker;
    // one per camera, living in Worker: a camera's connections and accepted credentials are its own, never lent to
    // another camera of the same host
    std::vector<QNetworkAccessManager*> Managers;
    QMap<int, QString> Failing;               // camera number → what is wrong with it now
};
