// The station shows a load beyond the permitted: the axle drawn red with its excess under it, the total likewise,
// and "ПЕРЕГРУЗ" on the indicator; fixation and saving stay allowed.
#include "QtPrinters.h"
#include "StationFixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QLocale>
#include <QMessageBox>

namespace {

class Overload : public ScalesByHandTest {
protected:
    void SetUp() override {
        ScalesByHandTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        ScalesByHandTest::TearDown();
    }
    void WriteLimits(const QByteArray& text) {
        QFile file(Folder.path() + QStringLiteral("/limits.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Fixes axles one at a time on an axle-group platform, each alone on the scales.
    // Each axle alone on the scales, the ones before it gone; an axle heavier than a single axle may be is asked
    // about, and fixed all the same.
    void FixAxles(const QList<int>& weights) {
        Station->FixPageControl->setCurrentWidget(Station->FixAxlesTabSheet);
        ModalWatcher confirm([](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                for (QAbstractButton* each : box->buttons())
                    if (each->text() == QStringLiteral("Зафиксировать"))
                        each->click();
        });
        for (qsizetype i = 0; i < weights.size(); ++i) {
            Weigh(weights[i]);
            Station->AxleGroupBtnClick(int(i));
        }
    }
    QImage Strip() const {
        QImage image(445, Station->Strip->height(), QImage::Format_RGB32);
        Station->Strip->Paint(image);
        return image;
    }
    // Pixels of exactly this colour inside the rectangle.
    static int Pixels(const QImage& image, const QRect& area, const QColor& color) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
            for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
                found += image.pixelColor(x, y) == color ? 1 : 0;
        return found;
    }
};
STATION_TEST_SUITE(Overload);

} // namespace

TEST_P(Overload, TheOverloadedAxleIsRedWithItsExcessAndTheIndicatorSaysSo) {
    WriteLimits("[limits]\naxle=10000\n[vehicle]\n3=25000\n[road_train]\n3=25000\n");
    Prepare(true, false, true);
    ASSERT_TRUE(Station->Session.Limits.Loaded);
    EXPECT_EQ(Station->Strip->height(), 63); // a row for the excess under the axles
    Station->Strip->GradientBegin = 19000; // no axle here is red by its weight alone: only an overload makes it red
    Station->Strip->GradientEnd = 20000;
    FixAxles({6000, 11200, 7000});
    EXPECT_EQ(Station->Session.Verdict.Verdict, TVerdict::Over);
    EXPECT_EQ(Station->Session.Verdict.VerdictText(), QStringLiteral("Перегруз оси 2: +1 200 кг (12 %)"));
    EXPECT_EQ(TAxleStrip::ExcessText(1200), QStringLiteral("+1,2 т"));
    EXPECT_EQ(TAxleStrip::ExcessText(30), QStringLiteral("+0,1 т")); // never "+0,0"
    EXPECT_EQ(TAxleStrip::ExcessText(1201, false), QStringLiteral("+1,3"));

    const QImage strip = Strip();
    const QColor red(255, 0, 0);
    // axle 1 (x 5–19) is dark, axle 2 (x 20–34) pure red in its dark frame, and only under axle 2 is there red text
    // in the second row
    EXPECT_EQ(Pixels(strip, QRect(5, 5, 15, 32), red), 0);
    EXPECT_GT(Pixels(strip, QRect(20, 5, 15, 32), red), 100);
    EXPECT_GT(Pixels(strip, QRect(20, 5, 15, 32), QColor(128, 0, 0)), 40);
    EXPECT_GT(Pixels(strip, QRect(20, 49, 30, 10), red), 5);
    EXPECT_EQ(Pixels(strip, QRect(5, 47, 14, 12), red), 0);

    EXPECT_TRUE(Station->Indicator->Look().Overload);
    QImage indicator(300, 100, QImage::Format_RGB32);
    Station->Indicator->Paint(indicator);
    EXPECT_GT(Pixels(indicator, indicator.rect(), QColor(220, 0, 0)), 200); // the banner
    EXPECT_TRUE(Station->SaveBtn->isEnabled()); // shown, not enforced
    Station->SaveBtn->click();
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
    EXPECT_FALSE(Station->Indicator->Look().Overload); // the next vehicle starts clean
}

TEST_P(Overload, AnOverloadedTotalIsRedWithItsExcess) {
    WriteLimits("[limits]\naxle=10000\n[vehicle]\n3=18000\n[road_train]\n3=18000\n");
    Prepare(true, false, true);
    FixAxles({6000, 7000, 7500});
    EXPECT_EQ(Station->Session.Verdict.VerdictText(), QStringLiteral("Перегруз ТС: +2 500 кг (14 %)"));
    const QImage strip = Strip();
    EXPECT_GT(Pixels(strip, QRect(200, 0, 245, strip.height()), QColor(255, 0, 0)), 50); // the total and its excess
    EXPECT_EQ(Pixels(strip, QRect(5, 5, 45, 32), QColor(255, 0, 0)), 0);                // the axles are within
}

// No limits file: nothing is checked and nothing shown; a damaged one is said in the log and the station weighs on.
TEST_P(Overload, WithoutUsableLimitsTheStationWeighsAsBefore) {
    for (const QByteArray& limits : {QByteArray(), QByteArray("[limits]\naxle=ten\n")}) {
        SCOPED_TRACE(limits.isEmpty() ? "missing" : "damaged");
        QFile::remove(Folder.path() + QStringLiteral("/limits.ini"));
        if (!limits.isEmpty())
            WriteLimits(limits);
        Prepare(true, false, true);
        EXPECT_FALSE(Station->Session.Limits.Loaded);
        EXPECT_EQ(Station->Session.Limits.Error.isEmpty(), limits.isEmpty());
        EXPECT_EQ(Station->Strip->height(), 53);
        FixAxles({6000, 11200});
        EXPECT_EQ(Station->Session.Measurement->AxleCount, 2);
        EXPECT_FALSE(Station->Indicator->Look().Overload);
        EXPECT_EQ(Station->Session.Verdict.Verdict, TVerdict::Unknown);
        Station.reset();
    }
}
