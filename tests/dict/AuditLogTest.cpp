// "Журнал изменений" and an entry's history: what the audit says, as a person reads it.
#include "AuditLogView.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "DictModel.h"
#include "EditFrameForm.h"
#include "JournalView.h"
#include "Driver.h"
#include "JournalEntry.h"
#include "Operators.h"
#include "RowsReport.h"
#include "Shift.h"

#include "ViewFixture.h"

#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

class AuditLog : public ShippedConfigTest {
protected:
    // The journal entry 7, completed and then its waybill changed; a refused PIN.
    void ADay() {
        InsertReferences();
        InsertEntry(7, QStringLiteral("2026.12.13 08:00:00"), 31000);
        TJournalEntryImpl entry;
        ASSERT_TRUE(entry.Load(7));
        entry.Tractor->Load(1);
        entry.LoadState = LOAD_EMPTY;
        entry.Document = QStringLiteral("ТТН-1");
        entry.Save();
        ASSERT_TRUE(entry.Load(7));
        entry.Document = QStringLiteral("ТТН-1а");
        entry.Save();
        Operators::Add(QStringLiteral("Козлов"), TRole::Weigher, QStringLiteral("2468"));
        Operators::SignIn(QStringLiteral("Козлов"), QStringLiteral("0000"));
    }
    // Each shown row's column, newest first.
    static QStringList Column(TDictForm& view, const char* field) {
        QStringList values;
        for (int row = 0; row < view.Rows->rowCount(); ++row)
            values.append(view.Rows->Text(row, QString::fromLatin1(field)));
        return values;
    }
};
STORAGE_TEST_SUITE(AuditLog);

} // namespace

TEST_P(AuditLog, ListsTheChangesNewestFirstWithWhatChangedAndHidesRefusedPinsFromAllButAnAdministrator) {
    ADay();
    TAuditLogView log;
    log.DictConfig()->FindFilter(QStringLiteral("today"))->Active = false;
    log.ShowDictionary();
    TDictForm& view = *log.DictForm();
    const QStringList acts = Column(view, "ACT");
    EXPECT_EQ(acts.value(0), QStringLiteral("неверный ПИН")); // the administrator signed in sees it
    EXPECT_TRUE(Column(view, "CHANGES").contains(QStringLiteral("document: «ТТН-1» → «ТТН-1а»"))) << Column(view, "CHANGES").join('\n').toStdString();
    EXPECT_TRUE(Column(view, "OPERATOR").contains(QStringLiteral("Проверяющий")));

    // a weigher does not see who typed a wrong PIN
    const TOperator administrator = *TShift::Current().Operator();
    TShift::Current().Begin(TOperator{0, QStringLiteral("Козлов"), TRole::Weigher, true});
    view.Refresh();
    EXPECT_FALSE(Column(view, "ACT").contains(QStringLiteral("неверный ПИН")));
    TShift::Current().Begin(administrator);

    // the entry filter: the journal entry's rows only
    TFilter* entry = log.DictConfig()->FindFilter(QStringLiteral("entry"));
    entry->Active = true;
    entry->Value = QStringLiteral("7");
    view.Refresh();
    EXPECT_EQ(Column(view, "TBL"), (QStringList{QStringLiteral("records"), QStringLiteral("records")}));
    // reports of the audit: a printed list and a CSV, from their own folder
    QStringList titles;
    for (const auto& [path, title] : ReportTemplates(QStringLiteral(VYK_DIST_DIR "/config/") + log.DictConfig()->ReportsFolder))
        titles.append(title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Журнал изменений"), QStringLiteral("Журнал изменений для таблицы (CSV)")}));
}

TEST_P(AuditLog, AnEntrysHistorySaysWhoCompletedAndChangedItInOrder) {
    ADay();
    const QList<TEntryHistoryLine> history = EntryHistory(7);
    QStringList lines;
    for (const TEntryHistoryLine& line : history)
        lines.append(line.Operator + QStringLiteral(": ") + line.Act + QStringLiteral(": ") + line.What.left(40));
    ASSERT_EQ(history.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(history[0].Act, QStringLiteral("добавлено (журнал)"));
    EXPECT_TRUE(history[0].What.endsWith(QStringLiteral("; document=ТТН-1"))) << history[0].What.toStdString();
    EXPECT_EQ(history[1].Act, QStringLiteral("изменено (журнал)"));
    EXPECT_EQ(history[1].What, QStringLiteral("document: «ТТН-1» → «ТТН-1а»"));
    EXPECT_EQ(history[1].Operator, QStringLiteral("Проверяющий"));

    // the editor's page "История" shows the same, read when the page is opened
    TJournalEntryImpl record;
    TJournalView view(record);
    ASSERT_TRUE(record.Load(7));
    view.ShowEditor();
    auto* tabs = view.EditFrame()->findChild<QTabWidget*>(QStringLiteral("EditorTabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("История"));
    view.EditFrame()->show();
    tabs->setCurrentIndex(1);
    auto* page = view.EditFrame()->findChild<QTreeWidget*>(QStringLiteral("HistoryLines"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->topLevelItemCount(), 2);
    EXPECT_EQ(page->topLevelItem(1)->text(4), QStringLiteral("document: «ТТН-1» → «ТТН-1а»"));
}
