#pragma once

#include "CameraSettings.h"
#include "Photos.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// What one camera answered to one request.
struct TSnapshot {
    TCameraSettings Camera;
    quint64 Tag = 0;
    bool Ok = false;
    QString Error;           // why there is no photo, for a person: "не отвечает за 2000 мс", "HTTP 401 …"
    TPhoto Photo;            // with Ok: the image as sent, its hash, size, thumbnail and moment
    qint64 Milliseconds = 0; // from the request to the image in memory
};

// An answer in words: "1280×720, 85 КБ за 43 мс", or the reason there is no photo.
QString SnapshotSummary(const TSnapshot& snapshot);

// One snapshot request to one camera over manager, with the camera's time bound, size limit, password and trusted
// certificate; ends by calling done once and deleting itself. Lives in the thread of manager.
class TSnapshotFetch : public QObject {
    Q_OBJECT
public:
    TSnapshotFetch(QNetworkAccessManager& manager, TCameraSettings camera, quint64 tag,
                   std::function<void(TSnapshot)> done);
    void Start();

private:
    // The bytes checked as a whole JPEG image and turned into a photo (hash, size, thumbnail); false with the
    // reason when they are no image or a damaged one.
    static bool MakePhoto(const QByteArray& bytes, const QString& contentType, TPhoto& photo, QString& error);
    void Fail(const QString& error);
    void Finish(TSnapshot snapshot);
    void Received();
    void Ended();
    QString ReplyError() const;

    QNetworkAccessManager& Manager;
    TCameraSettings Camera;
    quint64 Tag;
    std::function<void(TSnapshot)> Done;
    QPointer<QNetworkReply> Reply;
    QByteArray Bytes;
    QTimer Deadline;
    QElapsedTimer Clock;
    QDateTime Moment;
    QString Password, PasswordProblem;
    QString SslProblem;
    int AuthenticationAsked = 0;
    bool HeadersSeen = false;
    bool Over = false;
};
