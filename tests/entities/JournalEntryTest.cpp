#include "Exception.h"
#include "JournalEntry.h"

#include "StorageFixture.h"

#include <QDate>
#include <functional>

namespace {

class JournalEntry : public StorageTest {
protected:
    // An entry of the tractor 1 and the trailer 2 unless said otherwise.
    void Weighed(int id, const QString& stamp, int weight, int load = -1, int tractor = 1, int trailer = 2) {
        InsertEntry(id, stamp, weight, load, tractor, trailer);
    }
    // The loaded entry 10 of 40,000 kg on 10 March, with the empty weighings the net weight is chosen from.
    void NettoCases() {
        Weighed(1, QStringLiteral("2015.03.01 08:00:00"), 15000, LOAD_EMPTY);
        Weighed(5, QStringLiteral("2015.03.05 08:00:00"), 14000, LOAD_EMPTY);
        Weighed(6, QStringLiteral("2015.03.06 08:00:00"), 41000, LOAD_EMPTY);        // heavier: not a candidate
        Weighed(7, QStringLiteral("2015.03.07 08:00:00"), 13000, LOAD_EMPTY, 1, 3);  // another trailer
        Weighed(8, QStringLiteral("2015.03.08 08:00:00"), 12000, LOAD_LOADED);       // not empty
        Weighed(9, QStringLiteral("2015.03.09 08:00:00"), 11000);                    // never completed: no row
        Weighed(10, QStringLiteral("2015.03.10 08:00:00"), 40000);
    }
};

} // namespace

TEST_P(JournalEntry, NetWeightIsTakenFromTheLatestLighterEmptyWeighingOfTheSamePair) {
    InsertReferences();
    NettoCases();
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(10));
    EXPECT_FALSE(record.Stored);
    EXPECT_EQ(record.Brutto, 40000);
    record.Tractor->Load(1);
    record.Trailer->Load(2);
    record.LoadState = LOAD_LOADED;
    record.ComputeNetto();
    EXPECT_EQ(record.TareMeasurement->Id, 5);
    EXPECT_EQ(record.Netto, 26000);

    record.Trailer->Load(3); // the other trailer has its own empty weighing
    record.ComputeNetto();
    EXPECT_EQ(record.TareMeasurement->Id, 7);
    EXPECT_EQ(record.Netto, 27000);

    record.Trailer->Clear(); // no trailer: only empties without one count, and there are none
    record.ComputeNetto();
    EXPECT_EQ(record.TareMeasurement->Id, 0);
    EXPECT_EQ(record.Netto, 0);

    record.Trailer->Load(2);
    record.LoadState = LOAD_EMPTY; // an empty vehicle has no net weight, and keeps its tare as it was
    record.TareMeasurement->Load(5);
    record.ComputeNetto();
    EXPECT_EQ(record.Netto, 0);
    EXPECT_EQ(record.TareMeasurement->Id, 5);
}

TEST_P(JournalEntry, LoadSaveAndInsertThenUpdate) {
    InsertReferences();
    Weighed(3, QStringLiteral("2015.03.07 09:05:00"), 40000);
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(3));
    EXPECT_EQ(record.Id, 3);
    EXPECT_FALSE(record.Stored);
    record.Tractor->Load(1);
    record.Trailer->Load(2);
    record.Driver->Load(1);
    record.LoadState = LOAD_LOADED;
    record.Document = QStringLiteral("ПЛ-000123");
    record.Save();
    EXPECT_EQ(Count(QStringLiteral("records")), 1);
    record.Document = QStringLiteral("ПЛ-000124");
    record.Save(); // the same instance again: an update, not a second row
    EXPECT_EQ(Count(QStringLiteral("records")), 1);

    TJournalEntryImpl loaded;
    ASSERT_TRUE(loaded.Load(3));
    EXPECT_TRUE(loaded.Stored);
    EXPECT_EQ(loaded.Tractor->RegNum, QStringLiteral("А123ВС77"));
    EXPECT_EQ(loaded.Trailer->Model->PrintLabel, QStringLiteral("НЕФАЗ 8560"));
    EXPECT_TRUE(loaded.Trailer->IsTrailer());
    EXPECT_EQ(loaded.Driver->Surname, QStringLiteral("Иванов"));
    EXPECT_EQ(loaded.Document, QStringLiteral("ПЛ-000124"));
    EXPECT_EQ(loaded.LoadState, LOAD_LOADED);
    EXPECT_EQ(loaded.Brutto, 40000);

    EXPECT_FALSE(loaded.Load(0));
    EXPECT_FALSE(loaded.Load(99)); // no such measurement
    EXPECT_EQ(loaded.Id, 0);
    EXPECT_FALSE(loaded.Tractor->IsTrailer()); // a cleared record keeps its tractor a tractor
    EXPECT_TRUE(loaded.Trailer->IsTrailer());
    ASSERT_EQ(Errors.Reports.size(), 1); // the missing measurement is said
    EXPECT_EQ(Errors.Reports[0].Text, QStringLiteral("Сбой при загрузке измерения из БД"));
    Errors.Reports.clear();

    DropKeys(QStringLiteral("records")); // two rows of one id: a database of an older installation
    Run(QStringLiteral("insert into records (id, load) values (3, 1)")); // a damaged journal: two rows
    ASSERT_TRUE(loaded.Load(3));
    ASSERT_EQ(Errors.Reports.size(), 1);
    EXPECT_EQ(Errors.Reports[0].Text, QStringLiteral("Сбой при загрузке записи журнала"));
    EXPECT_EQ(Errors.Reports[0].Info, QStringLiteral("[ id = 3, cnt = 2 ]\n@ TJournalEntryImpl::Load"));
}

TEST_P(JournalEntry, DeleteTakesTheEntryWithOrWithoutAJournalRow) {
    Weighed(1, QStringLiteral("2015.03.01 08:00:00"), 15000, LOAD_EMPTY);
    Weighed(2, QStringLiteral("2015.03.02 08:00:00"), 16000);
    TJournalEntryImpl record;
    EXPECT_TRUE(record.Delete(1));
    EXPECT_TRUE(record.Delete(2));
    EXPECT_EQ(Count(QStringLiteral("measure")), 0);
    EXPECT_EQ(Count(QStringLiteral("weighs")), 0);
    EXPECT_EQ(Count(QStringLiteral("records")), 0);
    EXPECT_TRUE(record.Delete(2)); // deleted a moment ago by another station: nothing left to do
    EXPECT_TRUE(Errors.Reports.isEmpty());
}

TEST_P(JournalEntry, AFailedDeleteLeavesTheEntryWhole) {
    Weighed(1, QStringLiteral("2015.03.01 08:00:00"), 15000, LOAD_EMPTY);
    if (IsPostgres()) {
        Run(QStringLiteral("CREATE FUNCTION fail_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'disk on fire'; END $$ "
                           "LANGUAGE plpgsql"));
        Run(QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON records FOR EACH ROW EXECUTE FUNCTION fail_delete()"));
    } else {
        Run(QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON records BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"));
    }
    TJournalEntryImpl record;
    EXPECT_FALSE(record.Delete(1));
    EXPECT_FALSE(Errors.Reports.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("measure")), 1); // the measurement came back with its row
    EXPECT_EQ(Count(QStringLiteral("weighs")), 1);
    EXPECT_EQ(Count(QStringLiteral("records")), 1);
}

// A completed entry keeps the tare and net weight it was stored (and printed) with while its load state, tractor and
// trailer stay; a change of one of them, or "пересчитать", works it out again. A tare deleted later leaves the entry
// loadable with its stored net weight.
TEST_P(JournalEntry, ACompletedEntryKeepsItsTare) {
    InsertReferences();
    Weighed(1, QStringLiteral("2015.03.01 08:00:00"), 18550, LOAD_EMPTY);
    Weighed(10, QStringLiteral("2015.03.10 08:00:00"), 40000);
    {
        TJournalEntryImpl record;
        ASSERT_TRUE(record.Load(10));
        record.Tractor->Load(1);
        record.Trailer->Load(2);
        record.LoadState = LOAD_LOADED;
        record.ComputeNetto();
        ASSERT_EQ(record.Netto, 21450);
        record.Save();
    }
    Weighed(11, QStringLiteral("2015.03.11 08:00:00"), 18700, LOAD_EMPTY); // a later empty weighing of the pair

    struct Case {
        const char* Name;
        std::function<void(TJournalEntryImpl&)> Change;
        int Netto, Tare;
        bool NewerOffered;
    } cases[] = {
        {"loaded again", [](TJournalEntryImpl&) {}, 21450, 1, true},
        {"asked to recompute", [](TJournalEntryImpl& r) { r.RecomputeNetto(); }, 21300, 11, false},
        {"another trailer", [](TJournalEntryImpl& r) { r.Trailer->Load(3); }, 0, 0, false},
        {"stated empty", [](TJournalEntryImpl& r) { r.LoadState = LOAD_EMPTY; }, 0, 1, false},
        {"a trailer and back", [](TJournalEntryImpl& r) {
             r.Trailer->Load(3);
             r.ComputeNetto();
             r.Trailer->Load(2);
         }, 21450, 1, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        TJournalEntryImpl record;
        ASSERT_TRUE(record.Load(10));
        test.Change(record);
        record.ComputeNetto();
        EXPECT_EQ(record.Netto, test.Netto);
        EXPECT_EQ(record.TareMeasurement->Id, test.Tare);
        const QDateTime newer = record.NewerTareTime();
        EXPECT_EQ(newer.isValid(), test.NewerOffered);
        if (test.NewerOffered) {
            EXPECT_EQ(newer, QDateTime(QDate(2015, 3, 11), QTime(8, 0)));
        }
    }

    // the tare deleted later: loadable, its stored net weight kept, nothing reported
    Run(QStringLiteral("delete from weighs where msr_id = 1"));
    Run(QStringLiteral("delete from measure where id = 1"));
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(10));
    record.ComputeNetto();
    EXPECT_TRUE(record.TareGone);
    EXPECT_EQ(record.Netto, 21450);
    EXPECT_EQ(record.TareMeasurement->Id, 1);
    EXPECT_TRUE(Errors.Reports.isEmpty()) << Errors.Reports.value(0).Text.toStdString();
    EXPECT_TRUE(record.NewerTareTime().isValid());
    record.Save(); // saved unchanged: the stored values stay
    EXPECT_EQ(Value(QStringLiteral("select netto from records where id = 10")).toInt(), 21450);
    EXPECT_EQ(Value(QStringLiteral("select base_id from records where id = 10")).toInt(), 1);

    // its id given again to a new weighing: that one is not the tare the net weight was worked out against; the
    // journal row of the deleted one stays beside the new one's, as in a database of an older installation
    DropKeys(QStringLiteral("records"));
    Weighed(1, QStringLiteral("2015.03.12 08:00:00"), 17000, LOAD_EMPTY);
    TJournalEntryImpl again;
    ASSERT_TRUE(again.Load(10));
    again.ComputeNetto();
    EXPECT_TRUE(again.TareGone);
    EXPECT_EQ(again.Netto, 21450);
    // an entry stated empty that still names the old tare is no use of it as a tare
    Run(QStringLiteral("update records set base_id = 11 where id = 1"));
    EXPECT_EQ(again.TareUses(11), 0);
    EXPECT_EQ(again.TareUses(1), 1);
}

// Only a weight that can be this vehicle's tare is one: none without a tractor and a trailer, none that is not
// positive, and a net weight that 32 bits cannot hold is never made.
TEST_P(JournalEntry, NoVehicleOrAnAbsurdTareIsNoCandidate) {
    InsertReferences();
    struct Case {
        const char* Name;
        int Brutto, EmptyRow, EmptyMeasured, Tractor, Trailer;
        int Netto, Tare;
    } cases[] = {
        {"no tractor and no trailer", 40000, 15000, 15000, 0, 0, 0, 0},
        {"a sound tare", 40000, 15000, 15000, 1, 2, 25000, 1},
        {"a negative stored tare", 2000000000, -2000000000, -2000000000, 1, 2, 0, 0},
        {"a negative measured tare", 2000000000, 1000, -2000000000, 1, 2, 0, 0},
        {"a zero tare", 40000, 0, 0, 1, 2, 0, 0},
        // the tare is what the scales measured, as the proposals take it, not the journal's copy of it
        {"a journal copy of the tare heavier than the gross", 40000, 50000, 15000, 1, 2, 25000, 1},
        {"a journal copy of the tare lighter than the measured", 40000, 10000, 45000, 1, 2, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Run(QStringLiteral("delete from measure"));
        Run(QStringLiteral("delete from weighs"));
        Run(QStringLiteral("delete from records"));
        Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (1, '2015.03.01 08:00:00', 1, 0, 0)"));
        Run(QStringLiteral("insert into weighs (id, type, weight, msr_id) values (1001, 1, %1, 1)").arg(test.EmptyMeasured));
        Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
                           "document) values (1, 0, %1, %2, 0, 0, 1, 0, %3, '')").arg(test.Tractor).arg(test.Trailer).arg(test.EmptyRow));
        Weighed(10, QStringLiteral("2015.03.10 08:00:00"), test.Brutto);
        TJournalEntryImpl record;
        ASSERT_TRUE(record.Load(10));
        record.Tractor->Load(test.Tractor);
        record.Trailer->Load(test.Trailer);
        record.LoadState = LOAD_LOADED;
        record.ComputeNetto();
        EXPECT_EQ(record.Netto, test.Netto);
        EXPECT_EQ(record.TareMeasurement->Id, test.Tare);
    }
}

STORAGE_TEST_SUITE(JournalEntry);
