// The journal's overload column, its filter and the report's count, against the shipped example limits.
#include "JournalView.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "DictModel.h"
#include "JournalEntry.h"

#include "ModalWatcher.h"
#include "QtPrinters.h"
#include "RecordingReporter.h"
#include "ViewFixture.h"

namespace {

class JournalOverload : public ShippedConfigTest {
protected:
    // A measurement weighed axle by axle on 12 March 2015 at hour, with its journal row when tractor is given.
    void Weighed(int id, int hour, const QList<int>& axles, int tractor = 0, int trailer = 0) {
        const QString stamp = QStringLiteral("2015.03.12 %1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
        Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (%1, '%2', 3, %3, 0)")
                .arg(id)
                .arg(stamp)
                .arg(axles.size()));
        int total = 0;
        for (int i = 0; i < axles.size(); ++i) {
            total += axles[i];
            Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                               "values (%1, '%2', 3, %3, 0, 0, %4, 0, 0, %5)")
                    .arg(id * 100 + i + 1)
                    .arg(stamp)
                    .arg(i + 1)
                    .arg(axles[i])
                    .arg(id));
        }
        Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                           "values (%1, '%2', 1, 0, 1, 0, %3, 0, 0, %4)")
                .arg(id * 100)
                .arg(stamp)
                .arg(total)
                .arg(id));
        if (tractor != 0)
            Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
                               "document) values (%1, 0, %2, %3, 0, 0, 2, 0, %4, '')")
                    .arg(id)
                    .arg(tractor)
                    .arg(trailer)
                    .arg(total));
    }
    QStringList Column(const TDictForm& view, const QString& field) const {
        QStringList values;
        const int column = int(view.Rows->Columns().indexOf(field));
        for (int row = 0; row < view.Rows->rowCount(); ++row)
            values.append(view.Rows->Value(row, column).toString());
        return values;
    }
};
STORAGE_TEST_SUITE(JournalOverload);

} // namespace

// The column holds each entry's largest excess (empty when within or unknown); "с перегрузом" keeps only those
// entries, and the journal report counts them.
TEST_P(JournalOverload, TheColumnTheFilterAndTheReportsCount) {
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ', 100, 0), "
                       "(2, 'НЕФАЗ', 'НЕФАЗ', 200, 0)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77'), (2, 2, 'АВ123477')"));
    Weighed(1, 8, {6000, 11200, 7000});                     // not completed: the axle alone is over
    Weighed(2, 9, {6000, 7000, 7000}, 1);                   // within
    Weighed(3, 10, {7000, 8000, 9000, 9000}, 1);            // a 4-axle lorry at 33 t: 1 t over
    Weighed(4, 11, {7000, 8000, 9000, 9000}, 1, 2);         // the same as a road train of 4 axles: 32 t, 1 t over
    Weighed(5, 12, {7000, 7000, 7500, 7500, 7500, 7500}, 1, 2); // a 6-axle road train at 44 t: within
    InsertEntry(6, QStringLiteral("2015.03.12 13:00:00"), 41000, LOAD_LOADED, 1, 2); // weighed whole: unknown

    RecordingReporter reporter;
    Form.Reporter = &reporter;
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowWholeJournal(journalView);
    EXPECT_EQ(Column(view, QStringLiteral("OVERLOAD")),
              (QStringList{QString(), QString(), QStringLiteral("1000"), QStringLiteral("1000"), QString(),
                           QStringLiteral("1200")})); // newest first

    TFilter* overloaded = journalView.DictConfig()->FindFilter(QStringLiteral("overload"));
    ASSERT_NE(overloaded, nullptr);
    view.FilterMenuClick(overloaded);
    EXPECT_EQ(Column(view, QStringLiteral("OVERLOAD")),
              (QStringList{QStringLiteral("1000"), QStringLiteral("1000"), QStringLiteral("1200")}));
    view.MakeReport(Form.ConfigDir + QStringLiteral("reports/journal.frf"));
    QVariant counted;
    ASSERT_TRUE(reporter.GetVariable(QStringLiteral("COUNT_OVERLOAD"), counted));
    EXPECT_EQ(counted.toInt(), 3);
    view.RemoveFilterBar(overloaded);
    EXPECT_EQ(view.Rows->rowCount(), 6);
    Form.Reporter = nullptr;
}
