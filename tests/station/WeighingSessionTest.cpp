// The rules of a measurement in progress, without the station's window: what is fixed, what a press of an
// axle-group button stores, what a lost link means for the save, and the save itself.
#include "Entity.h"
#include "TableChanges.h"
#include "Weighing.h"
#include "WeighingSession.h"

#include "QtPrinters.h"
#include "StorageFixture.h"

#include <QSignalSpy>

namespace {

class Session : public StorageTest {
protected:
    // An axle fixed as the station fixes one in mode.
    void FixAxle(int weight, qint8 mode = MODE_AXLES) {
        ASSERT_TRUE(Weighing.AddWeighing(WEIGHING_AXLE, weight, Weighing.Measurement->AxleCount + 1, 0));
        Weighing.Fixed(mode);
    }
    TWeighingSession Weighing;
};
STORAGE_TEST_SUITE(Session);

} // namespace

// Each fixation adds to the measurement and says so in words; the save stores it, says the journal changed and
// starts anew.
TEST_P(Session, FixationsAreSaidInWordsAndTheSaveStartsAnew) {
    EXPECT_EQ(Weighing.FixedText(), QStringLiteral("ничего не зафиксировано"));
    EXPECT_EQ(Weighing.MeasuringMode, -1);
    FixAxle(6000);
    EXPECT_EQ(Weighing.FixedText(), QStringLiteral("зафиксирована ось 1"));
    FixAxle(7000);
    EXPECT_EQ(Weighing.FixedText(), QStringLiteral("зафиксированы оси 1–2"));
    EXPECT_EQ(Weighing.MeasuringMode, MODE_AXLES);
    EXPECT_EQ(Weighing.Measurement->VehicleWeighing->Weight, 13000);

    QSignalSpy changes(&TTableChanges::Instance(), &TTableChanges::Changed);
    const int saved = Weighing.Save();
    EXPECT_EQ(Count(QStringLiteral("measure"), QStringLiteral("id = %1 and axes_cnt = 2").arg(saved)), 1);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id = %1").arg(saved)), 3); // two axles and their total
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toInt(), TYPE_ENTRY);
    EXPECT_EQ(changes[0][1].value<QList<int>>(), QList<int>{saved});
    EXPECT_EQ(Weighing.MeasuringMode, -1);
    EXPECT_EQ(Weighing.Measurement->Type, 0);
    EXPECT_EQ(Weighing.FixedText(), QStringLiteral("ничего не зафиксировано"));

    // a save that fails keeps what was fixed and says nothing changed
    Weighing.AddWeighing(WEIGHING_VEHICLE, 40000, 0, 0);
    Weighing.Fixed(MODE_VEHICLE);
    Run(QStringLiteral("DROP TABLE measure"));
    EXPECT_ANY_THROW(Weighing.Save());
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(Weighing.FixedText(), QStringLiteral("зафиксирован полный вес"));
}

// On a long platform a new axle weighs what the scales show less the fixed axles still on them: button b says axles
// 1 … b have left.
TEST_P(Session, AnAxleGroupPressStoresWhatTheAxlesStillOnTheScalesDoNotWeigh) {
    struct TPress {
        int Button, OnScales, Stored;
    };
    // three axles of 6, 7 and 8 t rolling on; the first leaves before the third comes on
    for (const TPress& press : {TPress{0, 6000, 6000}, TPress{0, 13000, 7000}, TPress{1, 15000, 8000}}) {
        const int weight = Weighing.AxleGroupWeight(press.Button, press.OnScales);
        EXPECT_EQ(weight, press.Stored) << press.Button << " " << press.OnScales;
        FixAxle(weight);
        Weighing.AxleGroupFixed(press.Button, weight);
    }
    EXPECT_EQ(Weighing.LastAxleButton, 1);
    EXPECT_EQ(Weighing.Measurement->VehicleWeighing->Weight, 21000);
    Weighing.Reset();
    EXPECT_EQ(Weighing.OnScales, (std::array<int, 9>{}));
    EXPECT_EQ(Weighing.LastAxleButton, 0);
}

// A link lost while axles were being fixed makes the save ask, naming what was fixed and where the link went; a
// vehicle weighed whole is complete and is not asked about; a reset forgets it.
TEST_P(Session, ALinkLostMidVehicleIsAskedAboutAtTheSave) {
    Weighing.LinkLost(); // nothing under way: nothing to remember
    EXPECT_FALSE(Weighing.InterruptedByLink);
    FixAxle(6000);
    FixAxle(7000);
    Weighing.LinkLost();
    EXPECT_TRUE(Weighing.InterruptionQuestion().startsWith(
        QStringLiteral("Связь с весами прерывалась во время взвешивания: зафиксированы оси 1–2, всего 13,00 т.")))
        << Weighing.InterruptionQuestion().toStdString();
    FixAxle(8000);
    Weighing.LinkLost(); // lost again: the save names where it went first
    EXPECT_TRUE(Weighing.InterruptionQuestion().contains(QStringLiteral("зафиксированы оси 1–3 (связь прервалась после оси 2)")));
    Weighing.Reset();
    EXPECT_TRUE(Weighing.InterruptionQuestion().isEmpty());

    ASSERT_TRUE(Weighing.AddWeighing(WEIGHING_VEHICLE, 40000, 0, 0));
    Weighing.Fixed(MODE_VEHICLE);
    Weighing.LinkLost();
    EXPECT_TRUE(Weighing.InterruptedByLink);
    EXPECT_TRUE(Weighing.InterruptionQuestion().isEmpty());
}

// What may be fixed next and whether the measurement may be saved, as the measurement grows in each mode.
TEST_P(Session, WhatMayBeFixedAndSavedFollowsTheMeasurement) {
    EXPECT_TRUE(Weighing.MayFixVehicle());
    EXPECT_FALSE(Weighing.MaySave()); // nothing fixed
    FixAxle(6000, MODE_AXLE);
    EXPECT_FALSE(Weighing.MaySave()); // one axle is no vehicle
    EXPECT_FALSE(Weighing.MayFixVehicle()); // a whole vehicle only into an empty measurement
    FixAxle(7000, MODE_AXLE);
    EXPECT_TRUE(Weighing.MaySave());
    for (int axle = 3; axle <= 9; ++axle)
        FixAxle(1000, MODE_AXLE);
    EXPECT_FALSE(Weighing.MayFixAxle()); // nine axles: no tenth
    EXPECT_FALSE(Weighing.MayFixBogie(0));
    Weighing.Reset();
    EXPECT_FALSE(Weighing.MaySave());

    // axle groups: up to the next axle's place, never before the last press, only while the scales carry more
    struct TPressable {
        int Button, ScalesWeight;
        bool May;
    };
    FixAxle(6000);
    Weighing.AxleGroupFixed(0, 6000);
    for (const TPressable& press : {TPressable{0, 13000, true}, TPressable{1, 13000, true}, TPressable{2, 13000, false},
                                    TPressable{0, 6000, false}, TPressable{0, 5000, false}, TPressable{-1, 13000, false}})
        EXPECT_EQ(Weighing.MayPressAxleGroup(press.Button, press.ScalesWeight), press.May) << press.Button << " " << press.ScalesWeight;
    FixAxle(7000);
    Weighing.AxleGroupFixed(1, 7000);
    EXPECT_FALSE(Weighing.MayPressAxleGroup(0, 30000)); // the first axle has left: no going back
    EXPECT_TRUE(Weighing.MaySave());
    Weighing.Reset();

    // bogies: a bogie of three axles fits while six are fixed, not seven
    ASSERT_TRUE(Weighing.AddWeighing(WEIGHING_BOGIE, 16000, 1, 3));
    Weighing.Fixed(MODE_BOGIE);
    EXPECT_FALSE(Weighing.MaySave());
    ASSERT_TRUE(Weighing.AddWeighing(WEIGHING_BOGIE, 16000, 2, 3));
    Weighing.Fixed(MODE_BOGIE);
    EXPECT_TRUE(Weighing.MaySave());
    EXPECT_TRUE(Weighing.MayFixBogie(2));
    ASSERT_TRUE(Weighing.AddWeighing(WEIGHING_BOGIE, 8000, 3, 1));
    Weighing.Fixed(MODE_BOGIE);
    EXPECT_TRUE(Weighing.MayFixBogie(1));
    EXPECT_FALSE(Weighing.MayFixBogie(2));
}
