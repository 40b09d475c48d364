// camsrv: a stand-in for the IP cameras of a weighing station. It serves snapshots of the scales, drawn from what
// the scales server says stands on them, over HTTP or HTTPS, and plays the faults of real cameras on request.
#include "CameraServer.h"
#include "QuitOnTerminate.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrlQuery>
#include <csignal>
#include <cstdio>

namespace {

// Prints the message on stderr and gives exit code 1, so callers can write return Fail(...).
int Fail(const QString& text) {
    std::fprintf(stderr, "camsrv: %s\n", text.toUtf8().constData());
    return 1;
}

// On failure gives an empty result and puts the path and reason in error; on success error is left
// as it was, which main relies on when it checks that error is still empty.
QByteArray ReadAll(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    return file.readAll();
}

} // namespace

int main(int argc, char** argv) {
    // text on a picture needs the GUI application, a camera needs no display
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("camsrv"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in IP camera for the Тарвис weighing station."));
    parser.addHelpOption();
    // The name, auth, fault and delay options take their defaults from TPlayedCamera's initial
    // values, so the help text shows what an unset option means.
    const TPlayedCamera defaults;
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 for any free one."),
                                  QStringLiteral("n"), QStringLiteral("8765"));
    const QCommandLineOption portFile(QStringLiteral("port-file"),
                                      QStringLiteral("Write the port listened on to this file once listening (tests)."),
                                      QStringLiteral("file"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Camera name shown on the picture."),
                                  QStringLiteral("name"), defaults.Name);
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Picture size, WIDTHxHEIGHT."),
                                  QStringLiteral("WxH"), QStringLiteral("1280x720"));
    const QCommandLineOption auth(QStringLiteral("auth"), QStringLiteral("Authentication: none, basic or digest."),
                                  QStringLiteral("mode"), defaults.Auth);
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name the camera accepts."),
                                  QStringLiteral("name"), QStringLiteral("admin"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password the camera accepts."),
                                      QStringLiteral("password"), QStringLiteral("camera"));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("Fault to play on snapshots: %1.").arg(TPlayedCamera::Faults().join(QStringLiteral(", "))),
        QStringLiteral("mode"), defaults.Fault);
    const QCommandLineOption delay(QStringLiteral("delay-ms"), QStringLiteral("How long the slow fault takes, ms."),
                                   QStringLiteral("ms"), QString::number(defaults.DelayMs));
    const QCommandLineOption cert(QStringLiteral("tls-cert"),
                                  QStringLiteral("Serve HTTPS with this certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("The certificate's private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption scene(QStringLiteral("scene"),
                                   QStringLiteral("Scene file written by zunasrv "
                                                  "(default: $XDG_RUNTIME_DIR/tarvis/scales-scene.json)."),
                                   QStringLiteral("file"));
    parser.addOptions({listen, port, portFile, name, size, auth, user, password, fault, delay, cert, key, scene});
    parser.process(application);

    // the command line sets the defaults as /control would
    TPlayedCamera camera;
    // All five keys are always present because each option has a default. Sending them through
    // Apply checks the command line by the same rules as a query: an unknown fault or --size 5x5
    // exits with Apply's reason.
    QUrlQuery options;
    options.addQueryItem(QStringLiteral("name"), parser.value(name));
    options.addQueryItem(QStringLiteral("size"), parser.value(size));
    options.addQueryItem(QStringLiteral("auth"), parser.value(auth));
    options.addQueryItem(QStringLiteral("fault"), parser.value(fault));
    options.addQueryItem(QStringLiteral("delay_ms"), parser.value(delay));
    if (QString error; !camera.Apply(options, &error))
        return Fail(error);
    bool portOk = false;
    // toUInt refuses signs and text; 0 is allowed and asks for any free port.
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535)
        return Fail(QStringLiteral("--port must be 0 to 65535"));
    // QHostAddress parses only literal addresses, so a host name such as localhost gives a null
    // address and is refused.
    const QHostAddress address(parser.value(listen));
    if (address.isNull())
        return Fail(QStringLiteral("--listen needs an IP address: %1").arg(parser.value(listen)));

    // The server is created before TLS is set up and before listen, so sslSetup can configure it
    // before any client connects.
    TCameraServer server(camera, parser.isSet(scene) ? parser.value(scene) : TScalesScene::DefaultPath(),
                         parser.value(user), parser.value(password));
    // Either TLS option alone turns HTTPS on, and the check below then demands both.
    const bool tls = parser.isSet(cert) || parser.isSet(key);
    if (tls) {
        if (!parser.isSet(cert) || !parser.isSet(key))
            return Fail(QStringLiteral("HTTPS needs both --tls-cert and --tls-key"));
        QString error;
        const QByteArray certificateData = ReadAll(parser.value(cert), &error);
        // The key is read only if the certificate was, so error holds the first failure.
        const QByteArray keyData = error.isEmpty() ? ReadAll(parser.value(key), &error) : QByteArray();
        if (!error.isEmpty())
            return Fail(error);
        const QSslCertificate certificate(certificateData, QSsl::Pem);
        // The key is tried as RSA, then as EC; a key of any other kind stays null and is refused
        // below.
        QSslKey privateKey(keyData, QSsl::Rsa, QSsl::Pem);
        if (privateKey.isNull())
            privateKey = QSslKey(keyData, QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || privateKey.isNull())
            return Fail(
                QStringLiteral("%1, %2: not a PEM certificate and key").arg(parser.value(cert), parser.value(key)));
        server.sslSetup(certificate, privateKey);
    }
    QuitOnTerminate(&server);
    std::signal(SIGPIPE, SIG_IGN); // a client gone mid-answer is an error on that connection, not the end
    // A zero result is taken as a failure to listen.
    const quint16 bound = server.listen(address, quint16(portNumber));
    if (bound == 0)
        return Fail(QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(portNumber));
    if (parser.isSet(portFile)) { // whole or not at all: a test polling the file never reads half a number
        // QSaveFile writes to a temporary file and puts it in place only on commit.
        QSaveFile file(parser.value(portFile));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(bound) + '\n') < 0 || !file.commit())
            return Fail(QStringLiteral("%1: %2").arg(parser.value(portFile), file.errorString()));
    }
    // Printed only after the port file is written, so whoever reads either one finds the server
    // already listening.
    std::fprintf(stderr, "camsrv: %s://%s:%u/snapshot.jpg\n", tls ? "https" : "http",
                 address.toString().toUtf8().constData(), unsigned(bound));
    return application.exec();
}
