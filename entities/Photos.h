#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class TQuery;

// The thumbnails' size: what the entry's page of photos shows.
inline constexpr QSize kPhotoThumbSize(240, 135);

// A camera's snapshot of a weighing. Jpeg holds the image exactly as the camera sent it; Sha256 its hash in hex.
struct TPhoto {
    qint64 Id = 0;
    int MsrId = 0;
    int WeighId = 0;    // the weighing (fixation) it was taken at
    int Camera = 0;     // 1–4, the camera's section in config.ini
    QString CameraName;
    QDateTime TakenAt;
    int Width = 0, Height = 0;
    QByteArray Sha256;
    QByteArray Jpeg;
    QByteArray Thumb;   // a small JPEG for lists of photos
    int WeighType = 0, WeighNum = 0; // what the weighing was, when read with it
};

// The hex SHA-256 of an image's bytes.
QByteArray PhotoHash(const QByteArray& jpeg);

// The photos table's statements, and creating it in a database that has none yet (one of an older installation).
QStringList PhotoSchemaStatements(const QSqlDatabase& db);
void EnsurePhotosTable(const QSqlDatabase& db);
bool HasPhotosTable(const QSqlDatabase& db);

// Stores photos of measurement msrId in the transaction running on query's connection: each gets its id and is
// noted for the audit. A failure raises; the caller's transaction takes everything back.
void StorePhotos(TQuery& query, int msrId, std::vector<TPhoto>& photos);
// The same in a transaction of its own (photos that arrive after their measurement was saved).
void StorePhotosOf(int msrId, std::vector<TPhoto>& photos);

// The photos of a measurement with their thumbnails and weighings, not the images: by fixation, then camera.
std::vector<TPhoto> ReadPhotoThumbs(int msrId);
// One photo's image as stored; empty when it is gone.
QByteArray ReadPhotoImage(qint64 photoId);
// What the card prints: the first photo of each camera (1–4) at the vehicle's fixation, or at the last axle or
// bogie; a null image where a camera has none.
std::array<QImage, 4> CardPhotos(int msrId);

// Removes the photos taken before moment; how many went. Audited as a purge when the audit exists.
qint64 PurgePhotos(const QSqlDatabase& db, const QDateTime& before, const QString& operatorName);

// Photos whose image no longer has the hash stored with it (replaced in place): (id, what a person is told).
void CheckPhotoImages(const QSqlDatabase& db, const std::function<void(qint64 id, const QString& text)>& fault);

// The moment format of taken_at: sorts as text, to the millisecond.
QString PhotoMoment(const QDateTime& moment);
