// The axle-group mode on a platform that holds two axles, with a lorry of three: each button shows what a press
// would store and says what it means; a press that reads the caps as axle numbers and would store two axles as one
// is asked about first.
#include "AxleGroups.h"

#include "QtPrinters.h"
#include "StationFixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace {

class AxleGroups : public ScalesByHandTest {};
STATION_TEST_SUITE(AxleGroups);

} // namespace

TEST_P(AxleGroups, EachButtonSaysWhatItStoresAndWhatAPressMeans) {
    Prepare(true, false, true);
    Station->FixPageControl->setCurrentIndex(MODE_AXLES);
    ASSERT_EQ(Station->CurrentMode, MODE_AXLES);
    const auto caption = [this](int button) { return Station->AxleCaptions[size_t(button)]->text(); };
    // presses a button; what the station asked, answered with the button of that text
    const auto press = [this](int button, const QString& answer = QString()) {
        QString asked;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            asked = box->text();
            for (QAbstractButton* each : box->buttons())
                if (each->text() == answer)
                    each->click();
        });
        Station->AxleButtons[size_t(button)]->click();
        return asked;
    };
    Station->Session.Limits = TAxleLimits::Parse(QStringLiteral("[limits]\naxle=10000\n"), QStringLiteral("limits.ini"));

    Weigh(5000); // axle 1 rolls on
    EXPECT_EQ(caption(0), QStringLiteral("+5,0 т"));
    EXPECT_EQ(caption(1), QString()); // no axle to have left yet
    EXPECT_TRUE(Station->AxleButtons[0]->toolTip().startsWith(QStringLiteral("ни одна ось не съехала с весов")));
    EXPECT_EQ(press(0), QString());

    Weigh(13000); // axle 2 rolls on beside it
    EXPECT_EQ(caption(0), QStringLiteral("+8,0 т"));
    EXPECT_EQ(caption(1), QStringLiteral("+13,0 т"));
    EXPECT_TRUE(Station->AxleButtons[1]->toolTip().startsWith(QStringLiteral("ось 1 съехала с весов")));
    // a newcomer reads the caps as axle numbers and presses 2: 13 t for one axle, where 1 gives 8 t, is asked about
    EXPECT_EQ(press(1, QStringLiteral("Отмена")),
              QStringLiteral("Ось 2 получит 13,00 т (ось 1 съехала с весов) — больше, чем может весить одна ось (10,00 т). "
                             "Зафиксировать?"));
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 1);
    EXPECT_EQ(press(0), QString());

    Weigh(17000); // axle 1 has left, axle 3 is on beside axle 2
    EXPECT_EQ(caption(1), QStringLiteral("+9,0 т"));
    EXPECT_EQ(press(1), QString());
    ASSERT_EQ(Station->Session.Measurement->AxleCount, 3);
    const int expected[] = {5000, 8000, 9000};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Station->Session.Measurement->AxleWeighings[size_t(i)]->Weight, expected[i]) << i;
}

// A heavy first axle has no other reading and is not asked about; a heavy press with a plausible one beside it is.
TEST(AxleGroupRule, WhatAPressMeansAndWhenItIsAskedAbout) {
    EXPECT_EQ(HeavyAxleKilograms(TAxleLimits{}), 15000); // without a limits file
    EXPECT_EQ(HeavyAxleKilograms(TAxleLimits::Parse(QStringLiteral("[limits]\naxle=11500\n"), QStringLiteral("l"))), 11500);
    const std::array<int, 9> first{}, oneFixed{5000};
    const std::array<bool, 9> onlyFirst{true}, twoEnabled{true, true};
    EXPECT_FALSE(AnotherPressFits(first, onlyFirst, 0, 17000, 15000));
    EXPECT_TRUE(AnotherPressFits(oneFixed, twoEnabled, 1, 16000, 15000));   // 1 would give 11 t
    EXPECT_FALSE(AnotherPressFits(oneFixed, twoEnabled, 0, 16000, 15000));  // 11 t is an axle
    EXPECT_FALSE(AnotherPressFits(oneFixed, twoEnabled, 1, 25000, 15000));  // 20 t either way: no better reading

    EXPECT_EQ(AxleGroupMeaning(0), QStringLiteral("ни одна ось не съехала с весов"));
    EXPECT_EQ(AxleGroupMeaning(1), QStringLiteral("ось 1 съехала с весов"));
    EXPECT_EQ(AxleGroupMeaning(3), QStringLiteral("оси 1–3 съехали с весов"));
    EXPECT_EQ(AxleGroupCaption(8040), QStringLiteral("+8,0 т"));
}
