// vykdb cameras: every camera of config.ini that is on asked once, a line for each in the file's order, and an exit
// status a site's check can go by.
#include "CamsrvProcess.h"
#include "Installation.h"

#include <QRegularExpression>
#include <memory>

namespace {

// Fixture for the cameras command. It holds one camsrv process for the whole suite, and every case
// builds its own installation against it. CameraSections reads that process's Url(), so it may
// only be called once the suite has been set up, which is the case inside a test body.
class CamerasCommand : public ::testing::Test {
protected:
    // Started once before the first test and reset after the last, so each case's cameras point at
    // the same server. A Port() of 0 means it did not start, and the test asserts on that first.
    static void SetUpTestSuite() { Cameras = std::make_unique<TCamsrvProcess>(); }
    static void TearDownTestSuite() { Cameras.reset(); }

    // [cameraN] sections: (name, camsrv query, further lines).
    static QByteArray CameraSections(const QList<std::tuple<QString, QString, QString>>& cameras) {
        // Builds the config text: each tuple becomes a numbered [cameraN] section. The third
        // element is pasted verbatim, so it must bring its own trailing newline, as "enabled=0\n"
        // does. An empty name is written as an empty name= line; the second case expects such a
        // camera to be reported as "камера 2" instead.
        QString text;
        // Pre-incremented in the loop, so the first section is [camera1]. Three tuples give
        // camera1 to camera3 in the order listed.
        int number = 0;
        for (const auto& [name, query, more] : cameras)
            text += QStringLiteral("[camera%1]\nname=%2\nurl=%3\n%4").arg(++number).arg(name, Cameras->Url(query), more);
        return text.toUtf8();
    }

    // An inline static member, so it needs no definition outside the class. It stays null until
    // SetUpTestSuite runs.
    static inline std::unique_ptr<TCamsrvProcess> Cameras;
};

// The lines vykdb says of the cameras, without anything else it might print.
QStringList CameraLines(const QString& output) {
    // Keeps every output line that begins with "камер", which catches both the per-camera lines
    // and the "no cameras configured" line.
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("камер")))
            lines.append(line);
    return lines;
}

} // namespace

TEST_F(CamerasCommand, SaysEveryCameraAndFailsWhenOneThatIsOnGivesNoPicture) {
    ASSERT_NE(Cameras->Port(), 0) << "camsrv did not start";
    // Suffix that every camera which returned a picture must end with: a size in KB and a time in
    // ms, both any digits.
    const QString picture = QStringLiteral(", \\d+ КБ за \\d+ мс$");
    const struct {
        const char* What;
        QByteArray Config;
        int ExitCode;
        // Regular expressions, matched one to one against CameraLines in file order. A
        // switched-off camera still gets its line.
        QStringList Lines; // patterns, in order
    } cases[] = {
        {"a good, a failing, a silent and a switched-off camera",
         CameraSections({{QStringLiteral("Въезд"), QStringLiteral("size=640x360"), QString()},
                         {QStringLiteral("Весовая"), QStringLiteral("fault=error"), QString()},
                         {QStringLiteral("Табло"), QStringLiteral("fault=silent"), QStringLiteral("timeout_ms=300\n")},
                         {QStringLiteral("Выезд"), QString(), QStringLiteral("enabled=0\n")}}),
         1,
         {QStringLiteral("^камера «Въезд»: 640×360") + picture, QStringLiteral("^камера «Весовая»: ответила HTTP 500 "),
          QStringLiteral("^камера «Табло»: не отвечает \\(нет ответа за 300 мс\\)$"), QStringLiteral("^камера «Выезд»: выключена$")}},
        {"good cameras only, one of them switched off",
         CameraSections({{QStringLiteral("Въезд"), QString(), QString()},
                         {QString(), QStringLiteral("size=320x240"), QString()},
                         {QStringLiteral("Выезд"), QStringLiteral("fault=error"), QStringLiteral("enabled=0\n")}}),
         0,
         {QStringLiteral("^камера «Въезд»: 1280×720") + picture, QStringLiteral("^камера 2: 320×240") + picture,
          QStringLiteral("^камера «Выезд»: выключена$")}},
        {"no camera configured", QByteArray("[station]\nname=Весовая\n"), 0, {QStringLiteral("^камеры не настроены$")}},
    };
    // Case one exits 1 because enabled cameras fail. Case two exits 0 even though Выезд is set to
    // fault=error, because with enabled=0 it is not asked. An empty query yields 1280×720 in the
    // expected line. The silent camera's timeout_ms=300 reappears in its message.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        // A fresh installation for each case, so one case's config.ini never reaches the next.
        TInstallation station(Backend::Sqlite);
        station.Write(QStringLiteral("cfg/config.ini"), test.Config);
        const TVykdbResult run = station.Run({QStringLiteral("cameras")});
        EXPECT_EQ(run.ExitCode, test.ExitCode) << run.Output.toStdString();
        const QStringList lines = CameraLines(run.Output);
        // Asserting the count first keeps the index loop below within both lists. A mismatch here
        // ends the whole test, not just this case.
        ASSERT_EQ(lines.size(), test.Lines.size()) << run.Output.toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(QRegularExpression(test.Lines[i]).match(lines[i]).hasMatch()) << lines[i].toStdString();
    }
}
