// Who may pose as the scales, and the stand-in server under clients that misbehave.
#include "QtPrinters.h"
#include "ServerWindow.h"
#include "StationFixture.h"
#include "ZunaServer.h"

#include <QLocalSocket>
#include <QSet>
#include <QSpinBox>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own socket path from ZUNA_SOCKET and a Control connection through
// StationTest, and TearDown's StopServer ends whatever server Control can still reach.
class Server : public StationTest {
protected:
    // A raw client that speaks frames without the station's rules.
    std::unique_ptr<QLocalSocket> RawClient() {
        auto socket = std::make_unique<QLocalSocket>();
        // Zuna::SocketPath() reads the ZUNA_SOCKET set in SetUp, so this reaches the server of
        // this test and no other.
        socket->connectToServer(Zuna::SocketPath());
        // A failed connect is recorded but the socket is still returned, so the caller's checks
        // then run on an unconnected socket and fail as well.
        EXPECT_TRUE(socket->waitForConnected(1000));
        return socket;
    }
    void ExpectServerStillServes() {
        // A version query answered with 1 on a second connection; run after a misbehaving client,
        // it shows that only that client's connection was dropped.
        EXPECT_EQ(Control.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION), 1) << "the server no longer answers others";
    }
};
STATION_TEST_SUITE(Server);

mode_t ModeOf(const QString& path) {
    struct stat info {};
    // lstat gives a symlink's own mode, not its target's. The mask keeps the permission, setuid,
    // setgid and sticky bits, and a failed lstat gives mode_t(-1), which never equals 0700.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

} // namespace

TEST(PrivateFolder, OnlyAFolderOfThisUserClosedToOthersIsUsed) {
    QTemporaryDir base;
    const QString own = base.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkdir(own));
    ::chmod(QFile::encodeName(own).constData(), 0700);
    const QString open = base.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(own, link));
    const QString file = base.filePath(QStringLiteral("file"));
    // An empty regular file, so that a path that exists but is no folder is also tried.
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        QString Path;
        bool Usable;
    };
    const Case cases[] = {
        {base.filePath(QStringLiteral("missing")), true}, // created
        {own, true},
        {open, false},
        {link, false}, // even to a good folder: whoever can replace the link chooses the folder
        {file, false},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(Zuna::EnsurePrivateFolder(c.Path, &error), c.Usable) << c.Path.toStdString();
        EXPECT_EQ(error.isEmpty(), c.Usable) << error.toStdString();
        // A refusal must name the path, so the operator can tell which folder was rejected.
        if (!c.Usable) {
            EXPECT_TRUE(error.contains(c.Path)) << error.toStdString();
        }
    }
    // The folder missing at the start was created with no bits for group or others.
    EXPECT_EQ(ModeOf(base.filePath(QStringLiteral("missing"))), mode_t(0700));
    EXPECT_EQ(ModeOf(open), mode_t(0755)); // refused, not changed behind the user's back

    // Giving a folder to another uid needs root, so this case runs only as root.
    if (::geteuid() == 0) { // a folder of another user, closed to others, is still not ours
        const QString foreign = base.filePath(QStringLiteral("foreign"));
        ASSERT_TRUE(QDir().mkdir(foreign));
        ::chmod(QFile::encodeName(foreign).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        QString error;
        EXPECT_FALSE(Zuna::EnsurePrivateFolder(foreign, &error));
    }
}

TEST(PrivateFolder, WithoutRuntimeFolderTheSocketLiesInAPrivateFolderInTmp) {
    // qgetenv returns a null array for an unset variable, so isNull below restores only the
    // variables that were set. EXPECT rather than ASSERT keeps the restore reachable.
    const QByteArray socket = qgetenv("ZUNA_SOCKET"), runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("ZUNA_SOCKET");
    qunsetenv("XDG_RUNTIME_DIR");
    QString error;
    const QString path = Zuna::SocketPath(&error);
    // The effective uid in the folder name gives each user a folder of their own under /tmp.
    const QString folder = QStringLiteral("/tmp/tarvis-%1").arg(::geteuid());
    EXPECT_EQ(path, folder + QStringLiteral("/PLQ_ZUNA_unique_name")) << error.toStdString();
    // Only the group and other bits are checked, which must all be clear.
    EXPECT_EQ(ModeOf(folder) & 077, 0u);
    if (!socket.isNull())
        qputenv("ZUNA_SOCKET", socket);
    if (!runtime.isNull())
        qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST_P(Server, NoOneOfAnotherUserPosesAsTheScalesOrAsAStation) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a server as another user";
    // the socket's folder is open to the other user, as a shared folder named by ZUNA_SOCKET would be
    ::chmod(QFile::encodeName(SocketDir->path()).constData(), 0777);
    QProcess stranger;
    stranger.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                               QStringLiteral("--clear-groups"), QStringLiteral(ZUNASRV_PATH),
                                               QStringLiteral("--no-window")});
    // If setpriv or zunasrv cannot run as the other user, the socket never appears or the process
    // has ended, and the test is skipped rather than failed.
    if (!QTest::qWaitFor([] { return QFileInfo::exists(Zuna::SocketPath()); }, 5000) ||
        stranger.state() != QProcess::Running)
        GTEST_SKIP() << "the other user cannot run zunasrv here: " << stranger.readAllStandardError().toStdString();

    TZunaLink link;
    EXPECT_FALSE(link.Connect());
    EXPECT_TRUE(link.ErrorText().contains(QStringLiteral("другого пользователя"))) << link.ErrorText().toStdString();
    // The station must show exactly one message box, ending in the same text the link gave, and
    // leave LinkState at 0.
    CreateStation(); // the station refuses it and starts nothing
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].endsWith(link.ErrorText())) << Boxes[0].toStdString();
    EXPECT_EQ(Station->Scales.LinkState, 0);

    // and the stranger's server closes a client of another user without answering it
    const auto raw = RawClient();
    // As root this client is of another user to the stranger's server, so the server must drop it
    // and send no bytes back.
    raw->write(Zuna::Frame{Zuna::Send, Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION, 0}.Encode());
    raw->flush();
    // The server may have closed the connection before this line, so an already unconnected socket
    // also passes.
    EXPECT_TRUE(raw->state() == QLocalSocket::UnconnectedState || raw->waitForDisconnected(3000));
    EXPECT_EQ(raw->readAll(), QByteArray());
    // Control is a TZunaLink like link and is refused in the same way, so TearDown cannot reach
    // this server, and it is killed here.
    stranger.kill();
    stranger.waitForFinished();
}

TEST_P(Server, OfServersStartedAtOnceExactlyOneServes) {
    {
        QProcess dead; // leaves its socket behind, to be taken over
        dead.start(QStringLiteral(ZUNASRV_PATH), {QStringLiteral("--no-window")});
        ASSERT_TRUE(QTest::qWaitFor([] { return QFileInfo::exists(Zuna::SocketPath()); }, 5000));
        // kill gives the server no chance to remove its socket, so a stale socket file is left for
        // the four servers below.
        dead.kill();
        dead.waitForFinished();
    }
    std::vector<std::unique_ptr<QProcess>> servers;
    for (int i = 0; i < 4; ++i) {
        servers.push_back(std::make_unique<QProcess>());
        // each waits a while between finding no server and listening, so all of them find none
        servers.back()->start(QStringLiteral(ZUNASRV_PATH), {QStringLiteral("--no-window"), QStringLiteral("--take-over-delay=300")});
    }
    const auto running = [&] {
        return std::count_if(servers.begin(), servers.end(),
                             [](const auto& server) { return server->state() != QProcess::NotRunning; });
    };
    // Up to 15 s for all but one server to give up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return running() <= 1; }, 15000));
    // As long as the take-over delay, so a loser still about to fail would have ended by the
    // second count.
    QTest::qWait(300); // a late loser would show up now
    EXPECT_EQ(running(), 1);
    for (const auto& server : servers)
        if (server->state() == QProcess::NotRunning) {
            // A loser exits with code 1 and says on stderr that a server is already running.
            EXPECT_EQ(server->exitCode(), 1);
            EXPECT_TRUE(server->readAllStandardError().contains("уже запущен"));
        }
    // The survivor must own the socket: the Control connection reaches it, and StopServer's quit
    // ends it.
    ASSERT_TRUE(Control.Connect()); // the one left owns the socket
    ExpectServerStillServes();
    StopServer();
    for (const auto& server : servers)
        server->waitForFinished(3000);
    EXPECT_EQ(running(), 0);
}

TEST_P(Server, ClientThatNeverReadsIsClosed) {
    StartServer();
    const auto raw = RawClient();
    const QByteArray question = Zuna::Frame{Zuna::Send, Zuna::WM_ZUNA_GET_WEIGHT, 0, 0}.Encode();
    const QByteArray burst = question.repeated(1000);
    bool closed = false;
    // 4.8 MB over 200,000 questions is 24 bytes an answer. The loop stops early once the server
    // has closed the connection.
    for (int i = 0; i < 200 && !closed; ++i) { // at most 200,000 questions, 4.8 MB of answers
        raw->write(burst);
        // At most 100 ms a burst, so writing stalls instead of blocking once the server stops
        // reading.
        raw->waitForBytesWritten(100);
        closed = raw->state() != QLocalSocket::ConnectedState;
    }
    EXPECT_TRUE(closed || raw->waitForDisconnected(3000));
    ExpectServerStillServes();
}

TEST_P(Server, GarbledStreamIsClosedUnknownFramesAreNot) {
    StartServer();
    const auto polite = RawClient();
    // An unknown frame kind is skipped. The valid query after it must still be answered, which
    // waitForReadyRead checks.
    polite->write(Zuna::Frame{9, Zuna::WM_ZUNA_QUERY, 0, 0}.Encode()); // a kind of a later protocol
    polite->write(Zuna::Frame{Zuna::Send, Zuna::WM_ZUNA_QUERY, Zuna::ZQ_PLATFORM, 0}.Encode());
    ASSERT_TRUE(polite->waitForReadyRead(2000));
    const auto garbled = RawClient();
    // Bytes that do not parse as frames, so the server closes only this connection while the
    // polite one stays open.
    garbled->write(QByteArray("GET / HTTP/1.1\r\nHost: scales\r\n\r\n"));
    garbled->flush();
    EXPECT_TRUE(garbled->waitForDisconnected(3000));
    EXPECT_EQ(polite->state(), QLocalSocket::ConnectedState);
    ExpectServerStillServes();
}

TEST_P(Server, EndsOnTerminateAndRemovesItsSocket) {
    QProcess server;
    server.start(QStringLiteral(ZUNASRV_PATH), {QStringLiteral("--no-window")});
    // Connecting is retried until the server listens, so terminate reaches a server that is
    // already up.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Control.Connect(); }, 5000));
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(3000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    // On a normal end the server removes its socket file, unlike the kill above, which left one
    // behind.
    EXPECT_FALSE(QFileInfo::exists(Zuna::SocketPath()));
}

TEST_P(Server, HelpNeedsNoDisplay) {
    QProcess help;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display variables, a server that needed a window for --help would fail to start.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    help.setProcessEnvironment(environment);
    help.start(QStringLiteral(ZUNASRV_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(5000));
    EXPECT_EQ(help.exitCode(), 0) << help.readAllStandardError().toStdString();
    EXPECT_TRUE(help.readAllStandardOutput().contains("--single-axle"));
}

TEST_P(Server, ClosingTheWindowHidesItAndTheServerGoesOn) {
    TZunaServer server;
    ASSERT_TRUE(server.Listen()) << server.ErrorText().toStdString();
    TServerWindow window(server);
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    ASSERT_TRUE(Control.Connect());
    qint64 version = 0;
    // The server runs in this process, and qWaitFor keeps the event loop running so that it can
    // answer.
    Control.SendAsync(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION, [&](qint64 value) { version = value; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return version == 1; }, 2000));
    Control.Disconnect();
    QApplication::setQuitOnLastWindowClosed(true);
}

// The window's noise shakes a weight put on by hand within what was asked; a rolling vehicle is left alone.
TEST_P(Server, TheWindowsNoiseShakesAWeightPutOnByHand) {
    TZunaServer server;
    ASSERT_TRUE(server.Listen()) << server.ErrorText().toStdString();
    TServerWindow window(server);
    // A noise of 50 with a weight of 10000 must keep every reading from 9950 to 10050.
    window.findChild<QSpinBox*>(QStringLiteral("NoiseEdit"))->setValue(50);
    auto* weight = window.findChild<QSpinBox*>(QStringLiteral("WeightEdit"));
    ASSERT_NE(weight, nullptr);
    weight->setValue(10000);
    QSet<int> seen;
    QObject::connect(&server, &TZunaServer::Changed, [&] { seen.insert(server.Weight()); });
    QTest::qWait(1200);
    // More than two distinct readings within 1.2 s show that the noise does change the weight.
    EXPECT_GT(seen.size(), 2);
    for (const int kilograms : seen)
        EXPECT_TRUE(kilograms >= 9950 && kilograms <= 10050) << kilograms;
    server.RollVehicle({{6000}, {}}, {});
    seen.clear();
    QTest::qWait(300);
    for (const int kilograms : seen)
        EXPECT_TRUE(kilograms == 0 || kilograms == 6000 || std::abs(kilograms - 6000) <= 300) << kilograms;
    server.StopVehicle();
    QApplication::setQuitOnLastWindowClosed(true);
}
