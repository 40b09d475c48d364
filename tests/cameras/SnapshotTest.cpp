// One snapshot from each camera over real HTTP(S) against camsrv: the answers with images and every way a camera
// fails, each with its reason and nothing kept.
#include "CameraShots.h"
#include "CamsrvProcess.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Fixture that starts two camsrv processes once for the whole suite, one over plain HTTP and one
// with the fixture certificate and key for HTTPS, and shares them between all tests.
class Snapshots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Plain = std::make_unique<TCamsrvProcess>(QStringList{QStringLiteral("--name"), QStringLiteral("Двор")});
        Secure = std::make_unique<TCamsrvProcess>(QStringList{QStringLiteral("--tls-cert"), QStringLiteral(CAMERA_FIXTURES "/camera-cert.pem"),
                                                              QStringLiteral("--tls-key"), QStringLiteral(CAMERA_FIXTURES "/camera-key.pem")});
    }
    // Resetting the pointers destroys both process objects at the end of the suite, before the
    // static members themselves go away.
    static void TearDownTestSuite() {
        Plain.reset();
        Secure.reset();
    }
    // A port of 0 means that camsrv did not start. Asserting here stops each test before it asks a
    // server that is not there.
    void SetUp() override {
        ASSERT_NE(Plain->Port(), 0) << "camsrv did not start";
        ASSERT_NE(Secure->Port(), 0) << "camsrv with TLS did not start";
    }

    // A time-out that a loaded machine keeps well inside: only the cases that play a silent camera wait for it.
    static TCameraSettings Camera(int number, const QString& url, int timeoutMs = 8000) {
        // The name is "К" followed by the number, so camera 3 is named К3.
        TCameraSettings camera;
        camera.Number = number;
        camera.Name = QStringLiteral("К%1").arg(number);
        camera.Url = url;
        camera.TimeoutMs = timeoutMs;
        return camera;
    }

    // One snapshot from each camera; the answers by camera number once all came (or the bound ran out).
    static std::map<int, TSnapshot> Round(const std::vector<TCameraSettings>& cameras) {
        // The handler is connected before Take, so any answer Take emits is caught. Each answer
        // must carry the tag 42 given to Take. The emplace fails for a number already in the map,
        // which reports a second answer from one camera.
        TCameraShots shots(cameras);
        std::map<int, TSnapshot> answers;
        QObject::connect(&shots, &TCameraShots::Answered, [&](const TSnapshot& snapshot) {
            EXPECT_EQ(snapshot.Tag, 42u);
            EXPECT_TRUE(answers.emplace(snapshot.Camera.Number, snapshot).second) << "a second answer of one camera";
        });
        // Take returns how many cameras it asked. Every camera passed here is expected to be
        // asked.
        EXPECT_EQ(shots.Take(42), int(cameras.size()));
        // every camera is bound by its time-out: all answer within it, whatever they do
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() == cameras.size(); }, 20000));
        // If the 20 s wait ran out, the map is returned with only the answers that came, and
        // callers find the gaps by number.
        return answers;
    }

    // camsrv's password in a file with these permissions.
    static QString PasswordFile(const QTemporaryDir& folder, QFileDevice::Permissions permissions) {
        // The password is the one the camsrv cameras accept in the other tests, written with a
        // trailing newline.
        const QString path = folder.filePath(QStringLiteral("password"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("camera\n");
        file.close();
        // Permissions are set after the file is closed, so a mode without WriteOwner cannot block
        // the write.
        file.setPermissions(permissions);
        return path;
    }

    static inline std::unique_ptr<TCamsrvProcess> Plain, Secure;
};

TEST_F(Snapshots, EveryWayACameraFailsIsSaidWithItsReasonAndNoImageIsKept) {
    QTemporaryDir folder;
    // ReadOther makes this file readable by others, which the basic-auth case below expects to be
    // refused.
    const QString openPassword = PasswordFile(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    struct Case {
        QString Url;
        QString User, Password, PasswordFile;
        const char* Reason;
        int TimeoutMs = 8000;
    };
    // Camera 1 asks port 1, where nothing listens. The silent and drip cases get a 1500 ms
    // time-out, and their expected reasons quote it. Each reason is matched as a substring of the
    // error, not as the whole text.
    const std::vector<Case> cases = {
        {QStringLiteral("http://127.0.0.1:1/snapshot.jpg"), {}, {}, {}, "отказ в соединении"},
        {Plain->Url(QStringLiteral("fault=silent")), {}, {}, {}, "не отвечает (нет ответа за 1500 мс)", 1500},
        {Plain->Url(QStringLiteral("fault=drip")), {}, {}, {}, "снимок не пришёл целиком за 1500 мс", 1500},
        {Plain->Url(QStringLiteral("fault=close")), {}, {}, {}, "закрыла соединение, не прислав снимок"},
        {Plain->Url(QStringLiteral("fault=error")), {}, {}, {}, "ответила HTTP 500"},
        {Plain->Url(QStringLiteral("fault=redirect")), {}, {}, {}, "перенаправляет запрос по кругу"},
        {Plain->Url(QStringLiteral("fault=html")), {}, {}, {}, "прислала не изображение JPEG, а text/html"},
        {Plain->Url(QStringLiteral("fault=garbage")), {}, {}, {}, "прислала не изображение JPEG"},
        {Plain->Url(QStringLiteral("fault=broken")), {}, {}, {}, "прислала повреждённое изображение JPEG"},
        {Plain->Url(QStringLiteral("fault=huge")), {}, {}, {}, "снимок больше допустимого: 61440 КБ при пределе 5120 КБ"},
        // no length announced: refused as soon as more than the limit came, never held whole
        {Plain->Url(QStringLiteral("fault=unsized")), {}, {}, {}, "снимок больше допустимого предела 5120 КБ"},
        {Plain->Url(QStringLiteral("auth=digest")), {}, {}, {}, "требует имя пользователя и пароль"},
        {Plain->Url(QStringLiteral("auth=digest")), QStringLiteral("admin"), QStringLiteral("wrong"), {}, "не принимает имя пользователя и пароль"},
        {Plain->Url(QStringLiteral("fault=unauthorized")), QStringLiteral("admin"), QStringLiteral("camera"), {}, "не принимает имя пользователя и пароль"},
        {Plain->Url(QStringLiteral("auth=basic")), QStringLiteral("admin"), {}, openPassword, "доступен не только владельцу"},
        {Secure->Url(), {}, {}, {}, "сертификат камеры не прошёл проверку"},
        {QStringLiteral("ftp://127.0.0.1/snapshot.jpg"), {}, {}, {}, "адрес должен начинаться с http:// или https://"},
    };
    std::vector<TCameraSettings> cameras;
    for (const Case& c : cases) {
        // Numbers follow the case order from 1, so case i becomes camera i + 1. For example, the
        // ftp case, 17th in the list, is camera 17.
        TCameraSettings camera = Camera(int(cameras.size()) + 1, c.Url, c.TimeoutMs);
        camera.User = c.User;
        camera.Password = c.Password;
        camera.PasswordFile = c.PasswordFile;
        cameras.push_back(camera);
    }
    const std::map<int, TSnapshot> answers = Round(cameras);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto found = answers.find(int(i) + 1);
        // Asserting stops the test at the first camera with no answer, instead of reading a
        // missing entry.
        ASSERT_NE(found, answers.end()) << cases[i].Url.toStdString() << " never answered";
        const TSnapshot& answer = found->second;
        EXPECT_FALSE(answer.Ok) << cases[i].Url.toStdString();
        EXPECT_TRUE(answer.Error.contains(QString::fromUtf8(cases[i].Reason)))
            << cases[i].Url.toStdString() << ": " << answer.Error.toStdString();
        // A failed snapshot must carry neither JPEG bytes nor a hash.
        EXPECT_TRUE(answer.Photo.Jpeg.isEmpty() && answer.Photo.Sha256.isEmpty());
        EXPECT_TRUE(answer.Camera.Password.isEmpty()) << "the answer carries no secret";
    }
}

TEST_F(Snapshots, AnImageArrivesWithItsHashSizeAndThumbnailOverEveryWayIn) {
    QTemporaryDir folder;
    // Owner-only read and write, the mode the failing test shows is required for a password file.
    const QString passwordFile = PasswordFile(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The fingerprint is taken from the same certificate the Secure camsrv serves, so trusting it
    // must let camera 5 through.
    const QList<QSslCertificate> certificate = QSslCertificate::fromPath(QStringLiteral(CAMERA_FIXTURES "/camera-cert.pem"));
    ASSERT_EQ(certificate.size(), 1);

    std::vector<TCameraSettings> cameras = {
        Camera(1, Plain->Url(QStringLiteral("name=Въезд"))),
        Camera(2, Plain->Url(QStringLiteral("auth=basic"))),
        Camera(3, Plain->Url(QStringLiteral("auth=digest"))),
        Camera(4, Plain->Url(QStringLiteral("auth=digest&size=640x360"))),
        Camera(5, Secure->Url()),
        Camera(6, Plain->Url(QStringLiteral("fault=slow&delay_ms=300"))),
    };
    // cameras[1] and cameras[2] are numbers 2 and 3 (basic and digest) with the password given
    // inline. cameras[3], number 4, reads it from the owner-only file.
    cameras[1].User = cameras[2].User = QStringLiteral("admin");
    cameras[1].Password = cameras[2].Password = QStringLiteral("camera");
    cameras[3].User = QStringLiteral("admin");
    cameras[3].PasswordFile = passwordFile;
    // the certificate does not verify; the site said to trust exactly this one
    cameras[4].TrustFingerprint = QString::fromLatin1(certificate.first().digest(QCryptographicHash::Sha256).toHex(':'));
    // The served count is read before the round. Cameras 1–4 and 6 ask Plain and camera 5 asks
    // Secure, so Plain should serve exactly 5 more.
    const int served = Plain->Snapshots();
    const std::map<int, TSnapshot> answers = Round(cameras);
    for (const auto& [number, answer] : answers) {
        ASSERT_TRUE(answer.Ok) << number << ": " << answer.Error.toStdString();
        const TPhoto& photo = answer.Photo;
        // The stored hash must be the hex SHA-256 of the very bytes kept.
        EXPECT_EQ(photo.Sha256, QCryptographicHash::hash(photo.Jpeg, QCryptographicHash::Sha256).toHex());
        const QImage image = QImage::fromData(photo.Jpeg, "JPEG");
        EXPECT_EQ(image.size(), QSize(photo.Width, photo.Height));
        // Only camera 4 asked for 640x360. The others get 1280x720.
        EXPECT_EQ(image.size(), number == 4 ? QSize(640, 360) : QSize(1280, 720)) << number;
        const QImage thumb = QImage::fromData(photo.Thumb, "JPEG");
        // Both image sizes are 16:9, and each gives the same 240x135 thumbnail.
        EXPECT_EQ(thumb.size(), QSize(240, 135)) << number;
        EXPECT_EQ(photo.Camera, number);
        EXPECT_TRUE(photo.TakenAt.isValid());
    }
    EXPECT_EQ(Plain->Snapshots(), served + 5);
    // a certificate trusted for another camera is no reason to trust this one
    cameras = {Camera(1, Secure->Url())};
    // A fingerprint that is not the served certificate's must still leave verification failing.
    cameras[0].TrustFingerprint = QString(64, QLatin1Char('a'));
    EXPECT_TRUE(Round(cameras)[1].Error.contains(QStringLiteral("сертификат камеры не прошёл проверку")));
}

// The second camera has its own camsrv, whose fault is switched while it runs. Its 1000 ms
// time-out keeps a silent round well inside the 5 s wait.
TEST_F(Snapshots, ACameraInTroubleIsSaidOnceAndNoMoreOnceItAnswersAgain) {
    TCamsrvProcess camera({QStringLiteral("--name"), QStringLiteral("Выезд")});
    ASSERT_NE(camera.Port(), 0);
    TCameraShots shots({Camera(1, Plain->Url()), [&] {
                            TCameraSettings second = Camera(2, camera.Url(), 1000);
                            second.Name = QStringLiteral("Выезд");
                            return second;
                        }()});
    QStringList said;
    int answers = 0;
    QObject::connect(&shots, &TCameraShots::TroubleChanged, [&](const QString& text) { said.append(text); });
    QObject::connect(&shots, &TCameraShots::Answered, [&] { ++answers; });
    // One round is one Take and both cameras answering. The first camera always answers, so the
    // trouble text depends on the second alone.
    const auto round = [&] {
        const int before = answers;
        shots.Take(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == before + 2; }, 5000));
    };
    // Control changes how the running camsrv answers later requests.
    ASSERT_TRUE(camera.Control(QStringLiteral("fault=error")));
    round();
    round(); // failing the same way again says nothing new
    // The text names the camera by its Name and includes the full HTTP status line.
    EXPECT_EQ(said, QStringList{QStringLiteral("камера «Выезд»: ответила HTTP 500 Internal Server Error")});
    ASSERT_TRUE(camera.Control(QStringLiteral("fault=silent")));
    round();
    // A camera that does not answer is reported without the time-out detail.
    EXPECT_EQ(said.last(), QStringLiteral("камера «Выезд» не отвечает"));
    ASSERT_TRUE(camera.Control(QStringLiteral("fault=none")));
    round();
    EXPECT_EQ(said.size(), 3);
    // Recovery emits one more change, an empty text, making three in all.
    EXPECT_EQ(said.last(), QString()) << "all answer: the line goes";
    EXPECT_EQ(shots.TroubleText(), QString());
}

TEST_F(Snapshots, ASiteWithoutCamerasOrWithCamerasOffAsksNobody) {
    // A disabled camera takes part in the list but must not be asked.
    TCameraSettings off = Camera(1, Plain->Url());
    off.Enabled = false;
    const int served = Plain->Snapshots();
    for (const std::vector<TCameraSettings>& cameras : {std::vector<TCameraSettings>{}, std::vector<TCameraSettings>{off}}) {
        TCameraShots shots(cameras);
        EXPECT_EQ(shots.Take(1), 0);
    }
    // An unchanged count on Plain shows that neither list sent a request.
    EXPECT_EQ(Plain->Snapshots(), served);
}

} // namespace
