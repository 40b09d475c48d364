// The weighing station's costs per poll: a poll round trip (the two sends of PollWeight against zunasrv over the
// socket until the weight is taken; goal under 1 ms at the median), with the window hidden and shown (a poll that
// brings the weight already shown paints nothing, so the two should cost the same); the stability decision a poll
// adds (goal under 1 % of the round trip); the axle-load verdict, made once per fixation; and one paint of the weight indicator and of the axle buffer at the
// design size and at 1920×1080 (goal under 2 ms), so the 150 ms polling never makes the interface stutter. And the
// worst stall of the event loop while the server hangs for three seconds with the station polling it (goal at
// most 100 ms). With cameras: a fixation's three snapshots from camsrv over local HTTP until each photo is in memory
// on the station's thread (goal p99 at most 300 ms), and the poll round trip while three cameras are being fetched
// without pause (goal at most 1.2 times the round trip without).
//
//   build/bench/bench_station
#include "IniFile.h"
#include "AxleStrip.h"
#include "CameraShots.h"
#include "IndicatorView.h"
#include "MeasurerForm.h"
#include "PaintBox.h"
#include "WeightStability.h"
#include "Compliance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// A station connected to a private zunasrv, with the scales connected and a vehicle's weight on them.
struct Station {
    Station() {
        qputenv("ZUNA_SOCKET", (Folder.path() + QStringLiteral("/zuna")).toUtf8());
        Server.start(QStringLiteral(ZUNASRV_PATH), {QStringLiteral("--no-window")});
        Server.waitForStarted();
        TZunaLink probe;
        const QDeadlineTimer deadline(5000);
        while (!probe.Connect() && !deadline.hasExpired())
            QThread::msleep(20);
        probe.Post(Zuna::ZT_SET_WEIGHT, 41250);
        Config = std::make_unique<IniFile>(Folder.path() + QStringLiteral("/config.ini"));
        Form = std::make_unique<TMeasurerForm>(*Config, nullptr);
        Form->RequestConnect();
        const QDeadlineTimer connected(5000);
        while (!(Form->Scales.LinkState & LINK_SCALES) && !connected.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // polling counts as on, but its timer never fires: the benchmarks poll by hand
        Form->Scales.PollTimer.start(3600 * 1000);
    }
    ~Station() {
        Form.reset();
        // asked to end, the server removes its socket and lock folder as on any other way out
        Server.terminate();
        if (!Server.waitForFinished(5000)) {
            Server.kill();
            Server.waitForFinished();
        }
    }
    QTemporaryDir Folder;
    QProcess Server;
    std::unique_ptr<IniFile> Config;
    std::unique_ptr<TMeasurerForm> Form;
};

// camsrv on a free port of its own, for the cameras' benchmarks.
struct Camsrv {
    Camsrv() {
        const QString portFile = Folder.path() + QStringLiteral("/port");
        Process.start(QStringLiteral(CAMSRV_PATH), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"), portFile});
        const QDeadlineTimer deadline(10000);
        while (Port == 0 && !deadline.hasExpired()) {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly))
                Port = file.readAll().trimmed().toInt();
            else
                QThread::msleep(20);
        }
    }
    ~Camsrv() {
        Process.terminate();
        if (!Process.waitForFinished(5000))
            Process.kill();
        Process.waitForFinished();
    }
    // Three cameras of a site, each its own name on the one stand-in.
    std::vector<TCameraSettings> ThreeCameras() const {
        std::vector<TCameraSettings> cameras;
        for (const char* name : {"Въезд", "Весовая", "Выезд"}) {
            TCameraSettings camera;
            camera.Number = int(cameras.size()) + 1;
            camera.Name = QString::fromUtf8(name);
            camera.Url = QStringLiteral("http://127.0.0.1:%1/snapshot.jpg?name=%2").arg(Port).arg(camera.Name);
            cameras.push_back(camera);
        }
        return cameras;
    }
    QTemporaryDir Folder;
    QProcess Process;
    int Port = 0;
};

// Made after the application and destroyed before it: a station outliving its application crashes at exit.
std::unique_ptr<Station> SharedStation;

Station& Shared() { return *SharedStation; }

void PollRoundTrip(benchmark::State& state) {
    TMeasurerForm& form = *Shared().Form;
    // with range(1): three cameras fetched without pause all the while, as at a run of fixations
    std::unique_ptr<Camsrv> camsrv;
    std::unique_ptr<TCameraShots> cameras;
    int photos = 0;
    if (state.range(1)) {
        camsrv = std::make_unique<Camsrv>();
        cameras = std::make_unique<TCameraShots>(camsrv->ThreeCameras());
        QObject::connect(cameras.get(), &TCameraShots::Answered, [&](const TSnapshot& snapshot) {
            photos += snapshot.Ok ? 1 : 0;
            if (snapshot.Camera.Number == 3)
                cameras->Take(0);
        });
        cameras->Take(0);
    }
    form.setVisible(state.range(0) != 0);
    QCoreApplication::processEvents();
    std::vector<double> micros;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        form.Scales.CurrentWeight = 0;
        form.Scales.PollWeight();
        while (form.Scales.Link.Unanswered() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        micros.push_back(clock.nsecsElapsed() / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    if (form.Scales.CurrentWeight != 41250)
        state.SkipWithError("the server's weight did not come back");
    if (state.range(1) && photos == 0)
        state.SkipWithError("no camera answered");
    state.counters["photos"] = photos;
    state.SetLabel(QStringLiteral("%1%2")
                       .arg(QLatin1String(state.range(0) ? "window shown" : "window hidden"),
                            QLatin1String(state.range(1) ? ", three cameras fetching" : ""))
                       .toStdString());
    if (cameras) {
        cameras.reset();
        QCoreApplication::processEvents();
    }
    form.show();
}

// From a fixation's request to each of its three photos in memory on the station's thread, over local HTTP.
void FixationToPhoto(benchmark::State& state) {
    Camsrv camsrv;
    TCameraShots cameras(camsrv.ThreeCameras());
    std::vector<double> millis;
    QElapsedTimer clock;
    int answered = 0;
    bool failed = false;
    double imageBytes = 0, thumbBytes = 0;
    QObject::connect(&cameras, &TCameraShots::Answered, [&](const TSnapshot& snapshot) {
        millis.push_back(clock.nsecsElapsed() / 1e6);
        failed = failed || !snapshot.Ok;
        imageBytes += snapshot.Photo.Jpeg.size();
        thumbBytes += snapshot.Photo.Thumb.size();
        ++answered;
    });
    for (auto _ : state) {
        answered = 0;
        clock.start();
        cameras.Take(1);
        while (answered < 3)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
    // what a photo stores: the image as sent and its thumbnail
    state.counters["image_kb"] = imageBytes / double(millis.size()) / 1024;
    state.counters["thumb_kb"] = thumbBytes / double(millis.size()) / 1024;
    if (failed)
        state.SkipWithError("a camera failed");
}

// What a poll adds to decide whether the weight has settled: one sample into the window of 1,500 ms at 150 ms
// polling, with a weight that swings and settles.
void StabilityDecision(benchmark::State& state) {
    TWeightStability stability;
    qint64 ms = 0;
    int settled = 0;
    for (auto _ : state) {
        ms += 150;
        stability.Add(ms, 41250 + int((ms / 150) % 40 < 20 ? (ms / 150) % 7 * 40 : 0));
        settled += stability.Stable() ? 1 : 0;
        benchmark::DoNotOptimize(settled);
    }
}

// The axle-load verdict on a nine-axle measurement against limits like the shipped ones. The station judges once
// per fixation and keeps the verdict; a poll only reads it.
void ComplianceDecision(benchmark::State& state) {
    TAxleLimits limits;
    limits.Loaded = true;
    limits.Axle = 10000;
    limits.Group = {{2, 18000}, {3, 24000}};
    for (int axles = 2; axles <= 9; ++axles) {
        limits.Vehicle[axles] = 40000;
        limits.RoadTrain[axles] = 44000;
    }
    TVYKMeasurementImpl measurement;
    for (int i = 0; i < 9; ++i) {
        std::unique_ptr<TVYKWeighing> axle = std::make_unique<TVYKWeighingImpl>();
        axle->Type = WEIGHING_AXLE;
        axle->Num = i + 1;
        axle->Weight = 5000 + 700 * i;
        measurement.AddWeighing(axle);
    }
    qint64 excess = 0;
    for (auto _ : state) {
        excess += CheckCompliance(measurement, TTrailer::NotKnown, limits).LargestExcess;
        benchmark::DoNotOptimize(excess);
    }
}

void PaintIndicator(benchmark::State& state) {
    TMeasurerForm& form = *Shared().Form;
    form.Scales.CurrentWeight = 41250;
    const QSize size = state.range(0) ? QSize(1920, 1080) : form.Indicator->size();
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state)
        form.Indicator->Paint(image);
    state.SetLabel(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
}

void PaintBuffer(benchmark::State& state) {
    TMeasurerForm& form = *Shared().Form;
    if (form.Session.Measurement->AxleCount == 0) {
        for (int weight : {6000, 7000, 7500, 8000, 8000}) {
            std::unique_ptr<TVYKWeighing> axle = std::make_unique<TVYKWeighingImpl>();
            axle->Type = WEIGHING_AXLE;
            axle->Weight = weight;
            form.Session.Measurement->AddWeighing(axle);
        }
    }
    const QSize size = state.range(0) ? QSize(1920, 1080) : form.Strip->size();
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state)
        form.Strip->Paint(image);
    state.SetLabel(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
}

// The station polls every 150 ms as in use while the server stops answering for 3 s; a 5 ms timer notes the longest
// time the event loop was away.
void StallWhileServerHangs(benchmark::State& state) {
    TMeasurerForm& form = *Shared().Form;
    TZunaLink control;
    control.Connect();
    for (auto _ : state) {
        form.Scales.PollTimer.start(150);
        control.Send(Zuna::ZT_STOP_ANSWERING, 3000); // answered once the silence began
        qint64 worst = 0;
        QElapsedTimer total, sinceTick;
        total.start();
        sinceTick.start();
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] { worst = std::max(worst, sinceTick.restart()); });
        ticks.start(5);
        bool silenced = false;
        while (total.elapsed() < 3600) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            silenced = silenced || form.Scales.ServerNotAnswering;
        }
        state.counters["max_stall_ms"] = double(worst);
        if (!silenced)
            state.SkipWithError("the station never showed the server as not answering");
        form.Scales.PollTimer.start(3600 * 1000);
    }
}

} // namespace

BENCHMARK(StallWhileServerHangs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PollRoundTrip)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(3000);
BENCHMARK(FixationToPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(StabilityDecision)->Unit(benchmark::kNanosecond);
BENCHMARK(ComplianceDecision)->Unit(benchmark::kNanosecond);
BENCHMARK(PaintIndicator)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    SharedStation = std::make_unique<Station>();
    {
        Station& station = Shared();
        station.Form->resize(461, 374);
        station.Form->show();
        QCoreApplication::processEvents();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SharedStation.reset();
    return 0;
}
