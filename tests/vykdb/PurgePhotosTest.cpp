// vykdb purge-photos: the photos older than the days kept go, in the audit by the system user, and nothing else.
#include "AuditBaseline.h"
#include "AuditCapture.h"
#include "AuditTrail.h"
#include "Connection.h"
#include "Installation.h"
#include "Photos.h"
#include "StorageServices.h"

#include <QBuffer>
#include <QImage>

namespace {

QByteArray SmallJpeg(const QColor& colour) {
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A station whose measurement 7 has a photo taken each of these many days ago (ids 1, 2, … in that order, the
// cameras 1 to 4 in turn), stored by the program and so in its audit.
void StorePhotosAged(const TInstallation& station, const QList<int>& ages) {
    ASSERT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    OpenDatabase(station.Settings);
    ForgetAuditState(); // another database's answer is not this one's
    QSqlQuery query(ProgramDatabase());
    for (const char* statement :
         {"begin", "insert into measure values (7, '2025.01.10 08:00:00', 1, 0, 0)",
          "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) values (70, '2025.01.10 08:00:00', 1, 0, 0, 0, 40000, 0, 0, 7)"})
        ASSERT_TRUE(query.exec(QString::fromUtf8(statement))) << statement;
    AppendBaseline(ProgramDatabase(), QStringLiteral("станция"));
    ASSERT_TRUE(query.exec(QStringLiteral("commit")));
    std::vector<TPhoto> photos;
    for (const int age : ages) {
        TPhoto photo;
        photo.WeighId = 70;
        photo.Camera = int(photos.size()) % 4 + 1;
        photo.CameraName = QStringLiteral("Въезд");
        photo.TakenAt = QDateTime::currentDateTime().addDays(-age);
        photo.Jpeg = SmallJpeg(QColor::fromHsv(age % 360, 200, 200));
        photo.Thumb = photo.Jpeg;
        photo.Width = 64;
        photo.Height = 36;
        photos.push_back(photo);
    }
    StorePhotosOf(7, photos);
    CloseDatabase();
}

// The ids of the photos left, in order.
QList<int> PhotosLeft(const TInstallation& station) {
    QList<int> ids;
    {
        QSqlQuery query(station.Db());
        EXPECT_TRUE(query.exec(QStringLiteral("select id from photos order by id")));
        while (query.next())
            ids.append(query.value(0).toInt());
    }
    CloseDatabase(QStringLiteral("installation"));
    return ids;
}

int Count(const TInstallation& station, const QString& statement) {
    int count = -1;
    {
        QSqlQuery query(station.Db());
        if (query.exec(statement) && query.next())
            count = query.value(0).toInt();
    }
    CloseDatabase(QStringLiteral("installation"));
    return count;
}

QString ReadLog(const TInstallation& station) {
    QFile file(station.Path(QStringLiteral("vykdb.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Photos a day either side of each limit: a year kept by default, then --days 30, then keep_days=5 of config.ini;
// each run removes the photos older than that and no other, says and logs how many, and the audit stays whole.
TEST(PurgePhotos, RemovesOnlyThePhotosOlderThanTheDaysKeptAndTheAuditStaysWhole) {
    TInstallation station(Backend::Sqlite);
    StorePhotosAged(station, {366, 364, 31, 29, 6, 4});
    ASSERT_EQ(PhotosLeft(station), (QList<int>{1, 2, 3, 4, 5, 6}));
    const TVykdbResult before = station.Run({QStringLiteral("verify")});
    ASSERT_EQ(before.ExitCode, 0) << before.Output.toStdString();

    const struct {
        const char* What;
        QByteArray Config; // config.ini, when the case writes one
        QStringList Arguments;
        int Removed;
        QList<int> Left;
    } cases[] = {
        {"a year by default", {}, {}, 1, {2, 3, 4, 5, 6}},
        {"--days", {}, {QStringLiteral("--days"), QStringLiteral("30")}, 2, {4, 5, 6}},
        {"keep_days of config.ini", "[photos]\nkeep_days=5\n", {}, 2, {6}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        if (!test.Config.isEmpty())
            station.Write(QStringLiteral("cfg/config.ini"), test.Config);
        const TVykdbResult purge = station.Run(QStringList{QStringLiteral("purge-photos")} + test.Arguments);
        EXPECT_EQ(purge.ExitCode, 0) << purge.Output.toStdString();
        EXPECT_TRUE(purge.Output.contains(QStringLiteral("vykdb: removed %1 photo(s) taken before").arg(test.Removed)))
            << purge.Output.toStdString();
        const QString lastLogged = ReadLog(station).trimmed().section(QLatin1Char('\n'), -1);
        EXPECT_TRUE(lastLogged.contains(QStringLiteral("vykdb purge-photos: удалено снимков: %1,").arg(test.Removed)))
            << lastLogged.toStdString();
        EXPECT_EQ(PhotosLeft(station), test.Left);
        const TVykdbResult verify = station.Run({QStringLiteral("verify")});
        EXPECT_EQ(verify.ExitCode, 0) << verify.Output.toStdString();
        EXPECT_FALSE(verify.Output.contains(QStringLiteral("вне программы"))) << verify.Output.toStdString();
    }
    // each photo removed is on record as purged, by the user who ran the tool
    EXPECT_EQ(Count(station, QStringLiteral("select count(*) from audit where tbl = 'photos' and act = '%1' and operator = '%2'")
                                 .arg(AuditAct::PhotoPurge, SystemUserName())),
              5);
    const TVykdbResult none = station.Run({QStringLiteral("purge-photos")});
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_TRUE(none.Output.contains(QStringLiteral("vykdb: removed 0 photo(s)"))) << none.Output.toStdString();
}

// A number of days given wrong removes nothing: on the command line it is a wrong call, in config.ini a failure.
TEST(PurgePhotos, ANumberOfDaysGivenWrongRemovesNothing) {
    TInstallation station(Backend::Sqlite);
    StorePhotosAged(station, {400});
    const struct {
        QByteArray Config;
        QStringList Arguments;
        int ExitCode;
        const char* Said;
    } cases[] = {
        {{}, {QStringLiteral("--days"), QStringLiteral("0")}, 64, "--days must be a whole number of days from 1"},
        {{}, {QStringLiteral("--days"), QStringLiteral("год")}, 64, "not «год»"},
        {{}, {QStringLiteral("--days")}, 64, "usage: vykdb"},
        {{}, {QStringLiteral("--keep"), QStringLiteral("30")}, 64, "usage: vykdb"},
        {"[photos]\nkeep_days=-1\n", {}, 1, "keep_days of [photos] in config.ini must be a whole number"},
        {"[photos]\nkeep_days=forever\n", {}, 1, "not «forever»"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Said);
        station.Write(QStringLiteral("cfg/config.ini"), test.Config);
        const TVykdbResult purge = station.Run(QStringList{QStringLiteral("purge-photos")} + test.Arguments);
        EXPECT_EQ(purge.ExitCode, test.ExitCode) << purge.Output.toStdString();
        EXPECT_TRUE(purge.Output.contains(QString::fromUtf8(test.Said))) << purge.Output.toStdString();
        EXPECT_EQ(PhotosLeft(station), QList<int>{1});
    }
}
