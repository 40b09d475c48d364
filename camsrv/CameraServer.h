#pragma once

#include "Authentication.h"
#include "PlayedCamera.h"
#include "SceneDrawing.h"

#include <QAbstractHttpServer>

// An IP camera over HTTP(S), as the station fetches snapshots from it, with the faults real cameras have:
//   GET /snapshot.jpg  the picture of the scales now (query: name, fault, auth, delay_ms, size for this request)
//   GET /control       changes the defaults (same parameters), answers "ok"
//   GET /stats         "snapshots N": snapshot requests answered 200 image/jpeg (whatever the body turned out
//                      to be), so a test sees whether anything fetched while all was idle
//   GET /scene         the lines the picture shows about the scales
//   GET /quit          ends the camera (from this machine only)
// Every answer is written by hand, so a fault can break HTTP exactly where a broken camera would.
class TCameraServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    TCameraServer(TPlayedCamera defaults, QString scenePath, const QString& user, const QString& password,
                  QObject* parent = nullptr);

    static constexpr qint64 kHugeBytes = 60 * 1024 * 1024;
    static constexpr qint64 kDripAnnouncedBytes = 5000000;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void Snapshot(const QHttpServerRequest& request, QTcpSocket* socket);
    // The answer that comes after the credentials were taken.
    void Deliver(const QHttpServerRequest& request, QTcpSocket* socket, const TPlayedCamera& camera);
    void SendImage(QTcpSocket* socket, const TPlayedCamera& camera);
    QByteArray TakePicture(const TPlayedCamera& camera);
    void Control(const QHttpServerRequest& request, QTcpSocket* socket);
    void Quit(const QHttpServerRequest& request, QTcpSocket* socket);

    TPlayedCamera Defaults;
    QString ScenePath;
    TAuthentication Auth;
    TSceneDrawing Drawing;
    int Snapshots = 0;
};
