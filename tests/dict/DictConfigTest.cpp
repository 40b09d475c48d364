/*
 * Tests of TDictConfig and the local text filters. A config reads dicts/<name>.dict under the
 * folder it is given, which must end in a slash, and exposes the query, the ini file and the
 * filter list. Four tests work on files written to temporary folders. The parameterized tests open
 * the installed .dict files and run their queries, checking the rows the journal yields and the
 * columns every view's grid and filters read by name. The last test checks a UTF-16 file, and a
 * file with one line not in UTF-8 that is read anyway and named in the log.
 */
#include "DictColumns.h"
#include "DictConfig.h"
#include "IniFile.h"
#include "QtPrinters.h"
#include "ViewFixture.h"

#include <QFile>
#include <QStringEncoder>

TEST(DictConfig, ReadsTheBaseQueryOfItsFile) {
    QTemporaryDir folder;
    // TDictConfig looks under the "dicts" subfolder, so it has to exist before the file is
    // written.
    QDir().mkpath(folder.filePath(QStringLiteral("dicts")));
    QFile file(folder.filePath(QStringLiteral("dicts/Drivers.dict")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The column values are chosen to test ReadInteger: "abc" is no number and falls back to the
    // default, and "0x10" is read as hex, giving 16.
    file.write("[MAIN]\nsql=select * from drivers\n[column0]\nMinWidth=abc\nOddPart=0x10\n");
    file.close();

    TDictConfig config(QStringLiteral("Drivers"), folder.path() + QStringLiteral("/"));
    EXPECT_EQ(config.SQL, QStringLiteral("select * from drivers"));
    // The default 0 comes back for the unparsable value, so a bad width reads as no minimum width.
    EXPECT_EQ(config.IniFile->ReadInteger(QStringLiteral("column0"), QStringLiteral("MinWidth"), 0), 0);
    EXPECT_EQ(config.IniFile->ReadInteger(QStringLiteral("column0"), QStringLiteral("OddPart"), 1), 16);
    // No permission keys in the file leave adding, editing and deleting all off, and constructing
    // a config opens no data set.
    EXPECT_FALSE(config.CanAdd || config.CanEdit || config.CanDelete);
    EXPECT_EQ(config.DataSet, nullptr);

    // A config whose file is not found is still constructed, with an empty query.
    TDictConfig missing(QStringLiteral("drivers"), folder.path() + QStringLiteral("/")); // the name is exact
    EXPECT_TRUE(missing.SQL.isEmpty());
}

TEST(DictConfig, FindsFiltersByIndexAndName) {
    // The folder does not exist; the config only serves as a filter container here.
    TDictConfig config(QStringLiteral("none"), QStringLiteral("/nonexistent/"));
    for (const char* name : {"a", "b", "a"}) {
        auto filter = std::make_unique<TFilter>();
        filter->Name = QLatin1String(name);
        // Each caption holds the count before its filter is added (0, 1, 2), which tells the two
        // filters named "a" apart below.
        filter->Caption = QStringLiteral("%1").arg(config.FilterCount());
        config.AddFilter(std::move(filter));
    }
    // Indices outside 0..FilterCount()-1 give nullptr on both sides, so callers can probe without
    // a range check.
    EXPECT_EQ(config.GetFilter(-1), nullptr);
    EXPECT_EQ(config.GetFilter(config.FilterCount()), nullptr);
    EXPECT_EQ(config.GetFilter(1)->Name, QStringLiteral("b"));
    EXPECT_EQ(config.FindFilter(QStringLiteral("a"))->Caption, QStringLiteral("0")); // the first added
    // Name lookup keeps letter case: "A" does not find "a".
    EXPECT_EQ(config.FindFilter(QStringLiteral("A")), nullptr);
}

TEST(LocalFilters, EveryActiveTextFilterMustPass) {
    TFilterList filters;
    // Filters default to active; only the DOCUMENT one is switched off below.
    const auto add = [&filters](const QString& field, const QString& value, bool active = true) {
        auto filter = std::make_unique<TFilter>();
        filter->Kind = TFilter::KindText;
        filter->FieldName = field;
        filter->Value = value;
        filter->Active = active;
        filters.push_back(std::move(filter));
    };
    add(QStringLiteral("TRACTOR_REGNUM"), QStringLiteral("а1"));
    add(QStringLiteral("TRAILER_REGNUM"), QStringLiteral("77"));
    add(QStringLiteral("DRIVER"), QString());                  // empty: lets everything pass
    add(QStringLiteral("DOCUMENT"), QStringLiteral("x"), false); // off
    // The reader gives values only for the two plate fields and an empty string for any other, so
    // the DRIVER and DOCUMENT filters see empty text.
    const auto passes = [&filters](const QString& tractor, const QString& trailer) {
        return PassesLocalFilters(filters, [&](const QString& field) {
            return field == QLatin1String("TRACTOR_REGNUM") ? tractor : field == QLatin1String("TRAILER_REGNUM") ? trailer : QString();
        });
    };
    // Both values pass as parts of longer plates, the first in another letter case.
    EXPECT_TRUE(passes(QStringLiteral("КА123"), QStringLiteral("АР7701")));
    EXPECT_TRUE(passes(QStringLiteral("а1"), QStringLiteral("77")));
    // A value must contain the filter text: "А2" does not contain "а1", so the first filter alone
    // rejects the row.
    EXPECT_FALSE(passes(QStringLiteral("А2"), QStringLiteral("77")));
    // Every active filter must pass: the tractor matches, but "78" does not contain "77".
    EXPECT_FALSE(passes(QStringLiteral("А1"), QStringLiteral("78")));
}

namespace {

// The installed .dict files against a real database of either driver.
class InstalledDicts : public StorageTest {
protected:
    // VYK_DIST_DIR is a build definition; the trailing slash matches what TDictConfig expects of
    // its folder.
    TDictConfig Dict(const QString& name) { return TDictConfig(name, QStringLiteral(VYK_DIST_DIR "/config/")); }
    QSqlQuery Open(const QString& sql) {
        QSqlQuery query(Db);
        // On failure the SQL and the driver's error are printed. The failed query is still
        // returned, so the caller's next() fails the test as well.
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << "\n" << query.lastError().text().toStdString();
        return query;
    }
};
STORAGE_TEST_SUITE(InstalledDicts);

} // namespace

// Measurement 1 has a type 1 weighing of 41000 and a type 3 one of 9000. Measurement 2 has two
// type 1 weighings, 15000 (id 3) and 16000 (id 5). Measurement 3 falls at midnight of the next
// day.
TEST_P(InstalledDicts, JournalListsEveryMeasurementWithItsGrossWeight) {
    Run(QStringLiteral("insert into measure (id, time_stamp) values (1, '2015.03.07 09:05:00'), "
                       "(2, '2015.03.07 23:59:59'), (3, '2015.03.08 00:00:00')"));
    Run(QStringLiteral("insert into weighs (id, type, weight, msr_id) values (1, 1, 41000, 1), (2, 3, 9000, 1), "
                       "(3, 1, 15000, 2), (4, 1, 20000, 3), (5, 1, 16000, 2)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77'), (2, 2, 'АР7701')"));
    Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Пётр', 'Иванов', 'Ильич')"));
    Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, load, netto, brutto, document) "
                       "values (1, 7, 1, 2, 1, 2, 26000, 41000, 'ТН-15'), (3, 0, 1, 2, 0, 2, 0, 20000, '')"));
    TDictConfig journal = Dict(QStringLiteral("records"));
    // The journal query names the measure table m, so callers append their where clause to it; the
    // upper bound 23:59:59 keeps measurement 2 and drops measurement 3.
    QSqlQuery query = Open(journal.SQL + QStringLiteral(" where (m.time_stamp >= '2015.03.07 00:00:00') and "
                                                        "(m.time_stamp <= '2015.03.07 23:59:59') order by id"));
    ASSERT_TRUE(query.next());
    const auto field = [&query](const char* name) { return query.value(QLatin1String(name)).toString(); };
    EXPECT_EQ(field("id"), QStringLiteral("1"));
    EXPECT_EQ(field("MSR_DATE"), QStringLiteral("07.03.2015")); // as Russian users write dates
    EXPECT_EQ(field("MSR_TIME"), QStringLiteral("09:05:00"));
    EXPECT_EQ(field("BRUTTO"), QStringLiteral("41000"));
    EXPECT_EQ(field("NETTO"), QStringLiteral("26000"));
    EXPECT_EQ(field("TRACTOR_REGNUM"), QStringLiteral("А123ВС77"));
    EXPECT_EQ(field("TRAILER_REGNUM"), QStringLiteral("АР7701"));
    // The driver is shown as surname and then name, without the patronymic.
    EXPECT_EQ(field("DRIVER"), QStringLiteral("Иванов Пётр"));
    EXPECT_EQ(field("DOCUMENT"), QStringLiteral("ТН-15"));
    // The load code 2 of record 1 reads as "с грузом".
    EXPECT_EQ(field("LOAD_STATE"), QStringLiteral("с грузом"));
    ASSERT_TRUE(query.next()); // no journal row yet: still listed with its gross weight, the first weighing's as the
    EXPECT_EQ(field("id"), QStringLiteral("2")); // editor and the card take it of two
    EXPECT_EQ(field("BRUTTO"), QStringLiteral("15000"));
    // A measurement without a journal row gets empty journal fields.
    EXPECT_TRUE(field("NETTO").isEmpty());
    EXPECT_TRUE(field("TRACTOR_REGNUM").isEmpty());
    EXPECT_FALSE(query.next()); // the next day is outside the filter

    // loaded without an empty weighing to subtract: no net weight, which is not 0
    query = Open(journal.SQL + QStringLiteral(" where m.id = 3"));
    ASSERT_TRUE(query.next());
    // Record 3 is loaded (load 2) with base_id 0, so the query gives the dash instead of its
    // stored netto of 0.
    EXPECT_EQ(field("NETTO"), QStringLiteral("—"));
}

TEST_P(InstalledDicts, EveryViewGivesItsIdAndFilterColumns) {
    // Each installed view, paired with the columns its filter bars read by name.
    const QList<std::pair<QString, QStringList>> views = {
        {QStringLiteral("records"), {QStringLiteral("TRACTOR_REGNUM"), QStringLiteral("TRAILER_REGNUM")}},
        {QStringLiteral("vehicles"), {QStringLiteral("REGNUM")}},
        {QStringLiteral("models"), {}},
        {QStringLiteral("Drivers"), {QStringLiteral("SURNAME")}},
    };
    for (const auto& [name, filterColumns] : views) {
        TDictConfig config = Dict(name);
        ASSERT_FALSE(config.SQL.isEmpty()) << name.toStdString();
        // The files open with [MAIN]; reading "main" relies on section names ignoring letter case.
        EXPECT_FALSE(config.IniFile->ReadString(QStringLiteral("main"), QStringLiteral("DictCaption"), {}).isEmpty());
        EXPECT_FALSE(config.IniFile->ReadString(QStringLiteral("main"), QStringLiteral("SelectCaption"), {}).isEmpty());
        const QList<TDictColumn> columns = ReadDictColumns(*config.IniFile);
        EXPECT_FALSE(columns.isEmpty()) << name.toStdString();
        // the entities append conditions to all but the drivers' query
        const QString sql = name == QLatin1String("Drivers") ? config.SQL
                          : name == QLatin1String("records")
                              ? config.SQL + QStringLiteral(" where (m.time_stamp >= '2000') and (m.time_stamp <= '3000')")
                              : config.SQL + QStringLiteral(" where (m.class < 200) and (m.class >= 200)");
        // Only the column set is checked. The records range compares strings from '2000' to
        // '3000'; the other views get a class condition that can hold for no row, so no data is
        // needed.
        QSqlQuery query = Open(sql);
        // indexOf gives -1 for a missing column, so each check fails only when the view lacks that
        // field.
        EXPECT_GE(query.record().indexOf(QStringLiteral("id")), 0) << name.toStdString();
        for (const QString& column : filterColumns)
            EXPECT_GE(query.record().indexOf(column), 0) << name.toStdString() << " " << column.toStdString();
        // the journal's overload and photos mark are worked out by the program, not the query
        for (const TDictColumn& column : columns) {
            const bool added = name == QLatin1String("records") &&
                               (column.FieldName == QLatin1String("OVERLOAD") || column.FieldName == QLatin1String("PHOTOS"));
            if (!added) {
                EXPECT_GE(query.record().indexOf(column.FieldName), 0) << name.toStdString() << " " << column.FieldName.toStdString();
            }
        }
    }
}

TEST(DictConfig, FileInAnotherEncodingReadsRightOrIsNamedInTheLog) {
    // The form records each report, so the test can count what the config logged.
    RecordingInterfaceForm form;
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("dicts")));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(QStringLiteral("dicts/%1.dict").arg(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QString text = QStringLiteral("[MAIN]\r\nsql=select * from drivers\r\ncaption=Водители\r\n");
    // The byte order mark lets the reader recognise UTF-16 without being told.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    write(QStringLiteral("Wide"), utf16.encode(text));
    TDictConfig wide(QStringLiteral("Wide"), folder.path() + QStringLiteral("/"));
    EXPECT_EQ(wide.SQL, QStringLiteral("select * from drivers"));
    EXPECT_EQ(wide.IniFile->ReadString(QStringLiteral("main"), QStringLiteral("caption"), {}), QStringLiteral("Водители"));
    // A well-formed file in another encoding logs nothing.
    EXPECT_TRUE(form.Reports.isEmpty());

    write(QStringLiteral("Stray"), QStringLiteral("[MAIN]\nsql=select * from drivers\ncaption=Водители\ntitle=").toUtf8() +
                                       "\xC2\xE5\xF1\xFB\n"); // "Весы" saved as Windows-1251
    TDictConfig stray(QStringLiteral("Stray"), folder.path() + QStringLiteral("/"));
    EXPECT_EQ(stray.IniFile->ReadString(QStringLiteral("main"), QStringLiteral("caption"), {}), QStringLiteral("Водители"));
    // The line that is not UTF-8 is still decoded into the text the comment above gives.
    EXPECT_EQ(stray.IniFile->ReadString(QStringLiteral("main"), QStringLiteral("title"), {}), QStringLiteral("Весы"));
    // One report for the one bad line.
    ASSERT_EQ(form.Reports.size(), 1);
    EXPECT_TRUE(form.Reports[0].Text.isEmpty()); // the log only
    EXPECT_TRUE(form.Reports[0].Info.contains(QStringLiteral("Stray.dict, строка 4: не UTF-8"))) << form.Reports[0].Info.toStdString();
}
