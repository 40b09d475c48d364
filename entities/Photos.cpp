/*
 * Keeps camera snapshots of weighings in the photos table, one row per image with the hex SHA-256
 * of its bytes and the moment as sortable text. The table is created on demand, and photos are
 * stored inside the measurement's transaction or one of their own. A save run again skips rows
 * already there. Readers return them by weighing and camera, and the card picks one image per
 * camera. Old photos are purged with an audit record each, and the stored hashes can be checked
 * against the images.
 */
#include "Photos.h"

#include "AuditBaseline.h"
#include "AuditCapture.h"
#include "AuditTrail.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "Query.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "StorageServices.h"
#include "Transaction.h"
#include "TransactionScope.h"
#include "Weighing.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The column order is relied on by index: PhotoOf reads 0 to 8, and ReadPhotos reads the
// weighing's type and number at 9 and 10 and the thumbnail at 11 after them.
const QString kPhotoColumns = QStringLiteral("p.id, p.msr_id, p.weigh_id, p.camera, p.camera_name, p.taken_at, p.width, "
                                             "p.height, p.sha256");

[[noreturn]] void Fail(const QString& what, const QSqlQuery& query) {
    throw Exception(QStringLiteral("Снимки: %1: %2").arg(what, DriverText(query.lastError())).toStdString());
}

TPhoto PhotoOf(const QSqlQuery& row) {
    TPhoto photo;
    photo.Id = row.value(0).toLongLong();
    photo.MsrId = row.value(1).toInt();
    photo.WeighId = row.value(2).toInt();
    photo.Camera = row.value(3).toInt();
    photo.CameraName = row.value(4).toString();
    // Parses the same format PhotoMoment writes; a text in any other format gives an invalid
    // QDateTime rather than a failure.
    photo.TakenAt = QDateTime::fromString(row.value(5).toString(), QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
    photo.Width = row.value(6).toInt();
    photo.Height = row.value(7).toInt();
    photo.Sha256 = row.value(8).toByteArray();
    return photo;
}

} // namespace

// The hex text form, 64 ASCII characters, is what StorePhotos writes into sha256 and what
// CheckPhotoImages compares against.
QByteArray PhotoHash(const QByteArray& jpeg) { return QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex(); }

// Fields run from year down to millisecond, each zero-padded, so comparing the texts orders them
// like the moments; PurgePhotos' "taken_at < ?" depends on it.
QString PhotoMoment(const QDateTime& moment) { return moment.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz")); }

QStringList PhotoSchemaStatements(const QSqlDatabase& db) { return TSqlDialect::Of(db).SchemaStatements(BuiltInPhotoSchema()); }

bool HasPhotosTable(const QSqlDatabase& db) { return TSqlDialect::Of(db).TableExists(db, QStringLiteral("photos")); }

// Checked once before any transaction, so the usual case, a table already there, takes no lock.
void EnsurePhotosTable(const QSqlDatabase& db) {
    if (HasPhotosTable(db))
        return;
    QSqlQuery query(db);
    const auto run = [&](const QString& statement) {
        if (!RunWatched(query, statement))
            throw Exception(QStringLiteral("Таблица снимков не создана: %1\nSQL : %2")
                                .arg(DriverText(query.lastError()), statement)
                                .toStdString());
    };
    // The table's statements run between the dialect's begin statement and Commit. The second
    // lambda is how the scope rolls back, so a failure part way leaves no half-made table.
    TTransactionScope creating(run, [&] { query.exec(QStringLiteral("ROLLBACK")); }, TSqlDialect::Of(db).BeginStatement());
    if (HasPhotosTable(db)) { // another station made it meanwhile
        creating.End();
        return;
    }
    for (const QString& statement : PhotoSchemaStatements(db))
        run(statement);
    creating.Commit();
}

void StorePhotos(TQuery& query, int msrId, std::vector<TPhoto>& photos) {
    if (photos.empty())
        return;
    // photo ids are allocated under the measurements' lock: a station may add photos but not lock their table the
    // way a writer of it would (it may not change them), and every photo is stored with its measurement anyway
    TTransaction::LockTable(QStringLiteral("measure"));
    // One max(id)+1 for the whole batch, then consecutive ids: with 41 the highest, two new photos
    // get 42 and 43. Only an inserted photo uses up an id.
    int id = query.AllocateId(QStringLiteral("photos"));
    for (TPhoto& photo : photos) {
        // the hash of the bytes stored, whatever the caller said: the check compares exactly these
        const QByteArray hash = PhotoHash(photo.Jpeg);
        const QString moment = PhotoMoment(photo.TakenAt);
        // a save run again after a COMMIT whose answer was lost finds its photos already there
        query.SetSQL(QStringLiteral("select count(*) as found from photos where msr_id = :msr_id and weigh_id = :weigh_id "
                                    "and camera = :camera and taken_at = :taken_at"));
        query.SetParam(QStringLiteral("msr_id"), msrId);
        query.SetParam(QStringLiteral("weigh_id"), photo.WeighId);
        query.SetParam(QStringLiteral("camera"), photo.Camera);
        query.SetParam(QStringLiteral("taken_at"), moment);
        query.Open();
        // A photo counts as stored when a row has the same measurement, weighing, camera and
        // moment. It is skipped with its fields as the caller gave them and takes no id.
        const bool stored = query.GetInt(QStringLiteral("found")) > 0;
        query.CloseQuery();
        if (stored)
            continue;
        // Noted as a new row before the insert, in the same transaction.
        NoteRowChange(QStringLiteral("photos"), id, true);
        query.SetSQL(QStringLiteral("insert into photos (id, msr_id, weigh_id, camera, camera_name, taken_at, width, height, "
                                    "sha256, image, thumb) values (:id, :msr_id, :weigh_id, :camera, :camera_name, "
                                    ":taken_at, :width, :height, :sha256, :image, :thumb)"));
        query.SetParam(QStringLiteral("id"), id);
        query.SetParam(QStringLiteral("msr_id"), msrId);
        query.SetParam(QStringLiteral("weigh_id"), photo.WeighId);
        query.SetParam(QStringLiteral("camera"), photo.Camera);
        // a null text or byte array binds as NULL, which the columns refuse: an unnamed camera's name is empty
        query.SetParam(QStringLiteral("camera_name"), photo.CameraName.isNull() ? QStringLiteral("") : photo.CameraName.left(40));
        query.SetParam(QStringLiteral("taken_at"), moment);
        query.SetParam(QStringLiteral("width"), photo.Width);
        query.SetParam(QStringLiteral("height"), photo.Height);
        query.SetParam(QStringLiteral("sha256"), QString::fromLatin1(hash));
        query.SetParam(QStringLiteral("image"), photo.Jpeg.isNull() ? QByteArray("") : photo.Jpeg);
        query.SetParam(QStringLiteral("thumb"), photo.Thumb.isNull() ? QByteArray("") : photo.Thumb);
        query.Exec();
        // Id, measurement and hash are set on the caller's photo only after its insert succeeded.
        photo.Id = id++;
        photo.MsrId = msrId;
        photo.Sha256 = hash;
    }
}

// Works on a copy so a rerun of the transaction starts again from the photos as given. The
// caller's vector is replaced only when the transaction has finished; if it raises, photos stay as
// they were.
void StorePhotosOf(int msrId, std::vector<TPhoto>& photos) {
    TQuery query;
    std::vector<TPhoto> stored;
    RunTransaction([&] {
        stored = photos; // a transaction run again starts from the photos as they came
        StorePhotos(query, msrId, stored);
    });
    photos = std::move(stored);
}

namespace {

// The photos of a measurement with their weighings, and their thumbnails when asked: the card chooses without them.
std::vector<TPhoto> ReadPhotos(int msrId, bool withThumbs) {
    std::vector<TPhoto> photos;
    QSqlDatabase db = ProgramDatabase();
    // A database of an older installation without the table simply has no photos.
    if (!HasPhotosTable(db))
        return photos;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A left join: a photo whose weighing row is gone still reads, with type and number NULL,
    // which toInt turns into 0.
    query.prepare(QStringLiteral("select %1, w.type, w.num%2 from photos p left join weighs w on w.id = p.weigh_id "
                                 "where p.msr_id = ? order by p.weigh_id, p.camera, p.id")
                      .arg(kPhotoColumns, withThumbs ? QStringLiteral(", p.thumb") : QString()));
    query.addBindValue(msrId);
    if (!RunWatched(query))
        Fail(QStringLiteral("не прочитаны"), query);
    while (query.next()) {
        TPhoto photo = PhotoOf(query);
        photo.WeighType = query.value(9).toInt();
        photo.WeighNum = query.value(10).toInt();
        if (withThumbs)
            photo.Thumb = query.value(11).toByteArray();
        photos.push_back(std::move(photo));
    }
    return photos;
}

} // namespace

std::vector<TPhoto> ReadPhotoThumbs(int msrId) { return ReadPhotos(msrId, true); }

QByteArray ReadPhotoImage(qint64 photoId) {
    QSqlQuery query(ProgramDatabase());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select image from photos where id = ?"));
    query.addBindValue(photoId);
    if (!RunWatched(query))
        Fail(QStringLiteral("снимок не прочитан"), query);
    return query.next() ? query.value(0).toByteArray() : QByteArray();
}

std::array<QImage, 4> CardPhotos(int msrId) {
    std::array<QImage, 4> images;
    const std::vector<TPhoto> photos = ReadPhotos(msrId, false);
    // the vehicle's fixation when it was weighed whole, else its last axle or bogie: the whole lorry is in view
    int chosen = 0, lastNum = -1;
    for (const TPhoto& photo : photos) {
        if (photo.WeighType == WEIGHING_VEHICLE) {
            chosen = photo.WeighId;
            break;
        }
        if (photo.WeighNum > lastNum || (photo.WeighNum == lastNum && photo.WeighId > chosen)) {
            lastNum = photo.WeighNum;
            chosen = photo.WeighId;
        }
    }
    // Rows come ordered by weighing, camera and id, so each slot takes the lowest-id photo of its
    // camera. Cameras outside 1 to 4 are passed over. An image gone or not JPEG leaves a null
    // QImage.
    for (const TPhoto& photo : photos)
        if (photo.WeighId == chosen && photo.Camera >= 1 && photo.Camera <= 4 && images[size_t(photo.Camera - 1)].isNull())
            images[size_t(photo.Camera - 1)] = QImage::fromData(ReadPhotoImage(photo.Id), "JPEG");
    return images;
}

// Returns 0 without touching anything when the table is absent; otherwise the number of rows the
// delete reports.
qint64 PurgePhotos(const QSqlDatabase& db, const QDateTime& before, const QString& operatorName) {
    if (!HasPhotosTable(db))
        return 0;
    QSqlQuery query(db);
    const auto run = [&](const QString& statement) {
        if (!RunWatched(query, statement))
            throw Exception(QStringLiteral("Старые снимки не удалены: %1\nSQL : %2")
                                .arg(DriverText(query.lastError()), statement)
                                .toStdString());
    };
    TTransactionScope purging(run, [&] { query.exec(QStringLiteral("ROLLBACK")); }, TSqlDialect::Of(db).BeginStatement());
    const QString moment = PhotoMoment(before);
    // each photo removed is audited with what it was, so the check knows it went by the program's hand
    QList<TAuditRecord> records;
    const bool audited = HasAuditTables(db);
    if (audited) {
        const TAuditActor actor = AuditActor();
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        // The same condition as the delete below, run first so each row's content can be recorded
        // before it goes.
        rows.prepare(AuditRowSelect(QStringLiteral("photos")) + QStringLiteral(" where taken_at < ? order by id"));
        rows.addBindValue(moment);
        if (!RunWatched(rows))
            Fail(QStringLiteral("не прочитаны"), rows);
        while (rows.next()) {
            TAuditRecord record;
            record.At = AuditMoment();
            record.Station = actor.Station;
            record.Operator = operatorName;
            record.Act = AuditAct::PhotoPurge;
            record.Table = QStringLiteral("photos");
            record.RowId = rows.value(0).toLongLong();
            record.Before = AuditRowText(QStringLiteral("photos"), rows.record());
            records.append(std::move(record));
        }
    }
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("delete from photos where taken_at < ?"));
    remove.addBindValue(moment);
    if (!RunWatched(remove))
        Fail(QStringLiteral("не удалены"), remove);
    const qint64 removed = remove.numRowsAffected();
    // The records are appended after the delete and before Commit, in the same transaction as the
    // rows they describe.
    if (audited)
        AppendAudit(db, records);
    purging.Commit();
    return removed;
}

// Reads every photo, recomputes the hash of its stored bytes and calls fault for each mismatch.
// Blanks around the stored hash are ignored. An empty image is compared by the hash of no bytes.
void CheckPhotoImages(const QSqlDatabase& db, const std::function<void(qint64 id, const QString& text)>& fault) {
    if (!HasPhotosTable(db))
        return;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!RunWatched(query, QStringLiteral("select id, sha256, image from photos order by id")))
        Fail(QStringLiteral("не прочитаны"), query);
    while (query.next())
        if (PhotoHash(query.value(2).toByteArray()) != query.value(1).toByteArray().trimmed())
            fault(query.value(0).toLongLong(), QStringLiteral("изображение заменено: его SHA-256 не совпадает с записанной при съёмке"));
}
