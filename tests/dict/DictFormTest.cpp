#include "ReferenceViews.h"
#include "JournalView.h"
#include "DBGridFit.h"
#include "DictColumns.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "FilterBars.h"
#include "RowsReport.h"
#include "DictModel.h"
#include "EditFrameForm.h"
#include "IniFile.h"
#include "Measurement.h"
#include "Operators.h"
#include "Shift.h"
#include "SignInDialog.h"
#include "JournalEntry.h"
#include "FreeReportForm.h"
#include "Reporter.h"
#include "TextCodec.h"
#include "Vehicle.h"

#include "ModalWatcher.h"
#include "QtPrinters.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>

TEST(DictColumns, TheListStopsAtTheFirstMissingOrEmptySection) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.dict"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[main]\nSQL=select 1\n"
               "[column0]\nFieldName=A\nCaption=Первый\nMinWidth=70\nOddPart=0\n"
               "[column1]\nFieldName=B\n"                         // the rest defaulted
               "[column2]\n"                                      // no key: the list ends here
               "[column3]\nFieldName=D\n"
               "[column5]\nFieldName=F\n");
    file.close();
    const QList<TDictColumn> columns = ReadDictColumns(IniFile(path));
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].Caption, QStringLiteral("Первый"));
    EXPECT_EQ(columns[0].MinWidth, 70);
    EXPECT_EQ(columns[0].OddPart, 0);
    EXPECT_EQ(columns[1].FieldName, QStringLiteral("B"));
    EXPECT_TRUE(columns[1].Caption.isEmpty());
    EXPECT_EQ(columns[1].MinWidth, 0);
    EXPECT_EQ(columns[1].OddPart, 1);

    QFile gap(path);
    ASSERT_TRUE(gap.open(QIODevice::WriteOnly));
    gap.write("[column0]\nFieldName=A\n[column2]\nFieldName=C\n"); // column1 missing: only column0
    gap.close();
    EXPECT_EQ(ReadDictColumns(IniFile(path)).size(), 1);
}

namespace {

class DictView : public ShippedConfigTest {
protected:
    void SetUp() override {
        ShippedConfigTest::SetUp();
        if (IsSkipped())
            return;
        Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0)"));
        const char* plates[] = {"АB123", "ab777", "Ab555", "aB900", "ВС100"};
        for (int i = 0; i < 5; ++i)
            Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (%1, 1, '%2')").arg(i + 1).arg(QString::fromUtf8(plates[i])));
    }
    QStringList Shown(const TDictForm& view) {
        QStringList texts;
        for (int row = 0; row < view.Rows->rowCount(); ++row)
            texts.append(view.Rows->Text(row, QStringLiteral("REGNUM")));
        return texts;
    }
    // Twelve entries, one a day from 1 March 2015: every third of the tractor 3, the others of the tractor 1.
    void TwelveDays() {
        for (int id = 1; id <= 12; ++id)
            InsertEntry(id, QStringLiteral("2015.03.%1 08:00:00").arg(id, 2, 10, QLatin1Char('0')), 1000, LOAD_EMPTY,
                        id % 3 == 0 ? 3 : 1, 0);
    }
    // The whole journal shown in pages of 4, then 3.
    TDictForm& ShowInPages(TJournalView& journal) {
        journal.Query.JournalPageRows = 4;
        journal.Query.MorePageRows = 3;
        return ShowWholeJournal(journal);
    }
    QLineEdit* PlateEdit(TDictForm& view) {
        TFilter* filter = view.Config->FindFilter(QStringLiteral("regmark"));
        QWidget* bar = filter ? view.Bars->BarOf(filter) : nullptr;
        return bar ? bar->findChild<QLineEdit*>(QStringLiteral("FilterEdit")) : nullptr;
    }
};

} // namespace

TEST_P(DictView, BrowseListsFiltersLocallyAndCountsTheRows) {
    TVYKVehicleImpl vehicles;
    TVehicleView vehiclesView(vehicles);
    vehiclesView.ShowDictionary();
    TDictForm& view = *vehiclesView.DictForm();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Транспортные средства"));
    EXPECT_FALSE(view.SelectBtn->isVisible());
    EXPECT_TRUE(view.AddFilterBtn->isEnabled());
    EXPECT_EQ(view.DBGrid->ColumnFits.size(), 3);
    EXPECT_EQ(view.Rows->columnCount(), 3);
    EXPECT_EQ(view.Rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Гос. номер"));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("5"));

    // the plate filter starts active: typing ab keeps every letter case of it, Latin or Cyrillic
    QLineEdit* edit = PlateEdit(view);
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("ab"));
    QStringList shown = Shown(view);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ab555"), QStringLiteral("aB900"), QStringLiteral("ab777"), QStringLiteral("АB123")}));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("4"));
    edit->setText(QStringLiteral("а b 12")); // Cyrillic а, a blank: the same plate
    EXPECT_EQ(Shown(view), QStringList{QStringLiteral("АB123")});
    edit->setText(QStringLiteral("7"));
    EXPECT_EQ(Shown(view), QStringList{QStringLiteral("ab777")});
    edit->clear();
    EXPECT_EQ(Shown(view).size(), 5); // cleared: everything again, the bar still there
    EXPECT_NE(view.Bars->BarOf(view.Config->FindFilter(QStringLiteral("regmark"))), nullptr);

    // removing the bar happens after the click, and leaves the menu item usable again
    TFilter* regmark = view.Config->FindFilter(QStringLiteral("regmark"));
    edit->setText(QStringLiteral("ВС"));
    view.FilterCloseClick(regmark);
    EXPECT_NE(view.Bars->BarOf(regmark), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(view.Bars->BarOf(regmark), nullptr);
    EXPECT_FALSE(regmark->Active);
    EXPECT_TRUE(view.MenuItemOf(regmark)->isEnabled());
    EXPECT_EQ(Shown(view).size(), 5);
}

// Delete asks first, naming what goes, with "Нет" the default; a row in use is refused with the reason, a row another
// station deleted is said so; every kind of view.
TEST_P(DictView, DeleteAsksNamingTheRowAndRefusesWhatIsInUse) {
    Run(QStringLiteral("update vehicles set regnum = 'А123ВС77' where id = 1"));
    Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', ''), "
                       "(2, 'Пётр', 'Петров', '')"));
    InsertEntry(1, QStringLiteral("2015.03.01 08:00:00"), 15000, LOAD_EMPTY, 1, 0);
    InsertEntry(2, QStringLiteral("2015.03.02 08:00:00"), 40000, LOAD_LOADED, 1, 0);
    InsertEntry(3, QStringLiteral("2015.03.03 08:00:00"), 41000, LOAD_LOADED, 1, 0);
    Run(QStringLiteral("update records set base_id = 1, driver_id = 1 where id in (2, 3)"));
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    ShowWholeJournal(journalView);
    TVYKVehicleImpl vehicles;
    TVehicleView vehiclesView(vehicles);
    vehiclesView.ShowDictionary();
    TVYKDriverImpl drivers;
    TDriverView driversView(drivers);
    driversView.ShowDictionary();

    struct Case {
        const char* Name;
        TDictForm* View;
        int Id;
        bool Yes;                // the answer
        const char* Said;        // in the question or the refusal
        const char* Note;        // in the question's informative text
        bool Asked, Deleted;
    } cases[] = {
        {"a tare, answered no", journalView.DictForm(), 1, false, "взвешивание 01.03.2015 08:00:00, тягач А123ВС77, брутто 15 000 кг",
         "используется как тара в 2 записях", true, false},
        {"an entry, answered yes", journalView.DictForm(), 3, true, "брутто 41 000 кг", "", true, true},
        {"a vehicle in use", vehiclesView.DictForm(), 1, true, "используется в 2 записях журнала", "", false, false},
        {"a vehicle nobody uses", vehiclesView.DictForm(), 5, true, "ВС100", "", true, true},
        {"a driver in use", driversView.DictForm(), 1, true, "используется в 1 записи журнала", "", false, false}, // 3 went above
        {"a driver nobody uses", driversView.DictForm(), 2, false, "Петров", "", true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        TDictForm& view = *test.View;
        view.Refresh();
        ASSERT_TRUE(view.SelectId(test.Id));
        const int rows = view.Rows->rowCount();
        QString said, note;
        bool asked = false;
        {
            ModalWatcher watcher([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                said = box->text();
                note = box->informativeText();
                asked = box->objectName() == QStringLiteral("DeleteQuestion");
                if (asked) {
                    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Нет"));
                    for (QAbstractButton* button : box->buttons())
                        if (test.Yes && button->text() == QStringLiteral("Да"))
                            button->click();
                }
            });
            QTest::keyClick(view.DBGrid, Qt::Key_Delete);
        }
        EXPECT_TRUE(said.contains(QString::fromUtf8(test.Said))) << said.toStdString();
        EXPECT_TRUE(note.contains(QString::fromUtf8(test.Note))) << note.toStdString();
        EXPECT_EQ(asked, test.Asked);
        EXPECT_EQ(view.Rows->rowCount(), test.Deleted ? rows - 1 : rows);
        EXPECT_EQ(view.Rows->RowOf(test.Id) < 0, test.Deleted);
    }

    // deleted meanwhile at another station: said, and the list shows it gone
    Run(QStringLiteral("delete from drivers where id = 2"));
    TDictForm& driverView = *driversView.DictForm();
    ASSERT_TRUE(driverView.SelectId(2));
    QString said;
    {
        ModalWatcher watcher([&](QWidget* modal) { said = qobject_cast<QMessageBox*>(modal)->text(); });
        QTest::keyClick(driverView.DBGrid, Qt::Key_Delete);
    }
    EXPECT_TRUE(said.contains(QStringLiteral("удалена на другой станции"))) << said.toStdString();
    EXPECT_LT(driverView.Rows->RowOf(2), 0);
    EXPECT_TRUE(Form.Reports.isEmpty());
}

// A weigher may not delete an entry: the refusal offers a supervisor's confirmation, who signs in for that one
// delete; a wrong PIN keeps the dialog open. The audit names both. Nobody signed in deletes nothing.
TEST_P(DictView, ARefusedDeleteIsConfirmedByASupervisorAndTheAuditNamesBoth) {
    InsertEntry(3, QStringLiteral("2015.03.03 08:00:00"), 41000, LOAD_LOADED, 1, 0);
    InsertEntry(4, QStringLiteral("2015.03.04 08:00:00"), 42000, LOAD_LOADED, 1, 0);
    const TOperator weigher = Operators::Add(QStringLiteral("Козлов"), TRole::Weigher, QStringLiteral("2468"));
    Operators::Add(QStringLiteral("Орлов"), TRole::Supervisor, QStringLiteral("1357"));
    TShift::Current().Begin(weigher);
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowWholeJournal(journalView);
    QStringList seen, messages;
    {
        ModalWatcher watcher([&](QWidget* modal) {
            seen.append(modal->objectName());
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("Да") || button->text() == QStringLiteral("Подтвердить старшим"))
                        return button->click();
            } else if (auto* dialog = qobject_cast<TSignInDialog*>(modal)) {
                dialog->findChild<QComboBox*>(QStringLiteral("name"))->setEditText(QStringLiteral("Орлов"));
                auto* pin = dialog->findChild<QLineEdit*>(QStringLiteral("pin"));
                pin->setText(QStringLiteral("1111")); // wrong: said, and the dialog stays
                dialog->Attempt();
                messages.append(dialog->findChild<QLabel*>(QStringLiteral("message"))->text());
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_TRUE(pin->text().isEmpty()); // a PIN is never kept
                pin->setText(QStringLiteral("1357"));
                dialog->Attempt();
            }
        });
        ASSERT_TRUE(view.SelectId(3));
        QTest::keyClick(view.DBGrid, Qt::Key_Delete);
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("DeleteQuestion"), QStringLiteral("refusedAct"), QStringLiteral("signIn")}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Неверный ПИН-код.")});
    EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("id = 3")), 0);
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'удалено' and tbl = 'records' and row_id = 3 and "
                                                            "operator = 'Козлов' and approver = 'Орлов'")),
              1);
    // the approval was for that one act: the next delete is the weigher's again, and cancelled, nothing goes
    seen.clear();
    {
        ModalWatcher watcher([&](QWidget* modal) {
            seen.append(modal->objectName());
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->objectName() == QStringLiteral("DeleteQuestion"))
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("Да"))
                        button->click();
        });
        ASSERT_TRUE(view.SelectId(4));
        QTest::keyClick(view.DBGrid, Qt::Key_Delete);
        TShift::Current().End();
        QTest::keyClick(view.DBGrid, Qt::Key_Delete);
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("DeleteQuestion"), QStringLiteral("refusedAct"),
                                 QStringLiteral("DeleteQuestion"), QStringLiteral("nobodySignedIn")}));
    EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("id = 4")), 1);
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'выход' and operator = 'Козлов'")), 1);
    TShift::Current().Begin(TOperator{0, QStringLiteral("Проверяющий"), TRole::Administrator, true});
}

// The journal is newest first: a station's save pushes the rows down, and the cursor stays on its entry; when the
// entry is gone, on the row that took its place. Another kind's change does not refresh the view.
TEST_P(DictView, TheCursorFollowsTheEntryAcrossRefreshes) {
    TwelveDays();
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowInPages(journalView);
    journalView.Query.JournalPageRows = 100;
    view.Refresh();
    ASSERT_TRUE(view.SelectId(10));
    InsertEntry(13, QStringLiteral("2015.03.13 08:00:00"), 1000);
    TableChanged(TYPE_ENTRY);
    EXPECT_EQ(view.Rows->Id(0), 13);
    EXPECT_EQ(view.CurrentId(), 10);
    EXPECT_EQ(view.DBGrid->currentIndex().row(), 3);
    // a plate filter and its removal keep it too
    view.FilterMenuClick(view.Config->FindFilter(QStringLiteral("regmark")));
    view.Bars->BarOf(view.Config->FindFilter(QStringLiteral("regmark")))->findChild<QLineEdit*>()->setText(QStringLiteral("123"));
    view.Bars->BarOf(view.Config->FindFilter(QStringLiteral("regmark")))->findChild<QLineEdit*>()->clear();
    EXPECT_EQ(view.CurrentId(), 10);

    Run(QStringLiteral("delete from measure where id = 10"));
    TableChanged(TYPE_ENTRY);
    EXPECT_EQ(view.CurrentId(), 9); // the row that took its place
    InsertEntry(14, QStringLiteral("2015.03.14 08:00:00"), 1000);
    TableChanged(TYPE_VEHICLE);
    EXPECT_EQ(view.Rows->Id(0), 13);

    // pages of 3: an entry far down comes with a later page, and the cursor goes to it then
    journalView.Query.JournalPageRows = journalView.Query.MorePageRows = 3;
    view.Refresh();
    view.LoadAllPages();
    ASSERT_TRUE(view.SelectId(2));
    TableChanged(TYPE_ENTRY);
    EXPECT_TRUE(view.Loading());
    for (int round = 0; round < 100 && view.Loading(); ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.CurrentId(), 2);
    // the last row gone: the cursor on the new last row, not the first
    ASSERT_TRUE(view.SelectId(1));
    Run(QStringLiteral("delete from measure where id = 1"));
    TableChanged(TYPE_ENTRY);
    view.LoadAllPages();
    EXPECT_EQ(view.DBGrid->currentIndex().row(), view.Rows->rowCount() - 1);
}

// Keys go to the window in front: an editor docked over the journal takes Enter, the journal behind it never acts
// on it, and a second open of the same entry brings its editor forward instead of making another.
TEST_P(DictView, OneEditorPerEntryAndKeysForTheWindowInFront) {
    TwelveDays();
    QWidget workspace; // before the journal: its windows leave the workspace as they go
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowInPages(journalView);
    auto* stack = new QStackedLayout(&workspace);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(&view);
    workspace.resize(600, 400);
    workspace.show();
    ASSERT_TRUE(view.SelectId(12));
    QTest::keyClick(view.DBGrid, Qt::Key_Return);
    ASSERT_EQ(view.Editors.size(), 1u);
    TEntityView* editing = view.Editors[0].get();
    EXPECT_EQ(editing->Entity.Id, 12);
    QWidget* frame = editing->EditFrame();
    stack->addWidget(frame);
    frame->raise();
    frame->show();
    EXPECT_FALSE(view.InFront());

    QTest::keyClick(view.DBGrid, Qt::Key_Return); // behind the editor: not the journal's key
    QTest::keyClick(view.DBGrid, Qt::Key_Delete);
    EXPECT_EQ(view.Editors.size(), 1u);
    EXPECT_EQ(Count(QStringLiteral("measure")), 12);
    view.EditBtnClick(); // the same entry again: the same editor
    EXPECT_EQ(view.Editors.size(), 1u);
    ASSERT_TRUE(view.SelectId(11));
    view.EditBtnClick(); // another entry: an editor of its own
    EXPECT_EQ(view.Editors.size(), 2u);

    // a vehicle opened from the reference book and again from a selection list: one editor
    TVYKVehicleImpl book, selector;
    TVehicleView bookView(book);
    TVehicleView selectorView(selector);
    bookView.ShowDictionary();
    selectorView.ShowSelector();
    ASSERT_TRUE(bookView.DictForm()->SelectId(1));
    ASSERT_TRUE(selectorView.DictForm()->SelectId(1));
    bookView.DictForm()->EditBtnClick();
    selectorView.DictForm()->EditBtnClick();
    EXPECT_EQ(bookView.DictForm()->Editors.size(), 1u);
    EXPECT_TRUE(selectorView.DictForm()->Editors.empty());
}

// A row added with "+" in a selection list becomes the current row, so that ✓ picks it.
TEST_P(DictView, ARowAddedInASelectionListIsTheOneSelected) {
    TVYKVehicleImpl vehicles;
    TVehicleView vehiclesView(vehicles);
    vehiclesView.ShowSelector();
    TDictForm& view = *vehiclesView.DictForm();
    view.DBGrid->setCurrentIndex(view.Rows->index(0, 0));
    view.AddBtnClick();
    ASSERT_EQ(view.Editors.size(), 1u);
    auto* added = dynamic_cast<TVYKVehicleImpl*>(&view.Editors[0]->Entity);
    ASSERT_NE(added, nullptr);
    added->RegNum = QStringLiteral("К001КК77");
    added->Model->Load(1);
    added->Save();
    view.EditorClosed(view.Editors[0].get(), true);
    EXPECT_EQ(view.Rows->Text(view.DBGrid->currentIndex().row(), QStringLiteral("REGNUM")), QStringLiteral("К001КК77"));
    view.SelectBtnClick();
    EXPECT_EQ(vehicles.RegNum, QStringLiteral("К001КК77"));

    // chosen after another station deleted it: said, and the list refreshed
    vehiclesView.ShowSelector();
    view.DBGrid->setCurrentIndex(view.Rows->index(0, 0));
    const int id = view.CurrentId();
    Run(QStringLiteral("delete from vehicles where id = %1").arg(id));
    QString said;
    {
        ModalWatcher watcher([&](QWidget* modal) { said = qobject_cast<QMessageBox*>(modal)->text(); });
        view.SelectBtnClick();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("удалена на другой станции")));
    EXPECT_LT(view.Rows->RowOf(id), 0);
}

// The status bar counts the rows shown with their gross and net totals; an entry not completed is marked, and a
// row whose gross weight is not a number is marked damaged and left out of the totals.
TEST_P(DictView, TheJournalsStatusBarTotalsAndMarks) {
    InsertEntry(1, QStringLiteral("2015.03.01 08:00:00"), 15000, LOAD_EMPTY, 1, 0);
    InsertEntry(2, QStringLiteral("2015.03.02 08:00:00"), 40000, LOAD_LOADED, 1, 0);
    Run(QStringLiteral("update records set base_id = 1, netto = 25000 where id = 2"));
    InsertEntry(3, QStringLiteral("2015.03.03 08:00:00"), 2000);
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowWholeJournal(journalView);
    view.LoadAllPages();
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("3   брутто 57 000 кг   нетто 25 000 кг"));
    EXPECT_TRUE(view.Rows->RowIncomplete(0));
    EXPECT_TRUE(view.Rows->data(view.Rows->index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(view.Rows->RowIncomplete(1));
    EXPECT_FALSE(view.Rows->data(view.Rows->index(1, 0), Qt::BackgroundRole).isValid());
    if (!IsPostgres()) { // an integer column of PostgreSQL cannot hold the damage
        Run(QStringLiteral("update records set brutto = '40000,5' where id = 2"));
        view.Refresh();
        view.LoadAllPages();
        EXPECT_EQ(view.CountLbl->text(), QStringLiteral("3   брутто 17 000 кг   нетто 0 кг   повреждено записей: 1 (в итоги не входят)"));
        EXPECT_TRUE(view.Rows->RowDamaged(1));
        EXPECT_TRUE(view.Rows->data(view.Rows->index(1, 0), Qt::ToolTipRole).toString().contains(QStringLiteral("повреждена")));
        // the journal report leaves it out of its totals and says so
        TReporter reporter;
        Form.Reporter = &reporter;
        {
            ModalWatcher watcher;
            view.MakeReport(Form.ConfigDir + QStringLiteral("reports/journal.frf"));
        }
        QVariant total, note;
        ASSERT_TRUE(reporter.GetVariable(QStringLiteral("TOTAL_BRUTTO"), total));
        ASSERT_TRUE(reporter.GetVariable(QStringLiteral("DAMAGED_NOTE"), note));
        EXPECT_EQ(total.toLongLong(), 17000);
        EXPECT_TRUE(note.toString().contains(QStringLiteral("повреждённых записей: 1"))) << note.toString().toStdString();
        Form.Reporter = nullptr;
    }
    // no net weight known at all is no net total, not 0 kg
    Run(QStringLiteral("update records set brutto = 40000, netto = null, base_id = 0"));
    Run(QStringLiteral("update records set brutto = 15000 where id = 1"));
    Run(QStringLiteral("update records set brutto = 2000 where id = 3"));
    view.Refresh();
    view.LoadAllPages();
    EXPECT_TRUE(view.CountLbl->text().endsWith(QStringLiteral("нетто —"))) << view.CountLbl->text().toStdString();
}

TEST_P(DictView, SelectModeStaysAndEnterSelects) {
    TVYKVehicleImpl vehicles;
    TVehicleView vehiclesView(vehicles);
    vehiclesView.ShowSelector();
    vehiclesView.ShowDictionary(); // the view keeps the mode it was made with
    TDictForm& view = *vehiclesView.DictForm();
    int selected = 0;
    vehiclesView.OnSelected = [&selected] { ++selected; };
    EXPECT_TRUE(view.SelectMode);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Выбор транспортного средства"));
    view.DBGrid->setCurrentIndex(view.Rows->index(1, 0));
    const int id = view.CurrentId();
    QTest::keyClick(view.DBGrid, Qt::Key_Return);
    EXPECT_EQ(vehicles.Id, id);
    EXPECT_EQ(vehicles.RegNum, view.Rows->Text(1, QStringLiteral("REGNUM")));
    EXPECT_EQ(selected, 0); // said once the list has returned
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(selected, 1);
}

TEST_P(DictView, TheJournalOpensOnTodayNewestFirst) {
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (1, '2015.03.01 08:00:00', 1, 0, 0)"));
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (2, '%1 08:00:00', 1, 0, 0)").arg(today));
    Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                       "values (10, '%1 08:00:00', 1, 0, 0, 0, 40000, 0, 0, 2)").arg(today));
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    journalView.ShowDictionary();
    TDictForm& view = *journalView.DictForm();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Журнал взвешиваний"));
    EXPECT_FALSE(view.AddBtn->isEnabled());
    ASSERT_EQ(view.Rows->rowCount(), 1);
    EXPECT_EQ(view.Rows->Text(0, QStringLiteral("BRUTTO")), QStringLiteral("40000"));
    // the station saves another measurement and announces it
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (3, '%1 09:00:00', 1, 0, 0)").arg(today));
    TableChanged(TYPE_ENTRY);
    ASSERT_EQ(view.Rows->rowCount(), 2);
    EXPECT_EQ(view.Rows->Id(0), 3);
    EXPECT_EQ(view.Rows->Id(1), 2);
}

// A journal of more than a page: the first page is there at once, the others come from the event loop, filtered
// as they come; a refresh in the middle starts again and mixes nothing in from before.
TEST_P(DictView, TheJournalTakesItsPagesWhileTheOperatorWorks) {
    TwelveDays();
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowInPages(journalView);
    const auto ids = [&view] {
        QList<int> shown;
        for (int row = 0; row < view.Rows->rowCount(); ++row)
            shown.append(view.Rows->Id(row));
        return shown;
    };
    const auto finish = [&view] {
        for (int round = 0; round < 100 && view.Loading(); ++round)
            QCoreApplication::processEvents();
        EXPECT_FALSE(view.Loading());
    };
    EXPECT_EQ(ids(), (QList<int>{12, 11, 10})); // a full page leaves its last second to the next
    EXPECT_TRUE(view.Loading());
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("3 …   брутто 3 000 кг   нетто 0 кг"));
    EXPECT_EQ(view.CurrentId(), 12);

    // a plate typed while pages are still coming: the later pages are filtered too
    view.FilterMenuClick(view.Config->FindFilter(QStringLiteral("regmark")));
    QLineEdit* plate = view.Bars->BarOf(view.Config->FindFilter(QStringLiteral("regmark")))->findChild<QLineEdit*>();
    plate->setText(QStringLiteral("B555"));
    EXPECT_EQ(ids(), QList<int>{12});
    finish();
    EXPECT_EQ(ids(), (QList<int>{12, 9, 6, 3}));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("4   брутто 4 000 кг   нетто 0 кг"));

    // refreshed after one more page came: the pages start again
    plate->clear();
    view.Refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.Loading());
    view.Refresh();
    finish();
    EXPECT_EQ(ids(), (QList<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("12   брутто 12 000 кг   нетто 0 кг"));
}

// The database fails between two pages, and its message (a modal window) runs the event loop: the failure is
// reported once, the loading stops, and the rows already there stay.
TEST_P(DictView, APageThatFailsIsReportedOnceAndTheRowsStay) {
    TwelveDays();
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowInPages(journalView);
    ASSERT_EQ(view.Rows->rowCount(), 3);
    Run(QStringLiteral("drop table drivers")); // the journal's query joins it
    Form.OnReport = [] { QCoreApplication::processEvents(); };
    view.LoadAllPages(); // as a report does, with the page the event loop was to take still queued
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    Form.OnReport = nullptr;
    EXPECT_EQ(Form.Reports.size(), 1);
    EXPECT_FALSE(view.Loading());
    EXPECT_EQ(view.Rows->rowCount(), 3);
    EXPECT_EQ(view.Rows->Id(0), 12);
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("3   брутто 3 000 кг   нетто 0 кг"));
}

// The journal's reports: the templates meant for its rows, run over the rows the view shows (every page of them,
// its filters applied): a CSV for a spreadsheet checked cell by cell, and the printed list checked as PDF text.
TEST_P(DictView, TheJournalIsReportedAsItIsShown) {
    InsertEntry(1, QStringLiteral("2015.03.01 10:00:00"), 10000, LOAD_EMPTY, 1, 2);
    InsertEntry(2, QStringLiteral("2015.03.02 10:00:00"), 20000, LOAD_LOADED, 3, 2);
    InsertEntry(3, QStringLiteral("2015.03.03 10:00:00"), 30000, LOAD_EMPTY, 1, 0);
    InsertEntry(4, QStringLiteral("2015.03.04 10:00:00"), 40000);
    const QList<std::pair<QString, QString>> templates = ReportTemplates(Form.ConfigDir + QStringLiteral("reports"));
    ASSERT_EQ(templates.size(), 2); // not the weighing card
    EXPECT_EQ(templates[0].second, QStringLiteral("Журнал взвешиваний"));
    EXPECT_EQ(templates[1].second, QStringLiteral("Журнал взвешиваний для таблицы (CSV)"));

    TReporter reporter;
    Form.Reporter = &reporter;
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    journalView.Query.JournalPageRows = journalView.Query.MorePageRows = 1;
    TDictConfig* config = journalView.DictConfig();
    config->FindFilter(QStringLiteral("today"))->Active = false;
    journalView.ShowDictionary();
    TDictForm& view = *journalView.DictForm();
    TFilter* from = config->FindFilter(QStringLiteral("from date"));
    view.FilterMenuClick(from);
    view.Bars->BarOf(from)->findChild<QDateTimeEdit*>()->setDateTime(QDateTime(QDate(2015, 3, 2), QTime(12, 0)));
    EXPECT_TRUE(view.ReportBtn->isVisibleTo(&view));
    EXPECT_TRUE(view.Loading());
    EXPECT_EQ(view.Rows->rowCount(), 1);

    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("journal.csv"));
    {
        ModalWatcher watcher([&csv](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->selectFile(csv);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        view.MakeReport(templates[1].first);
    }
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = FromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString(); // the titles, three rows, the end of the last line
    const auto cells = [&lines](int line) { return lines[line].split(u';'); };
    EXPECT_EQ(cells(0), QString::fromUtf8("\"Дата\";\"Время\";\"Тягач\";\"Прицеп\";\"Водитель\";\"Путевой лист\";\"Груз\";"
                                          "\"Брутто, кг\";\"Нетто, кг\";\"Перегруз, кг\"").split(u';'));
    // weighed whole: no overload can be said
    EXPECT_EQ(cells(1), QString::fromUtf8("\"04.03.2015\";\"10:00:00\";\"\";\"\";\" \";\"\";\"\";\"40000\";\"\";\"\"").split(u';'));
    EXPECT_EQ(cells(2), QString::fromUtf8("\"03.03.2015\";\"10:00:00\";\"АB123\";\"\";\" \";\"\";\"без груза\";\"30000\";\"0\";\"\"").split(u';'));
    // loaded without an empty weighing to subtract: no net weight, not 0
    EXPECT_EQ(cells(3), QString::fromUtf8("\"02.03.2015\";\"10:00:00\";\"Ab555\";\"ab777\";\" \";\"\";\"с грузом\";\"20000\";\"—\";\"\"").split(u';'));
    EXPECT_TRUE(lines[4].isEmpty());

    // the printed list of the same rows, narrowed by a plate typed into the filter
    view.FilterMenuClick(config->FindFilter(QStringLiteral("regmark")));
    view.Bars->BarOf(config->FindFilter(QStringLiteral("regmark")))->findChild<QLineEdit*>()->setText(QStringLiteral("b5"));
    const QString pdf = folder.filePath(QStringLiteral("journal.pdf"));
    {
        ModalWatcher watcher([&](QWidget* modal) {
            if (modal == reporter.Host())
                reporter.Host()->SaveTo(pdf);
        });
        view.MakeReport(templates[0].first);
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains(QStringLiteral("Журнал взвешиваний"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Записей: 1"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Ab555")));
    EXPECT_TRUE(page.contains(QStringLiteral("с грузом")));
    EXPECT_FALSE(page.contains(QStringLiteral("03.03.2015")));
    EXPECT_TRUE(page.contains(QStringLiteral("02.03.2015")));
    // the period in the title, the sheet's number, the row's weight grouped as in the totals, the title of the PDF
    EXPECT_TRUE(page.contains(QStringLiteral("Журнал взвешиваний с 02.03.2015"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("лист 1 из 1")));
    EXPECT_TRUE(page.contains(QStringLiteral("20 000")) || page.contains(QStringLiteral("20,000")) ||
                page.contains(QStringLiteral("20\u00a0000"))) << page.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Журнал взвешиваний")));
}

STORAGE_TEST_SUITE(DictView);
