// The station with cameras: snapshots at every fixation in the background, stored with the measurement and in the
// audit; a failing camera is said and the weighing goes on.
#include "AuditVerify.h"
#include "CamsrvProcess.h"
#include "Photos.h"
#include "StationFixture.h"

#include <QCryptographicHash>
#include <QTabWidget>
#include <QToolButton>
#include <QSqlQuery>
#include <memory>

namespace {

class StationPhotos : public ScalesByHandTest {
protected:
    // One camsrv process serves every test of the suite; Port() stays 0 when it never started, and
    // PrepareWithCameras checks for that before writing any configuration.
    static void SetUpTestSuite() { Cameras = std::make_unique<TCamsrvProcess>(); }
    static void TearDownTestSuite() { Cameras.reset(); }

    // A station on platform scales with these cameras: (name, camsrv query, time-out).
    void PrepareWithCameras(const QList<std::tuple<QString, QString, int>>& cameras) {
        // A failed ASSERT here returns only from this helper, so the calling test has to stop on
        // its own; no camera sections are written.
        ASSERT_NE(Cameras->Port(), 0) << "camsrv did not start";
        WriteConfig(QStringLiteral("/nonexistent/zunasrv"), QString());
        int number = 0;
        for (const auto& [name, query, timeout] : cameras) {
            // Sections are numbered from 1 in list order, and the camera column of the stored
            // photos follows this order: the first camera listed is camera 1.
            const QString section = QStringLiteral("camera%1").arg(++number);
            Config->WriteString(section, QStringLiteral("name"), name);
            Config->WriteString(section, QStringLiteral("url"), Cameras->Url(query));
            Config->WriteString(section, QStringLiteral("user"), QStringLiteral("admin"));
            Config->WriteString(section, QStringLiteral("password"), QStringLiteral("camera"));
            Config->WriteInteger(section, QStringLiteral("timeout_ms"), timeout);
        }
        CreateStation();
        // The link, static and platform flags are set by hand before SetSupportedModes and
        // RefreshModes, so the modes are worked out from these values.
        Station->Scales.LinkState = LINK_SERVER | LINK_SCALES;
        Station->Scales.CanStatic = true;
        Station->Scales.IsPlatform = true;
        Station->SetSupportedModes();
        Station->RefreshModes();
        Station->Scales.PollTimer.stop();
        // The axle tab is made current so that FixAxleBtn can be used.
        Station->FixPageControl->setCurrentWidget(Station->FixAxleTabSheet);
    }

    void FixAxle(int kilograms) {
        Weigh(kilograms);
        // A failed ASSERT returns only from FixAxle, not from the test.
        ASSERT_TRUE(Station->FixAxleBtn->isEnabled());
        Station->FixAxleBtnClick();
    }

    int SavedId() {
        QSqlQuery query(Db);
        // Gives 0 when the query fails, and also when the table is empty, since max of no rows is
        // NULL and NULL converts to 0.
        return query.exec(QStringLiteral("select max(id) from measure")) && query.next() ? query.value(0).toInt() : 0;
    }

    // The stored photos: (measurement, weighing, camera), each checked against its hash.
    QList<std::tuple<int, int, int>> StoredPhotos() {
        QList<std::tuple<int, int, int>> photos;
        QSqlQuery query(Db);
        // Ordering by weigh_id and then camera makes the list comparable with the expected one,
        // whatever order the snapshots arrived in.
        EXPECT_TRUE(query.exec(QStringLiteral("select msr_id, weigh_id, camera, sha256, image from photos order by weigh_id, camera")));
        while (query.next()) {
            photos.append({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()});
            // A hash that does not match is reported as a non-fatal failure; the row is still
            // added to the list.
            EXPECT_EQ(query.value(3).toByteArray(), PhotoHash(query.value(4).toByteArray()));
        }
        return photos;
    }

    QList<int> WeighingsOf(int msrId) {
        QList<int> ids;
        QSqlQuery query(Db);
        // Only weighings of type 3 are taken, in num order, so axles[0] is the one with the lowest
        // num.
        EXPECT_TRUE(query.exec(QStringLiteral("select id from weighs where msr_id = %1 and type = 3 order by num").arg(msrId)));
        while (query.next())
            ids.append(query.value(0).toInt());
        return ids;
    }

    QStringList AuditFaults() {
        QStringList faults;
        TAuditHead last;
        // The lambda runs once for each fault, so an empty list means the check found nothing.
        VerifyAudit(Db, [&](const TAuditFault& fault) { faults.append(AuditFaultLine(fault)); }, last);
        return faults;
    }

    static inline std::unique_ptr<TCamsrvProcess> Cameras;
};
STATION_TEST_SUITE(StationPhotos);

TEST_P(StationPhotos, ThreeCamerasAtEachFixationAreStoredWithTheirWeighingAndTheCheckFindsAPhotoSwappedOrGone) {
    PrepareWithCameras({{QStringLiteral("Въезд"), QStringLiteral("name=Въезд"), 2000},
                        {QStringLiteral("Весовая"), QStringLiteral("auth=digest"), 2000},
                        {QStringLiteral("Выезд"), QStringLiteral("size=640x360"), 2000}});
    FixAxle(6000);
    FixAxle(7000);
    // Two fixations times three cameras gives 6 photos. The snapshots are taken in the background,
    // so the test waits up to 5 s for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Station->Session.Photos.size() == 6; }, 5000));
    EXPECT_TRUE(Station->CameraLbl->isHidden());
    ASSERT_TRUE(Station->SaveBtnClick());
    const int saved = SavedId();
    const QList<int> axles = WeighingsOf(saved);
    ASSERT_EQ(axles.size(), 2);
    EXPECT_EQ(StoredPhotos(), (QList<std::tuple<int, int, int>>{{saved, axles[0], 1}, {saved, axles[0], 2}, {saved, axles[0], 3},
                                                                 {saved, axles[1], 1}, {saved, axles[1], 2}, {saved, axles[1], 3}}));
    EXPECT_TRUE(Station->Session.Photos.empty()) << "the next measurement starts without them";
    EXPECT_EQ(AuditFaults(), QStringList());

    // an image replaced in place, its hash left as it was; a photo removed: both outside the program
    QSqlQuery change(Db);
    ASSERT_TRUE(change.exec(QStringLiteral("select min(id), max(id) from photos")) && change.next());
    const qint64 first = change.value(0).toLongLong(), last = change.value(1).toLongLong();
    // finish() releases the select's result before the same query object is prepared again.
    change.finish();
    change.prepare(QStringLiteral("update photos set image = ? where id = ?"));
    change.addBindValue(QByteArray::fromHex("ffd8ffd9"));
    change.addBindValue(first);
    ASSERT_TRUE(change.exec());
    ASSERT_TRUE(change.exec(QStringLiteral("delete from photos where id = %1").arg(last)));
    // The expected list has the removed row (the highest id) first, then the replaced one (the
    // lowest id).
    EXPECT_EQ(AuditFaults(),
              (QStringList{QStringLiteral("photos №%1: удалено вне программы").arg(last),
                           QStringLiteral("photos №%1: изображение заменено: его SHA-256 не совпадает с записанной при съёмке").arg(first)}));
}

TEST_P(StationPhotos, FailingCamerasAreSaidOnceWhileTheWeighingGoesOnAndALatePhotoJoinsItsSavedEntry) {
    // The slow camera answers after 600 ms, within its 3000 ms time-out. The silent one passes its
    // 500 ms time-out. The html one sends no JPEG, so only camera 1 gives photos: one per
    // fixation.
    PrepareWithCameras({{QStringLiteral("Въезд"), QStringLiteral("fault=slow&delay_ms=600"), 3000},
                        {QStringLiteral("Выезд"), QStringLiteral("fault=silent"), 500},
                        {QStringLiteral("Табло"), QStringLiteral("fault=html"), 2000}});
    FixAxle(6000);
    FixAxle(7000);
    // saved at once: no camera has answered yet, and none is waited for
    ASSERT_TRUE(Station->SaveBtnClick());
    const int saved = SavedId();
    EXPECT_TRUE(StoredPhotos().isEmpty());
    const QList<int> axles = WeighingsOf(saved);
    ASSERT_EQ(axles.size(), 2);
    // The database is polled until both late photos of camera 1 have joined the entry that was
    // already saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredPhotos().size() == 2; }, 5000));
    EXPECT_EQ(StoredPhotos(), (QList<std::tuple<int, int, int>>{{saved, axles[0], 1}, {saved, axles[1], 1}}));
    EXPECT_TRUE(Station->CameraLbl->isVisible());
    EXPECT_TRUE(Station->CameraLbl->text().startsWith(
        QStringLiteral("камера «Выезд» не отвечает; камера «Табло»: прислала не изображение JPEG, а text/html")))
        << Station->CameraLbl->text().toStdString();

    // a measurement reset before its photos came keeps none of them
    int answers = 0;
    quint64 fixation = 0;
    QObject::connect(Station->Cameras.get(), &TCameraShots::Answered, [&](const TSnapshot& snapshot) {
        // Only answers tagged with this fixation's weighing id are counted; answers still due from
        // the earlier measurement are ignored.
        answers += snapshot.Tag == fixation ? 1 : 0;
    });
    FixAxle(6500);
    fixation = quint64(Station->Session.LastWeighingId);
    Station->ResetMeasurement();
    // Each of the three cameras answers once, failures included.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 3; }, 5000)) << "the slow camera's photo came";
    // Lets any handling queued behind Answered run before the stored photos are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredPhotos().size(), 2);
    EXPECT_EQ(AuditFaults(), QStringList());
}

} // namespace
