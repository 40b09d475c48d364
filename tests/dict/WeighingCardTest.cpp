// The weighing card's variables, filled from an entry as it stands.
#include "Compliance.h"
#include "JournalEntry.h"
#include "Reporter.h"
#include "WeighingCard.h"

#include "StorageFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class CardVariables : public StorageTest {
protected:
    // The loaded entry 10 of 40,000 kg on 10 March, with the empty weighings the net weight is chosen from.
    void NettoCases() {
        InsertEntry(1, QStringLiteral("2015.03.01 08:00:00"), 15000, LOAD_EMPTY, 1, 2);
        InsertEntry(5, QStringLiteral("2015.03.05 08:00:00"), 14000, LOAD_EMPTY, 1, 2);
        InsertEntry(6, QStringLiteral("2015.03.06 08:00:00"), 41000, LOAD_EMPTY, 1, 2); // heavier: not a candidate
        InsertEntry(7, QStringLiteral("2015.03.07 08:00:00"), 13000, LOAD_EMPTY, 1, 3); // another trailer
        InsertEntry(8, QStringLiteral("2015.03.08 08:00:00"), 12000, LOAD_LOADED, 1, 2); // not empty
        InsertEntry(9, QStringLiteral("2015.03.09 08:00:00"), 11000);                     // never completed: no row
        InsertEntry(10, QStringLiteral("2015.03.10 08:00:00"), 40000);
    }
};
STORAGE_TEST_SUITE(CardVariables);

} // namespace

TEST_P(CardVariables, FollowTheLoadState) {
    InsertReferences();
    NettoCases();
    TReporter reporter;
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(10));
    const auto variable = [&reporter](const char* name) {
        QVariant value;
        EXPECT_TRUE(reporter.GetVariable(QString::fromUtf8(name), value)) << name;
        return value;
    };
    FillCardVariables(record, reporter, QString()); // nothing chosen yet
    EXPECT_EQ(reporter.Variables().size(), 23u); // the card's 11, and its axle loads: the table, verdict, excess, 9 axles
    EXPECT_EQ(variable("ТИП_ЗАГРУЗКИ"), QVariant(0));
    EXPECT_EQ(variable("НЕТТО"), QVariant(-1));
    EXPECT_EQ(variable("БРУТТО"), QVariant(40000));
    EXPECT_EQ(variable("ДАТА"), QVariant(QStringLiteral("10.03.2015")));
    EXPECT_EQ(variable("ВРЕМЯ"), QVariant(QStringLiteral("08:00")));
    EXPECT_EQ(variable("ВОДИТЕЛЬ"), QVariant(QString()));
    EXPECT_EQ(variable("ТЯГАЧ_НОМЕР"), QVariant(QString()));

    record.Tractor->Load(1);
    record.Trailer->Load(2);
    record.Driver->Load(1);
    record.LoadState = LOAD_LOADED;
    record.ComputeNetto();
    FillCardVariables(record, reporter, QString());
    EXPECT_EQ(variable("НЕТТО"), QVariant(26000));
    EXPECT_EQ(variable("ТЯГАЧ_МОДЕЛЬ"), QVariant(QStringLiteral("КАМАЗ 65115")));
    EXPECT_EQ(variable("ПРИЦЕП_НОМЕР"), QVariant(QStringLiteral("АВ123477")));
    EXPECT_EQ(variable("ВОДИТЕЛЬ"), QVariant(QStringLiteral("Иванов Иван Иванович")));

    record.Trailer->Load(3);
    record.ComputeNetto();
    record.Trailer->Clear();
    record.ComputeNetto(); // loaded without an empty weighing to compare with
    FillCardVariables(record, reporter, QString());
    EXPECT_EQ(variable("НЕТТО"), QVariant(-1));
    record.LoadState = LOAD_EMPTY;
    FillCardVariables(record, reporter, QString());
    EXPECT_EQ(variable("НЕТТО"), QVariant(0));
    EXPECT_EQ(variable("ТИП_ЗАГРУЗКИ"), QVariant(1));
}

namespace {

class CardLoads : public StorageTest {
protected:
    // Entry 10, weighed on 10 March 2015 axle by axle: 6,000, 11,200 and 7,000 kg, tractor alone.
    void StoreEntry() {
        Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (10, '2015.03.10 09:30:00', 3, 3, 0)"));
        int id = 100;
        for (const auto& [num, weight] : {std::pair{1, 6000}, {2, 11200}, {3, 7000}})
            Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                               "values (%1, '2015.03.10 09:30:00', 3, %2, 0, 0, %3, 0, 0, 10)")
                    .arg(id++)
                    .arg(num)
                    .arg(weight));
        Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                           "values (%1, '2015.03.10 09:30:00', 1, 0, 1, 0, 24200, 0, 0, 10)")
                .arg(id));
    }
    void WriteFile(const QString& name, const QByteArray& text) {
        QDir().mkpath(QFileInfo(Config.path() + QLatin1Char('/') + name).path());
        QFile file(Config.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString Variable(TReporter& reporter, const char* name) {
        QVariant value;
        reporter.GetVariable(QString::fromUtf8(name), value);
        return value.toString();
    }
    QTemporaryDir Config;
};
STORAGE_TEST_SUITE(CardLoads);

} // namespace

// The card lists every axle with its limit and excess and says the verdict, against the limits in force on the day
// of the weighing, not today's.
TEST_P(CardLoads, TheCardCarriesTheAxleLoadsAgainstTheLimitsOfTheDay) {
    StoreEntry();
    const QString configDir = Config.path() + QLatin1Char('/');
    TReporter reporter;
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(10));

    FillCardVariables(record, reporter, configDir); // no limits file: no table, no verdict, the axles all the same
    EXPECT_EQ(Variable(reporter, "НАГРУЗКИ_ВЕРДИКТ"), QString());
    EXPECT_EQ(Variable(reporter, "НАГРУЗКИ"), QString());
    EXPECT_EQ(Variable(reporter, "ОСЬ_2"), QStringLiteral("11200"));
    EXPECT_EQ(Variable(reporter, "ОСЬ_4"), QStringLiteral("0"));

    WriteFile(QStringLiteral("limits.ini"), "[limits]\naxle=10000\n[vehicle]\n3=25000\n");
    FillCardVariables(record, reporter, configDir);
    EXPECT_EQ(Variable(reporter, "НАГРУЗКИ_ВЕРДИКТ"), QStringLiteral("Перегруз оси 2: +1 200 кг (12 %)"));
    EXPECT_EQ(Variable(reporter, "ПЕРЕГРУЗ"), QStringLiteral("1200"));
    const QStringList table = Variable(reporter, "НАГРУЗКИ").split(QLatin1Char('\n'));
    EXPECT_EQ(table, (QStringList{QStringLiteral("                   нагрузка, кг  допустимо, кг  превышение"),
                                  QStringLiteral("Ось 1                     6 000         10 000  —"),
                                  QStringLiteral("Ось 2                    11 200         10 000  +1 200 (12 %)"),
                                  QStringLiteral("Ось 3                     7 000         10 000  —"),
                                  QStringLiteral("ТС                       24 200         25 000  —")}));

    // the limits kept on 1 March allowed 11.5 t an axle: the card of 10 March prints those
    WriteFile(QStringLiteral("limits/limits-20150301-000000.ini"), "[limits]\naxle=11500\n[vehicle]\n3=25000\n");
    FillCardVariables(record, reporter, configDir);
    EXPECT_EQ(Variable(reporter, "НАГРУЗКИ_ВЕРДИКТ"), QStringLiteral("Нагрузки в пределах допустимых"));
    EXPECT_EQ(Variable(reporter, "ПЕРЕГРУЗ"), QStringLiteral("0"));
}

// A completed entry's card keeps the names it was completed with: a driver renamed and a vehicle re-plated later
// change the cards of later entries only, until "обновить из справочника" takes the books' names on the next save.
TEST_P(CardVariables, ACompletedEntryKeepsTheNamesItWasCompletedWith) {
    InsertReferences();
    InsertEntry(10, QStringLiteral("2015.03.10 08:00:00"), 40000);
    InsertEntry(11, QStringLiteral("2015.03.11 08:00:00"), 41000);
    TReporter reporter;
    const auto variable = [&reporter](const char* name) {
        QVariant value;
        reporter.GetVariable(QString::fromUtf8(name), value);
        return value.toString();
    };
    TJournalEntryImpl entry;
    ASSERT_TRUE(entry.Load(10));
    entry.Tractor->Load(1);
    entry.Driver->Load(1);
    entry.LoadState = LOAD_EMPTY;
    entry.Save();
    Run(QStringLiteral("update drivers set surname = 'Петров' where id = 1"));
    Run(QStringLiteral("update vehicles set regnum = 'Х777ХХ77' where id = 1"));

    TJournalEntryImpl reprint;
    ASSERT_TRUE(reprint.Load(10));
    FillCardVariables(reprint, reporter, QString());
    EXPECT_EQ(variable("ВОДИТЕЛЬ"), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(variable("ТЯГАЧ_НОМЕР"), QStringLiteral("А123ВС77"));
    EXPECT_NE(reprint.PrintedNames(), reprint.BookNames()); // the editor offers "обновить из справочника"

    // a later entry of the same driver and tractor: the names as they are now
    TJournalEntryImpl later;
    ASSERT_TRUE(later.Load(11));
    later.Tractor->Load(1);
    later.Driver->Load(1);
    later.LoadState = LOAD_EMPTY;
    FillCardVariables(later, reporter, QString());
    EXPECT_EQ(variable("ВОДИТЕЛЬ"), QStringLiteral("Петров Иван Иванович"));
    EXPECT_EQ(variable("ТЯГАЧ_НОМЕР"), QStringLiteral("Х777ХХ77"));

    // another driver chosen: that part takes the books' name, the tractor keeps its old plate
    reprint.Driver->Clear();
    FillCardVariables(reprint, reporter, QString());
    EXPECT_EQ(variable("ВОДИТЕЛЬ"), QString());
    EXPECT_EQ(variable("ТЯГАЧ_НОМЕР"), QStringLiteral("А123ВС77"));
    reprint.Driver->Load(1);

    reprint.RefreshNames = true;
    reprint.Save();
    TJournalEntryImpl refreshed;
    ASSERT_TRUE(refreshed.Load(10));
    FillCardVariables(refreshed, reporter, QString());
    EXPECT_EQ(variable("ВОДИТЕЛЬ"), QStringLiteral("Петров Иван Иванович"));
    EXPECT_EQ(variable("ТЯГАЧ_НОМЕР"), QStringLiteral("Х777ХХ77"));
    EXPECT_EQ(refreshed.PrintedNames(), refreshed.BookNames());
}
