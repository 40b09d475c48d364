// The camera stand-in over real HTTP: its pictures, its credentials, the faults it plays byte for byte, and the
// scene it draws from what the scales server says stands on the scales.
#include "CamsrvProcess.h"
#include "QtPrinters.h"
#include "ZunaProtocol.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What came back on a connection, read without any HTTP client's help.
struct TWire {
    // Ends with the last header's CRLF but not the blank line, so splitting on '\n' yields every
    // header line.
    QByteArray Head; // status line and headers, empty when they never came whole
    // Capped so that an answer of tens of megabytes is counted in BodyBytes without being kept.
    QByteArray Body; // the first kKeptBytes of the body
    qint64 BodyBytes = 0;
    bool Ended = false; // the camera closed the connection within the bound
    qint64 Ms = 0;

    static constexpr qint64 kKeptBytes = 1024 * 1024;

    // "HTTP/1.1 " is nine characters, so mid(9, 3) is the three-digit code. Any other start,
    // including no head at all, gives 0, which the fault cases read as "no answer".
    int Status() const { return Head.startsWith("HTTP/1.1 ") ? Head.mid(9, 3).toInt() : 0; }
    QByteArray Header(const QByteArray& name) const {
        // Names match case-insensitively and the first match wins. trimmed() also drops the '\r'
        // left by splitting on '\n'. A missing header gives an empty value, and startsWith of an
        // empty value then always holds.
        for (const QByteArray& line : Head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // -1 when the header is absent, so a missing Content-Length is told apart from an announced 0.
    qint64 ContentLength() const {
        return Header("Content-Length").isEmpty() ? -1 : Header("Content-Length").toLongLong();
    }
};

// Sends a GET for target and reads what comes for at most boundMs.
TWire Raw(quint16 port, const QByteArray& target, int boundMs, const QByteArray& headers = {}) {
    TWire wire;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return wire;
    // The extra headers must end with their own CRLF, as DigestAnswer's do, so that the final CRLF
    // is the blank line ending the request.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    // Until the head is whole, bytes pile up in pending. Once the separator is found, everything
    // after it is body, so body bytes that came with the head are counted too.
    const auto take = [&] {
        const QByteArray data = socket.readAll();
        if (wire.Head.isEmpty()) {
            pending += data;
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            wire.Head = pending.left(end + 2);
            wire.Body = pending.mid(end + 4);
            wire.BodyBytes = wire.Body.size();
            return;
        }
        // Every byte counts toward BodyBytes, but Body grows only to kKeptBytes. With 1 MB already
        // kept, data.left(0) adds nothing.
        wire.BodyBytes += data.size();
        if (wire.Body.size() < TWire::kKeptBytes)
            wire.Body += data.left(TWire::kKeptBytes - wire.Body.size());
    };
    // Reading goes on to the bound even after the head, so a connection that trickles and stays
    // open is measured at the bound with Ended still false.
    while (clock.elapsed() < boundMs) {
        // Held at 1 ms or more, because a negative wait would be -1 to Qt, which means no timeout
        // at all.
        const bool arrived = socket.waitForReadyRead(int(qMax<qint64>(1, boundMs - clock.elapsed())));
        take();
        // A close that arrives together with the last bytes is caught on the next round, when
        // nothing more arrives.
        if (!arrived && socket.state() == QAbstractSocket::UnconnectedState) {
            wire.Ended = true;
            break;
        }
    }
    wire.Ms = clock.elapsed();
    return wire;
}

bool IsJpegStart(const QByteArray& data) {
    // Only the first two bytes are checked, so a picture cut short still passes.
    return data.startsWith("\xFF\xD8");
}

// A fetch by Qt's own client, which answers the camera's challenges as a station would.
struct TFetched {
    int Status = 0;
    QByteArray Body;
    QByteArray Challenge; // WWW-Authenticate of the last answer
    int Asked = 0;        // how often the client was asked for credentials
};

TFetched Fetch(const QString& url, const QString& user = {}, const QString& password = {},
               const QList<QSslCertificate>& trusted = {}) {
    TFetched fetched;
    QNetworkAccessManager manager;
    QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired, &manager,
                     [&](QNetworkReply* reply, QAuthenticator* authenticator) {
                         // Stops after the third request for credentials, so a wrong password ends
                         // the fetch instead of drawing one challenge after another.
                         if (++fetched.Asked > 3) { // a client that would ask for ever
                             reply->abort();
                             return;
                         }
                         // With no user the authenticator stays empty, and the refusal the camera
                         // sent ends the fetch.
                         if (!user.isEmpty()) {
                             authenticator->setUser(user);
                             authenticator->setPassword(password);
                         }
                     });
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(5000);
    if (!trusted.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities, so only the given certificate vouches for the camera.
        // Without it the default configuration applies, and the camera's certificate is refused.
        tls.setCaCertificates(trusted);
        request.setSslConfiguration(tls);
    }
    // reply is declared after manager, so it is deleted before the manager that made it.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // A fetch that never finishes returns Status 0 with an empty body.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 6000))
        return fetched;
    // With no HTTP answer, for example a refused TLS handshake, the attribute is absent and
    // toInt() gives 0.
    fetched.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.Body = reply->readAll();
    fetched.Challenge = reply->rawHeader("WWW-Authenticate");
    return fetched;
}

QByteArray Md5(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

QByteArray Parameter(const QByteArray& header, const char* name) {
    // Only quoted values match, e.g. nonce="…". The first occurrence wins.
    const QRegularExpression pattern(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    return pattern.match(QString::fromLatin1(header)).captured(1).toLatin1();
}

// An Authorization header as a client computes it for a Digest challenge.
QByteArray DigestAnswer(const QByteArray& nonce, const QByteArray& opaque, const QByteArray& count,
                        const QByteArray& password, const QByteArray& uri) {
    // The user, realm and fixed client nonce must match what the camera expects. The uri that is
    // hashed is also the one sent, so a uri that differs from the request target shows whether the
    // camera compares the two.
    const QByteArray ha1 = Md5("admin:camsrv:" + password);
    const QByteArray ha2 = Md5("GET:" + uri);
    const QByteArray response = Md5(ha1 + ':' + nonce + ':' + count + ":0a4f113b:auth:" + ha2);
    return "Authorization: Digest username=\"admin\", realm=\"camsrv\", nonce=\"" + nonce + "\", uri=\"" + uri +
           "\", qop=auth, nc=" + count + ", cnonce=\"0a4f113b\", response=\"" + response + "\", opaque=\"" + opaque +
           "\"\r\n";
}

// The dark runs along a row just above the platform: the wheels standing on it.
int WheelsOnPlatform(const QImage& picture) {
    // The row and the column span are proportions of the picture, so a 1280x720 picture is scanned
    // on row 532 from column 150 up to 1129, and a smaller picture at the same places scaled down.
    const int y = picture.height() * 532 / 720;
    int wheels = 0;
    bool inWheel = false;
    for (int x = picture.width() * 150 / 1280; x < picture.width() * 1130 / 1280; ++x) {
        const bool dark = qGray(picture.pixel(x, y)) < 60;
        // Counts each light-to-dark step: dark runs at columns 300–340 and 600–640 give 2.
        wheels += dark && !inWheel ? 1 : 0;
        inWheel = dark;
    }
    return wheels;
}

QJsonObject JsonObject(const QString& path) {
    QFile file(path);
    // A missing, unreadable or non-JSON file gives an empty object, which the polling below treats
    // as "nothing yet".
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QString Weight(int kilograms) {
    // The expected lines are built with the same digit grouping the camera's text must show to
    // compare equal.
    return QLocale(QLocale::Russian).toString(kilograms);
}

class Camsrv : public ::testing::Test {
protected:
    // One camera process serves every test of the suite. The folder comes first, because the
    // process is started with the scene path inside it.
    static void SetUpTestSuite() {
        Folder = new QTemporaryDir;
        ScenePath = Folder->filePath(QStringLiteral("scene.json"));
        Camera = new TCamsrvProcess({QStringLiteral("--scene"), ScenePath});
    }
    static void TearDownTestSuite() {
        // The camera process is ended before the folder holding its scene file is removed.
        delete Camera;
        delete Folder;
    }
    void SetUp() override {
        ASSERT_NE(Camera->Port(), 0) << "camsrv did not start";
        // Every test starts without a scene file, so the picture shows empty scales unless the
        // test writes one.
        QFile::remove(ScenePath);
    }
    void TearDown() override { // a test that changed the defaults and failed half-way leaves none changed
        // Restores every setting a test may change through Control.
        Camera->Control(QStringLiteral("fault=none&auth=none&size=1280x720&delay_ms=5000"));
    }

    static void WriteScene(const QByteArray& json) {
        // Written aside and renamed on commit, so the camera never reads half a scene.
        QSaveFile file(ScenePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        ASSERT_TRUE(file.commit());
    }
    static QString Scene() {
        int status = 0;
        return QString::fromUtf8(Camera->Get(Camera->Address(QStringLiteral("/scene")), &status)).trimmed();
    }
    static TWire Snapshot(const QByteArray& query = {}, int boundMs = 3000, const QByteArray& headers = {}) {
        // The query is appended only when given, so no bare '?' is sent.
        return Raw(Camera->Port(), "/snapshot.jpg" + (query.isEmpty() ? QByteArray() : '?' + query), boundMs, headers);
    }

    // static inline lets the suite-level setup share these members without definitions outside the
    // class.
    static inline QTemporaryDir* Folder = nullptr;
    static inline QString ScenePath;
    static inline TCamsrvProcess* Camera = nullptr;
};

} // namespace

TEST_F(Camsrv, ASnapshotIsAJpegOfTheSizeAskedAndIsCounted) {
    const int before = Camera->Snapshots();
    ASSERT_GE(before, 0);
    // Asking twice shows that reading the count does not itself count as a snapshot.
    EXPECT_EQ(Camera->Snapshots(), before) << "asking for the count is no snapshot";
    struct Case {
        QByteArray Query;
        QSize Size;
    };
    // The second case also passes a percent-encoded name, which must leave the size asked for
    // intact.
    const Case cases[] = {{{}, {1280, 720}}, {"size=640x360&name=%D0%92%D1%8A%D0%B5%D0%B7%D0%B4", {640, 360}}};
    for (const Case& c : cases) {
        const TWire wire = Snapshot(c.Query);
        EXPECT_EQ(wire.Status(), 200) << c.Query.constData();
        EXPECT_EQ(wire.Header("Content-Type"), "image/jpeg");
        EXPECT_EQ(wire.Header("Connection"), "close");
        EXPECT_TRUE(wire.Ended);
        // The whole announced body arrived before the camera closed the connection.
        EXPECT_EQ(wire.ContentLength(), wire.BodyBytes);
        const QImage picture = QImage::fromData(wire.Body, "JPG");
        EXPECT_EQ(picture.size(), c.Size) << c.Query.constData();
    }
    // Exactly one more per case.
    EXPECT_EQ(Camera->Snapshots(), before + 2);
}

TEST_F(Camsrv, CredentialsAreAskedForAsTheRequestSays) {
    struct Case {
        QString Query;
        QString User;
        QString Password;
        int Status;
        QByteArray Challenge; // the start of WWW-Authenticate on a refusal
    };
    // An empty Challenge is expected for a 200, and startsWith of it always holds.
    const Case cases[] = {
        {QStringLiteral("auth=none"), {}, {}, 200, {}},
        {QStringLiteral("auth=basic"), QStringLiteral("admin"), QStringLiteral("camera"), 200, {}},
        {QStringLiteral("auth=basic"), QStringLiteral("admin"), QStringLiteral("wrong"), 401, "Basic realm=\"camsrv\""},
        {QStringLiteral("auth=basic"), {}, {}, 401, "Basic realm=\"camsrv\""},
        {QStringLiteral("auth=digest"), QStringLiteral("admin"), QStringLiteral("camera"), 200, {}},
        // the target the answer names is the encoded one the client sent
        {QStringLiteral("auth=digest&name=Въезд 2"), QStringLiteral("admin"), QStringLiteral("camera"), 200, {}},
        {QStringLiteral("auth=digest"), QStringLiteral("admin"), QStringLiteral("wrong"), 401,
         "Digest realm=\"camsrv\""},
        {QStringLiteral("auth=digest"), QStringLiteral("intruder"), QStringLiteral("camera"), 401,
         "Digest realm=\"camsrv\""},
        {QStringLiteral("auth=digest"), {}, {}, 401, "Digest realm=\"camsrv\""},
    };
    for (const Case& c : cases) {
        const TFetched fetched = Fetch(Camera->Url(c.Query), c.User, c.Password);
        const std::string what = (c.Query + QLatin1Char(' ') + c.User + QLatin1Char(':') + c.Password).toStdString();
        EXPECT_EQ(fetched.Status, c.Status) << what;
        EXPECT_TRUE(fetched.Challenge.startsWith(c.Challenge)) << what << ": " << fetched.Challenge.constData();
        if (c.Status == 200) {
            EXPECT_FALSE(QImage::fromData(fetched.Body, "JPG").isNull()) << what;
        }
    }
    // A raw request without credentials shows the challenge itself, which Qt's client would answer
    // silently.
    const TWire challenge = Snapshot("auth=digest");
    EXPECT_TRUE(challenge.Header("WWW-Authenticate").contains("qop=\"auth\""));
    EXPECT_FALSE(Parameter(challenge.Header("WWW-Authenticate"), "opaque").isEmpty());
    // Two challenges in a row must carry different nonces.
    EXPECT_NE(Parameter(challenge.Header("WWW-Authenticate"), "nonce"),
              Parameter(Snapshot("auth=digest").Header("WWW-Authenticate"), "nonce"))
        << "every challenge has a fresh nonce";
}

// A Digest answer is taken once, on a nonce the camera issued: a captured one cannot be replayed.
TEST_F(Camsrv, DigestTakesEachAnswerOnceOnItsOwnNonces) {
    const QByteArray target = "/snapshot.jpg?auth=digest";
    // One challenge gives the nonce and opaque that every case below reuses.
    const QByteArray challenge = Snapshot("auth=digest").Header("WWW-Authenticate");
    const QByteArray nonce = Parameter(challenge, "nonce");
    const QByteArray opaque = Parameter(challenge, "opaque");
    ASSERT_FALSE(nonce.isEmpty()) << challenge.constData();
    struct Case {
        QByteArray Nonce;
        QByteArray Count;
        QByteArray Password;
        QByteArray Uri; // the target the answer was computed for
        int Status;
        bool Stale;
    };
    // The cases depend on their order. The first uses count 1 on the nonce, so the same answer
    // sent second is refused as stale. Count 2 is then accepted. A wrong password or a wrong uri
    // is refused without stale, and a nonce never issued is refused as stale.
    const Case cases[] = {
        {nonce, "00000001", "camera", target, 200, false},
        {nonce, "00000001", "camera", target, 401, true},  // the same answer again
        {nonce, "00000002", "camera", target, 200, false}, // the nonce again with the next count
        {nonce, "00000003", "wrong", target, 401, false},
        {nonce, "00000004", "camera", "/snapshot.jpg?auth=digest&size=64x64", 401, false}, // another request's
        {"0123456789abcdef0123456789abcdef", "00000001", "camera", target, 401, true},     // a nonce never issued
    };
    for (const Case& c : cases) {
        // The request always targets target; only the uri inside the answer changes from case to
        // case.
        const TWire wire = Raw(Camera->Port(), target, 3000, DigestAnswer(c.Nonce, opaque, c.Count, c.Password, c.Uri));
        EXPECT_EQ(wire.Status(), c.Status) << c.Count.constData() << ' ' << c.Password.constData();
        EXPECT_EQ(wire.Header("WWW-Authenticate").contains("stale=true"), c.Stale) << c.Count.constData();
    }
}

// What arrives on the wire from each fault, within a bound that a healthy camera never comes near.
TEST_F(Camsrv, EachFaultBreaksTheAnswerAsAFaultyCameraWould) {
    enum class TPicture { None, Whole, Cut, NotJpeg };
    struct Case {
        const char* Fault;
        int Status; // 0: no answer at all
        QByteArray Type;
        bool Ends;        // the camera ends the connection; else it is still open at the bound
        qint64 Announced; // Content-Length, -1 for "the body's length"
        TPicture Picture;
        QByteArray Header; // a header the fault must send, and the start of its value
        QByteArray Value;
    };
    // Announced holds a fixed length only for the two faults whose announced body cannot all
    // arrive within the bound. Every other case expects the length of what came.
    const Case cases[] = {
        {"none", 200, "image/jpeg", true, -1, TPicture::Whole, {}, {}},
        {"slow", 200, "image/jpeg", true, -1, TPicture::Whole, {}, {}},
        {"silent", 0, {}, false, -1, TPicture::None, {}, {}},
        {"drip", 200, "image/jpeg", false, 5000000, TPicture::None, {}, {}},
        {"error", 500, "text/plain", true, -1, TPicture::None, {}, {}},
        {"unauthorized", 401, "text/plain", true, -1, TPicture::None, "WWW-Authenticate", "Basic realm=\"camsrv\""},
        {"redirect", 302, "text/plain", true, -1, TPicture::None, "Location",
         "/snapshot.jpg?fault=redirect&delay_ms=300"},
        {"html", 200, "text/html", true, -1, TPicture::None, {}, {}},
        {"broken", 200, "image/jpeg", true, -1, TPicture::Cut, {}, {}},
        {"garbage", 200, "image/jpeg", true, -1, TPicture::NotJpeg, {}, {}},
        {"huge", 200, "image/jpeg", true, 62914560, TPicture::Cut, {}, {}},
        {"close", 0, {}, true, -1, TPicture::None, {}, {}},
    };
    for (const Case& c : cases) {
        // A 300 ms delay against a 1500 ms bound: the slow answer arrives in time, and the drip
        // has sent no more than a byte or two.
        const TWire wire = Snapshot(QByteArray("fault=") + c.Fault + "&delay_ms=300", 1500);
        const char* fault = c.Fault;
        EXPECT_EQ(wire.Status(), c.Status) << fault;
        EXPECT_TRUE(wire.Header("Content-Type").startsWith(c.Type))
            << fault << ": " << wire.Header("Content-Type").constData();
        EXPECT_EQ(wire.Ended, c.Ends) << fault;
        // No status means no head either. The empty Type expectation holds then, since Header
        // returns an empty value.
        if (c.Status == 0) {
            EXPECT_EQ(wire.BodyBytes, 0) << fault << ": nothing at all comes";
            continue;
        }
        EXPECT_EQ(wire.Header("Connection"), "close") << fault;
        const qint64 announced = c.Announced >= 0 ? c.Announced : wire.BodyBytes;
        EXPECT_EQ(wire.ContentLength(), announced) << fault;
        // A fault that closes must have sent everything it announced. One still open at the bound
        // has only dripped.
        if (c.Ends) {
            EXPECT_EQ(wire.BodyBytes, announced) << fault << ": all that was announced";
        } else {
            EXPECT_LE(wire.BodyBytes, 2) << fault << ": a byte a second";
        }
        if (!c.Header.isEmpty()) {
            EXPECT_TRUE(wire.Header(c.Header).startsWith(c.Value))
                << fault << ": " << wire.Header(c.Header).constData();
        }
        switch (c.Picture) {
        case TPicture::Whole:
            EXPECT_FALSE(QImage::fromData(wire.Body, "JPG").isNull()) << fault;
            // A whole picture also ends with the two closing bytes. A cut one starts like a JPEG
            // but lacks them.
            EXPECT_TRUE(wire.Body.endsWith("\xFF\xD9")) << fault;
            break;
        case TPicture::Cut:
            EXPECT_TRUE(IsJpegStart(wire.Body)) << fault;
            EXPECT_FALSE(wire.Body.endsWith("\xFF\xD9")) << fault << ": the picture never ends";
            break;
        case TPicture::NotJpeg:
            EXPECT_FALSE(IsJpegStart(wire.Body)) << fault;
            EXPECT_TRUE(QImage::fromData(wire.Body, "JPG").isNull()) << fault;
            break;
        case TPicture::None:
            break;
        }
        if (QByteArray(fault) == "slow") {
            // 290 rather than 300 leaves room for timer slack.
            EXPECT_GE(wire.Ms, 290) << "the answer comes after the delay asked for";
        }
        if (QByteArray(fault) == "html") {
            EXPECT_TRUE(wire.Body.contains("<form")) << "a login page";
        }
    }
}

// A 60 MB answer is written as the connection drains, never held whole: a client that reads slowly costs the
// camera a chunk or two.
TEST_F(Camsrv, AHugeAnswerIsStreamedNotHeld) {
    // Reads the camera's resident memory from /proc, in kB converted to bytes. -1 when unreadable,
    // which fails the assertion below.
    const auto resident = [] {
        QFile status(QStringLiteral("/proc/%1/status").arg(Camera->Process().processId()));
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        const QRegularExpression pattern(QStringLiteral("VmRSS:\\s*(\\d+) kB"));
        return pattern.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong() * 1024;
    };
    // One snapshot first, so the memory of drawing a picture is already in the baseline.
    Snapshot(); // the picture's own memory is not what is measured
    const qint64 before = resident();
    ASSERT_GT(before, 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Camera->Port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("GET /snapshot.jpg?fault=huge HTTP/1.1\r\nHost: x\r\n\r\n");
    qint64 received = 0;
    // Reads 1 MB and then stops reading. The camera stays under the limit below only if it writes
    // as the socket drains.
    while (received < 1024 * 1024 && socket.waitForReadyRead(2000))
        received += socket.readAll().size();
    ASSERT_GE(received, 1024 * 1024);
    QTest::qWait(300); // the camera writes on while nothing is read
    // The growth is compared against a limit far below the size of the announced answer.
    EXPECT_LT(resident() - before, 20 * 1024 * 1024);
}

// Clients that give up mid-answer leave the camera serving the next one.
TEST_F(Camsrv, ClientsThatGiveUpMidAnswerLeaveTheCameraServing) {
    // Each client aborts at a different point: before any byte for slow and silent, in the middle
    // of the body for drip and huge.
    for (const char* fault : {"slow", "drip", "huge", "silent"}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, Camera->Port());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(QByteArray("GET /snapshot.jpg?delay_ms=100&fault=") + fault + " HTTP/1.1\r\nHost: x\r\n\r\n");
        socket.waitForBytesWritten(1000);
        if (QByteArray(fault) != "slow" && QByteArray(fault) != "silent")
            socket.waitForReadyRead(1000); // in the middle of the body
        socket.abort();
    }
    // Longer than the 100 ms delay and the drip's one-byte-a-second step, so the camera has
    // already tried to write to the closed connections.
    QTest::qWait(1200); // the slow answer and the drip's next byte come due for connections that are gone
    EXPECT_EQ(Snapshot().Status(), 200);
    EXPECT_EQ(Camera->Process().state(), QProcess::Running);
}

TEST_F(Camsrv, ControlChangesTheDefaultsAndARequestOverridesThem) {
    // Defaults set through Control last until TearDown resets them.
    ASSERT_TRUE(Camera->Control(QStringLiteral("fault=error")));
    EXPECT_EQ(Snapshot().Status(), 500);
    EXPECT_EQ(Snapshot("fault=none").Status(), 200) << "the request's own fault first";
    EXPECT_EQ(Snapshot().Status(), 500) << "a request changes no default";
    EXPECT_TRUE(Camera->Control(QStringLiteral("fault=none&size=320x240&delay_ms=10")));
    EXPECT_EQ(QImage::fromData(Snapshot().Body, "JPG").size(), QSize(320, 240));
    // Each bad value is refused both ways, by Control with false and in a request with 400. The
    // defaults set just before must stay.
    for (const char* wrong : {"fault=melted", "auth=kerberos", "size=10x10", "size=big", "delay_ms=-1"}) {
        EXPECT_FALSE(Camera->Control(QString::fromLatin1(wrong))) << wrong;
        EXPECT_EQ(Snapshot(wrong).Status(), 400) << wrong;
    }
    EXPECT_EQ(Snapshot().Status(), 200) << "a refused change changes nothing";
    // Any path the camera does not serve gets 404.
    EXPECT_EQ(Raw(Camera->Port(), "/index.html", 2000).Status(), 404);
}

// The picture shows as many axles as stand on the platform, and the lines say what it shows.
TEST_F(Camsrv, TheSceneFileIsWhatThePictureShows) {
    struct Case {
        QByteArray Json; // empty: no file
        QStringList Lines;
        int Wheels;
    };
    const QString plate = QStringLiteral("А123ВС 77");
    // No file and unparsable text both show empty scales, as does zero weight even with a plate.
    // Weight without axles is a load without axles. The wheels counted equal axles_on, and the
    // plate is shown only once an axle is on.
    const Case cases[] = {
        {{}, {QStringLiteral("весы пусты")}, 0},
        {"not a scene", {QStringLiteral("весы пусты")}, 0},
        {R"({"weight":0,"axles_on":0,"axles":0,"plate":"А123ВС 77"})", {QStringLiteral("весы пусты")}, 0},
        {R"({"weight":5000,"axles_on":0,"axles":0,"plate":""})",
         {QStringLiteral("груз без осей"), QStringLiteral("вес: %1 кг").arg(Weight(5000))},
         0},
        // a vehicle on its way whose first axle is not on yet: neither it nor its plate is in the picture
        {R"({"weight":6000,"axles_on":0,"axles":3,"plate":"А123ВС 77"})",
         {QStringLiteral("оси на весах: 0"), QStringLiteral("вес: %1 кг").arg(Weight(6000))},
         0},
        {R"({"weight":6000,"axles_on":1,"axles":3,"plate":""})",
         {QStringLiteral("оси на весах: 1"), QStringLiteral("вес: %1 кг").arg(Weight(6000))},
         1},
        {R"({"weight":21500,"axles_on":3,"axles":5,"plate":"А123ВС 77"})",
         {QStringLiteral("оси на весах: 3"), QStringLiteral("номер: ") + plate,
          QStringLiteral("вес: %1 кг").arg(Weight(21500))},
         3},
        {R"({"weight":36500,"axles_on":5,"axles":5,"plate":"А123ВС 77"})",
         {QStringLiteral("оси на весах: 5"), QStringLiteral("номер: ") + plate,
          QStringLiteral("вес: %1 кг").arg(Weight(36500))},
         5},
    };
    for (const Case& c : cases) {
        // Removed before each case so that the case with no JSON really has no file, since
        // WriteScene runs only for non-empty JSON.
        QFile::remove(ScenePath);
        if (!c.Json.isEmpty())
            WriteScene(c.Json);
        // The camera's scene text is compared after trimming, its lines joined by '\n'.
        EXPECT_EQ(Scene(), c.Lines.join(QLatin1Char('\n'))) << c.Json.constData();
        const QImage picture = QImage::fromData(Snapshot().Body, "JPG");
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(WheelsOnPlatform(picture), c.Wheels) << c.Json.constData();
    }
}

// zunasrv tells the camera what stands on its scales: the axles of its simulated vehicle as they come on and
// leave, its plate, a weight put on by hand as a load without axles, and nothing once it has ended.
TEST_F(Camsrv, TheScalesServerTellsTheCameraWhatStandsOnTheScales) {
    QTemporaryDir socketFolder;
    QProcess scales;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The scales server listens on a socket in a temporary folder, apart from any other running
    // one.
    environment.insert(QStringLiteral("ZUNA_SOCKET"), socketFolder.filePath(QStringLiteral("zuna")));
    scales.setProcessEnvironment(environment);
    scales.setProcessChannelMode(QProcess::ForwardedChannels);
    // short scales: each axle leaves before the next comes on
    scales.start(QStringLiteral(ZUNASRV_PATH),
                 {QStringLiteral("--no-window"), QStringLiteral("--scene"), ScenePath, QStringLiteral("--plate"),
                  QStringLiteral("А123ВС 77"), QStringLiteral("--vehicle"), QStringLiteral("6000 7000"),
                  QStringLiteral("--spacings"), QStringLiteral("1.5"), QStringLiteral("--scales-length"),
                  QStringLiteral("0.8"), QStringLiteral("--speed"), QStringLiteral("5"),
                  QStringLiteral("--stop-seconds"), QStringLiteral("0.5"), QStringLiteral("--swing-kg"),
                  QStringLiteral("0")});
    QLocalSocket control;
    // Retries every 100 ms for up to 5 s while the server starts listening.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            control.connectToServer(socketFolder.filePath(QStringLiteral("zuna")));
            return control.waitForConnected(100);
        },
        5000));
    // Control messages are posts, so no answer is read from this socket.
    const auto post = [&](quint32 message, qint64 wParam = 0) {
        control.write(Zuna::Frame{Zuna::Post, message, wParam, 0}.Encode());
        control.flush();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return JsonObject(ScenePath).value(QStringLiteral("plate")) == QStringLiteral("А123ВС 77"); }, 3000))
        << "the server tells the plate when it starts";

    post(Zuna::ZT_ROLL_VEHICLE);
    // Starts at 0 and records each change of axles_on. Two axles that each come on and leave give
    // 0, 1, 0, 1, 0.
    QList<int> axlesSeen{0};
    bool cameraSawIt = false;
    const bool rolledOver = QTest::qWaitFor(
        [&] {
            const QJsonObject scene = JsonObject(ScenePath);
            const int axles = scene.value(QStringLiteral("axles_on")).toInt();
            // An empty read, such as a file missing while being replaced, is ignored so it adds no
            // false 0.
            if (!scene.isEmpty() && axles != axlesSeen.last())
                axlesSeen.append(axles);
            // The camera is asked while exactly one axle stands, to check that it shows the axle
            // and the plate together.
            if (axles == 1 && !cameraSawIt) {
                const QString lines = Scene();
                cameraSawIt = lines.contains(QStringLiteral("оси на весах: 1")) &&
                              lines.contains(QStringLiteral("номер: А123ВС 77"));
            }
            // Stops after five entries, or once the scene reports no weight and no axles after at
            // least one change.
            return axlesSeen.size() >= 5 ||
                   (axlesSeen.size() > 1 && scene.value(QStringLiteral("weight")).toInt() == 0 &&
                    scene.value(QStringLiteral("axles")).toInt() == 0);
        },
        6000);
    EXPECT_TRUE(rolledOver);
    EXPECT_EQ(axlesSeen, (QList<int>{0, 1, 0, 1, 0})) << "an axle that has left is no longer on the platform";
    EXPECT_TRUE(cameraSawIt);

    // changes closer together than the file is rewritten: the last one still gets there
    post(Zuna::ZT_SET_WEIGHT, 5000);
    // Sent straight after the first, so only the last weight is expected to reach the file.
    post(Zuna::ZT_SET_WEIGHT, 7000);
    const QString load = QStringLiteral("груз без осей\nвес: %1 кг").arg(Weight(7000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Scene() == load; }, 3000)) << Scene().toStdString();

    post(Zuna::ZT_QUIT);
    ASSERT_TRUE(scales.waitForFinished(5000));
    // Once the server has ended, its scene file is gone and the camera falls back to empty scales.
    EXPECT_FALSE(QFile::exists(ScenePath)) << "a server that has ended shows nothing";
    EXPECT_EQ(Scene(), QStringLiteral("весы пусты"));
}

// Each camera here is a process of its own: it ends.
TEST(CamsrvProcess, EndsOnQuitFromThisMachineAndOnTerminate) {
    // Each round starts its own camera: one ended by a request, one by a signal.
    for (const bool byRequest : {true, false}) {
        TCamsrvProcess camera;
        ASSERT_NE(camera.Port(), 0);
        if (byRequest) {
            EXPECT_EQ(Raw(camera.Port(), "/quit", 2000).Body.trimmed(), "ok");
        } else {
            camera.Process().terminate();
        }
        ASSERT_TRUE(camera.Process().waitForFinished(3000)) << byRequest;
        // A terminated camera must also exit normally with code 0.
        EXPECT_EQ(camera.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(camera.Process().exitCode(), 0);
    }
}

TEST(CamsrvProcess, ServesHttpsWithItsCertificate) {
    const QString fixtures = QStringLiteral(CAMERA_FIXTURES);
    TCamsrvProcess camera({QStringLiteral("--tls-cert"), fixtures + QStringLiteral("/camera-cert.pem"),
                           QStringLiteral("--tls-key"), fixtures + QStringLiteral("/camera-key.pem")});
    ASSERT_NE(camera.Port(), 0);
    // Given a certificate and key, the camera's URL uses https.
    ASSERT_TRUE(camera.Url().startsWith(QStringLiteral("https://127.0.0.1:")));
    const QList<QSslCertificate> trusted = QSslCertificate::fromPath(fixtures + QStringLiteral("/camera-cert.pem"));
    ASSERT_EQ(trusted.size(), 1);
    const TFetched fetched =
        Fetch(camera.Url(QStringLiteral("auth=digest")), QStringLiteral("admin"), QStringLiteral("camera"), trusted);
    EXPECT_EQ(fetched.Status, 200);
    EXPECT_EQ(QImage::fromData(fetched.Body, "JPG").size(), QSize(1280, 720));
    // Without the certificate trusted, the handshake fails and Status stays 0.
    EXPECT_EQ(Fetch(camera.Url()).Status, 0) << "a certificate no one vouches for is refused";
    EXPECT_TRUE(camera.Control(QStringLiteral("fault=error")));
    // Only the picture served counts. The digest challenge answered before it, the fetch refused
    // at the handshake and the control request add nothing.
    EXPECT_EQ(camera.Snapshots(), 1);
}
