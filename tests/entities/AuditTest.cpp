#include "AuditBaseline.h"
#include "AuditCapture.h"
#include "AuditVerify.h"
#include "Driver.h"
#include "Photos.h"
#include "StationRole.h"
#include "JournalEntry.h"
#include "Measurement.h"
#include "Weighing.h"

#include "StorageFixture.h"

#include <QDateTime>

namespace {

class Audit : public StorageTest {
protected:
    // A measurement of the whole vehicle at weight kg, saved as the station saves it; its id.
    static int Weigh(int weight) {
        TVYKMeasurementImpl measurement;
        auto weighing = std::make_unique<TVYKWeighingImpl>();
        weighing->Type = WEIGHING_VEHICLE;
        weighing->Weight = weight;
        weighing->TimeStamp = QDateTime::currentDateTime();
        std::unique_ptr<TVYKWeighing> added(std::move(weighing));
        measurement.AddWeighing(added);
        measurement.TimeStamp = QDateTime::currentDateTime();
        measurement.Save();
        return measurement.Id;
    }
    static int SaveDriver(const QString& surname, int id = 0) {
        TVYKDriverImpl driver;
        if (id > 0) {
            EXPECT_TRUE(driver.Load(id));
        }
        driver.Surname = surname;
        driver.FirstName = QStringLiteral("Пётр");
        driver.Save();
        return driver.Id;
    }
    static void Complete(int id, int tractor, int driver, int load, const QString& document) {
        TJournalEntryImpl entry;
        ASSERT_TRUE(entry.Load(id));
        entry.Tractor->Load(tractor);
        entry.Driver->Load(driver);
        entry.LoadState = load;
        entry.Document = document;
        entry.Save();
    }

    // A day's work through the program's own paths: references added and changed, lorries weighed, entries
    // completed and edited, a driver and an entry deleted.
    struct TDay {
        int Tractor = 0, Driver = 0, Kept = 0, Deleted = 0, Edited = 0;
    };
    TDay WorkADay() {
        TDay day;
        const int model = SaveModel(QStringLiteral("КАМАЗ"), 100);
        day.Tractor = SaveVehicle(QStringLiteral("А123ВС77"), model);
        day.Driver = SaveDriver(QStringLiteral("Иванов"));
        const int spare = SaveDriver(QStringLiteral("Сидоров"));
        SaveDriver(QStringLiteral("Петров"), day.Driver); // renamed
        day.Kept = Weigh(31000);
        day.Edited = Weigh(15000);
        day.Deleted = Weigh(22000);
        Complete(day.Kept, day.Tractor, day.Driver, LOAD_LOADED, QStringLiteral("ТТН-1"));
        Complete(day.Edited, day.Tractor, day.Driver, LOAD_EMPTY, QStringLiteral("ТТН-2"));
        Complete(day.Edited, day.Tractor, day.Driver, LOAD_EMPTY, QStringLiteral("ТТН-2а")); // edited
        Complete(day.Deleted, day.Tractor, day.Driver, LOAD_LOADED, QStringLiteral("ТТН-3"));
        EXPECT_TRUE(TJournalEntryImpl().Delete(day.Deleted));
        EXPECT_TRUE(TVYKDriverImpl().Delete(spare));
        return day;
    }

    // What the whole check finds; the chain alone and the rows alone find the same between them.
    QStringList Faults() {
        QStringList faults, apart;
        TAuditHead last;
        VerifyAudit(Db, [&](const TAuditFault& fault) { faults.append(AuditFaultLine(fault)); }, last);
        const auto say = [&](const TAuditFault& fault) { apart.append(AuditFaultLine(fault)); };
        CheckAuditChain(Db, say);
        CheckAuditedRows(Db, say);
        EXPECT_EQ(faults, apart);
        return faults;
    }
    static std::string Lines(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }
};

} // namespace

TEST_P(Audit, EveryChangeOfADayIsAuditedWithItsValuesBeforeAndAfterAndTheCheckFindsNothing) {
    const TDay day = WorkADay();
    EXPECT_EQ(Faults(), QStringList()) << Lines(Faults());

    // the edit of the waybill: the row as it was and as it is, in the transaction's one audit row
    const QVariant before = Value(QStringLiteral("select before_text from audit where tbl = 'records' and row_id = %1 "
                                                 "and act = 'изменено'").arg(day.Edited));
    const QVariant after = Value(QStringLiteral("select after_text from audit where tbl = 'records' and row_id = %1 "
                                                "and act = 'изменено'").arg(day.Edited));
    EXPECT_TRUE(before.toString().contains(QStringLiteral("document=ТТН-2\n"))) << before.toString().toStdString();
    EXPECT_TRUE(after.toString().contains(QStringLiteral("document=ТТН-2а\n"))) << after.toString().toStdString();
    // a deleted entry: its measure, weighing and journal rows, each with what it held
    for (const QString& table : {QStringLiteral("measure"), QStringLiteral("records")})
        EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("tbl = '%1' and row_id = %2 and act = 'удалено' and "
                                                                "after_text = '' and before_text <> ''")
                                                     .arg(table)
                                                     .arg(day.Deleted)),
                  1)
            << table.toStdString();
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("tbl = 'weighs' and act = 'удалено' and before_text like '%weight=22000%'")), 1);
    // the rename, and a save that changed nothing writes nothing
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("tbl = 'drivers' and act = 'изменено' and after_text like '%surname=Петров%'")), 1);
    const int rows = Count(QStringLiteral("audit"));
    SaveDriver(QStringLiteral("Петров"), day.Driver);
    EXPECT_EQ(Count(QStringLiteral("audit")), rows);
    // the actor: this machine and the system user, as for a tool
    EXPECT_EQ(Value(QStringLiteral("select operator from audit where id = 1")).toString(), SystemUserName());
}

TEST_P(Audit, AChangeRolledBackLeavesNoAuditAndAnAuditThatFailsRollsTheChangeBack) {
    WorkADay();
    const int rows = Count(QStringLiteral("audit")), entries = Count(QStringLiteral("measure"));
    // the audit cannot be written: the weighing that needs it is not stored either
    Run(QStringLiteral("update audit_head set last_id = 0")); // its next id is taken: the insert fails
    EXPECT_THROW(Weigh(40000), std::exception);
    EXPECT_EQ(Count(QStringLiteral("measure")), entries);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("weight = 40000")), 0);
    EXPECT_EQ(Count(QStringLiteral("audit")), rows);
}

struct TTampering {
    const char* Name;
    const char* Statement;  // %1: the kept entry's id
    const char* Expected;   // the fault line: %1 the kept entry's id, %2 its weighing's, %3 the head's, %4 two before
    int Faults = 1;         // a tail cut also shows the changes it took away as made outside the program
};

TEST_P(Audit, EachTamperingOutsideTheProgramIsFoundByIdAndWhat) {
    const TTampering cases[] = {
        {"weight", "update weighs set weight = 30000 where msr_id = %1",
         "weighs №%2: изменено вне программы: weight: в журнале изменений «31000», в таблице «30000»"},
        {"net", "update records set netto = netto + 1000, document = 'ТТН-9' where id = %1",
         "records №%1: изменено вне программы: netto: в журнале изменений «0», в таблице «1000»; document: в журнале изменений «ТТН-1», в таблице «ТТН-9»"},
        {"inserted", "insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
                     "document) values (900, 0, 0, 0, 0, 0, 1, 0, 5000, '')",
         "records №900: добавлено вне программы"},
        {"journal row deleted", "delete from records where id = %1", "records №%1: удалено вне программы"},
        {"audit row deleted", "delete from audit where id = 3", "audit №3: запись удалена из журнала изменений"},
        {"audit row changed", "update audit set before_text = replace(before_text, 'Иванов', 'Ивашов') where id = 5",
         "audit №5: запись журнала изменений изменена: её хеш не совпадает с её содержимым"},
        {"tail cut", "delete from audit where id > (select last_id - 2 from audit_head)",
         "audit №%3: последние записи журнала изменений (после №%4) удалены", 3},
    };
    const TDay day = WorkADay();
    const int weighing = Value(QStringLiteral("select id from weighs where msr_id = %1").arg(day.Kept)).toInt();
    const qint64 head = Value(QStringLiteral("select last_id from audit_head")).toLongLong();
    ASSERT_EQ(Faults(), QStringList());
    for (const TTampering& tampering : cases) {
        SCOPED_TRACE(tampering.Name);
        Run(QStringLiteral("BEGIN")); // each tampering is undone before the next
        Run(QString::fromUtf8(tampering.Statement).replace(QStringLiteral("%1"), QString::number(day.Kept)));
        const QString expected = QString::fromUtf8(tampering.Expected)
                                     .replace(QStringLiteral("%1"), QString::number(day.Kept))
                                     .replace(QStringLiteral("%2"), QString::number(weighing))
                                     .replace(QStringLiteral("%3"), QString::number(head))
                                     .replace(QStringLiteral("%4"), QString::number(head - 2));
        const QStringList faults = Faults();
        EXPECT_TRUE(faults.contains(expected)) << Lines(faults);
        EXPECT_EQ(faults.size(), tampering.Faults) << Lines(faults);
        Run(QStringLiteral("ROLLBACK"));
    }
}

TEST_P(Audit, TheRowsOfAnOlderInstallationAreTakenOnRecordOnceAndAChainCutBackIsSeen) {
    InsertReferences();
    InsertEntry(7, QStringLiteral("2020.01.01 10:00:00"), 12000, LOAD_EMPTY, 1, 2);
    for (const QString& table : {QStringLiteral("audit"), QStringLiteral("audit_head"), QStringLiteral("operators"),
                                 QStringLiteral("record_names")})
        Run(QStringLiteral("drop table %1").arg(table));
    ForgetAuditState();
    EXPECT_FALSE(AuditAvailable());
    // an older installation's rows
    EXPECT_EQ(EnsureAuditTrail(Db, QStringLiteral("система")), 9);
    EXPECT_EQ(EnsureAuditTrail(Db, QStringLiteral("система")), -1); // never twice
    ForgetAuditState();
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'принято на учёт' and operator = 'система'")), 9);
    // the entry's card keeps the names its row names now
    EXPECT_EQ(Value(QStringLiteral("select tractor_plate || '/' || trailer_plate || '/' || driver from record_names where id = 7")).toString(),
              QStringLiteral("А123ВС77/АВ123477/"));
    EXPECT_EQ(Faults(), QStringList());
    const int driver = SaveDriver(QStringLiteral("Новиков"));
    const TAuditHead seen = ReadAuditHead(Db);
    EXPECT_TRUE(AuditChainHolds(Db, seen));
    EXPECT_EQ(Faults(), QStringList());
    // a copy from before the driver was added: its chain ends before the head the station saw
    Run(QStringLiteral("delete from drivers where id = %1").arg(driver));
    Run(QStringLiteral("delete from audit where id = %1").arg(seen.Id));
    Run(QStringLiteral("update audit_head set last_id = %1, last_hash = (select hash from audit where id = %1)").arg(seen.Id - 1));
    EXPECT_EQ(Faults(), QStringList()); // a consistent older copy is whole in itself…
    EXPECT_FALSE(AuditChainHolds(Db, seen)); // …but not the chain this station saw
}

TEST_P(Audit, OnPostgresTheStationRoleAppendsToTheAuditButNeverChangesIt) {
    if (!IsPostgres())
        GTEST_SKIP() << "roles belong to a PostgreSQL server";
    WorkADay();
    GrantStationRole(Db);
    GrantStationRole(Db); // again: the role is there already
    Run(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'vyk_test_station') THEN "
                       "CREATE ROLE vyk_test_station LOGIN IN ROLE tarvis_station; END IF; END $$"));
    Run(QStringLiteral("SET ROLE vyk_test_station")); // a station's login from now on
    const int rows = Count(QStringLiteral("audit"));
    SaveDriver(QStringLiteral("Сергеев")); // the program's save and its audit row
    EXPECT_EQ(Count(QStringLiteral("audit")), rows + 1);
    for (const QString& statement : {QStringLiteral("update audit set after_text = '' where id = 1"),
                                     QStringLiteral("delete from audit where id = 1"), QStringLiteral("truncate audit")}) {
        QSqlQuery query(Db);
        EXPECT_FALSE(query.exec(statement)) << statement.toStdString();
        EXPECT_EQ(query.lastError().nativeErrorCode(), QStringLiteral("42501")) << statement.toStdString(); // no privilege
    }
    // a measurement with its photo: stored by the station, and deleted with its entry; never changed by it
    TVYKMeasurementImpl measurement;
    std::unique_ptr<TVYKWeighing> total = std::make_unique<TVYKWeighingImpl>();
    total->Type = WEIGHING_VEHICLE;
    total->Weight = 30000;
    measurement.AddWeighing(total);
    TPhoto photo;
    photo.Camera = 1;
    photo.WeighId = 1;
    photo.TakenAt = QDateTime::currentDateTime();
    photo.Jpeg = QByteArray::fromHex("ffd8ffd9");
    measurement.AlsoInSave = [&](TQuery& query, int id) {
        std::vector<TPhoto> photos{photo};
        StorePhotos(query, id, photos);
    };
    ASSERT_NO_THROW(measurement.Save());
    EXPECT_EQ(Count(QStringLiteral("photos")), 1);
    QSqlQuery change(Db);
    EXPECT_FALSE(change.exec(QStringLiteral("update photos set image = null")));
    EXPECT_EQ(change.lastError().nativeErrorCode(), QStringLiteral("42501"));
    EXPECT_TRUE(measurement.Delete(measurement.Id));
    EXPECT_EQ(Count(QStringLiteral("photos")), 0);
    Run(QStringLiteral("RESET ROLE"));
    EXPECT_EQ(Faults(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Backends, Audit, ::testing::ValuesIn(AvailableBackends()), BackendName);
