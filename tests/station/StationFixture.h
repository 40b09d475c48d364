#pragma once

#include "IniFile.h"
#include "AxleStrip.h"
#include "IndicatorView.h"
#include "MeasurerForm.h"
#include "PaintBox.h"
#include "ModalWatcher.h"
#include "ViewFixture.h"
#include "ZunaLink.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTest>

// A station test: its own socket path, its own database, a config.ini that starts the real stand-in server, and
// a control connection to that server.
class StationTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (IsSkipped())
            return;
        SocketDir = std::make_unique<QTemporaryDir>();
        qputenv("ZUNA_SOCKET", (SocketDir->path() + QStringLiteral("/zuna")).toUtf8());
        ConfigPath = Folder.path() + QStringLiteral("/config.ini");
        WriteConfig(QStringLiteral(ZUNASRV_PATH), QStringLiteral("-start --no-window"));
    }

    void TearDown() override {
        Station.reset();
        StopServer();
        qunsetenv("ZUNA_SOCKET");
        ViewTest::TearDown();
    }

    void WriteConfig(const QString& server, const QString& runparam) {
        QFile::remove(ConfigPath);
        IniFile config(ConfigPath);
        config.WriteString(QStringLiteral("zuna"), QStringLiteral("server"), server);
        config.WriteString(QStringLiteral("zuna"), QStringLiteral("runparam"), runparam);
        // a weight settles within 300 ms here: the tests wait for it, not for the 1.5 s an operator would
        config.WriteInteger(QStringLiteral("station"), QStringLiteral("stable_ms"), 300);
        Config = std::make_unique<IniFile>(ConfigPath);
    }

    // Starts zunasrv with these options and waits until it listens.
    void StartServer(const QStringList& options = {}) {
        ASSERT_TRUE(QProcess::startDetached(QStringLiteral(ZUNASRV_PATH), QStringList{QStringLiteral("--no-window")} + options));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Control.Connect(); }, 5000));
    }

    // Ends the server this test started, or the one the station started.
    void StopServer() {
        if (Control.IsConnected() || Control.Connect()) {
            Control.Post(Zuna::ZT_QUIT);
            // a server playing a hung one reads the quit only when its silence is over
            if (!QTest::qWaitFor([this] { return !Control.IsConnected(); }, 5000))
                ADD_FAILURE() << "zunasrv did not quit";
        }
        Control.Disconnect();
    }

    // Creates the station, keeping the texts of the message boxes it shows.
    void CreateStation() {
        ModalWatcher watcher([this](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                Boxes.append(box->windowTitle() + QLatin1Char('|') + box->text());
        });
        Station = std::make_unique<TMeasurerForm>(*Config, nullptr, ServerFolder);
        Station->resize(461, 374);
        Station->show();
    }

    // Asks the server to connect the scales and waits for the station to see them.
    void ConnectScales() {
        Station->RequestConnect();
        ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));
    }

    // Puts the weight on the scales and waits until the station has it as a settled weight.
    void SetWeight(int kilograms) {
        Control.Post(Zuna::ZT_SET_WEIGHT, kilograms);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Station->Scales.CurrentWeight == kilograms && Station->Scales.Stability.Stable() && Station->Scales.FixWeight() == kilograms; },
            3000))
            << "the station shows " << Station->Scales.CurrentWeight << " kg, not the server's " << kilograms << " settled";
    }

    // A round trip on the station's own connection: the server has handled everything the station sent before,
    // so a control message sent now is read after it.
    void RoundTrip() {
        bool answered = false;
        Station->Scales.Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION, 0, &answered);
        ASSERT_TRUE(answered);
    }

    // The server stops reading every connection for ms, as a stopped process does; in effect when this returns.
    void Silence(int ms) { ASSERT_EQ(Control.Send(Zuna::ZT_STOP_ANSWERING, ms), 1); }

    qint64 StationCount() { return Control.Send(Zuna::ZT_STATION_COUNT); }

    std::unique_ptr<QTemporaryDir> SocketDir;
    QString ConfigPath;
    QString ServerFolder = QStringLiteral("/nonexistent/"); // where a relative server name is looked for
    std::unique_ptr<IniFile> Config;
    TZunaLink Control;
    std::unique_ptr<TMeasurerForm> Station;
    QStringList Boxes;
};

// The weighing logic with a scales link set up by hand: no server, and no polling that would overwrite the weight.
class ScalesByHandTest : public StationTest {
protected:
    void Prepare(bool canStatic, bool canAuto, bool platform) {
        WriteConfig(QStringLiteral("/nonexistent/zunasrv"), QString());
        CreateStation();
        Station->Scales.LinkState = LINK_SERVER | LINK_SCALES;
        Station->Scales.CanStatic = canStatic;
        Station->Scales.CanAuto = canAuto;
        Station->Scales.IsPlatform = platform;
        Station->SetSupportedModes();
        Station->RefreshModes();
        Station->Scales.PollTimer.stop();
    }
    // A weight that has settled on the scales: a whole window of equal samples.
    void Weigh(int kilograms) {
        Station->Scales.CurrentWeight = kilograms;
        Station->Scales.Stability.Clear();
        Clock += 10000;
        Station->Scales.Stability.Add(Clock, kilograms);
        Station->Scales.Stability.Add(Clock + Station->Scales.Stability.WindowMs, kilograms);
        Station->FixTimerTimer(); // the lock-out is over
    }
    qint64 Clock = 0;
};

#define STATION_TEST_SUITE(Suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(Backend::Sqlite), BackendName)
