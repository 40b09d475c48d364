/*
 * Tests how the station paints its weight indicator and axle strip and lays out its fixation
 * buttons, by painting into QImages and reading pixel colours at known points. The fixture creates
 * a station whose polling is stopped, so each test sets the scales' weight and link bits by hand
 * just before painting. The cases cover the indicator's colours by link state, alert and sign of
 * the weight, the strip's black-to-red ramp by axle load and limit, and the clamping of ramp
 * settings read from the config. An English default locale is set for every test and reset
 * afterwards, to show that the figures do not follow it.
 */
#include "QtPrinters.h"
#include "StationFixture.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>

namespace {

class Drawing : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // a desktop in another language: the station's figures stay Russian ("12,50 т", not "12.50 t")
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The server program path does not exist, so the scales' state is only what these tests
        // write into it.
        WriteConfig(QStringLiteral("/nonexistent/zunasrv"), QString());
        CreateStation();
        // With polling stopped, the weight and link bits set by hand are not overwritten between
        // setting them and painting.
        Station->Scales.PollTimer.stop();
    }
    void TearDown() override {
        // Restores the C locale so later suites do not inherit the English default.
        QLocale::setDefault(QLocale::c());
        StationTest::TearDown();
    }
    // Writes the weight, link bits and alert straight into the scales and paints a 300×80
    // indicator, whose pixels the cases then read.
    QImage Indicator(int weight, quint8 link, bool alert = false) {
        Station->Scales.CurrentWeight = weight;
        Station->Scales.LinkState = link;
        Station->Scales.WeightAlert = alert;
        QImage image(300, 80, QImage::Format_RGB32);
        Station->Indicator->Paint(image);
        return image;
    }
    // Scans every pixel for an exact match; the text colour is searched for this way because where
    // the glyphs land depends on the font.
    static bool Contains(const QImage& image, const QColor& color) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }
    // Puts an axle straight into the next free slot and raises AxleCount, with no button press;
    // the bogie index decides how the strip groups it. AxleCount must still be below the size of
    // AxleWeighings.
    void AddAxle(int weight, int bogieIndex) {
        auto& place = Station->Session.Measurement->AxleWeighings[size_t(Station->Session.Measurement->AxleCount++)];
        place = std::make_unique<TVYKWeighingImpl>();
        place->Type = WEIGHING_AXLE;
        place->Weight = weight;
        place->BogieIndex = bogieIndex;
    }
};
STATION_TEST_SUITE(Drawing);

} // namespace

// A weight on a full link is yellow with black figures, or red figures on alert; zero or a
// negative weight is green; without LINK_SCALES it is grey on silver. Each case also checks the
// grey frame at (1, 1).
TEST_P(Drawing, IndicatorTextsAndColours) {
    struct Case {
        int Weight;
        quint8 Link;
        bool Alert;
        QColor Text, Background;
    };
    const Case cases[] = {
        {12500, LINK_SERVER | LINK_SCALES, false, QColor(0, 0, 0), QColor(255, 255, 0)},
        {12500, LINK_SERVER | LINK_SCALES, true, QColor(255, 0, 0), QColor(255, 255, 0)},
        {0, LINK_SERVER | LINK_SCALES, false, QColor(0, 128, 0), QColor(0, 255, 0)},
        {-300, LINK_SERVER | LINK_SCALES, false, QColor(0, 128, 0), QColor(0, 255, 0)},
        {12500, LINK_SERVER, false, QColor(128, 128, 128), QColor(192, 192, 192)},
    };
    for (const Case& c : cases) {
        const QImage image = Indicator(c.Weight, c.Link, c.Alert);
        EXPECT_EQ(image.pixelColor(10, 10), c.Background) << c.Weight;
        EXPECT_EQ(image.pixelColor(1, 1), QColor(128, 128, 128)); // the grey frame
        EXPECT_TRUE(Contains(image, c.Text)) << c.Weight;
    }
    // The figures use a decimal comma despite the English default; a negative weight, or any
    // weight without the scales' link (false), shows 0,00 т.
    EXPECT_EQ(TIndicatorView::IndicatorText(12500, true), QStringLiteral("12,50 т"));
    EXPECT_EQ(TIndicatorView::IndicatorText(-5, true), QStringLiteral("0,00 т"));
    EXPECT_EQ(TIndicatorView::IndicatorText(12500, false), QStringLiteral("0,00 т"));
}

TEST_P(Drawing, AxleColoursFollowTheLoad) {
    // On the default ramp 6000 kg is black and 10000 kg and above is red, so 8000 kg at the middle
    // gives 255 / 2 = 127.5.
    EXPECT_EQ(Station->Strip->AxleColor(6000), QColor(0, 0, 0));
    EXPECT_EQ(Station->Strip->AxleColor(8000), QColor(128, 0, 0)); // 127.5 rounds to the even 128
    EXPECT_EQ(Station->Strip->AxleColor(10000), QColor(255, 0, 0));
    EXPECT_EQ(Station->Strip->AxleColor(14000), QColor(255, 0, 0));
    // With begin equal to end there is no span to divide by: below it is black, at or above it
    // red.
    Station->Strip->GradientBegin = Station->Strip->GradientEnd = 8000;
    EXPECT_EQ(Station->Strip->AxleColor(7999), QColor(0, 0, 0));
    EXPECT_EQ(Station->Strip->AxleColor(8000), QColor(255, 0, 0));
}

// With a limit for the axle the ramp ends at that limit: a legal 10 t axle under an 11.5 t limit is dark, red comes
// only at the limit, and an overloaded axle is framed apart. The label says the tenth: 5 500 kg is "5,5", not "6".
TEST_P(Drawing, AnAxleReachesRedOnlyAtItsLimit) {
    // The cases fit a 4 t ramp that ends at the limit: (10000 − 7500) / 4000 × 255 = 159.4 → 159,
    // 7500 is black, and 9000 under 20000 is black too. A limit of 0 falls back to the default
    // ramp, where 10000 is red.
    struct TCase {
        int Weight, Limit, Red;
    };
    for (const TCase& c : {TCase{10000, 11500, 159}, TCase{11500, 11500, 255}, TCase{7500, 11500, 0}, TCase{10000, 0, 255},
                           TCase{9000, 20000, 0}})
        EXPECT_EQ(Station->Strip->AxleColor(c.Weight, c.Limit), QColor(c.Red, 0, 0)) << c.Weight << " of " << c.Limit;
    // The label rounds to a tenth of a tonne: 10040 kg gives "10,0" and 960 kg gives "1,0".
    for (const auto& [kilograms, text] : {std::pair{5500, "5,5"}, std::pair{10040, "10,0"}, std::pair{960, "1,0"}})
        EXPECT_EQ(TAxleStrip::AxleLabel(kilograms), QString::fromUtf8(text));

    // Two axles of one bogie; the checks mark only the second as over its limit, which is what
    // draws its frame.
    AddAxle(10000, 0);
    AddAxle(12000, 0);
    TLoadCheck legal{TLoadCheck::Axle, 1, 1, 10000, 11500, 0, 0, TVerdict::Ok};
    TLoadCheck over{TLoadCheck::Axle, 2, 1, 12000, 11500, 500, 4.3, TVerdict::Over};
    Station->Session.Verdict.Checks = {legal, over};
    QImage image(300, 53, QImage::Format_RGB32);
    Station->Strip->Paint(image);
    // x 8 is on the first wheel, coloured 159 for 10 t under 11.5 t; x 23 is on the second, red at
    // 12 t.
    EXPECT_EQ(image.pixelColor(8, 8), QColor(159, 0, 0));
    EXPECT_EQ(image.pixelColor(23, 8), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(21, 7), QColor(128, 0, 0)); // the overloaded axle's own frame
    // The same spot beside the first, legal axle has no frame.
    EXPECT_NE(image.pixelColor(6, 7), QColor(128, 0, 0));
}

TEST_P(Drawing, BufferGroupsBogieAxlesWithATenPixelGap) {
    // The third axle is on bogie 1, so a 10 px gap comes before it on the strip.
    AddAxle(6000, 0);
    AddAxle(10000, 0);
    AddAxle(8000, 1);
    QImage image(300, 53, QImage::Format_RGB32);
    Station->Strip->Paint(image);
    // the wheels at y = 8 take the axle colour: x 5–19, 20–34, then after the gap 45–59
    EXPECT_EQ(image.pixelColor(8, 8), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(23, 8), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(40, 8), QColor(255, 255, 255)); // the gap
    EXPECT_EQ(image.pixelColor(48, 8), QColor(128, 0, 0));
    // Past the last wheel only the white background remains.
    EXPECT_EQ(image.pixelColor(62, 8), QColor(255, 255, 255));
}

// A box too small for the text, or of no size, gives size 1; empty text gives 8. The last part
// checks that the size found is the largest: one point more is too wide or too tall.
TEST_P(Drawing, TotalInATooNarrowBufferGoesDownToSizeOne) {
    QImage image(40, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_EQ(FitFontSize(painter, 30, 0, 20, 0, QStringLiteral("25,01 т")), 1);
    EXPECT_EQ(FitFontSize(painter, 0, 0, 5, 5, QStringLiteral("25,01 т")), 1);
    EXPECT_EQ(FitFontSize(painter, 0, 0, 100, 100, QString()), 8);
    const int size = FitFontSize(painter, 0, 0, 280, 60, QStringLiteral("25,01 т"));
    QFont font = painter.font();
    font.setPointSize(size);
    EXPECT_LE(QFontMetrics(font, &image).horizontalAdvance(QStringLiteral("25,01 т")), 280);
    font.setPointSize(size + 1);
    const QFontMetrics bigger(font, &image);
    EXPECT_TRUE(bigger.horizontalAdvance(QStringLiteral("25,01 т")) > 280 || bigger.height() > 60);
}

TEST_P(Drawing, ButtonLayoutFormulas) {
    // Both link bits and a static platform make SetSupportedModes offer the axle-group and bogie
    // pages.
    Station->Scales.LinkState = LINK_SERVER | LINK_SCALES;
    Station->Scales.CanStatic = Station->Scales.IsPlatform = true;
    Station->SetSupportedModes();
    Station->FixPageControl->setCurrentWidget(Station->FixAxlesTabSheet);
    Station->Scales.PollTimer.stop();
    // Both sheets get the same size, because each set of buttons is laid out from its own sheet.
    Station->FixAxlesTabSheet->resize(400, 80);
    Station->FixBogieTabSheet->resize(400, 80);
    Station->FixPageControlResize();
    // axle group: s = 400 / 9 = 44, p = 12, s = min(44, 80 − 12); left = (400 − 396) / 2 = 2, top = (80 − 44 − 12) / 2 = 12
    EXPECT_EQ(Station->AxleButtons[0]->geometry(), QRect(2, 12, 44, 44));
    EXPECT_EQ(Station->AxleButtons[8]->geometry(), QRect(2 + 8 * 44, 12, 44, 44));
    // The scales shape sits right under the buttons, with p as its height.
    EXPECT_EQ(Station->ScalesShape->y(), 12 + 44);
    EXPECT_EQ(Station->ScalesShape->height(), 12);
    // bogies: s = min(133, 72) = 72, p = round(10.8) = 11, s = 61; left = (400 − 183) / 2 = 108, top = (80 − 72) / 2 = 4
    EXPECT_EQ(Station->BogieButtons[1]->geometry(), QRect(108 + 61, 4 + 11, 61, 61));
    EXPECT_EQ(Station->BogieBars[2]->geometry(), QRect(108 + 2 * 61, 4, 62, 11));
}

TEST_P(Drawing, HoverTellsHowManyAxlesAreOnTheScales) {
    Station->Scales.LinkState = LINK_SERVER | LINK_SCALES;
    Station->Scales.CanStatic = Station->Scales.IsPlatform = true;
    Station->SetSupportedModes();
    Station->FixPageControl->setCurrentWidget(Station->FixAxlesTabSheet);
    // Four axles fixed: hovering button i shows axles i + 1 up to the next one as on the scales,
    // so button 4 shows one, button 2 three, and button 0 five, and the shape is that many buttons
    // wide.
    for (int i = 0; i < 4; ++i)
        AddAxle(5000, 0);
    const std::pair<int, const char*> cases[] = {{4, "на весах одна ось"}, {2, "на весах 3 оси"}, {0, "на весах 5 осей"}};
    for (const auto& [button, text] : cases) {
        Station->AxleGroupBtnMouseMove(button);
        EXPECT_EQ(Station->FixDescLbl->text(), QString::fromUtf8(text));
        EXPECT_TRUE(Station->ScalesShape->isVisibleTo(Station->FixAxlesTabSheet));
        EXPECT_EQ(Station->ScalesShape->width(), (4 - button + 1) * Station->AxleButtons[0]->width());
    }
    // Ending the hover brings back the mode's own description and hides the shape.
    Station->ResetHover();
    EXPECT_EQ(Station->FixDescLbl->text(), QStringLiteral("фиксация веса оси"));
    EXPECT_FALSE(Station->ScalesShape->isVisibleTo(Station->FixAxlesTabSheet));

    Station->FixPageControl->setCurrentWidget(Station->FixBogieTabSheet);
    // Bogie button 2 stands for a three-axle bogie; its shape is three buttons wide plus one
    // pixel.
    Station->BogieBtnMouseMove(2);
    EXPECT_EQ(Station->FixDescLbl->text(), QStringLiteral("на весах трехосная тележка"));
    EXPECT_EQ(Station->BogieShape->width(), 3 * Station->BogieButtons[0]->width() + 1);
    QEvent leave(QEvent::Leave);
    // A Leave event sent to the whole page control ends the hover.
    QCoreApplication::sendEvent(Station->FixPageControl, &leave);
    EXPECT_EQ(Station->FixDescLbl->text(), QStringLiteral("фиксация веса тележки"));

    // leaving a button for the page around it ends the hover too, not only leaving the whole page control
    Station->BogieBtnMouseMove(1);
    QCoreApplication::sendEvent(Station->BogieButtons[1], &leave);
    EXPECT_EQ(Station->FixDescLbl->text(), QStringLiteral("фиксация веса тележки"));
    EXPECT_FALSE(Station->BogieShape->isVisibleTo(Station->FixBogieTabSheet));
}

TEST_P(Drawing, ServerThatStoppedAnsweringShowsNoWeight) {
    // A server that stops answering outranks a full link: the indicator looks as it does without
    // scales, even with 25 t held.
    Station->Scales.ServerNotAnswering = true;
    const QImage image = Indicator(25000, LINK_SERVER | LINK_SCALES);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(192, 192, 192)); // grey on silver, as without scales
    EXPECT_TRUE(Contains(image, QColor(128, 128, 128)));
    EXPECT_FALSE(Contains(image, QColor(0, 0, 0))); // no black figures of a weight
}

// Colour ramp settings out of range are clamped, written under the current key or the one of earlier versions.
TEST_P(Drawing, ExtremeGradientSettingsAreClamped) {
    // The station is destroyed first so the new one reads the written values when it is created;
    // the config itself persists across resets.
    Station.reset();
    Config->WriteString(QStringLiteral("config"), QStringLiteral("AxisGradientClrBegin"), QStringLiteral("-2147483648"));
    Config->WriteString(QStringLiteral("config"), QStringLiteral("AxisGradientClrEnd"), QStringLiteral("2147483647"));
    CreateStation();
    EXPECT_EQ(Station->Strip->GradientBegin, -1000000);
    EXPECT_EQ(Station->Strip->GradientEnd, 1000000);
    // Clamped to ±1 000 000 kg, weight 0 sits at the middle of the ramp and gets 128.
    EXPECT_EQ(Station->Strip->AxleColor(0), QColor(128, 0, 0));
    EXPECT_EQ(Station->Strip->AxleColor(2147483647), QColor(255, 0, 0));
    EXPECT_EQ(Station->Strip->AxleColor(-2147483647 - 1), QColor(0, 0, 0));
    Station->Strip->GradientBegin = -2147483647 - 1; // even set by hand, the arithmetic does not overflow
    Station->Strip->GradientEnd = 2147483647;
    EXPECT_EQ(Station->Strip->AxleColor(2147483646), QColor(255, 0, 0));

    // the keys above are an earlier version's: the current one wins where a site has both
    Station.reset();
    Config->WriteString(QStringLiteral("config"), QStringLiteral("AxleGradientClrBegin"), QStringLiteral("7000"));
    CreateStation();
    EXPECT_EQ(Station->Strip->GradientBegin, 7000);
    EXPECT_EQ(Station->Strip->GradientEnd, 1000000);
}
