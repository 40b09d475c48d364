#include "QtPrinters.h"
#include "StationFixture.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTabWidget>

namespace {
class StationLink : public StationTest {};
STATION_TEST_SUITE(StationLink);

const QString kProblem = QStringLiteral("Внимание!|Возникли проблемы при подключении интерфейса весов.\n"
                                        "Работа с весами будет недоступна.\n");
} // namespace

TEST_P(StationLink, RunningServerIsUsedAsItIs) {
    StartServer({QStringLiteral("--single-axle"), QStringLiteral("--auto")});
    CreateStation();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Station->Scales.LinkState, LINK_SERVER);
    EXPECT_TRUE(Station->Scales.CanStatic);
    EXPECT_TRUE(Station->Scales.CanAuto);
    EXPECT_FALSE(Station->Scales.IsPlatform);
    EXPECT_EQ(Station->Scales.StatusText(), QStringLiteral("Связь с весами отсутствует."));
    ConnectScales(); // the station registered: the server's state messages reach it
}

TEST_P(StationLink, TheScalesLinkAloneFollowsTheServerAndSaysWhatChanged) {
    // no window: the link, its weight and its settling are the link's own, told by its signals
    StartServer();
    TScalesLink scales(QStringLiteral("/nonexistent/zunasrv"), QString());
    scales.Stability.SetLimits(300, 20);
    QSignalSpy states(&scales, &TScalesLink::StateChanged), weights(&scales, &TScalesLink::WeightChanged);
    QString reason;
    ASSERT_TRUE(scales.Open(7, &reason)) << reason.toStdString();
    EXPECT_EQ(scales.LinkState, LINK_SERVER);
    EXPECT_TRUE(scales.CanStatic && scales.IsPlatform);

    scales.RequestConnect(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (scales.LinkState & LINK_SCALES) != 0; }, 5000));
    EXPECT_GE(states.count(), 1);
    scales.RequestKind(7, true);
    EXPECT_TRUE(scales.PollTimer.isActive());
    Control.Post(Zuna::ZT_SET_WEIGHT, 12340);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scales.CurrentWeight == 12340 && scales.Stability.Stable(); }, 3000));
    EXPECT_GE(weights.count(), 2);
    EXPECT_EQ(scales.FixWeight(), 12340);
    EXPECT_TRUE(scales.WeightIsLive());

    // the automatic kind is not polled: the weight is forgotten at once, and said so
    const int saidBefore = int(weights.count());
    scales.RequestKind(7, false);
    EXPECT_FALSE(scales.PollTimer.isActive());
    EXPECT_EQ(scales.CurrentWeight, 0);
    EXPECT_GT(weights.count(), saidBefore);

    const int statesBefore = int(states.count());
    StopServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scales.LinkState == 0; }, 3000));
    EXPECT_GT(states.count(), statesBefore);
    EXPECT_EQ(scales.StatusText(), QStringLiteral("Отсутствует соединение с ZUNA сервером."));
}

TEST_P(StationLink, MissingServerIsStartedFromTheConfiguration) {
    CreateStation();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Station->Scales.LinkState, LINK_SERVER);
    EXPECT_TRUE(Station->Scales.IsPlatform);
    ConnectScales();
}

TEST_P(StationLink, ServerThatCannotBeStartedOrNeverAnswers) {
    WriteConfig(QStringLiteral("/nonexistent/zunasrv"), QStringLiteral("-start"));
    CreateStation();
    EXPECT_EQ(Boxes, QStringList(kProblem + QStringLiteral("Не удаётся запустить модуль работы с весами: \n"
                                                           "/nonexistent/zunasrv -start")));
    EXPECT_EQ(Station->Scales.LinkState, 0);
    EXPECT_FALSE(Station->Scales.CanStatic || Station->Scales.CanAuto || Station->Scales.IsPlatform);
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Отсутствует соединение с ZUNA сервером."));
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->InfoTabSheet);

    Station.reset();
    Boxes.clear();
    WriteConfig(QStringLiteral("/bin/sleep"), QStringLiteral("30")); // starts, but never opens the socket
    CreateStation();
    EXPECT_EQ(Boxes, QStringList(kProblem + QStringLiteral("Превышено время ожидания загрузки сервера ( 5000 мс )")));
}

TEST_P(StationLink, OnlyTheLowSixteenBitsOfTheVersionCount) {
    StartServer({QStringLiteral("--protocol-version=0x10001")});
    CreateStation();
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_EQ(Station->Scales.LinkState, LINK_SERVER);
    StopServer();
    Station.reset();

    StartServer({QStringLiteral("--protocol-version=2")});
    CreateStation();
    EXPECT_EQ(Boxes, QStringList(kProblem + QStringLiteral("Версии протоколов ZUNA не совпадают. \n"
                                                           "версия программы: 1\nверсия сервера ZUNA: 2")));
    EXPECT_EQ(Station->Scales.LinkState, 0);
    EXPECT_TRUE(Station->Scales.IsPlatform); // the capabilities are asked all the same
    RoundTrip();
    EXPECT_EQ(StationCount(), 0); // not registered, so no state can come back
}

TEST_P(StationLink, LinkStatesAndTheirTexts) {
    StartServer({QStringLiteral("--connect-delay=100")});
    CreateStation();
    RoundTrip(); // the station is registered before the first state is sent on the control connection
    const auto state = [this](int value, quint8 expected) {
        Control.Post(Zuna::ZT_SEND_STATE, value);
        return QTest::qWaitFor([&] { return Station->Scales.LinkState == expected; }, 3000);
    };
    ASSERT_TRUE(state(2, LINK_SERVER | LINK_CONNECTING));
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Установка связи с весами"));
    ASSERT_TRUE(state(1, LINK_SERVER | LINK_SCALES));
    EXPECT_NE(Station->FixPageControl->currentWidget(), Station->InfoTabSheet);
    ASSERT_TRUE(state(2, LINK_SERVER | LINK_CONNECTING | LINK_LOST));
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Связь с весами потеряна. Восстановление связи..."));
    EXPECT_EQ(Station->Scales.ModeRequest, -1);
    ASSERT_TRUE(state(1, LINK_SERVER | LINK_SCALES)); // the modes return
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->FixVehicleTabSheet);

    // an unknown state, while connected: the state stays, but the station refreshes itself all the same
    Station->FixDescLbl->setText(QStringLiteral("?"));
    quint8 stateAtSeven = 0;
    QString descriptionAtSeven;
    QObject::connect(&Station->Scales.Link, &TZunaLink::MessageReceived, Station.get(), [&](quint32 message, qint64 value) {
        if (message == Zuna::WM_ZUNA_STATE && value == 7) { // runs after the station's own handler
            stateAtSeven = Station->Scales.LinkState;
            descriptionAtSeven = Station->FixDescLbl->text();
        }
    });
    Control.Post(Zuna::ZT_SEND_STATE, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateAtSeven != 0; }, 3000));
    EXPECT_EQ(stateAtSeven, LINK_SERVER | LINK_SCALES);
    EXPECT_EQ(descriptionAtSeven, QStringLiteral("фиксация полного веса"));

    ASSERT_TRUE(state(0, LINK_SERVER));
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Связь с весами отсутствует."));
}

TEST_P(StationLink, DisconnectOnlyWhileConnected) {
    StartServer();
    CreateStation();
    Station->DisconnectMI->trigger(); // not connected: nothing is posted, so no state comes back
    QTest::qWait(300);
    EXPECT_EQ(Station->Scales.LinkState, LINK_SERVER);
    ConnectScales();
    Station->DisconnectMI->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Station->Scales.LinkState == LINK_SERVER; }, 3000));
}

TEST_P(StationLink, ServerThatGoesAwayLeavesTheMeasurementAndCanBeReconnected) {
    StartServer();
    CreateStation();
    ConnectScales();
    SetWeight(30000);
    Station->FixVehicleBtnClick();
    Control.Post(Zuna::ZT_CLOSE_ALL);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Station->Scales.LinkState == 0; }, 3000));
    EXPECT_FALSE(Station->Scales.PollTimer.isActive()); // nothing polls a dead link
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Отсутствует соединение с ZUNA сервером."));
    EXPECT_EQ(Station->Scales.CurrentWeight, 0);
    EXPECT_TRUE(Station->SaveBtn->isEnabled()); // the measurement can still be saved or reset
    EXPECT_EQ(Station->Session.Measurement->VehicleWeighing->Weight, 30000);

    ASSERT_TRUE(Control.Connect());
    Station->ConnectMI->trigger(); // the handshake runs again
    ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->FixVehicleTabSheet); // only the measurement's page
    SetWeight(31500); // and the weight follows the server again
    Station->SaveMeasurement();
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
}

TEST_P(StationLink, HungServerCostsAtMostTheSendTimeOut) {
    StartServer();
    CreateStation();
    Silence(2000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Station->Scales.Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION), 0);
    EXPECT_GE(clock.elapsed(), Zuna::kSendTimeoutMs - 50);
    EXPECT_EQ(Station->Scales.Link.Unanswered(), 1); // its answer, when it comes, still belongs to it
}

TEST_P(StationLink, EveryReparentingGivesANewHandleThatIsAnnounced) {
    StartServer();
    CreateStation();
    const qint64 first = Station->WindowHandle();
    EXPECT_EQ(Station->Scales.LastHandle, first);
    Station->setFloating(!Station->isFloating()); // as a drag out or back does
    EXPECT_NE(Station->WindowHandle(), first);
    EXPECT_EQ(Station->Scales.LastHandle, Station->WindowHandle());
    // the server now addresses the new handle: its state still arrives
    ConnectScales();
}

// Every station program counts its window handles from 1: a second station is a second station to the server, and
// the first one keeps hearing it.
TEST_P(StationLink, TwoStationsWithTheSameHandleAreBothServed) {
    StartServer();
    CreateStation();
    TZunaLink other;
    ASSERT_TRUE(other.Connect());
    int states = 0;
    QObject::connect(&other, &TZunaLink::MessageReceived, [&states](quint32 message, qint64, qint64) {
        states += message == Zuna::WM_ZUNA_STATE;
    });
    other.Send(Zuna::WM_ZUNA_REGISTER, Station->WindowHandle()); // sent, not posted: in effect once answered
    EXPECT_EQ(StationCount(), 2);
    ConnectScales(); // the first station still gets the state
    EXPECT_TRUE(QTest::qWaitFor([&states] { return states > 0; }, 5000));
    other.Send(Zuna::WM_ZUNA_UNREGISTER, Station->WindowHandle());
    EXPECT_EQ(StationCount(), 1);
    other.Disconnect();
}

TEST_P(StationLink, ServerIgnoresUnknownFramesAndSurvivesABrokenClient) {
    StartServer();
    QLocalSocket raw;
    raw.connectToServer(Zuna::SocketPath());
    ASSERT_TRUE(raw.waitForConnected(1000));
    raw.write(Zuna::Frame{7, Zuna::WM_ZUNA_QUERY, 0, 0}.Encode());          // unknown kind
    raw.write(Zuna::Frame{Zuna::Post, 0x8123, 0, 0}.Encode());              // unknown message
    raw.write(Zuna::Frame{Zuna::Send, Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION, 0}.Encode());
    ASSERT_TRUE(raw.waitForReadyRead(1000));
    QByteArray answer = raw.readAll();
    while (answer.size() < Zuna::kFrameSize && raw.waitForReadyRead(500))
        answer += raw.readAll();
    ASSERT_EQ(answer.size(), Zuna::kFrameSize);
    const Zuna::Frame result = Zuna::Frame::Decode(answer.constData());
    EXPECT_EQ(result.FrameKind, quint32(Zuna::Result));
    EXPECT_EQ(result.WParam, 1);
    EXPECT_EQ(result.LParam, Zuna::ZQ_VERSION); // the answer names its question
    raw.write(QByteArray(10, '\x55')); // half a frame, then the client goes away
    raw.flush();
    raw.abort();
    CreateStation(); // the server still serves others
    EXPECT_EQ(Station->Scales.LinkState, LINK_SERVER);
}

TEST_P(StationLink, RelativeServerNameMeansTheProgramFolderOnly) {
    const QFileInfo server(QStringLiteral(ZUNASRV_PATH));
    {
        QFile::remove(ConfigPath);
        IniFile config(ConfigPath); // no [zuna] section: "zunasrv -start"
        config.WriteString(QStringLiteral("zuna"), QStringLiteral("runparam"), QStringLiteral("-start --no-window"));
        Config = std::make_unique<IniFile>(ConfigPath);
    }
    ServerFolder = server.absolutePath() + QLatin1Char('/');
    // a program of that name planted in the current folder is never run
    QTemporaryDir current;
    const QString planted = current.filePath(QStringLiteral("planted-ran"));
    QFile fake(current.filePath(QStringLiteral("zunasrv")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(planted).toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QString before = QDir::currentPath();
    QDir::setCurrent(current.path());
    CreateStation();
    QDir::setCurrent(before);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Station->Scales.LinkState, LINK_SERVER); // started from the program folder
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(planted));
}
