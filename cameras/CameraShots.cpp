#include "CameraShots.h"

#include "Logger.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

TCameraShots::TCameraShots(std::vector<TCameraSettings> cameras, QObject* parent)
    : QObject(parent), Settings(std::move(cameras)) {
    if (EnabledCount() == 0)
        return; // a site without cameras runs no thread for them
    Worker.setObjectName(QStringLiteral("cameras"));
    // made here, unused yet, and handed to the worker: every request and reply lives on its thread
    for (size_t i = 0; i < Settings.size(); ++i) {
        Managers.push_back(new QNetworkAccessManager);
        Managers.back()->moveToThread(&Worker);
    }
    Worker.start();
    // the weighing comes first: the cameras' thread yields to the station's on a busy machine
    QMetaObject::invokeMethod(Managers.front(), [] { setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 5); });
}

TCameraShots::~TCameraShots() {
    if (!Worker.isRunning())
        return;
    // fetches still under way end with their managers, on their thread
    for (QNetworkAccessManager* manager : Managers)
        QMetaObject::invokeMethod(manager, [manager] { delete manager; }, Qt::BlockingQueuedConnection);
    Worker.quit();
    Worker.wait();
}

int TCameraShots::EnabledCount() const {
    return int(std::count_if(Settings.begin(), Settings.end(), [](const TCameraSettings& camera) { return camera.Enabled; }));
}

int TCameraShots::Take(quint64 tag) {
    int asked = 0;
    QPointer<TCameraShots> self(this);
    for (size_t i = 0; i < Managers.size(); ++i) {
        const TCameraSettings& camera = Settings[i];
        if (!camera.Enabled)
            continue;
        ++asked;
        QNetworkAccessManager* manager = Managers[i];
        QMetaObject::invokeMethod(manager, [manager, camera, tag, self] {
            auto* fetch = new TSnapshotFetch(*manager, camera, tag, [self](TSnapshot snapshot) {
                // back on the owner's thread; an owner gone meanwhile takes no answers
                QMetaObject::invokeMethod(
                    self, [self, snapshot = std::move(snapshot)]() mutable {
                        if (self)
                            self->Arrived(std::move(snapshot));
                    },
                    Qt::QueuedConnection);
            });
            fetch->setParent(manager); // a fetch under way when the manager goes goes with it
            fetch->Start();
        });
    }
    return asked;
}

QString TCameraShots::TroubleText() const {
    QStringList lines;
    for (auto it = Failing.cbegin(); it != Failing.cend(); ++it)
        lines.append(it.value());
    return lines.join(QStringLiteral("; "));
}

void TCameraShots::Arrived(TSnapshot snapshot) {
    const QString before = TroubleText();
    const int number = snapshot.Camera.Number;
    if (snapshot.Ok) {
        if (Failing.remove(number))
            Logger().Log("Камеры: %s снова отвечает", snapshot.Camera.Title().toUtf8().constData());
    } else {
        Logger().Log("Камеры: %s (%s): %s", snapshot.Camera.Title().toUtf8().constData(),
                     snapshot.Camera.SafeUrl().toUtf8().constData(), snapshot.Error.toUtf8().constData());
        // the status line says "не отвечает" for a camera that is silent, and what it did otherwise
        Failing[number] = snapshot.Error.startsWith(QStringLiteral("не отвечает"))
                              ? snapshot.Camera.Title() + QStringLiteral(" не отвечает")
                              : snapshot.Camera.Title() + QStringLiteral(": ") + snapshot.Error;
    }
    emit Answered(snapshot);
    if (const QString now = TroubleText(); now != before)
        emit TroubleChanged(now);
}
