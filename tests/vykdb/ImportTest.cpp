/*
 * Runs vykdb import against old dBase tables that WriteOldTables lays out inside a TInstallation.
 * It then judges the result by Dump(), the printed report, the exit status and, in places, vykdb
 * check and verify. ADayOfAnOldStation builds a full set of six tables, and kTheDayImported is the
 * sorted dump that set must produce; EmptyTablesBut gives a set in which only one table has rows.
 * Descriptor, SetRowCount, Contents and Replace damage written files byte by byte, and RunWithin
 * bounds a run that might block. For import the tests expect exit 0 on success, 3 when rows were
 * left out, 2 when the database refuses the import and 1 when nothing was imported.
 */
#include "Installation.h"
#include "StorageServices.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <sys/stat.h>

namespace {

// Column layouts as "name type(width,decimals)" lists. A Row gives its values in this column
// order, and a dump line lists them in the same order.
const QString kModels = QStringLiteral("id N(10,0); name C(30); printlabel C(50); class N(5,0); unladen_w N(10,0)");
const QString kVehicles = QStringLiteral("id N(10,0); model_id N(10,0); regnum C(20)");
const QString kDrivers = QStringLiteral("id N(10,0); name C(20); surname C(20); patronimyc C(20)");
const QString kMeasure = QStringLiteral("id N(10,0); time_stamp C(19); type N(3,0); axes_cnt N(3,0); bogies_cnt N(3,0)");
const QString kRecords = QStringLiteral("id N(10,0); base_id N(10,0); tractor_id N(10,0); trailer_id N(10,0); driver_id N(10,0); "
                                        "type N(3,0); load N(3,0); netto N(10,0); brutto N(10,0); document C(20)");
// Only calc's type varies between the weighs layouts, so one text serves both the logical L form
// and the numeric N(1,0) form.
QString WeighsFields(const QString& calc) {
    return QStringLiteral("id N(10,0); time_stamp C(19); type N(3,0); num N(3,0); calc %1; axes_cnt N(3,0); "
                          "weight N(10,0); error N(5,0); limit N(5,0); msr_id N(10,0)").arg(calc);
}

// Turns a braced list of mixed values into a row. A QVariant() in it is a missing value, which
// dumps as empty text, or as NULL in weighs.msr_id.
QVariantList Row(std::initializer_list<QVariant> values) {
    return QVariantList(values);
}

// A day of an old station: an empty lorry and its loaded return (whose net weight is based on the first), a third
// pass saved without a time stamp, a weight fixed and discarded, deleted rows, ids with gaps, Cyrillic everywhere.
// calcLogical: the flag calc as dBase's logical, or as a number.
QList<TOldTable> ADayOfAnOldStation(const QString& codePage, bool calcLogical) {
    // With calcLogical false the flag is written as the numbers 1 and 0. Either way
    // kTheDayImported expects calc as 1 or 0 (weighings 103 and 106 set, the rest clear).
    const QVariant set = calcLogical ? QVariant(true) : QVariant(1);
    const QVariant clear = calcLogical ? QVariant(false) : QVariant(0);
    // The fifth element lists zero-based indexes of deleted rows. In models, {2} marks id 9, so
    // the report reads 3 read, 1 deleted, 2 written; in drivers, {1} removes id 6. Record 11 is
    // based on record 10: its netto of 12000 is its 25000 brutto less the 13000 of record 10.
    // Measure 12 and weighing 108 have no time stamp, and weighing 107 has no msr_id.
    return {
        {QStringLiteral("models"), kModels,
         {Row({3, "КАМАЗ 5490", "КамАЗ-5490 \"Нео\"", 100, 8000}), Row({7, "НЕФАЗ 9334", "Полуприцеп НефАЗ", 200, 0}),
          Row({9, "УДАЛЁННАЯ", "", 100, 0})},
         codePage, {2}},
        {QStringLiteral("vehicles"), kVehicles, {Row({1, 3, "А123ВС77"}), Row({4, 7, "ВС4567 77"})}, codePage},
        {QStringLiteral("drivers"), kDrivers,
         {Row({5, "Пётр", "Ёлкин", "Ильич"}), Row({6, "Стёртый", "", ""})}, codePage, {1}},
        // as dBase IV writes a table that has a memo file and a production index beside it
        {QStringLiteral("measure"), kMeasure,
         {Row({10, "2015.03.07 09:05:00", 3, 2, 0}), Row({11, "2015.03.07 23:59:59", 3, 2, 0}), Row({12, QVariant(), 1, 0, 0})},
         codePage, {}, {{0, 0x8B}, {28, 0x01}}},
        {QStringLiteral("weighs"), WeighsFields(calcLogical ? QStringLiteral("L") : QStringLiteral("N(1,0)")),
         {Row({101, "2015.03.07 09:04:10", 3, 1, clear, 0, 6000, 0, 0, 10}),
          Row({102, "2015.03.07 09:04:40", 3, 2, clear, 0, 7000, 0, 0, 10}),
          Row({103, "2015.03.07 09:05:00", 1, 0, set, 0, 13000, 0, 0, 10}),
          Row({104, "2015.03.07 23:59:10", 3, 1, clear, 0, 9000, 0, 0, 11}),
          Row({105, "2015.03.07 23:59:40", 3, 2, clear, 0, 16000, 0, 0, 11}),
          Row({106, "2015.03.07 23:59:59", 1, 0, set, 0, 25000, 3, 40000, 11}),
          Row({107, "2015.03.08 07:00:00", 3, 1, clear, 0, 5000, 0, 0, QVariant()}),
          Row({108, QVariant(), 1, 0, clear, 0, 14000, 0, 0, 12})},
         codePage},
        {QStringLiteral("records"), kRecords,
         {Row({10, 0, 1, 4, 5, 0, 1, 0, 13000, QVariant()}), Row({11, 10, 1, 4, 5, 0, 2, 12000, 25000, "ТТН №17/Б-ё"}),
          Row({12, 0, 0, 0, 0, 0, 0, 0, 14000, ""})},
         codePage},
    };
}

// The expected dump of ADayOfAnOldStation as "table: v1|v2|…" lines. It holds 19 rows: 1 driver, 3
// measurements, 2 models, 3 records, 2 vehicles and 8 weighings. Deleted rows are absent, missing
// texts are empty, and the missing msr_id reads NULL.
const QStringList kTheDayImported = [] {
    QStringList rows{
        QStringLiteral("drivers: 5|Пётр|Ёлкин|Ильич"),
        QStringLiteral("measure: 10|2015.03.07 09:05:00|3|2|0"),
        QStringLiteral("measure: 11|2015.03.07 23:59:59|3|2|0"),
        QStringLiteral("measure: 12||1|0|0"),
        QStringLiteral("models: 3|КАМАЗ 5490|КамАЗ-5490 \"Нео\"|100|8000"),
        QStringLiteral("models: 7|НЕФАЗ 9334|Полуприцеп НефАЗ|200|0"),
        QStringLiteral("records: 10|0|1|4|5|0|1|0|13000|"),
        QStringLiteral("records: 11|10|1|4|5|0|2|12000|25000|ТТН №17/Б-ё"),
        QStringLiteral("records: 12|0|0|0|0|0|0|0|14000|"),
        QStringLiteral("vehicles: 1|3|А123ВС77"),
        QStringLiteral("vehicles: 4|7|ВС4567 77"),
        QStringLiteral("weighs: 101|2015.03.07 09:04:10|3|1|0|0|6000|0|0|10"),
        QStringLiteral("weighs: 102|2015.03.07 09:04:40|3|2|0|0|7000|0|0|10"),
        QStringLiteral("weighs: 103|2015.03.07 09:05:00|1|0|1|0|13000|0|0|10"),
        QStringLiteral("weighs: 104|2015.03.07 23:59:10|3|1|0|0|9000|0|0|11"),
        QStringLiteral("weighs: 105|2015.03.07 23:59:40|3|2|0|0|16000|0|0|11"),
        QStringLiteral("weighs: 106|2015.03.07 23:59:59|1|0|1|0|25000|3|40000|11"),
        QStringLiteral("weighs: 107|2015.03.08 07:00:00|3|1|0|0|5000|0|0|NULL"),
        QStringLiteral("weighs: 108||1|0|0|0|14000|0|0|12"),
    };
    // Sorted, as is every list these tests compare with Dump().
    rows.sort();
    return rows;
}();

struct TImportCase {
    Backend Kind;
    const char* CodePage;
    bool CalcLogical;
};

// Lets gtest print a parameter set readably, for example "SQLite cp1251 L".
void PrintTo(const TImportCase& c, std::ostream* out) {
    *out << (c.Kind == Backend::Sqlite ? "SQLite " : "PostgreSQL ") << c.CodePage << (c.CalcLogical ? " L" : " N");
}

class ImportTest : public ::testing::TestWithParam<TImportCase> {
protected:
    // A PostgreSQL case is skipped unless VYK_TEST_PG is set. GTEST_SKIP in SetUp keeps the test
    // body from running, so Station is never used while it is still null.
    void SetUp() override {
        if (GetParam().Kind == Backend::Postgres && qEnvironmentVariableIsEmpty("VYK_TEST_PG"))
            GTEST_SKIP() << "VYK_TEST_PG names no PostgreSQL server";
        Station = std::make_unique<TInstallation>(GetParam().Kind);
    }
    // A folder path inside the installation. Different names give separate old-station folders
    // beside one database.
    QString Old(const QString& name = QStringLiteral("old")) const { return Station->Path(name); }
    std::unique_ptr<TInstallation> Station;
};

} // namespace

TEST_P(ImportTest, TheTablesOfAnOldStationArriveWholeWithTheirIds) {
    // The code page goes to WriteOldTables as Latin-1 text, such as "cp866".
    WriteOldTables(Old(), ADayOfAnOldStation(QString::fromLatin1(GetParam().CodePage), GetParam().CalcLogical));

    const TVykdbResult result = Station->Run({QStringLiteral("import"), Old()});
    ASSERT_EQ(result.ExitCode, 0) << result.Output.toStdString();
    EXPECT_EQ(Station->Dump(), kTheDayImported);
    // The models and drivers lines show deleted rows counted apart from those written. "in one
    // transaction." must appear somewhere in the report.
    for (const char* line : {"models.dbf: 3 rows read, 1 deleted (skipped), 2 written, 0 left out",
                             "drivers.dbf: 2 rows read, 1 deleted (skipped), 1 written, 0 left out",
                             "weighs.dbf: 8 rows read, 0 deleted (skipped), 8 written, 0 left out",
                             "in one transaction."})
        EXPECT_TRUE(result.Output.contains(QString::fromUtf8(line))) << line << "\n" << result.Output.toStdString();
    // no bar where nobody watches a terminal
    EXPECT_FALSE(result.Output.contains(QLatin1Char('\r')));

    // every reference and net-weight base finds what it names; only the weighing fixed and discarded has no
    // measurement, as it had none in the old tables: a discarded weighing, as a reset leaves one, not a fault
    const TVykdbResult check = Station->Run({QStringLiteral("check")});
    // Exit 0 even though a weighing without a measurement is reported: the check lists 107 as
    // kept, not as a fault.
    EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
    EXPECT_TRUE(check.Output.startsWith(QStringLiteral("vykdb: kept, not a fault: 1 discarded weighing(s), fixed at the "
                                                       "scales and reset or never saved with a measurement "
                                                       "(weighs.msr_id empty): 107\n")))
        << check.Output.toStdString();
    EXPECT_TRUE(check.Output.contains(QStringLiteral(" is clean."))) << check.Output.toStdString();

    // the import took its rows on record in its transaction, by the user who ran it: the audit is whole
    const TVykdbResult verify = Station->Run({QStringLiteral("verify")});
    EXPECT_EQ(verify.ExitCode, 0) << verify.Output.toStdString();
    // The 19 table rows match kTheDayImported. The audit holds one row more, and the import act
    // read below records строк=19.
    EXPECT_TRUE(verify.Output.contains(QStringLiteral("vykdb: intact; audit rows: 20, table rows compared: 19")))
        << verify.Output.toStdString();
    {
        QSqlQuery act(Station->Db());
        // Exactly one audit row is needed for the import act. Its operator must be the account
        // that ran vykdb.
        ASSERT_TRUE(act.exec(QStringLiteral("select operator, after_text from audit where act = 'импорт'")) && act.next());
        EXPECT_EQ(act.value(0).toString(), SystemUserName());
        EXPECT_TRUE(act.value(1).toString().endsWith(QStringLiteral("строк=19\n"))) << act.value(1).toString().toStdString();
    }

    // a vehicle deleted with SQL: verify says so; the repair sets the entries' references to it to 0 and audits
    // that as its own act, so the deletion stays the only fault
    {
        QSqlQuery tamper(Station->Db());
        // Vehicle 4 is the trailer of records 10 and 11, so deleting it outside vykdb leaves two
        // references dangling.
        ASSERT_TRUE(tamper.exec(QStringLiteral("delete from vehicles where id = 4")));
    }
    CloseDatabase(QStringLiteral("installation"));
    const TVykdbResult tampered = Station->Run({QStringLiteral("verify")});
    EXPECT_EQ(tampered.ExitCode, 1) << tampered.Output.toStdString();
    EXPECT_TRUE(tampered.Output.startsWith(QStringLiteral("vehicles №4: удалено вне программы\nvykdb: 1 faults")))
        << tampered.Output.toStdString();
    const TVykdbResult repair = Station->Run({QStringLiteral("check"), QStringLiteral("--repair")});
    // Two rows changed: records 10 and 11, whose trailer_id is set to 0. Verify still reports exit
    // 1 with the same single fault afterwards.
    EXPECT_TRUE(repair.Output.contains(QStringLiteral("vykdb: rows changed by the repair, in the audit: 2."))) << repair.Output.toStdString();
    const TVykdbResult after = Station->Run({QStringLiteral("verify")});
    EXPECT_EQ(after.ExitCode, 1);
    EXPECT_TRUE(after.Output.startsWith(QStringLiteral("vehicles №4: удалено вне программы\nvykdb: 1 faults")))
        << after.Output.toStdString();
}

// Three parameter sets: both code pages and both forms of calc on SQLite, and one PostgreSQL set
// that runs only with VYK_TEST_PG.
INSTANTIATE_TEST_SUITE_P(, ImportTest,
                         ::testing::Values(TImportCase{Backend::Sqlite, "cp1251", true}, TImportCase{Backend::Sqlite, "cp866", false},
                                           TImportCase{Backend::Postgres, "cp866", true}));

namespace {

// SQLite-only fixture. Each test gets a fresh Station; tests that need another empty database make
// a second TInstallation.
class ImportSqliteTest : public ::testing::Test {
protected:
    QString Old(const QString& name = QStringLiteral("old")) const { return Station.Path(name); }
    TInstallation Station{Backend::Sqlite};
};

// A table of one kind with all the others present and empty.
QList<TOldTable> EmptyTablesBut(const TOldTable& table) {
    // The order fixes the indexes that tests replace directly: tables[1] is vehicles and tables[4]
    // is weighs. The table is matched by name, so one named none of these six leaves the set all
    // empty.
    QList<TOldTable> tables{{QStringLiteral("models"), kModels, {}},
                            {QStringLiteral("vehicles"), kVehicles, {}},
                            {QStringLiteral("drivers"), kDrivers, {}},
                            {QStringLiteral("measure"), kMeasure, {}},
                            {QStringLiteral("weighs"), WeighsFields(QStringLiteral("L")), {}},
                            {QStringLiteral("records"), kRecords, {}}};
    for (TOldTable& each : tables)
        if (each.Name == table.Name)
            each = table;
    return tables;
}

} // namespace

TEST_F(ImportSqliteTest, RowsThatCannotBeTakenAreListedAndLeftOutOrStopTheImportWithStrict) {
    // the numbers are texts here, so that they can hold what a damaged file holds
    const QString fields = QStringLiteral("id C(12); time_stamp C(19); type C(12); axes_cnt N(3,0); bogies_cnt N(3,0)");
    // N in "row N (id X)" is the 1-based place in this list. Row 3 has a valid form, but 2015 has
    // no 29 February. Row 7's "3.00" is taken as 3, row 8's eleven digits are out of range, and
    // row 11 repeats id 1. Row 12 collects both of its faults on one line, joined by "; ".
    struct Case {
        QVariantList Row;
        const char* Listed; // the row's line in the report; nullptr: taken
    } cases[] = {
        {Row({"1", "2015.03.07 09:05:00", "3", 2, 0}), nullptr},
        {Row({"2", "2015.13.07 09:05:00", "3", 2, 0}), "row 2 (id 2): time_stamp '2015.13.07 09:05:00' is not a date and time"},
        {Row({"3", "2015.02.29 09:05:00", "3", 2, 0}), "row 3 (id 3): time_stamp '2015.02.29 09:05:00' is not a date"},
        {Row({"4", "07.03.2015 9:05", "3", 2, 0}), "row 4 (id 4): time_stamp '07.03.2015 9:05' is not a date"},
        {Row({"5", "2015.03.07 09:05:00", "3a", 2, 0}), "row 5 (id 5): type is not a number"},
        {Row({"6", "2015.03.07 09:05:00", "2.5", 2, 0}), "row 6 (id 6): type has a fraction"},
        {Row({"7", "2015.03.07 09:05:00", "3.00", 2, 0}), nullptr},
        {Row({"8", "2015.03.07 09:05:00", "99999999999", 2, 0}), "row 8 (id 8): type is out of range"},
        {Row({"", "2015.03.07 09:05:00", "1", 2, 0}), "row 9 (id none): id is empty"},
        {Row({"-4", "2015.03.07 09:05:00", "1", 2, 0}), "row 10 (id -4): id is not a positive id"},
        {Row({"1", "2015.03.07 10:00:00", "1", 2, 0}), "row 11 (id 1): id 1 is taken by an earlier row"},
        {Row({"12", "bad", "x", 2, 0}), "row 12 (id 12): time_stamp 'bad' is not a date and time yyyy.mm.dd hh:mm:ss; type is not a number"},
    };
    // The case rows are appended in order, so their report row numbers follow their order here.
    TOldTable measure{QStringLiteral("measure"), fields, {}};
    for (const Case& c : cases)
        measure.Rows.append(c.Row);
    // a plate longer than the column of ours, in a table of its own
    TOldTable vehicles{QStringLiteral("vehicles"), QStringLiteral("id N(10,0); model_id N(10,0); regnum C(30)"),
                       {Row({1, 0, "А123ВС77"}), Row({2, 0, "ОЧЕНЬ ДЛИННЫЙ НОМЕР 1234567"})}};
    QList<TOldTable> tables = EmptyTablesBut(measure);
    // The old vehicles file allows 30 characters in regnum. The second plate, at 27 characters,
    // passes there but exceeds the 20 characters vykdb accepts.
    tables[1] = vehicles;
    WriteOldTables(Old(), tables);

    // With --strict a single bad row anywhere fails the whole import with exit 1, and the database
    // stays empty.
    const TVykdbResult strict = Station.Run({QStringLiteral("import"), Old(), QStringLiteral("--strict")});
    EXPECT_EQ(strict.ExitCode, 1) << strict.Output.toStdString();
    EXPECT_TRUE(strict.Output.contains(QStringLiteral("vehicles.dbf row 2 (id 2): regnum 'ОЧЕНЬ ДЛИННЫЙ НОМЕР 1234567' is longer than 20 characters")))
        << strict.Output.toStdString();
    EXPECT_TRUE(strict.Output.contains(QStringLiteral("nothing was imported"))) << strict.Output.toStdString();
    EXPECT_TRUE(Station.Dump().isEmpty()) << Station.Dump().join(QLatin1Char('\n')).toStdString();

    // Without --strict the good rows go in and the run exits 3. Only ids 1 and 7 are taken, both
    // dumped with type 3, plus vehicle 1.
    const TVykdbResult result = Station.Run({QStringLiteral("import"), Old()});
    EXPECT_EQ(result.ExitCode, 3) << result.Output.toStdString();
    QStringList taken;
    for (const Case& c : cases) {
        if (c.Listed)
            EXPECT_TRUE(result.Output.contains(QStringLiteral("measure.dbf ") + QString::fromUtf8(c.Listed)))
                << c.Listed << "\n" << result.Output.toStdString();
        else
            taken.append(QStringLiteral("measure: %1|2015.03.07 09:05:00|3|2|0").arg(c.Row[0].toString()));
    }
    taken.append(QStringLiteral("vehicles: 1|0|А123ВС77"));
    taken.sort();
    EXPECT_EQ(Station.Dump(), taken);
    // 12 read, 2 written and 10 left out in measure. Together with the long plate that makes the
    // 11 left out overall.
    EXPECT_TRUE(result.Output.contains(QStringLiteral("measure.dbf: 12 rows read, 0 deleted (skipped), 2 written, 10 left out")))
        << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains(QStringLiteral("11 rows were left out, each listed above"))) << result.Output.toStdString();
}

TEST_F(ImportSqliteTest, ATableThatIsMissingCutShortOrNoTableStopsTheImportBeforeAnythingIsWritten) {
    WriteOldTables(Old(), ADayOfAnOldStation(QStringLiteral("cp1251"), true));
    const QString weighs = Old() + QStringLiteral("/weighs.dbf");
    QFile file(weighs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The good weighs file is kept in memory, so each case can be cut from it.
    const QByteArray whole = file.readAll();
    file.close();

    struct Case {
        const char* Name;
        // A QByteArray is tested with isEmpty(), so an empty one means the file stays removed
        // rather than written empty.
        QByteArray Content; // empty: the file is removed
        const char* Says;
    } cases[] = {
        {"cut in its last row", whole.left(whole.size() - 30), "truncated: the header promises 8 rows, the file holds 7 whole rows"},
        {"cut in its header", whole.left(20), "too short for a dBase header"},
        {"not a table", QByteArray("MEASURE;TIME;TYPE\n1;2015.03.07;3\n").repeated(4), "not a dBase III/IV table"},
        {"missing", QByteArray(), "weighs.dbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from no weighs file. The QFile opened WriteOnly below creates it anew.
        QFile::remove(weighs);
        if (!c.Content.isEmpty()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Content);
            file.close();
        }
        // All cases share Station. That works only because each must leave it empty, which is
        // checked.
        const TVykdbResult result = Station.Run({QStringLiteral("import"), Old()});
        EXPECT_EQ(result.ExitCode, 1) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(QString::fromUtf8(c.Says))) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(QStringLiteral("nothing was imported"))) << result.Output.toStdString();
        EXPECT_TRUE(Station.Dump().isEmpty());
    }
}

TEST_F(ImportSqliteTest, ANonEmptyDatabaseIsRefusedAndAppendTakesOnlyIdsItDoesNotHave) {
    WriteOldTables(Old(), ADayOfAnOldStation(QStringLiteral("cp1251"), true));
    ASSERT_EQ(Station.Run({QStringLiteral("import"), Old()}).ExitCode, 0);

    const TVykdbResult again = Station.Run({QStringLiteral("import"), Old()});
    // Exit 2 for a database that already holds rows. The message names measure's 3 rows.
    EXPECT_EQ(again.ExitCode, 2) << again.Output.toStdString();
    EXPECT_TRUE(again.Output.contains(QStringLiteral("the database is not empty (measure 3 rows"))) << again.Output.toStdString();

    // a second station's tables: a measurement of its own, and one of an id the database has
    TOldTable measure{QStringLiteral("measure"), kMeasure,
                      {Row({20, "2015.04.01 08:00:00", 1, 0, 0}), Row({11, "2015.04.01 09:00:00", 1, 0, 0})}};
    WriteOldTables(Old(QStringLiteral("second")), EmptyTablesBut(measure));
    const TVykdbResult colliding = Station.Run({QStringLiteral("import"), Old(QStringLiteral("second")), QStringLiteral("--append")});
    EXPECT_EQ(colliding.ExitCode, 2) << colliding.Output.toStdString();
    EXPECT_TRUE(colliding.Output.contains(QStringLiteral("measure: 1 ids are in the database already (11)"))) << colliding.Output.toStdString();
    // The whole append is refused, not just the colliding row: the dump is still the first
    // import's.
    EXPECT_EQ(Station.Dump(), kTheDayImported);

    // Dropping the last row removes id 11, so only id 20 remains to append.
    measure.Rows.removeLast();
    WriteOldTables(Old(QStringLiteral("second")), EmptyTablesBut(measure));
    const TVykdbResult appended = Station.Run({QStringLiteral("import"), Old(QStringLiteral("second")), QStringLiteral("--append")});
    EXPECT_EQ(appended.ExitCode, 0) << appended.Output.toStdString();
    QStringList expected = kTheDayImported;
    expected.append(QStringLiteral("measure: 20|2015.04.01 08:00:00|1|0|0"));
    expected.sort();
    EXPECT_EQ(Station.Dump(), expected);
    // the rows appended are taken on record, and only they
    const TVykdbResult verify = Station.Run({QStringLiteral("verify")});
    EXPECT_EQ(verify.ExitCode, 0) << verify.Output.toStdString();
    // 22 audit rows against 20 table rows: 19 rows plus an act for the first import, then 1 row
    // plus an act for the append.
    EXPECT_TRUE(verify.Output.contains(QStringLiteral("audit rows: 22, table rows compared: 20"))) << verify.Output.toStdString();
}

TEST_F(ImportSqliteTest, TheCodePageComesFromTheHeaderOrFromEncoding) {
    // DOS 866 texts under a header that names no code page, as some old copies have them
    TOldTable drivers{QStringLiteral("drivers"), kDrivers, {Row({1, "Пётр", "Ёлкин", "Ильич"})}, QStringLiteral("cp866")};
    // Header holds offset and value pairs written over the header bytes. Byte 29 set to 0 is
    // reported as "language driver 0x00".
    drivers.Header = {{29, 0}};
    WriteOldTables(Old(), EmptyTablesBut(drivers));

    const TVykdbResult guessed = Station.Run({QStringLiteral("import"), Old()});
    EXPECT_EQ(guessed.ExitCode, 0) << guessed.Output.toStdString();
    EXPECT_TRUE(guessed.Output.contains(QStringLiteral("drivers.dbf: the header names no code page we know (language driver 0x00)")))
        << guessed.Output.toStdString();
    // DOS 866 bytes read as Windows-1251: wrong, as told, and nothing lost that --encoding cannot mend
    EXPECT_EQ(Station.Dump(), QStringList{QStringLiteral("drivers: 1|Џсва|р«ЄЁ\u00AD|€«мЁз")});

    // A second installation is needed because Station already holds the guessed rows and would
    // refuse another import.
    TInstallation second(Backend::Sqlite);
    const TVykdbResult told = second.Run({QStringLiteral("import"), Old(), QStringLiteral("--encoding"), QStringLiteral("866")});
    EXPECT_EQ(told.ExitCode, 0) << told.Output.toStdString();
    EXPECT_EQ(second.Dump(), QStringList{QStringLiteral("drivers: 1|Пётр|Ёлкин|Ильич")});

    const TVykdbResult unknown = second.Run({QStringLiteral("import"), Old(), QStringLiteral("--encoding"), QStringLiteral("koi8")});
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_TRUE(unknown.Output.contains(QStringLiteral("the code page koi8 is not known"))) << unknown.Output.toStdString();
}

TEST_F(ImportSqliteTest, ALargeTableShowsABarOnATerminalAndOnlyThere) {
    TOldTable measure{QStringLiteral("measure"), kMeasure, {}};
    // 12000 rows, enough for the bar to be drawn. Each row is valid, so all of them are written.
    for (int id = 1; id <= 12000; ++id)
        measure.Rows.append(Row({id, "2015.03.07 09:05:00", 1, 0, 0}));
    WriteOldTables(Old(), EmptyTablesBut(measure));

    // script(1) runs the import on a terminal of its own, as a person at the weighbridge's computer would
    const QString command = QStringLiteral("'%1' import '%2'").arg(Station.Path(QStringLiteral("vykdb")), Old());
    QProcess terminal;
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    // script gives the command a pseudo-terminal; -q silences its own messages, -e passes on the
    // command's exit code, -c names the command, and /dev/null discards the typescript.
    terminal.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QString shown = QString::fromUtf8(terminal.readAll());
    EXPECT_EQ(terminal.exitCode(), 0) << shown.toStdString();
    // The finished bar has 30 '#' at 100 %. The summary line then begins with a carriage return
    // and ESC[K, which erase the bar's line first.
    EXPECT_TRUE(shown.contains(QStringLiteral("\rmeasure.dbf  [##############################] 100 %"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\r\033[Kmeasure.dbf: 12000 rows read, 0 deleted (skipped), 12000 written, 0 left out")))
        << shown.toStdString();
    // the small tables are read before anyone could look at a bar
    EXPECT_FALSE(shown.contains(QStringLiteral("drivers.dbf  ["))) << shown.toStdString();

    // The same import through Run, whose output is no terminal, must print no bar at all.
    TInstallation piped(Backend::Sqlite);
    const TVykdbResult logged = piped.Run({QStringLiteral("import"), Old()});
    EXPECT_EQ(logged.ExitCode, 0);
    EXPECT_FALSE(logged.Output.contains(QLatin1Char('['))) << logged.Output.toStdString();
}

TEST_F(ImportSqliteTest, DatesOfDBaseNamesInAnyCaseAndColumnsOfAnotherKind) {
    // a time stamp kept as a dBase date, in a file whose name DOS wrote in capitals
    TOldTable measure{QStringLiteral("measure"), QStringLiteral("id N(10,0); time_stamp D; type N(3,0); axes_cnt N(3,0); bogies_cnt N(3,0)"),
                      {Row({1, "2015-03-07", 1, 0, 0}), Row({2, QVariant(), 1, 0, 0})}};
    WriteOldTables(Old(), EmptyTablesBut(measure));
    // The renamed Measure.Dbf must still be found as the measure table.
    ASSERT_TRUE(QFile::rename(Old() + QStringLiteral("/measure.dbf"), Old() + QStringLiteral("/Measure.Dbf")));
    const TVykdbResult result = Station.Run({QStringLiteral("import"), Old()});
    EXPECT_EQ(result.ExitCode, 0) << result.Output.toStdString();
    EXPECT_EQ(Station.Dump(), (QStringList{QStringLiteral("measure: 1|2015.03.07 00:00:00|1|0|0"), QStringLiteral("measure: 2||1|0|0")}));

    // a waybill kept in a memo would be read as the number of its block
    TOldTable records{QStringLiteral("records"), QStringLiteral("id N(10,0); base_id N(10,0); tractor_id N(10,0); trailer_id N(10,0); "
                                                                "driver_id N(10,0); type N(3,0); load N(3,0); netto N(10,0); brutto N(10,0); document M"),
                      {Row({1, 0, 0, 0, 0, 0, 0, 0, 100, "ТТН 1"})}};
    WriteOldTables(Old(QStringLiteral("memo")), EmptyTablesBut(records));
    TInstallation second(Backend::Sqlite);
    const TVykdbResult memo = second.Run({QStringLiteral("import"), Old(QStringLiteral("memo"))});
    EXPECT_EQ(memo.ExitCode, 1) << memo.Output.toStdString();
    EXPECT_TRUE(memo.Output.contains(QStringLiteral("records.dbf: the column document is of the dBase type M, which holds no text")))
        << memo.Output.toStdString();
    EXPECT_TRUE(second.Dump().isEmpty());
}

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A file that fails to open yields empty contents.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void Replace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncate ensures a shorter replacement leaves no bytes of the old file behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Where the 32 bytes that describe a column begin in a dBase header: its name (11 bytes, ended by a NUL), its type,
// four bytes of offset, its width and its decimals.
qsizetype Descriptor(const QByteArray& table, const char* column) {
    // Column descriptors start after the 32-byte table header and are 32 bytes apart. The list
    // ends at a 0x0D byte or at the end of the data. A name is compared up to its first NUL, so
    // "TYPE" matches "TYPE\0…". A column not found records a failure and returns 0.
    for (qsizetype at = 32; at + 32 <= table.size() && table[at] != '\r'; at += 32)
        if (table.mid(at, 11).split('\0').value(0) == column)
            return at;
    ADD_FAILURE() << "no column " << column;
    return 0;
}

void SetRowCount(QByteArray& table, quint32 rows) {
    // The row count is the 32-bit little-endian value at offset 4 of the header.
    qToLittleEndian(rows, table.data() + 4);
}

// A vykdb that hangs on a file is stopped and fails the test, instead of holding up the whole suite.
TVykdbResult RunWithin(const TInstallation& station, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(station.Path(QStringLiteral("vykdb")), arguments);
    // Closing stdin gives vykdb end of input, so it cannot wait on this process for input.
    process.closeWriteChannel();
    // A run still going after 20 s is killed and reaped, then reported as a failure with exit code
    // -1 and whatever output it gave.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "vykdb " << arguments.join(QLatin1Char(' ')).toStdString() << " still ran after 20 s";
        return {-1, QString::fromUtf8(process.readAll())};
    }
    // A crash counts as -1, so it can never pass as exit 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

} // namespace

TEST_F(ImportSqliteTest, AHeaderThatMisdescribesItsRowsOrColumnsStopsTheImportBeforeAnythingIsWritten) {
    // One good set of files. Each case damages one table, runs the import, then restores that
    // table.
    WriteOldTables(Old(), ADayOfAnOldStation(QStringLiteral("cp1251"), true));
    // one damaged byte or two in a good table; shapelib alone reads each of these into wrong values or none
    struct Case {
        const char* Name;
        const char* Table;
        // Offset 16 in a descriptor is the width (11 name bytes, 1 type byte, 4 offset bytes).
        // MSR_ID narrowed from 10 to 9 makes the columns take 69 against a record length of 70.
        // Measure's TYPE widened from 3 to 4 makes its columns take 40 against 39.
        void (*Damage)(QByteArray& table);
        const char* Says;
    } cases[] = {
        {"a row count below the rows stored", "weighs", [](QByteArray& t) { SetRowCount(t, 4); },
         "the header promises 4 rows, but 281 byte(s) follow them (4 whole rows)"},
        {"a row count of none", "weighs", [](QByteArray& t) { SetRowCount(t, 0); },
         "the header promises 0 rows, but 561 byte(s) follow them (8 whole rows)"},
        {"a row count above the rows stored", "weighs", [](QByteArray& t) { SetRowCount(t, 9); },
         "truncated: the header promises 9 rows, the file holds 8 whole rows"},
        {"a byte after the end-of-file mark", "weighs", [](QByteArray& t) { t.append(' '); },
         "the header promises 8 rows, but 2 byte(s) follow them (0 whole rows)"},
        {"the end-of-file mark overwritten", "weighs", [](QByteArray& t) { t.back() = 'x'; },
         "the header promises 8 rows, but 1 byte(s) follow them (0 whole rows)"},
        {"a column narrower than its rows", "weighs", [](QByteArray& t) { t[Descriptor(t, "MSR_ID") + 16] = 9; },
         "the record length in the header is 70 bytes, but its columns take 69"},
        {"a column wider than its rows", "measure", [](QByteArray& t) { t[Descriptor(t, "TYPE") + 16] = 4; },
         "the record length in the header is 39 bytes, but its columns take 40"},
        {"a column of no width", "measure", [](QByteArray& t) { t[Descriptor(t, "TYPE") + 16] = 0; },
         "the column TYPE has the width 0"},
        {"a name with a flipped bit", "weighs", [](QByteArray& t) { t[Descriptor(t, "WEIGHT")] ^= 0x01; },
         "has no column weight (its columns are ID, TIME_STAMP, TYPE, NUM, CALC, AXES_CNT, VEIGHT, ERROR, LIMIT, "
         "MSR_ID)"},
        {"a 0x0D inside a name", "drivers", [](QByteArray& t) { t[Descriptor(t, "SURNAME") + 3] = '\r'; },
         "the name of column 3 is damaged (\"SUR\\x0dAME\")"},
        {"a 0x0D where a column begins", "measure", [](QByteArray& t) { t[Descriptor(t, "AXES_CNT")] = '\r'; },
         "the list of columns ends after 3 columns, but the header's length leaves room for 5"},
        {"two columns of one name", "measure",
         [](QByteArray& t) { t.replace(Descriptor(t, "AXES_CNT"), 9, QByteArray("TYPE\0\0\0\0\0", 9)); },
         "two columns are named TYPE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Old() + QStringLiteral("/%1.dbf").arg(QLatin1String(c.Table));
        const QByteArray good = Contents(path);
        QByteArray damaged = good;
        // Flipping bit 0 of 'W' (0x57) gives 'V' (0x56), so WEIGHT reads VEIGHT. SURNAME with 0x0D
        // at index 3 becomes SUR\x0dAME. A 0x0D at the start of AXES_CNT, the fourth column, ends
        // the list after three.
        c.Damage(damaged);
        Replace(path, damaged);
        // Each case gets its own database, so an import that went wrong cannot affect the next
        // case's result.
        TInstallation station(Backend::Sqlite); // of its own, so that a case imported wrongly leaves the next alone
        const TVykdbResult result = station.Run({QStringLiteral("import"), Old()});
        // Restored before any check, so the next case and the final import below read good files.
        Replace(path, good);
        EXPECT_EQ(result.ExitCode, 1) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(path + QStringLiteral(": ") + QString::fromUtf8(c.Says)))
            << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(QStringLiteral("nothing was imported"))) << result.Output.toStdString();
        EXPECT_TRUE(station.Dump().isEmpty()) << station.Dump().join(QLatin1Char('\n')).toStdString();
    }

    // a name padded with a blank before its NUL is still that name: the values are read where they are
    const QString measure = Old() + QStringLiteral("/measure.dbf");
    QByteArray padded = Contents(measure);
    // TYPE + 4 is the NUL right after the name; it becomes a blank.
    padded[Descriptor(padded, "TYPE") + 4] = ' ';
    Replace(measure, padded);
    // Uses the fixture's Station, which the cases above never touched.
    const TVykdbResult result = Station.Run({QStringLiteral("import"), Old()});
    EXPECT_EQ(result.ExitCode, 0) << result.Output.toStdString();
    EXPECT_EQ(Station.Dump(), kTheDayImported);
}

TEST_F(ImportSqliteTest, ATableOrItsCodePageFileThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    struct Case {
        const char* Name;
        const char* File; // replaces the table of that name, or lies beside its table
        void (*Make)(const QString& path);
        const char* Says;
    } cases[] = {
        {"a FIFO as a table", "WEIGHS.DBF",
         [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a FIFO as the code page file", "Measure.CPG",
         [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a folder as a table", "drivers.dbf", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
         "not a regular file (a folder)"},
        {"a device as the code page file", "models.cpg",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         "not a regular file (a device)"},
    };
    // Each case gets its own folder, old1 to old4, so no earlier case's FIFO, folder or link is
    // left in place.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Old(QStringLiteral("old%1").arg(++made));
        WriteOldTables(folder, ADayOfAnOldStation(QStringLiteral("cp1251"), true));
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.File);
        // Removes the table or code page file under its lower-case name if one is there, so the
        // case's object, possibly named in other case, is the only file of that name.
        // QFile::remove simply fails on a file that does not exist.
        QFile::remove(folder + QLatin1Char('/') + QString::fromLatin1(c.File).toLower());
        c.Make(path);
        TInstallation station(Backend::Sqlite);
        // RunWithin, because opening a FIFO for reading blocks until a writer appears, and a run
        // waiting on it would otherwise never end.
        const TVykdbResult result = RunWithin(station, {QStringLiteral("import"), folder});
        EXPECT_EQ(result.ExitCode, 1) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(path + QStringLiteral(": ") + QString::fromUtf8(c.Says)))
            << result.Output.toStdString();
        EXPECT_TRUE(station.Dump().isEmpty()) << station.Dump().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ImportSqliteTest, AnIdBelongsToTheFirstRowTakenWithIt) {
    // The first id 5 row is rejected for its date, so the second id 5 row is the first taken with
    // that id and is written. Id 6 goes to row 3. Row 4 is reported for its time, and row 5 as a
    // duplicate of row 3.
    TOldTable measure{QStringLiteral("measure"),
                      kMeasure,
                      {Row({5, "2015.13.07 09:05:00", 1, 0, 0}), Row({5, "2015.03.07 09:05:00", 1, 0, 0}),
                       Row({6, "2015.03.07 10:00:00", 1, 0, 0}), Row({6, "2015.03.07 25:00:00", 1, 0, 0}),
                       Row({6, "2015.03.07 11:00:00", 1, 0, 0})}};
    WriteOldTables(Old(), EmptyTablesBut(measure));

    const TVykdbResult result = Station.Run({QStringLiteral("import"), Old()});
    EXPECT_EQ(result.ExitCode, 3) << result.Output.toStdString();
    EXPECT_EQ(Station.Dump(), (QStringList{QStringLiteral("measure: 5|2015.03.07 09:05:00|1|0|0"),
                                           QStringLiteral("measure: 6|2015.03.07 10:00:00|1|0|0")}));
    for (const char* line : {"measure.dbf row 1 (id 5): time_stamp '2015.13.07 09:05:00' is not a date and time",
                             "measure.dbf row 4 (id 6): time_stamp '2015.03.07 25:00:00' is not a date and time",
                             "measure.dbf row 5 (id 6): id 6 is taken by an earlier row\n"})
        EXPECT_TRUE(result.Output.contains(QString::fromUtf8(line))) << line << "\n" << result.Output.toStdString();
    EXPECT_FALSE(result.Output.contains(QStringLiteral("id 5 is taken"))) << result.Output.toStdString();
    EXPECT_TRUE(
        result.Output.contains(QStringLiteral("measure.dbf: 5 rows read, 0 deleted (skipped), 2 written, 3 left out")))
        << result.Output.toStdString();
}

TEST_F(ImportSqliteTest, AThousandRowsLeftOutAreListedAndTheRestCountedOrAllWrittenToAFile) {
    // rows left out in two tables: the listing counts over the whole import
    TOldTable measure{QStringLiteral("measure"), kMeasure, {Row({1, "2015.03.07 09:05:00", 1, 0, 0})}};
    // 900 bad measure rows plus 300 bad weighs rows make 1200 left out. The report lists 1000: all
    // 900 measure rows and weighs rows 1 to 100, leaving 200 unlisted.
    for (int id = 2; id <= 901; ++id)
        measure.Rows.append(Row({id, "bad", 1, 0, 0}));
    TOldTable weighs{QStringLiteral("weighs"), WeighsFields(QStringLiteral("L")), {}};
    for (int id = 1; id <= 300; ++id)
        weighs.Rows.append(Row({id, "bad", 1, 0, false, 0, 1000, 0, 0, 1}));
    QList<TOldTable> tables = EmptyTablesBut(measure);
    // Index 4 is weighs in EmptyTablesBut's order.
    tables[4] = weighs;
    WriteOldTables(Old(), tables);
    // Multiline, so that ^ matches at the start of every listed line.
    static const QRegularExpression listed(QStringLiteral("^(measure|weighs)\\.dbf row \\d+ \\(id \\d+\\): "),
                                           QRegularExpression::MultilineOption);

    const TVykdbResult capped = Station.Run({QStringLiteral("import"), Old()});
    EXPECT_EQ(capped.ExitCode, 3) << capped.Output.left(2000).toStdString();
    EXPECT_EQ(capped.Output.count(listed), 1000);
    for (const char* line : {"weighs.dbf row 100 (id 100): time_stamp 'bad'",
                             "… and 200 more rows left out, not listed (--rejected-list FILE lists every one)",
                             "1200 rows were left out, the first 1000 listed above"})
        EXPECT_TRUE(capped.Output.contains(QString::fromUtf8(line))) << line << "\n"
                                                                     << capped.Output.right(2000).toStdString();
    EXPECT_FALSE(capped.Output.contains(QStringLiteral("weighs.dbf row 101 ")))
        << capped.Output.right(2000).toStdString();
    // Only the one good measure row is written.
    EXPECT_EQ(Station.Dump(), QStringList{QStringLiteral("measure: 1|2015.03.07 09:05:00|1|0|0")});

    TInstallation second(Backend::Sqlite);
    const QString list = second.Path(QStringLiteral("left-out.txt"));
    // With --rejected-list the report still lists only 1000 rows, but the file gets all 1200, in
    // table and row order.
    const TVykdbResult whole = second.Run({QStringLiteral("import"), Old(), QStringLiteral("--rejected-list"), list});
    EXPECT_EQ(whole.ExitCode, 3) << whole.Output.left(2000).toStdString();
    EXPECT_EQ(whole.Output.count(listed), 1000);
    EXPECT_TRUE(whole.Output.contains(QStringLiteral("1200 rows were left out, each listed in ") + list))
        << whole.Output.right(2000).toStdString();
    const QString written = QString::fromUtf8(Contents(list));
    EXPECT_EQ(written.count(listed), 1200);
    EXPECT_TRUE(written.startsWith(QStringLiteral("measure.dbf row 2 (id 2): time_stamp 'bad'")))
        << written.left(200).toStdString();
    EXPECT_TRUE(written.endsWith(
        QStringLiteral("weighs.dbf row 300 (id 300): time_stamp 'bad' is not a date and time yyyy.mm.dd hh:mm:ss\n")))
        << written.right(200).toStdString();

    // a list that cannot be written is known before anything is
    TInstallation third(Backend::Sqlite);
    // A list that cannot be created fails the run with exit 1 before any row is written.
    const TVykdbResult nowhere = third.Run({QStringLiteral("import"), Old(), QStringLiteral("--rejected-list"),
                                            third.Path(QStringLiteral("no/such/folder/list.txt"))});
    EXPECT_EQ(nowhere.ExitCode, 1) << nowhere.Output.toStdString();
    EXPECT_TRUE(nowhere.Output.contains(QStringLiteral("nothing was imported"))) << nowhere.Output.toStdString();
    EXPECT_TRUE(third.Dump().isEmpty());
    // a list mistyped as a table of the old station, or as the database, would have emptied it
    const QString table = Old() + QStringLiteral("/measure.dbf");
    const QByteArray tableBefore = Contents(table);
    // The database file does not exist yet, which shows the name is refused by comparison and not
    // because the file exists.
    ASSERT_FALSE(QFile::exists(third.Settings.SqliteFile())); // not made yet: its name is refused all the same
    for (const QString& target : {table, third.Settings.SqliteFile()}) {
        const TVykdbResult mistyped = third.Run({QStringLiteral("import"), Old(), QStringLiteral("--rejected-list"), target});
        EXPECT_EQ(mistyped.ExitCode, 1) << mistyped.Output.toStdString();
        EXPECT_TRUE(mistyped.Output.contains(QStringLiteral("it is a file the import reads or writes"))) << mistyped.Output.toStdString();
    }
    EXPECT_EQ(Contents(table), tableBefore);
    // an import refused leaves no list behind, nor the file of that name changed
    third.Write(QStringLiteral("kept.txt"), "the list of an earlier import\n");
    ASSERT_EQ(third.Run({QStringLiteral("import"), Old()}).ExitCode, 3);
    const TVykdbResult refused = third.Run({QStringLiteral("import"), Old(), QStringLiteral("--rejected-list"), third.Path(QStringLiteral("kept.txt"))});
    EXPECT_EQ(refused.ExitCode, 2) << refused.Output.toStdString();
    EXPECT_EQ(Contents(third.Path(QStringLiteral("kept.txt"))), QByteArray("the list of an earlier import\n"));
}
