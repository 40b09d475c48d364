// The station under link faults: the scales lost and back in the middle of a measurement, a server that hangs,
// answers that come late or do not fit their question.
#include "QtPrinters.h"
#include "StationFixture.h"

#include <QLocalServer>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The start of the box recorded when the scales' interface fails to connect; the reason follows
// it, as the handshake test shows.
const QString kProblem = QStringLiteral("Внимание!|Возникли проблемы при подключении интерфейса весов.\n"
                                        "Работа с весами будет недоступна.\n");

// The three ways the scales go away and come back: state messages from the server, the Disconnect
// and Connect menu commands, or killing the server and starting a new one.
enum class WayBack { StateMessages, MenuCommands, ServerKilled };

class LinkFault : public StationTest {
protected:
    // The control that fixes a weight in the mode, pressed as the operator would.
    QToolButton* FixButton(int mode) const {
        // In axle-group mode the button is the one at the current AxleCount, the next axle's;
        // bogie mode, and any other, uses the first bogie button.
        switch (mode) {
        case MODE_AXLE: return Station->FixAxleBtn;
        case MODE_VEHICLE: return Station->FixVehicleBtn;
        case MODE_AXLES: return Station->AxleButtons[size_t(Station->Session.Measurement->AxleCount)];
        default: return Station->BogieButtons[0];
        }
    }

    // What a click that slipped through would do: the handler called with whatever weight the station holds.
    void FixByHandler(int mode) const {
        // Calls the click handlers directly, so a disabled button cannot hide a handler that would
        // still store a weight.
        switch (mode) {
        case MODE_AXLE: Station->FixAxleBtnClick(); break;
        case MODE_VEHICLE: Station->FixVehicleBtnClick(); break;
        case MODE_AXLES: Station->AxleGroupBtnClick(Station->Session.Measurement->AxleCount); break;
        default: Station->BogieBtnClick(0); break;
        }
    }

    QList<QToolButton*> AllFixButtons() const {
        QList<QToolButton*> buttons{Station->FixAxleBtn, Station->FixVehicleBtn};
        buttons += QList<QToolButton*>(Station->AxleButtons.begin(), Station->AxleButtons.end());
        buttons += QList<QToolButton*>(Station->BogieButtons.begin(), Station->BogieButtons.end());
        return buttons;
    }

    // While the scales are away: no weight, no button to fix it with, and nothing stored by a stray click.
    void ExpectNothingToFix(int mode) {
        // While the scales are away the held weight must read 0.
        EXPECT_EQ(Station->Scales.CurrentWeight, 0);
        for (QToolButton* button : AllFixButtons())
            EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        // Counts stored weighings before and after a direct handler call; they must match.
        const int stored = Count(QStringLiteral("weighs"));
        FixByHandler(mode);
        EXPECT_EQ(Count(QStringLiteral("weighs")), stored) << "a weighing was stored without a weight";
    }

    void DropAndReturn(WayBack way, int mode, const QStringList& serverOptions) {
        switch (way) {
        case WayBack::StateMessages:
            // State 2 sets LINK_LOST in the link bits; state 1 brings the scales back.
            Control.Post(Zuna::ZT_SEND_STATE, 2);
            ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_LOST) != 0; }, 3000));
            ExpectNothingToFix(mode);
            Control.Post(Zuna::ZT_SEND_STATE, 1);
            break;
        case WayBack::MenuCommands:
            Station->DisconnectMI->trigger();
            // After Disconnect only the server bit remains.
            ASSERT_TRUE(QTest::qWaitFor([this] { return Station->Scales.LinkState == LINK_SERVER; }, 3000));
            ExpectNothingToFix(mode);
            Station->ConnectMI->trigger();
            break;
        case WayBack::ServerKilled:
            Control.Post(Zuna::ZT_QUIT);
            // After ZT_QUIT the server is gone and every link bit is cleared.
            ASSERT_TRUE(QTest::qWaitFor([this] { return Station->Scales.LinkState == 0; }, 3000));
            ExpectNothingToFix(mode);
            // The test's control link to the dead server is dropped first, and the new server gets
            // the same options, so it is again a platform or a single-axle server.
            Control.Disconnect();
            StartServer(serverOptions);
            Station->ConnectMI->trigger(); // the handshake finds the new server
            break;
        }
        // Whatever the way, the scales' bit must be back within 5 s.
        ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));
    }

    // In every mode of the scales: fix one weight, lose the scales and get them back, and the weight follows the
    // server again on the measurement's own page.
    void WeightFollowsTheServerAfter(WayBack way) {
        // A platform is run through the vehicle, axle-group and bogie modes; a single-axle server
        // only through the axle mode.
        for (const bool platform : {true, false}) {
            QStringList options{QStringLiteral("--connect-delay=50")};
            if (!platform)
                options << QStringLiteral("--single-axle");
            StartServer(options);
            CreateStation();
            RoundTrip();
            ConnectScales();
            const QList<int> modes = platform ? QList<int>{MODE_VEHICLE, MODE_AXLES, MODE_BOGIE} : QList<int>{MODE_AXLE};
            for (const int mode : modes) {
                SCOPED_TRACE(testing::Message() << "mode " << mode);
                Station->FixPageControl->setCurrentWidget(Station->Modes[size_t(mode)].Sheet);
                ASSERT_EQ(Station->CurrentMode, mode);
                SetWeight(17000);
                // The fix button must become enabled for the 17 t weight before it is clicked, and
                // the click must start a measurement in that mode.
                ASSERT_TRUE(QTest::qWaitFor([&] { return FixButton(mode)->isEnabled(); }, 3000));
                FixButton(mode)->click();
                ASSERT_EQ(Station->Session.MeasuringMode, mode);

                DropAndReturn(way, mode, options);
                // An ASSERT failing inside DropAndReturn only returns from that helper, so the
                // loop stops here rather than running on with a broken link.
                if (HasFatalFailure())
                    return;
                EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->Modes[size_t(mode)].Sheet);
                EXPECT_TRUE(Station->Scales.PollTimer.isActive());
                // Each mode sets a different weight (17500 kg, 18000 kg, …) before the measurement
                // is reset for the next mode.
                SetWeight(17000 + 500 * (mode + 1));
                Station->ResetMeasurement();
            }
            Station.reset();
            StopServer();
        }
        // No run, in any mode, may have stored a weighing of zero or less.
        EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("weight <= 0")), 0);
    }
};
STATION_TEST_SUITE(LinkFault);

} // namespace

TEST_P(LinkFault, WeightFollowsTheServerAfterStatesTwoThenOne) { WeightFollowsTheServerAfter(WayBack::StateMessages); }

TEST_P(LinkFault, WeightFollowsTheServerAfterDisconnectAndConnect) { WeightFollowsTheServerAfter(WayBack::MenuCommands); }

TEST_P(LinkFault, WeightFollowsTheServerAfterItWasKilledAndConnectRan) {
    WeightFollowsTheServerAfter(WayBack::ServerKilled);
}

TEST_P(LinkFault, HungServerShowsNoWeightAndFixesNothingUntilItAnswersAgain) {
    StartServer();
    CreateStation();
    RoundTrip();
    ConnectScales();
    SetWeight(25000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Station->FixVehicleBtn->isEnabled(); }, 3000));

    // The server goes silent for 2 s while 25 t is held.
    Silence(2000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Station->Scales.ServerNotAnswering; }, 3000));
    EXPECT_EQ(Station->Scales.CurrentWeight, 25000); // the weight is not taken for 0
    EXPECT_FALSE(Station->FixVehicleBtn->isEnabled());
    // Only one poll may be open during the silence: no new questions are sent while it goes
    // unanswered.
    EXPECT_LE(Station->Scales.Link.Unanswered(), 2); // one poll of two questions, no new one while it is open
    Station->FixVehicleBtnClick();
    EXPECT_EQ(Count(QStringLiteral("weighs")), 0);

    // When the silence ends the flag clears within 4 s, and a new weight enables fixing again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Station->Scales.ServerNotAnswering; }, 4000));
    SetWeight(26000);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Station->FixVehicleBtn->isEnabled(); }, 3000));
}

TEST_P(LinkFault, DisconnectLetsGoOfAServerThatDoesNotAnswer) {
    StartServer();
    CreateStation();
    RoundTrip();
    ConnectScales();
    Silence(1500);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Station->Scales.ServerNotAnswering; }, 3000));
    // Disconnect lets go at once, even of a server that does not answer: link bits cleared,
    // polling stopped, and the no-connection message shown.
    Station->DisconnectMI->trigger();
    EXPECT_EQ(Station->Scales.LinkState, 0);
    EXPECT_FALSE(Station->Scales.PollTimer.isActive());
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Отсутствует соединение с ZUNA сервером."));
    QTest::qWait(1000); // the silence ends; "Подключить" builds the link up again
    Station->ConnectMI->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));
    SetWeight(12000);
}

TEST_P(LinkFault, LateAnswerIsDroppedNotTakenForTheNextQuestion) {
    StartServer();
    CreateStation();
    // Up to three attempts, because this process itself may be delayed until the silence is over,
    // and then the first question is answered in time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Silence(1400);
        bool answered = true;
        // Sending synchronously with a flag reports whether the answer came in time.
        Station->Scales.Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION, 0, &answered); // gives up after 1000 ms
        if (answered)
            continue; // this process was held up until the silence was over: nothing to see, once more
        // the server wakes and answers the version (1) first; that answer belongs to the question that gave up
        EXPECT_EQ(Station->Scales.Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_AUTO, 0, &answered), 0);
        EXPECT_TRUE(answered);
        EXPECT_EQ(Station->Scales.Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_PLATFORM), 1);
        // Once the late answer is dropped, no question is left open.
        EXPECT_EQ(Station->Scales.Link.Unanswered(), 0);
        return;
    }
    FAIL() << "the version question was answered in time three times over";
}

TEST_P(LinkFault, HandshakeWithAServerThatDoesNotAnswerSaysSo) {
    StartServer();
    // The server is silent before the station exists, so the handshake itself times out: exactly
    // one box giving the reason, no link, and no capability of the scales set.
    Silence(2500);
    CreateStation();
    EXPECT_EQ(Boxes, QStringList(kProblem + QStringLiteral("Сервер ZUNA не отвечает ( 1000 мс ).")));
    EXPECT_EQ(Station->Scales.LinkState, 0);
    EXPECT_FALSE(Station->Scales.CanStatic || Station->Scales.CanAuto || Station->Scales.IsPlatform);
}

namespace {

// A server played by the test itself, to answer what no honest server would.
class FakeServer {
public:
    // Removes any socket left at the path, listens where the link connects, connects the link, and
    // takes the single peer.
    explicit FakeServer(TZunaLink& link) {
        QLocalServer::removeServer(Zuna::SocketPath());
        EXPECT_TRUE(Server.listen(Zuna::SocketPath()));
        EXPECT_TRUE(link.Connect());
        EXPECT_TRUE(Server.waitForNewConnection(2000));
        Peer = Server.nextPendingConnection();
    }
    Zuna::Frame Read() {
        // Waits up to 2 s at a time until a whole frame is buffered; a short read gives a default
        // Frame.
        while (Peer->bytesAvailable() < Zuna::kFrameSize)
            if (!Peer->waitForReadyRead(2000))
                break;
        const QByteArray bytes = Peer->read(Zuna::kFrameSize);
        return bytes.size() == Zuna::kFrameSize ? Zuna::Frame::Decode(bytes.constData()) : Zuna::Frame{};
    }
    void Write(const QList<Zuna::Frame>& frames) {
        for (const Zuna::Frame& frame : frames)
            Peer->write(frame.Encode());
        // All frames are written and flushed together, so they can reach the link in a single
        // read.
        Peer->flush();
    }

private:
    QLocalServer Server;
    QLocalSocket* Peer = nullptr;
};

} // namespace

TEST_P(LinkFault, AnswersMustFitTheirQuestion) {
    using Zuna::Frame;
    const auto result = [](quint32 message, qint64 value, qint64 question) {
        return Frame{Zuna::Result, message, value, question};
    };
    const Frame fitting = result(Zuna::WM_ZUNA_QUERY, 42, Zuna::ZQ_STATIC);
    struct Case {
        const char* Name;
        QList<Frame> Answer;
        QList<qint64> Handled;
        bool Lost;
    };
    // A fitting answer is handled and a frame of an unknown kind before it is skipped; an answer
    // to another query or message, a second answer in the same read, or a message outside the
    // protocol costs the connection and delivers nothing.
    const Case cases[] = {
        {"the answer to the question", {fitting}, {42}, false},
        {"a frame of an unknown kind first", {Frame{9, Zuna::WM_ZUNA_QUERY, 7, 0}, fitting}, {42}, false},
        {"the answer to another query code", {result(Zuna::WM_ZUNA_QUERY, 42, Zuna::ZQ_AUTO)}, {}, true},
        {"the answer to another message", {result(Zuna::WM_ZUNA_GET_WEIGHT, 42, Zuna::ZQ_STATIC)}, {}, true},
        {"an answer to nothing in the same read", {fitting, fitting}, {}, true}, // a garbled read is dropped whole
        {"a message outside the protocol", {Frame{Zuna::Post, 0x0012, 0, 0}}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh link and server for each case, so a lost connection does not carry over.
        TZunaLink link;
        FakeServer server(link);
        QList<qint64> handled;
        bool lost = false;
        QObject::connect(&link, &TZunaLink::ConnectionLost, [&] { lost = true; });
        link.SendAsync(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_STATIC, [&](qint64 value) { handled.append(value); });
        const Frame question = server.Read();
        EXPECT_EQ(question.FrameKind, quint32(Zuna::Send));
        EXPECT_EQ(question.WParam, Zuna::ZQ_STATIC);
        server.Write(c.Answer);
        // Waits for the loss where one is expected, otherwise for the expected number of handled
        // answers.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.Lost ? lost : handled.size() == c.Handled.size(); }, 2000));
        QTest::qWait(50); // whatever else would come
        EXPECT_EQ(handled, c.Handled);
        EXPECT_EQ(lost, c.Lost);
        // The connection survives only in the cases that do not lose it.
        EXPECT_EQ(link.IsConnected(), !c.Lost);
    }
}
