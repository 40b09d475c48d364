// Two stations on one journal, one case at a time: every save whose condition fails writes nothing and says why.
#include "Driver.h"
#include "Exception.h"
#include "JournalEntry.h"
#include "Transaction.h"

#include "QtPrinters.h"
#include "StorageFixture.h"

#include <functional>

namespace {

class Conflict : public StorageTest {
public:
    // What the other station does, from a case's table.
    void Sql(const QString& statement) { Run(statement); }
    void Weigh(int id, const QString& stamp, int weight) { InsertEntry(id, stamp, weight); }

protected:
    void SetUp() override {
        StorageTest::SetUp();
        if (!IsSkipped())
            Fill();
    }
    // The two stations' shared journal as each case starts from.
    void Fill() {
        for (const QString& table : SchemaTables())
            Run(QStringLiteral("delete from %1").arg(table));
        Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ', 100, 0)"));
        Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (2, 'НЕФАЗ', 'НЕФАЗ', 200, 0)"));
        Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"));
        Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (2, 2, 'АВ123477')"));
        Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', 'Иванович')"));
        InsertEntry(3, QStringLiteral("2015.03.07 09:05:00"), 40000);             // weighed, not completed
        InsertEntry(4, QStringLiteral("2015.03.07 09:06:00"), 18000, LOAD_EMPTY, 1, 2); // completed
    }
    QString Document(int id) { return Value(QStringLiteral("select document from records where id = %1").arg(id)).toString(); }
};

// What happens at "the other station" between this station's load and its save, and what the save must say.
struct TRecordCase {
    const char* Name;
    int Id;
    std::function<void(Conflict&, TJournalEntryImpl& other)> Meanwhile;
    int Kind; // TConflictError::Kind, or -1: refused with a plain error
    int RowsAfter;
};

} // namespace

TEST_P(Conflict, AJournalSaveWritesOnlyWhatItsEditorSaw) {
    const std::vector<TRecordCase> cases = {
        {"two first saves", 3,
         [](Conflict&, TJournalEntryImpl& other) {
             other.LoadState = LOAD_EMPTY;
             other.Document = QStringLiteral("ДРУГАЯ");
             other.Save();
         },
         TConflictError::Changed, 1},
        {"a stale update", 4,
         [](Conflict&, TJournalEntryImpl& other) {
             other.Document = QStringLiteral("ДРУГАЯ");
             other.Save();
         },
         TConflictError::Changed, 1},
        {"a save after a delete", 4, [](Conflict&, TJournalEntryImpl& other) { ASSERT_TRUE(other.Delete(4)); },
         TConflictError::Deleted, 0},
        {"a first save after a delete", 3, [](Conflict&, TJournalEntryImpl& other) { ASSERT_TRUE(other.Delete(3)); },
         TConflictError::Deleted, 0},
        // the newest entry deleted, and its id given to the next weighing: that is another lorry, not this entry
        {"the id given again to another weighing", 4,
         [](Conflict& test, TJournalEntryImpl& other) {
             ASSERT_TRUE(other.Delete(4));
             test.Weigh(4, QStringLiteral("2015.03.07 10:00:00"), 25000);
         },
         TConflictError::Deleted, 0},
        {"the same time, another gross weight", 3,
         [](Conflict& test, TJournalEntryImpl&) { test.Sql(QStringLiteral("update weighs set weight = 41000 where msr_id = 3")); },
         TConflictError::Deleted, 0},
        {"a vehicle chosen here deleted there", 3,
         [](Conflict& test, TJournalEntryImpl&) { test.Sql(QStringLiteral("delete from vehicles where id = 1")); }, -1, 0},
        {"a driver chosen here deleted there", 4,
         [](Conflict& test, TJournalEntryImpl&) { test.Sql(QStringLiteral("delete from drivers where id = 1")); }, -1, 1},
    };
    for (const TRecordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fill();
        TJournalEntryImpl here, other;
        ASSERT_TRUE(here.Load(c.Id));
        ASSERT_TRUE(other.Load(c.Id));
        here.LoadState = LOAD_EMPTY;
        here.Tractor->Load(1);
        here.Driver->Load(1);
        here.Document = QStringLiteral("ЗДЕСЬ");
        c.Meanwhile(*this, other);
        const QString before = Document(c.Id);
        if (c.Kind < 0) {
            try {
                here.Save();
                ADD_FAILURE() << "saved";
            } catch (const TConflictError&) {
                ADD_FAILURE() << "a deleted choice is not a change of the entry";
            } catch (const Exception& error) {
                EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("удалён из справочника"))) << error.what();
            }
        } else {
            try {
                here.Save();
                ADD_FAILURE() << "saved";
            } catch (const TConflictError& conflict) {
                EXPECT_EQ(int(conflict.What), c.Kind) << conflict.what();
            }
        }
        EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("id = %1").arg(c.Id)), c.RowsAfter);
        EXPECT_EQ(Document(c.Id), before); // nothing written
        EXPECT_EQ(here.Document, QStringLiteral("ЗДЕСЬ")); // what the operator typed stays with the editor
        // loaded again, the editor saves over what is there now
        if (c.Kind == TConflictError::Changed) {
            ASSERT_TRUE(here.Load(c.Id));
            here.Document = QStringLiteral("ЗДЕСЬ");
            EXPECT_NO_THROW(here.Save());
            EXPECT_EQ(Document(c.Id), QStringLiteral("ЗДЕСЬ"));
            EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("id = %1").arg(c.Id)), 1);
        }
    }
}

TEST_P(Conflict, AReferenceSaveWritesOnlyWhatItsEditorSaw) {
    TVYKVehicleImpl here, other;
    ASSERT_TRUE(here.Load(1));
    ASSERT_TRUE(other.Load(1));
    other.RegNum = QStringLiteral("В456ОР150");
    other.Save();
    here.RegNum = QStringLiteral("Е777КХ77");
    try {
        here.Save();
        ADD_FAILURE() << "a stale update saved";
    } catch (const TConflictError& conflict) {
        EXPECT_EQ(conflict.What, TConflictError::Changed);
    }
    EXPECT_EQ(Value(QStringLiteral("select regnum from vehicles where id = 1")).toString(), QStringLiteral("В456ОР150"));
    EXPECT_EQ(here.Id, 1);

    TVYKDriverImpl driver, otherDriver;
    ASSERT_TRUE(driver.Load(1));
    ASSERT_TRUE(otherDriver.Delete(1));
    driver.Surname = QStringLiteral("Петров");
    try {
        driver.Save();
        ADD_FAILURE() << "an update of a deleted row saved";
    } catch (const TConflictError& conflict) {
        EXPECT_EQ(conflict.What, TConflictError::Deleted);
    }
    EXPECT_EQ(Count(QStringLiteral("drivers")), 0);

    // a vehicle naming a model deleted meanwhile is refused
    TVYKVehicleImpl added;
    ASSERT_TRUE(added.Model->Load(2));
    Run(QStringLiteral("delete from models where id = 2"));
    added.RegNum = QStringLiteral("ВС555577");
    EXPECT_THROW(added.Save(), Exception);
    EXPECT_EQ(added.Id, 0);
    EXPECT_EQ(Count(QStringLiteral("vehicles")), 2);
}

// A deadlock or serialization failure is run again once; the second in a row is said as what it is, and nothing
// of the save stays.
TEST_P(Conflict, ADeadlockIsRetriedOnceThenSaid) {
    if (!IsPostgres())
        GTEST_SKIP() << "SQLite's write transactions exclude each other: no deadlock there";
    // a sequence is not rolled back with the failed transaction: the trigger counts its failures through it
    Run(QStringLiteral("create table failures (left_ integer)"));
    Run(QStringLiteral("insert into failures values (0)"));
    Run(QStringLiteral("create sequence failures_left"));
    Run(QStringLiteral("CREATE FUNCTION deadlock() RETURNS trigger AS $$ BEGIN "
                       "IF nextval('failures_left') <= (select left_ from failures) THEN "
                       "  RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; "
                       "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    Run(QStringLiteral("CREATE TRIGGER deadlock BEFORE INSERT OR UPDATE ON records FOR EACH ROW EXECUTE FUNCTION deadlock()"));
    const auto failures = [this](int count) {
        Run(QStringLiteral("update failures set left_ = %1").arg(count));
        Run(QStringLiteral("select setval('failures_left', 1, false)"));
    };

    failures(1); // one deadlock: the save runs again and succeeds
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(3));
    record.LoadState = LOAD_EMPTY;
    EXPECT_NO_THROW(record.Save());
    EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("id = 3")), 1);

    failures(2); // two in a row: said, nothing written
    ASSERT_TRUE(record.Load(4));
    record.Document = QStringLiteral("НОВАЯ");
    try {
        record.Save();
        ADD_FAILURE() << "saved";
    } catch (const TConflictError&) {
        ADD_FAILURE() << "a deadlock is not a change by another station";
    } catch (const Exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("другая станция одновременно изменяла эти данные, повторите")))
            << error.what();
    }
    EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("document = 'НОВАЯ'")), 0);
}

// A delete that fails says so once: nothing runs afterwards in the aborted transaction to say it again.
TEST_P(Conflict, AFailedDeleteReportsOnce) {
    BreakMsrIdUpdate(0); // installs the failing function on PostgreSQL; the trigger below is what fails here
    if (IsPostgres())
        Run(QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON weighs FOR EACH ROW EXECUTE FUNCTION fail_update()"));
    else
        Run(QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON weighs BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"));
    TJournalEntryImpl record;
    EXPECT_FALSE(record.Delete(4));
    EXPECT_EQ(Errors.Reports.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("measure"), QStringLiteral("id = 4")), 1);
    EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("id = 4")), 1);
}

STORAGE_TEST_SUITE(Conflict);

// A delete the operator agreed to deletes what the question named: not the weighing that took the id after another
// station deleted it, nor a reference another station chose meanwhile; and says which happened.
TEST_P(Conflict, ADeleteTakesOnlyWhatTheOperatorAgreedTo) {
    TJournalEntryImpl journal, other;
    TDeleteCheck asked = journal.CheckDelete(4);
    ASSERT_FALSE(asked.Gone);
    ASSERT_TRUE(other.Delete(4));
    Weigh(4, QStringLiteral("2015.03.07 10:00:00"), 25000); // the next weighing gets the id
    EXPECT_FALSE(journal.DeleteChecked(4, asked));
    EXPECT_TRUE(asked.Gone);
    EXPECT_EQ(Count(QStringLiteral("measure"), QStringLiteral("id = 4")), 1);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id = 4")), 1);
    asked = journal.CheckDelete(4); // asked again, it is this weighing that goes
    EXPECT_TRUE(journal.DeleteChecked(4, asked));
    EXPECT_EQ(Count(QStringLiteral("measure"), QStringLiteral("id = 4")), 0);

    InsertEntry(5, QStringLiteral("2015.03.07 11:00:00"), 30000);
    TVYKDriverImpl drivers;
    TDeleteCheck driverAsked = drivers.CheckDelete(1);
    ASSERT_TRUE(driverAsked.Refusal.isEmpty());
    Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
                       "document) values (5, 0, 0, 0, 1, 0, 1, 0, 30000, '')")); // chosen at another station
    EXPECT_FALSE(drivers.DeleteChecked(1, driverAsked));
    EXPECT_FALSE(driverAsked.Refusal.isEmpty());
    EXPECT_FALSE(driverAsked.Gone);
    EXPECT_EQ(Count(QStringLiteral("drivers")), 1);

    TVYKVehicleImpl vehicles;
    TDeleteCheck vehicleAsked = vehicles.CheckDelete(1);
    Run(QStringLiteral("delete from records where tractor_id = 1"));
    Run(QStringLiteral("delete from vehicles where id = 1")); // deleted at another station first
    EXPECT_FALSE(vehicles.DeleteChecked(1, vehicleAsked));
    EXPECT_TRUE(vehicleAsked.Gone);
    EXPECT_TRUE(vehicleAsked.Refusal.isEmpty());
}
