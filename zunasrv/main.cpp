// zunasrv: a stand-in for the scales server, so the station can be run and tested without weighing hardware.
#include "QuitOnTerminate.h"
#include "SceneWriter.h"
#include "ServerWindow.h"
#include "ZunaServer.h"

#include <QApplication>
#include <QLocale>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

namespace {

// Asking for help or running without a window needs no display.
bool NeedsDisplay(int argc, char** argv) {
    // Scans argv itself because the application object does not exist yet, and creating a
    // QApplication without a display would fail; only these exact spellings count.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--no-window" || argument == "-no-window" || argument == "--help" || argument == "-help" ||
            argument == "-h" || argument == "-?")
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Held through the base type, so either kind of application can run the same code below.
    std::unique_ptr<QCoreApplication> application;
    if (NeedsDisplay(argc, argv))
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    application->setApplicationName(QStringLiteral("zunasrv"));
    // figures as the station writes them, with the decimal comma, on any desktop
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in scales server for the Тарвис weighing station."));
    parser.addHelpOption();
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("Start with the window minimised."));
    const QCommandLineOption noStatic(QStringLiteral("no-static"), QStringLiteral("Static weighing is not available."));
    const QCommandLineOption autoMode(QStringLiteral("auto"), QStringLiteral("Automatic weighing is available."));
    const QCommandLineOption singleAxle(QStringLiteral("single-axle"), QStringLiteral("Single-axle scales, not a platform."));
    const QCommandLineOption version(QStringLiteral("protocol-version"), QStringLiteral("Answer this protocol version."),
                                     QStringLiteral("n"), QString::number(Zuna::kProtocolVersion));
    const QCommandLineOption delay(QStringLiteral("connect-delay"), QStringLiteral("Milliseconds from connecting to connected."),
                                   QStringLiteral("ms"), QStringLiteral("500"));
    const QCommandLineOption alert(QStringLiteral("alert-weight"), QStringLiteral("Weight (kg) above which it is an alert."),
                                   QStringLiteral("kg"), QStringLiteral("40000"));
    const QCommandLineOption takeOver(QStringLiteral("take-over-delay"),
                                      QStringLiteral("Milliseconds between finding no server and listening (tests)."),
                                      QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption hidden(QStringLiteral("no-window"), QStringLiteral("Show no window (tests; needs no display)."));
    // the vehicle that rolls on the control message (tests) and that the window offers first
    const QCommandLineOption axles(QStringLiteral("vehicle"), QStringLiteral("Axle loads of the simulated vehicle, kg, blank-separated."),
                                   QStringLiteral("kg…"));
    const QCommandLineOption spacings(QStringLiteral("spacings"), QStringLiteral("Distances between its axles, m."), QStringLiteral("m…"));
    const QCommandLineOption length(QStringLiteral("scales-length"), QStringLiteral("Length of the scales, m."), QStringLiteral("m"));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("Speed of the vehicle, m/s."), QStringLiteral("m/s"));
    const QCommandLineOption stop(QStringLiteral("stop-seconds"), QStringLiteral("Standing time after each axle came on, s."),
                                  QStringLiteral("s"));
    const QCommandLineOption swing(QStringLiteral("swing-kg"), QStringLiteral("Swing of the platform when an axle comes on, kg."),
                                   QStringLiteral("kg"));
    const QCommandLineOption settle(QStringLiteral("swing-seconds"), QStringLiteral("Time until the swing has died out, s."),
                                    QStringLiteral("s"));
    // what the camera stand-in draws on its snapshots
    const QCommandLineOption plate(QStringLiteral("plate"), QStringLiteral("Number plate of the simulated vehicle."),
                                   QStringLiteral("text"));
    const QCommandLineOption scene(QStringLiteral("scene"),
                                   QStringLiteral("File the scene on the scales is written to for the camera stand-in "
                                                  "(default: $XDG_RUNTIME_DIR/tarvis/scales-scene.json)."),
                                   QStringLiteral("file"));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions); // the station passes "-start"
    parser.addOptions({start, noStatic, autoMode, singleAxle, version, delay, alert, takeOver, hidden, axles, spacings,
                       length, speed, stop, swing, settle, plate, scene});
    // Prints help or an error about unknown options and exits the process when asked to.
    parser.process(*application);

    TZunaServer server;
    server.Settings.Static = !parser.isSet(noStatic);
    server.Settings.Auto = parser.isSet(autoMode);
    server.Settings.Platform = !parser.isSet(singleAxle);
    // Base 0 accepts a prefix, so "0x10" gives 16 and "010" gives 8; text that does not parse
    // gives 0.
    server.Settings.Version = parser.value(version).toLongLong(nullptr, 0);
    // Values that do not parse become 0, so a bad --connect-delay means "connected" follows
    // "connecting" at once.
    server.Settings.ConnectDelayMs = parser.value(delay).toInt();
    server.Settings.AlertWeight = parser.value(alert).toInt();
    server.Settings.TakeOverDelayMs = parser.value(takeOver).toInt();
    if (parser.isSet(axles))
        server.RolledVehicle.AxleWeights = TVehicleSimulator::Integers(parser.value(axles));
    if (parser.isSet(spacings))
        server.RolledVehicle.AxleSpacings = TVehicleSimulator::Reals(parser.value(spacings));
    // Takes the first number of the option's value and keeps the current default when none parses;
    // "1,5" gives 1.5 and "fast" leaves Speed at 1.2.
    const auto real = [&](const QCommandLineOption& option, double& into) {
        if (parser.isSet(option))
            into = TVehicleSimulator::Reals(parser.value(option)).value(0, into);
    };
    real(length, server.RolledScales.Length);
    real(speed, server.RolledScales.Speed);
    real(stop, server.RolledScales.StopSeconds);
    real(settle, server.RolledScales.SwingSeconds);
    // a platform swings when an axle rolls on; 0 for a vehicle that settles at once
    server.RolledScales.SwingKg = parser.isSet(swing) ? parser.value(swing).toInt() : 300;
    QuitOnTerminate(&server); // before the socket appears: whoever finds it may already end the server
    if (!server.Listen()) {
        // For example, when another server already answers on the socket; the exit code 1 tells
        // the caller so.
        std::fprintf(stderr, "zunasrv: %s\n", server.ErrorText().toUtf8().constData());
        return 1;
    }

    // Without --plate the value is empty and the plate stays blank.
    server.SetPlate(parser.value(plate).trimmed());
    // only the server that listens tells the cameras: one that found another running has ended above
    const TSceneWriter sceneWriter(server, parser.isSet(scene) ? parser.value(scene) : TScalesScene::DefaultPath());
    if (!sceneWriter.ErrorText().isEmpty()) // the scales work without it; a camera then sees an empty platform
        std::fprintf(stderr, "zunasrv: %s\n", sceneWriter.ErrorText().toUtf8().constData());

    // Declared after the server, so the window is destroyed before the server and the scene writer
    // it may use.
    std::unique_ptr<TServerWindow> window;
    if (!parser.isSet(hidden)) {
        window = std::make_unique<TServerWindow>(server);
        if (parser.isSet(start))
            window->showMinimized();
        else
            window->show();
    }
    // Runs the event loop until something quits the application, such as a ZT_QUIT message.
    return application->exec();
}
