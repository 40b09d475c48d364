// The axle-group mode on a platform that holds two axles, with a lorry of three: each button shows what a press
// would store and says what it means.
#include "AxleGroups.h"

#include "QtPrinters.h"
#include "StationFixture.h"

#include <QLabel>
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
    const auto press = [this](int button) { Station->AxleButtons[size_t(button)]->click(); };

    Weigh(5000); // axle 1 rolls on
    EXPECT_EQ(caption(0), QStringLiteral("+5,0 т"));
    EXPECT_EQ(caption(1), QString()); // no axle to have left yet
    EXPECT_TRUE(Station->AxleButtons[0]->toolTip().startsWith(QStringLiteral("ни одна ось не съехала с весов")));
    press(0);

    Weigh(13000); // axle 2 rolls on beside it
    EXPECT_EQ(caption(0), QStringLiteral("+8,0 т"));
    EXPECT_EQ(caption(1), QStringLiteral("+13,0 т"));
    EXPECT_TRUE(Station->AxleButtons[1]->toolTip().startsWith(QStringLiteral("ось 1 съехала с весов")));
    // a newcomer reading the caps as axle numbers sees that 2 would store 13 t for one axle; 1 stores the 8 t
    press(0);

    Weigh(17000); // axle 1 has left, axle 3 is on beside axle 2
    EXPECT_EQ(caption(1), QStringLiteral("+9,0 т"));
    press(1);
    ASSERT_EQ(Station->Measurement->AxleCount, 3);
    const int expected[] = {5000, 8000, 9000};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Station->Measurement->AxleWeighings[size_t(i)]->Weight, expected[i]) << i;
}

TEST(AxleGroupRule, WhatAPressMeans) {
    EXPECT_EQ(AxleGroupMeaning(0), QStringLiteral("ни одна ось не съехала с весов"));
    EXPECT_EQ(AxleGroupMeaning(1), QStringLiteral("ось 1 съехала с весов"));
    EXPECT_EQ(AxleGroupMeaning(3), QStringLiteral("оси 1–3 съехали с весов"));
    EXPECT_EQ(AxleGroupCaption(8040), QStringLiteral("+8,0 т"));
}
