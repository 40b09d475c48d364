/*
 * Exercises the measurement entity in two ways: plain tests feed weighings through AddWeighing and
 * check the derived total, axle places and limits with no database, while the parameterised
 * MeasurementStorage suite checks Save, Load and Delete against the database that StorageTest sets
 * up. Weight builds a weighing with a fixed time stamp, Add hands it to AddWeighing and keeps only
 * whether it was taken, and AxleWeights flattens the axle places for comparison. Storage tests
 * read the tables directly through Count, Value and Run, and check the reports collected in
 * Errors.
 */
#include "Measurement.h"
#include "QtPrinters.h"
#include "StorageFixture.h"

namespace {

// Every weighing gets the same time stamp, so the results never depend on the clock.
std::unique_ptr<TVYKWeighing> Weight(int type, int weight, int axles = 0) {
    auto weighing = std::make_unique<TVYKWeighingImpl>();
    weighing->Type = type;
    weighing->Weight = weight;
    weighing->AxleCount = axles;
    weighing->TimeStamp = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    return weighing;
}

// The weighing is passed as an lvalue so AddWeighing can either take it or leave it with the
// caller; only the boolean result is returned.
bool Add(TVYKMeasurement& measurement, int type, int weight, int axles = 0) {
    auto weighing = Weight(type, weight, axles);
    return measurement.AddWeighing(weighing);
}

// The weights of the axle places 1 … AxleCount; -1 for an empty place.
QList<int> AxleWeights(const TVYKMeasurement& m) {
    QList<int> weights;
    for (int i = 0; i < m.AxleCount; ++i)
        weights.append(m.AxleWeighings[size_t(i)] ? m.AxleWeighings[size_t(i)]->Weight : -1);
    return weights;
}

} // namespace

// What the measurement derives needs no database.
TEST(Measurement, AxleModeSumsTheAxles) {
    // Three axle weighings give 6000 + 7000 + 7500 = 20500. The total is created by the
    // measurement itself, so it is marked Calc, and the measurement takes the axle type.
    TVYKMeasurementImpl m;
    for (int weight : {6000, 7000, 7500})
        ASSERT_TRUE(Add(m, WEIGHING_AXLE, weight));
    ASSERT_TRUE(m.VehicleWeighing);
    EXPECT_EQ(m.VehicleWeighing->Weight, 20500);
    EXPECT_TRUE(m.VehicleWeighing->Calc);
    EXPECT_EQ(m.VehicleWeighing->Type, WEIGHING_VEHICLE);
    EXPECT_EQ(m.Type, WEIGHING_AXLE);
    EXPECT_EQ(m.AxleCount, 3);
}

TEST(Measurement, BogiesAreSplitIntoAxles) {
    TVYKMeasurementImpl m;
    // A bogie over two axles is split evenly with the remainder dropped: 17005 / 2 gives 8502 per
    // axle. The total still reads 17005 + 8000 = 25005, so it comes from the bogie weights and not
    // from the split axles.
    ASSERT_TRUE(Add(m, WEIGHING_BOGIE, 17005, 2));
    ASSERT_TRUE(Add(m, WEIGHING_BOGIE, 8000, 1));
    EXPECT_EQ(m.VehicleWeighing->Weight, 25005);
    EXPECT_EQ(AxleWeights(m), (QList<int>{8502, 8502, 8000}));
    for (int i = 0; i < 3; ++i) {
        const TVYKWeighing& axle = *m.AxleWeighings[size_t(i)];
        EXPECT_EQ(axle.Num, i + 1);
        // The first two axles belong to bogie index 0 and the third to index 1, following the
        // order in which the bogies were added.
        EXPECT_EQ(axle.BogieIndex, i < 2 ? 0 : 1);
        EXPECT_TRUE(axle.Calc);
        EXPECT_EQ(axle.AxleCount, 1);
        EXPECT_EQ(axle.Type, WEIGHING_AXLE);
    }
}

TEST(Measurement, BogiesBeyondNineAxlesStillCountInTheTotal) {
    TVYKMeasurementImpl m;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Add(m, WEIGHING_BOGIE, 9000, 3)); // twelve axles
    // Four bogies of three axles would fill twelve places, but only nine are kept. The total still
    // adds all four bogies: 4 × 9000 = 36000.
    EXPECT_EQ(m.AxleCount, 9);
    EXPECT_EQ(m.VehicleWeighing->Weight, 36000);
}

TEST(Measurement, RefusesASecondTotalASeventhBogieAndATenthAxle) {
    TVYKMeasurementImpl total;
    ASSERT_TRUE(Add(total, WEIGHING_VEHICLE, 30000));
    auto second = Weight(WEIGHING_VEHICLE, 1);
    // A refused weighing is not moved out, so the pointer still holds it and the stored total is
    // untouched.
    EXPECT_FALSE(total.AddWeighing(second));
    EXPECT_TRUE(second); // the caller keeps what was refused
    EXPECT_EQ(total.VehicleWeighing->Weight, 30000);

    TVYKMeasurementImpl bogies;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Add(bogies, WEIGHING_BOGIE, 1000, 1));
    // Six bogies is the most a measurement takes. The seventh is refused and the count stays at
    // six.
    EXPECT_FALSE(Add(bogies, WEIGHING_BOGIE, 1000, 1));
    EXPECT_EQ(bogies.BogieCount, 6);

    TVYKMeasurementImpl axles;
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(Add(axles, WEIGHING_AXLE, 1000));
    // Nine axles is the limit. The refused tenth leaves both the count and the total of 9 × 1000
    // unchanged.
    EXPECT_FALSE(Add(axles, WEIGHING_AXLE, 1000));
    EXPECT_EQ(axles.AxleCount, 9);
    EXPECT_EQ(axles.VehicleWeighing->Weight, 9000);
}

namespace {

class MeasurementStorage : public StorageTest {
protected:
    // A weighing saved at once, as the station does when a weight is fixed.
    std::unique_ptr<TVYKWeighing> Fixed(int type, int weight, int axles = 0, int num = 0) {
        auto weighing = Weight(type, weight, axles);
        weighing->Num = num;
        // A row saved before any measurement exists has no measurement id; the measurement's own
        // Save links it later.
        weighing->Save();
        return weighing;
    }
};
STORAGE_TEST_SUITE(MeasurementStorage);

} // namespace

TEST_P(MeasurementStorage, SavedMeasurementLoadsBackWithItsWeighings) {
    TVYKMeasurementImpl m;
    for (int weight : {6000, 7000, 7500}) {
        // Each axle is numbered with the next free place, 1, 2, 3, before it is added.
        auto axle = Fixed(WEIGHING_AXLE, weight, 0, m.AxleCount + 1);
        ASSERT_TRUE(m.AddWeighing(axle));
    }
    m.TimeStamp = QDateTime(QDate(2026, 12, 11), QTime(12, 30, 15));
    // Save links the three fixed axles and inserts the calculated total, which gives four weighs
    // rows for measurement 1.
    m.Save();
    EXPECT_EQ(m.Id, 1);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id = 1")), 4); // three axles and the total

    TVYKMeasurementImpl loaded;
    // Load rebuilds the places and the total from the stored rows. The axles come back as measured
    // (Calc false) and the total as calculated.
    ASSERT_TRUE(loaded.Load(1));
    EXPECT_EQ(loaded.TimeStamp, m.TimeStamp);
    EXPECT_EQ(loaded.Type, WEIGHING_AXLE);
    EXPECT_EQ(loaded.AxleCount, 3);
    EXPECT_EQ(AxleWeights(loaded), (QList<int>{6000, 7000, 7500}));
    ASSERT_TRUE(loaded.VehicleWeighing);
    EXPECT_EQ(loaded.VehicleWeighing->Weight, 20500);
    EXPECT_TRUE(loaded.VehicleWeighing->Calc);
    EXPECT_FALSE(loaded.AxleWeighings[0]->Calc);
    EXPECT_TRUE(Errors.Reports.isEmpty());

    // a second save of the loaded measurement updates and inserts nothing
    loaded.Type = WEIGHING_AXLE;
    // The loaded rows already have ids, so a second save must update them; the row counts show
    // that no copy was inserted.
    loaded.Save();
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
    EXPECT_EQ(Count(QStringLiteral("weighs")), 4);
}

TEST_P(MeasurementStorage, WeighingKeepsEveryColumn) {
    TVYKWeighingImpl w;
    w.Type = WEIGHING_BOGIE;
    w.Weight = 17005;
    w.AxleCount = 2;
    w.Num = 1;
    w.Calc = true;
    w.Error = 7;
    w.Limit = 9;
    w.TimeStamp = QDateTime(QDate(2015, 3, 7), QTime(9, 5));
    w.Save();
    TVYKWeighingImpl loaded;
    ASSERT_TRUE(loaded.Load(w.Id));
    EXPECT_EQ(std::tuple(loaded.Type, loaded.Weight, loaded.AxleCount, loaded.Num, loaded.Calc, loaded.Error,
                         loaded.Limit, loaded.TimeStamp),
              std::tuple(w.Type, w.Weight, w.AxleCount, w.Num, w.Calc, w.Error, w.Limit, w.TimeStamp));
    // Calc is stored as the integer 1, read here straight from the table.
    EXPECT_EQ(Value(QStringLiteral("select calc from weighs")).toInt(), 1);

    // A missing id makes Load fail. It adds one report whose info names the id and the number of
    // rows found, here 0.
    EXPECT_FALSE(loaded.Load(99));
    ASSERT_EQ(Errors.Reports.size(), 1);
    EXPECT_EQ(Errors.Reports[0].Text, QStringLiteral("Сбой при загрузке взвешивания из БД"));
    EXPECT_EQ(Errors.Reports[0].Info, QStringLiteral("[ id 99, cnt 0 ]\n@ TVYKWeighingImpl::Load"));
}

TEST_P(MeasurementStorage, IdsAreTheHighestPlusOne) {
    for (int expected : {1, 2, 3}) {
        auto w = Fixed(WEIGHING_AXLE, 1000);
        EXPECT_EQ(w->Id, expected);
    }
    Run(QStringLiteral("delete from weighs where id = 3"));
    // With ids 1 and 2 left, the highest is 2, so the freed id 3 is handed out again.
    EXPECT_EQ(Fixed(WEIGHING_AXLE, 1000)->Id, 3);
}

TEST_P(MeasurementStorage, DiscardedWeighingStaysWithoutMeasurement) {
    // This weighing is saved but never added to the measurement, so the measurement's Save leaves
    // its msr_id null and Load does not see it.
    auto discarded = Fixed(WEIGHING_AXLE, 5000);
    TVYKMeasurementImpl m;
    ASSERT_TRUE(Add(m, WEIGHING_VEHICLE, 30000));
    m.Save();
    EXPECT_TRUE(Value(QStringLiteral("select msr_id from weighs where id = %1").arg(discarded->Id)).isNull());
    TVYKMeasurementImpl loaded;
    ASSERT_TRUE(loaded.Load(m.Id));
    EXPECT_EQ(loaded.AxleCount, 0);
    EXPECT_EQ(loaded.VehicleWeighing->Weight, 30000);
}

TEST_P(MeasurementStorage, WrongAndDoubledWeighingsAreReportedAndLeftOut) {
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values "
                       "(12, '2015.03.07 09:05:00', 3, 3, 1)"));
    // The first row for each place is kept. Rows 3, 6 and 10 repeat a place that is already
    // filled, row 4 names bogie 7 and row 7 names axle 10, both out of range, and row 8 has type
    // 9.
    Run(QStringLiteral("insert into weighs (id, type, num, weight, msr_id) values "
                       "(1, 3, 1, 6000, 12), (2, 3, 2, 7000, 12), (3, 3, 2, 7100, 12), (4, 2, 7, 9000, 12), "
                       "(5, 1, 0, 13000, 12), (6, 1, 0, 13100, 12), (7, 3, 10, 1, 12), (8, 9, 1, 1, 12), (9, 2, 1, 5000, 12), "
                       "(10, 2, 1, 5100, 12)"));
    TVYKMeasurementImpl m;
    ASSERT_TRUE(m.Load(12));
    EXPECT_EQ(AxleWeights(m), (QList<int>{6000, 7000, -1})); // the stored count names a place left empty
    EXPECT_EQ(m.VehicleWeighing->Weight, 13000);
    EXPECT_EQ(m.BogieWeighings[0]->Weight, 5000);
    m.UpdateTotals(); // the empty place is skipped, not dereferenced
    // The two filled places give 6000 + 7000 = 13000, the same as the stored total.
    EXPECT_EQ(m.VehicleWeighing->Weight, 13000);
    EXPECT_EQ(m.BogieCount, 1); // the counts are the stored ones
    QStringList infos;
    // Each rejected row gives one report with the same text, in id order. Row 8 is left out
    // without any report, so five reports remain.
    for (const auto& report : Errors.Reports) {
        EXPECT_EQ(report.Text, QStringLiteral("Сбой при загрузке измерения из БД"));
        infos.append(report.Info);
    }
    const QString at = QStringLiteral("\n@ TVYKMeasurementImpl::LoadWeighing");
    EXPECT_EQ(infos, (QStringList{QStringLiteral("дублирование веса оси [ id = 3, n = 2 ]") + at,
                                  QStringLiteral("некорректный номер тележки [ id = 4, n = 7 ]") + at,
                                  QStringLiteral("дублирование веса ТС [ id = 6 ]") + at,
                                  QStringLiteral("некорректный номер оси [ id = 7, n = 10 ]") + at,
                                  QStringLiteral("дублирование веса тележки [ id = 10, n = 1 ]") + at}));
}

TEST_P(MeasurementStorage, MissingOrDoubledMeasurementRowFailsToLoad) {
    TVYKMeasurementImpl m;
    // No row has id 5, so Load fails with cnt 0.
    EXPECT_FALSE(m.Load(5));
    DropKeys(QStringLiteral("measure")); // two rows of one id: a database of an older installation
    Run(QStringLiteral("insert into measure (id) values (6), (6)"));
    // Two rows share id 6, so Load does not pick one and reports cnt 2.
    EXPECT_FALSE(m.Load(6));
    EXPECT_EQ(m.Id, 0);
    ASSERT_EQ(Errors.Reports.size(), 2);
    EXPECT_EQ(Errors.Reports[0].Info, QStringLiteral("[ id 5, cnt 0 ]\n@ TVYKMeasurementImpl::Load"));
    EXPECT_EQ(Errors.Reports[1].Info, QStringLiteral("[ id 6, cnt 2 ]\n@ TVYKMeasurementImpl::Load"));
    EXPECT_EQ(Errors.Reports[0].Text, QStringLiteral("Сбой при загрузке измерения из БД"));
    // Id 0 fails without adding a report, as the unchanged count below shows.
    EXPECT_FALSE(m.Load(0));
    EXPECT_EQ(Errors.Reports.size(), 2);
}

TEST_P(MeasurementStorage, DeletingAMeasurementTakesItsWeighings) {
    Run(QStringLiteral("insert into measure (id) values (12), (13)"));
    // Weighing 4 belongs to no measurement and must survive every delete that follows.
    Run(QStringLiteral("insert into weighs (id, msr_id) values (1, 12), (2, 12), (3, 13), (4, null)"));
    TVYKMeasurementImpl m;
    // Deleting measurement 12 removes its row and weighings 1 and 2. Measurement 13, weighing 3
    // and the unlinked weighing 4 remain.
    EXPECT_TRUE(m.Delete(12));
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
    EXPECT_EQ(Count(QStringLiteral("weighs")), 2);
    EXPECT_FALSE(m.Delete(12));
    TVYKWeighingImpl w;
    EXPECT_FALSE(w.Delete(5)); // no weighing of measurement 5
    // Here the argument is a measurement id: measurement 13 has weighing 3 to remove.
    EXPECT_TRUE(w.Delete(13));
    EXPECT_TRUE(Errors.Reports.isEmpty());
}

TEST_P(MeasurementStorage, FailedSaveLeavesNothingHalfWrittenAndCanBeRepeated) {
    TVYKMeasurementImpl m;
    // This bogie is stored before the measurement, so it already has an id and a row that the
    // failed save must not lose.
    auto fixed = Fixed(WEIGHING_BOGIE, 17005, 2);
    ASSERT_TRUE(m.AddWeighing(fixed));
    ASSERT_TRUE(Add(m, WEIGHING_BOGIE, 8000, 1)); // not yet stored
    m.TimeStamp = QDateTime::currentDateTime();
    const int fixedId = m.BogieWeighings[0]->Id;
    // The trigger named fail makes the update that links this weighing fail, so Save breaks off
    // partway through its writes.
    BreakMsrIdUpdate(fixedId);

    EXPECT_THROW(m.Save(), Exception);
    // After the throw, the measurement and every weighing not stored beforehand are back at Id 0,
    // so a repeated Save inserts them anew. The pre-stored bogie keeps its id.
    EXPECT_EQ(m.Id, 0);
    for (TVYKWeighing* w : m.Weighings())
        EXPECT_EQ(w->Id, w == m.BogieWeighings[0].get() ? fixedId : 0);
    EXPECT_EQ(Count(QStringLiteral("measure")), 0);
    EXPECT_EQ(Count(QStringLiteral("weighs")), 1); // only the weight fixed before
    EXPECT_TRUE(Value(QStringLiteral("select msr_id from weighs")).isNull());

    // PostgreSQL needs the table named in DROP TRIGGER; SQLite does not.
    Run(QStringLiteral("DROP TRIGGER fail") + (IsPostgres() ? QStringLiteral(" ON weighs") : QString()));
    m.Save();
    EXPECT_EQ(m.Id, 1);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id = 1")), 6); // 2 bogies, 3 axles, the total
}

TEST(Measurement, TotalsThatAWeightCannotHoldAreRefused) {
    TVYKMeasurementImpl axles;
    ASSERT_TRUE(Add(axles, WEIGHING_AXLE, 2000000000));
    // 2000000000 + 2000000000 is more than the largest int, 2147483647, so the second axle is
    // refused and the count and total stay as they were.
    EXPECT_FALSE(Add(axles, WEIGHING_AXLE, 2000000000)); // the total would wrap to a negative weight
    EXPECT_EQ(axles.AxleCount, 1);
    EXPECT_EQ(axles.VehicleWeighing->Weight, 2000000000);
    ASSERT_TRUE(Add(axles, WEIGHING_AXLE, 147483647)); // exactly the largest weight
    EXPECT_EQ(axles.VehicleWeighing->Weight, 2147483647);

    TVYKMeasurementImpl bogies;
    ASSERT_TRUE(Add(bogies, WEIGHING_BOGIE, -2000000000, 2));
    // The same check holds downward: -2000000000 twice is below the smallest int, so the second
    // bogie is refused.
    EXPECT_FALSE(Add(bogies, WEIGHING_BOGIE, -2000000000, 2));
    EXPECT_EQ(bogies.VehicleWeighing->Weight, -2000000000);
}

TEST_P(MeasurementStorage, DamagedHighestIdIsAnErrorNotAnotherMeasurementsId) {
    DropKeys(QStringLiteral("measure")); // ids a key refuses: a database of an older installation
    TVYKMeasurementImpl first;
    auto axle = Fixed(WEIGHING_AXLE, 6000, 0, 1);
    ASSERT_TRUE(first.AddWeighing(axle));
    first.Save();
    // 2147483647 leaves no next id, and a negative highest id gives none above zero. Each of these
    // damaged values must stop Save with an error instead of producing an id.
    QStringList damaged{QStringLiteral("2147483647"), QStringLiteral("-5")};
    if (!IsPostgres()) // SQLite keeps whatever it is given, even in an integer column
        damaged << QStringLiteral("'abc'") << QStringLiteral("5000000000") << QStringLiteral("1.5");
    for (const QString& value : damaged) {
        SCOPED_TRACE(value.toStdString());
        // Each round starts again from the first measurement alone.
        Run(QStringLiteral("delete from measure where id <> %1").arg(first.Id));
        if (value.startsWith(QLatin1Char('-')))
            Run(QStringLiteral("update measure set id = %1").arg(value)); // every id below zero
        else
            Run(QStringLiteral("insert into measure (id) values (%1)").arg(value));
        // Rows before the save, used to show that the failed save adds none.
        const int rows = Count(QStringLiteral("measure"));
        TVYKMeasurementImpl second;
        auto total = Fixed(WEIGHING_VEHICLE, 30000);
        ASSERT_TRUE(second.AddWeighing(total));
        try {
            second.Save();
            ADD_FAILURE() << "saved with id " << second.Id;
        } catch (const Exception& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Таблица measure повреждена")))
                << error.what();
        }
        EXPECT_EQ(second.Id, 0);
        EXPECT_EQ(Count(QStringLiteral("measure")), rows); // nothing saved
        // No weighing may end up linked to any measurement other than the first.
        EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id is not null and msr_id <> %1").arg(first.Id)), 0);
        if (value.startsWith(QLatin1Char('-')))
            Run(QStringLiteral("update measure set id = %1").arg(first.Id));
    }
}

TEST_P(MeasurementStorage, StoredCountsOutOfRangeMakeADamagedMeasurement) {
    // Measurement 7 stores -3 axles, and measurement 8 stores seven bogies, one more than a
    // measurement can hold.
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values "
                       "(7, '2015.03.07 09:05:00', 3, -3, 0), (8, '2015.03.07 09:05:00', 2, 2, 7)"));
    TVYKMeasurementImpl m;
    EXPECT_FALSE(m.Load(7));
    // A failed Load clears the measurement, so no stored count is left behind.
    EXPECT_EQ(m.AxleCount, 0);
    EXPECT_FALSE(m.Load(8));
    ASSERT_EQ(Errors.Reports.size(), 2);
    EXPECT_EQ(Errors.Reports[0].Info,
              QStringLiteral("измерение повреждено: осей -3, тележек 0 [ id = 7 ]\n@ TVYKMeasurementImpl::Load"));
    EXPECT_EQ(Errors.Reports[1].Text, QStringLiteral("Сбой при загрузке измерения из БД"));
    auto axle = Weight(WEIGHING_AXLE, 1000);
    EXPECT_TRUE(m.AddWeighing(axle)); // a cleared measurement, usable again
}

TEST_P(MeasurementStorage, TimeStampThatDidNotParseIsSavedBackAsItWas) {
    // The stored text is not in the year-first form that is read, so Load gives a null TimeStamp.
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values "
                       "(4, '07.03.2015 9:05', 1, 0, 0)"));
    Run(QStringLiteral("insert into weighs (id, type, num, weight, msr_id) values (1, 1, 0, 30000, 4)"));
    TVYKMeasurementImpl m;
    ASSERT_TRUE(m.Load(4));
    EXPECT_TRUE(m.TimeStamp.isNull());
    // While TimeStamp stays null, Save writes the text back as it was read, so a value that did
    // not parse is not lost.
    m.Save();
    EXPECT_EQ(Value(QStringLiteral("select time_stamp from measure where id = 4")).toString(),
              QStringLiteral("07.03.2015 9:05"));
    m.TimeStamp = QDateTime(QDate(2026, 12, 11), QTime(8, 0)); // a time set on purpose is written
    // A set time is written as year.month.day with a 24-hour time and seconds.
    m.Save();
    EXPECT_EQ(Value(QStringLiteral("select time_stamp from measure where id = 4")).toString(),
              QStringLiteral("2026.12.11 08:00:00"));
}

TEST_P(MeasurementStorage, OfTwoWeightsForOnePlaceTheFirstStoredWins) {
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values "
                       "(3, '2015.03.07 09:05:00', 3, 1, 0)"));
    // the later row first on disk: without an order the drivers return it first
    Run(QStringLiteral("insert into weighs (id, type, num, weight, msr_id) values (2, 3, 1, 7000, 3)"));
    Run(QStringLiteral("insert into weighs (id, type, num, weight, msr_id) values (1, 3, 1, 6000, 3)"));
    TVYKMeasurementImpl m;
    // Load orders the rows by id, so row 1 with 6000 takes place 1 and row 2 is reported as a
    // double.
    ASSERT_TRUE(m.Load(3));
    EXPECT_EQ(AxleWeights(m), QList<int>{6000});
    ASSERT_EQ(Errors.Reports.size(), 1);
    EXPECT_TRUE(Errors.Reports[0].Info.startsWith(QStringLiteral("дублирование веса оси [ id = 2, n = 1 ]")));
}
