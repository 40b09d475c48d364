#include "CamerasCommand.h"

#include "CameraShots.h"
#include "Output.h"

#include <QEventLoop>
#include <QTimer>
#include <map>

namespace {

constexpr int kAllAnswered = 0, kSomeFailed = 1;
// Each request ends at its camera's own time-out; this is only the bound on an answer that never comes back.
constexpr int kGraceMs = 2000;

QString AnswerLine(const TSnapshot& snapshot) { return snapshot.Camera.Title() + QStringLiteral(": ") + SnapshotSummary(snapshot); }

} // namespace

int CheckCameras(const IniFile& config) {
    const std::vector<TCameraSettings> cameras = ReadCameras(config);
    if (cameras.empty()) {
        Print(stdout, QStringLiteral("камеры не настроены"));
        return kAllAnswered;
    }
    int waitMs = 0;
    for (const TCameraSettings& camera : cameras)
        if (camera.Enabled)
            waitMs = std::max(waitMs, camera.TimeoutMs + kGraceMs);

    TCameraShots shots(cameras);
    std::map<int, TSnapshot> answers; // by camera number
    QEventLoop loop;
    QObject::connect(&shots, &TCameraShots::Answered, &loop, [&](const TSnapshot& snapshot) {
        answers[snapshot.Camera.Number] = snapshot;
        if (int(answers.size()) == shots.EnabledCount())
            loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    // the answers come through the event loop only: none can be missed before it runs
    if (shots.Take(1) > 0)
        loop.exec();

    bool allAnswered = true;
    for (const TCameraSettings& camera : cameras) {
        if (!camera.Enabled) {
            Print(stdout, QStringLiteral("%1: выключена").arg(camera.Title()));
            continue;
        }
        const auto answer = answers.find(camera.Number);
        if (answer == answers.end()) {
            allAnswered = false;
            Print(stdout, QStringLiteral("%1: не ответила за %2 мс").arg(camera.Title()).arg(waitMs));
            continue;
        }
        allAnswered = allAnswered && answer->second.Ok;
        Print(stdout, AnswerLine(answer->second));
    }
    return allAnswered ? kAllAnswered : kSomeFailed;
}
