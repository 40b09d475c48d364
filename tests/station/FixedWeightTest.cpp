// What a fixation stores is what the indicator showed: the weight rounded to the scale's division; and while the
// weight is not settled, the indicator says why it cannot be fixed.
#include "StationFixture.h"

#include <QLocale>
#include <QToolButton>
#include <vector>

namespace {

class FixedWeight : public ScalesByHandTest {
protected:
    // the figure as a Russian desktop shows it
    void SetUp() override {
        ScalesByHandTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        ScalesByHandTest::TearDown();
    }
    // A platform polled by hand on the station's own clock, the vehicle page shown.
    void PrepareVehicle(int divisionKg = 10) {
        Prepare(true, false, true);
        Station->Scales.DivisionKg = divisionKg;
        Station->Scales.Stability.SetLimits(1500, 20); // an operator's defaults, not the 300 ms the other tests wait
        Station->FixPageControl->setCurrentIndex(MODE_VEHICLE);
        Station->Scales.PollTimer.start(3600 * 1000); // polling counts as on; the polls are made here
        Station->Scales.Clock = [this] { return Now; };
    }
    // Polls the weights, 150 ms apart, over and over until ms have passed.
    void Poll(const std::vector<int>& weights, qint64 ms) {
        for (const qint64 end = Now + ms; Now < end; Now += 150)
            Station->Scales.WeightPolled(false, weights[size_t(Now / 150) % weights.size()]);
        Station->FixTimerTimer(); // the lock-out after a fixation is over
    }
    int StoredWeight() { return Value(QStringLiteral("select weight from weighs order by id desc limit 1")).toInt(); }
    qint64 Now = 0;
};
STATION_TEST_SUITE(FixedWeight);

} // namespace

TEST_P(FixedWeight, TheStoredWeightIsTheFigureShown) {
    struct TCase {
        std::vector<int> Polled;
        int Division;
        QString Figure;
        int Stored;
    };
    const std::vector<TCase> cases = {
        {{6201}, 10, QStringLiteral("6,20 т"), 6200},
        {{15296, 15300}, 10, QStringLiteral("15,30 т"), 15300}, // a mean of 15 298
        {{6205}, 10, QStringLiteral("6,21 т"), 6210},
        {{7980, 8010, 8030, 7990, 8020, 7970}, 10, QStringLiteral("8,00 т"), 8000}, // ±30 kg of noise
        {{6209}, 20, QStringLiteral("6,20 т"), 6200},
        {{6211}, 20, QStringLiteral("6,22 т"), 6220},
        {{6224}, 50, QStringLiteral("6,20 т"), 6200},
        {{6226}, 50, QStringLiteral("6,25 т"), 6250},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 kg, division %2").arg(c.Polled.front()).arg(c.Division).toStdString());
        PrepareVehicle(c.Division);
        Poll(c.Polled, 3000);
        ASSERT_TRUE(Station->Scales.Stability.Stable());
        EXPECT_EQ(Station->Indicator->Look().Figure, c.Figure);
        EXPECT_TRUE(Station->Indicator->Look().Reason.isEmpty());
        ASSERT_TRUE(Station->FixVehicleBtn->isEnabled());
        Station->FixVehicleBtn->click();
        ASSERT_TRUE(Station->Session.Measurement->VehicleWeighing);
        EXPECT_EQ(Station->Session.Measurement->VehicleWeighing->Weight, c.Stored); // the strip draws this
        EXPECT_EQ(StoredWeight(), c.Stored);
        Station->SaveBtn->click();
        EXPECT_EQ(Value(QStringLiteral("select weight from weighs where msr_id = (select max(id) from measure)")).toInt(),
                  c.Stored); // the journal's gross and the card's
        Station.reset();
    }
}

// Scales a little below or above zero show 0,00 т and fix nothing, and give no reason: there is nothing to fix.
TEST_P(FixedWeight, NothingOnTheScalesIsNothingToFix) {
    for (int polled : {0, -15, -2000, 4}) {
        SCOPED_TRACE(polled);
        PrepareVehicle();
        Poll({polled}, 3000);
        EXPECT_EQ(Station->Indicator->Look().Figure, QStringLiteral("0,00 т"));
        EXPECT_FALSE(Station->FixVehicleBtn->isEnabled());
        EXPECT_TRUE(Station->Indicator->Look().Reason.isEmpty());
        Station->FixVehicleBtnClick();
        EXPECT_EQ(Station->Session.Measurement->Type, 0);
        Station.reset();
    }
}

// While the platform swings the buttons are refused and the indicator says why; once it settles, the reason goes.
TEST_P(FixedWeight, ARefusedFixationSaysWhy) {
    PrepareVehicle();
    Poll({8000, 8300, 7700, 8250, 7800}, 3000);
    EXPECT_FALSE(Station->FixVehicleBtn->isEnabled());
    const QString reason = Station->Indicator->Look().Reason;
    EXPECT_TRUE(reason.startsWith(QStringLiteral("вес не успокоился: колебания ±"))) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QStringLiteral(" кг, допуск ±20 кг"))) << reason.toStdString();
    QImage image(461, 116, QImage::Format_RGB32);
    Station->Indicator->Paint(image); // the reason under the figure, drawn without a fault
    Poll({8000}, 3000);
    EXPECT_TRUE(Station->FixVehicleBtn->isEnabled());
    EXPECT_TRUE(Station->Indicator->Look().Reason.isEmpty());
    // without fix_stable_only nothing is refused for a swing, so nothing is said
    Station->Scales.FixStableOnly = false;
    Poll({8000, 8300, 7700}, 600);
    EXPECT_TRUE(Station->FixVehicleBtn->isEnabled());
    EXPECT_TRUE(Station->Indicator->Look().Reason.isEmpty());
}

// [station] division_kg of config.ini: a division the two decimals of the indicator can show, else 10 kg.
TEST_P(FixedWeight, TheDivisionComesFromTheConfig) {
    for (const auto& [text, division] : std::vector<std::pair<QString, int>>{
             {QString(), 10}, {QStringLiteral("20"), 20}, {QStringLiteral("50"), 50}, {QStringLiteral("1000"), 1000},
             {QStringLiteral("25"), 10}, {QStringLiteral("5"), 10}, {QStringLiteral("0"), 10},
             {QStringLiteral("-10"), 10}, {QStringLiteral("2000"), 10}, {QStringLiteral("десять"), 10}}) {
        SCOPED_TRACE(text.toStdString());
        WriteConfig(QStringLiteral("/nonexistent/zunasrv"), QString());
        if (!text.isNull())
            Config->WriteString(QStringLiteral("station"), QStringLiteral("division_kg"), text);
        CreateStation();
        EXPECT_EQ(Station->Scales.DivisionKg, division);
        Station.reset();
    }
}
