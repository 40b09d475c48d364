/*
 * Plays an IP camera for tests of snapshot fetching. handleRequest claims five paths and refuses
 * every method but GET. Snapshot lays the request's query over a copy of Defaults, plays the
 * faults that strike before credentials are checked, then checks them through Auth. Deliver then
 * writes whatever answer the chosen fault calls for. Control changes Defaults for later requests,
 * and Snapshots counts the image answers that /stats reports.
 */
#include "CameraServer.h"

#include "HttpReply.h"
#include "Streams.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

TCameraServer::TCameraServer(TPlayedCamera defaults, QString scenePath, const QString& user, const QString& password,
                             QObject* parent)
    : QAbstractHttpServer(parent), Defaults(std::move(defaults)), ScenePath(std::move(scenePath)),
      Auth(user, password) {}

bool TCameraServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    const bool known = path == QLatin1String("/snapshot.jpg") || path == QLatin1String("/control") ||
                       path == QLatin1String("/stats") || path == QLatin1String("/scene") ||
                       path == QLatin1String("/quit");
    // Returning false leaves unknown paths to QAbstractHttpServer, which answers them through
    // missingHandler with a 404.
    if (!known)
        return false;
    if (request.method() != QHttpServerRequest::Method::Get) {
        Http::Text(socket, 405, QStringLiteral("only GET"), {{"Allow", "GET"}});
        return true;
    }
    if (path == QLatin1String("/snapshot.jpg"))
        Snapshot(request, socket);
    else if (path == QLatin1String("/control"))
        Control(request, socket);
    else if (path == QLatin1String("/stats"))
        Http::Text(socket, 200, QStringLiteral("snapshots %1").arg(Snapshots));
    else if (path == QLatin1String("/scene"))
        Http::Text(socket, 200, TSceneDrawing::Lines(TScalesScene::Read(ScenePath)).join(QLatin1Char('\n')));
    else
        Quit(request, socket);
    return true;
}

void TCameraServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    Http::Text(socket, 404, QStringLiteral("not found"));
}

void TCameraServer::Snapshot(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The query is applied to a copy, so parameters given with one snapshot request never change
    // the defaults that Control sets.
    TPlayedCamera camera = Defaults;
    if (QString error; !camera.Apply(request.query(), &error)) {
        Http::Text(socket, 400, error);
        return;
    }
    // a camera dead at the connection answers nothing, not even a challenge
    if (camera.Fault == QLatin1String("silent"))
        return; // the connection stays open and unanswered until the client gives up
    // The close fault drops the connection without writing a response.
    if (camera.Fault == QLatin1String("close")) {
        socket->disconnectFromHost();
        return;
    }
    if (camera.Fault == QLatin1String("unauthorized")) { // refuses even the right credentials
        Http::Text(socket, 401, QStringLiteral("unauthorized"), {{"WWW-Authenticate", Auth.Challenge(camera.Auth)}});
        return;
    }
    // A failed check fills challenge with the WWW-Authenticate value for the mode, including
    // stale=true for a reused digest nonce.
    if (QByteArray challenge; !Auth.Check(request, camera.Auth, &challenge)) {
        Http::Text(socket, 401, QStringLiteral("unauthorized"), {{"WWW-Authenticate", challenge}});
        return;
    }
    Deliver(request, socket, camera);
}

void TCameraServer::Deliver(const QHttpServerRequest& request, QTcpSocket* socket, const TPlayedCamera& camera) {
    const QString& fault = camera.Fault;
    if (fault == QLatin1String("none")) {
        SendImage(socket, camera);
    } else if (fault == QLatin1String("slow")) {
        // the picture of the moment the answer goes, as a camera that is busy takes it late
        QTimer::singleShot(camera.DelayMs, socket, [this, connection = QPointer<QTcpSocket>(socket), camera] {
            if (connection && connection->state() == QAbstractSocket::ConnectedState)
                SendImage(connection, camera);
        });
    } else if (fault == QLatin1String("drip")) {
        // The head announces kDripAnnouncedBytes with Connection: close, and the body is left to
        // TDrip, started with a fresh picture.
        ++Snapshots;
        socket->write(Http::Head(200, {{"Content-Type", "image/jpeg"},
                                       {"Content-Length", QByteArray::number(kDripAnnouncedBytes)},
                                       {"Connection", "close"}}));
        new TDrip(socket, TakePicture(camera));
    } else if (fault == QLatin1String("error")) {
        Http::Text(socket, 500, QStringLiteral("Внутренняя ошибка камеры"));
    } else if (fault == QLatin1String("redirect")) {
        // to itself, for ever: a client must count its redirections
        Http::Text(socket, 302, QStringLiteral("moved"),
                   {{"Location", request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)}});
    } else if (fault == QLatin1String("html")) {
        // a camera's web interface where its picture should be
        const QString page =
            QStringLiteral(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1 — вход</title></head><body>"
                "<form method=\"post\" action=\"/login\"><p>Пользователь <input name=\"user\"></p>"
                "<p>Пароль <input name=\"password\" type=\"password\"></p><p><button>Войти</button></p></form>"
                "</body></html>")
                .arg(camera.Name.toHtmlEscaped());
        Http::Answer(socket, 200, "text/html; charset=utf-8", page.toUtf8());
    } else if (fault == QLatin1String("broken")) {
        ++Snapshots;
        const QByteArray jpeg = TakePicture(camera);
        // Half of a real JPEG: it starts with FF D8 but lacks its end marker, so only a check for
        // a whole image catches it.
        Http::Answer(socket, 200, "image/jpeg", jpeg.left(jpeg.size() / 2));
    } else if (fault == QLatin1String("garbage")) {
        ++Snapshots;
        QByteArray noise(32 * 1024, Qt::Uninitialized);
        // The 32768 bytes are filled as 8192 random 32-bit words.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        noise[0] = 'G'; // never the start of a JPEG (FF D8), whatever the dice said
        Http::Answer(socket, 200, "image/jpeg", noise);
    } else if (fault == QLatin1String("huge") || fault == QLatin1String("unsized")) {
        ++Snapshots;
        // unsized: no length announced, the body ends when the connection does, as old HTTP allows
        Http::THeaders headers{{"Content-Type", "image/jpeg"}, {"Connection", "close"}};
        // Only huge announces a length, inserted after Content-Type. Unsized relies on Connection:
        // close to end the body.
        if (fault == QLatin1String("huge"))
            headers.insert(1, {"Content-Length", QByteArray::number(kHugeBytes)});
        socket->write(Http::Head(200, headers));
        QByteArray start = TakePicture(camera);
        start.chop(2); // the picture's end marker: the rest of the body belongs to it
        // THugeStream gets the socket, the picture without its end marker, and kHugeBytes (60
        // MiB).
        new THugeStream(socket, start, kHugeBytes);
    }
}

QByteArray TCameraServer::TakePicture(const TPlayedCamera& camera) {
    // The scene file is read again for every picture, so a change to it shows in the next
    // snapshot.
    return TSceneDrawing::Jpeg(
        Drawing.Draw(TScalesScene::Read(ScenePath), camera.Size, camera.Name, QDateTime::currentDateTime()));
}

void TCameraServer::SendImage(QTcpSocket* socket, const TPlayedCamera& camera) {
    // The count goes up here, so a slow answer counts only when it is actually sent.
    ++Snapshots;
    Http::Answer(socket, 200, "image/jpeg", TakePicture(camera));
}

void TCameraServer::Control(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Unlike in Snapshot, the query is applied to Defaults itself and holds for every later
    // request. A bad parameter gets a 400 with its reason.
    if (QString error; !Defaults.Apply(request.query(), &error)) {
        Http::Text(socket, 400, error);
        return;
    }
    Http::Text(socket, 200, QStringLiteral("ok"));
}

void TCameraServer::Quit(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (!request.remoteAddress().isLoopback()) {
        Http::Text(socket, 403, QStringLiteral("only from this machine"));
        return;
    }
    // the answer goes out before the camera ends; a client that never reads does not keep it alive
    connect(socket, &QAbstractSocket::disconnected, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The application ends at whichever comes first: the client's disconnect after it reads the
    // answer, or one second.
    QTimer::singleShot(1000, qApp, &QCoreApplication::quit);
    Http::Text(socket, 200, QStringLiteral("ok"));
}
