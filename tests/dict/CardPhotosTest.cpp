// The weighing card's photos: printed from the journal, the card gets the cameras' photos of the vehicle's last
// fixation as ФОТО_1 … ФОТО_4, and a null picture where a camera took none.
#include "DBGridFit.h"
#include "JournalEntry.h"
#include "Photos.h"
#include "Reporter.h"
#include "ViewFixture.h"

#include <QBuffer>
#include <QTest>
#include <array>

namespace {

// Keeps the photos of each card it is asked for, instead of making the card.
class PhotoRecordingReporter : public TReporter {
public:
    void Make(TReportData*, TReportResult* result) override {
        std::array<QImage, 4> photos;
        for (size_t i = 0; i < photos.size(); ++i) {
            QVariant value;
            Named += GetVariable(QStringLiteral("ФОТО_%1").arg(i + 1), value);
            photos[i] = value.value<QImage>();
        }
        Cards.append(photos);
        result->Made = true;
    }
    QList<std::array<QImage, 4>> Cards;
    int Named = 0; // how many of the photo variables were there at all
};

// A camera's photo of one colour, so that which photo reached the card can be told.
TPhoto PhotoOf(int weighId, int camera, const QColor& colour) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(colour);
    TPhoto photo;
    photo.WeighId = weighId;
    photo.Camera = camera;
    photo.CameraName = QStringLiteral("камера %1").arg(camera);
    photo.TakenAt = QDateTime::currentDateTime();
    photo.Width = image.width();
    photo.Height = image.height();
    QBuffer buffer(&photo.Jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    photo.Thumb = photo.Jpeg;
    return photo;
}

// The colour in the middle of a picture is that one, give or take what JPEG makes of it.
bool IsOfColour(const QImage& picture, const QColor& colour) {
    if (picture.isNull())
        return false;
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return std::abs(middle.red() - colour.red()) < 16 && std::abs(middle.green() - colour.green()) < 16 &&
           std::abs(middle.blue() - colour.blue()) < 16;
}

class CardWithPhotos : public ShippedConfigTest {
protected:
    // Entry 10, weighed axle by axle (weighings 100 and 101); entry 11 weighed whole, without photos.
    void StoreEntries() {
        Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (10, '2015.03.10 09:30:00', 3, 2, 0)"));
        for (const auto& [id, num, weight] : {std::tuple{100, 1, 6000}, {101, 2, 11200}})
            Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                               "values (%1, '2015.03.10 09:30:00', 3, %2, 0, 0, %3, 0, 0, 10)")
                    .arg(id)
                    .arg(num)
                    .arg(weight));
        Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
                           "document) values (10, 0, 0, 0, 0, 0, 2, 0, 17200, '')"));
        InsertEntry(11, QStringLiteral("2015.03.11 10:00:00"), 15000, LOAD_EMPTY);
    }
};
STORAGE_TEST_SUITE(CardWithPhotos);

} // namespace

// Cameras 1 and 2 at the first axle, 1 and 3 at the last: the card shows the last axle's, the whole lorry in view;
// camera 2 took none there, and camera 4 none at all. An entry without photos gets four null pictures.
TEST_P(CardWithPhotos, TheCardFromTheJournalShowsEachCamerasPhotoOfTheLastFixation) {
    StoreEntries();
    const QColor firstAxle(0, 160, 0), lastAxle1(200, 0, 0), lastAxle3(0, 0, 200);
    std::vector<TPhoto> photos{PhotoOf(100, 1, firstAxle), PhotoOf(100, 2, firstAxle), PhotoOf(101, 1, lastAxle1),
                               PhotoOf(101, 3, lastAxle3)};
    StorePhotosOf(10, photos);

    PhotoRecordingReporter reporter;
    Form.Reporter = &reporter;
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowWholeJournal(journalView);
    for (const int id : {10, 11}) {
        ASSERT_TRUE(view.SelectId(id));
        QTest::keyClick(view.DBGrid, Qt::Key_P, Qt::ControlModifier);
    }
    Form.Reporter = nullptr;
    ASSERT_EQ(reporter.Cards.size(), 2);
    EXPECT_EQ(reporter.Named, 8);
    const std::array<QImage, 4>& card = reporter.Cards[0];
    EXPECT_TRUE(IsOfColour(card[0], lastAxle1));
    EXPECT_TRUE(card[1].isNull()) << "camera 2 took its only photo at the first axle";
    EXPECT_TRUE(IsOfColour(card[2], lastAxle3));
    EXPECT_TRUE(card[3].isNull());
    for (const QImage& photo : reporter.Cards[1])
        EXPECT_TRUE(photo.isNull());
    EXPECT_TRUE(Form.Reports.isEmpty());
}
