#include "DBGridFit.h"
#include "DictColumns.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "DictModel.h"
#include "FormEvent.h"
#include "IniFile.h"
#include "Measurement.h"
#include "Record.h"
#include "FreeReportForm.h"
#include "Reporter.h"
#include "TextCodec.h"
#include "Vehicle.h"

#include "ModalWatcher.h"
#include "QtPrinters.h"
#include "StorageFixture.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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

class DictView : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        if (IsSkipped())
            return;
        Form.ConfigDir = QStringLiteral(VYK_DIST_DIR "/config/");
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
    TDictForm& ShowInPages(TVYKRecordImpl& journal) {
        journal.JournalPageRows = 4;
        journal.MorePageRows = 3;
        journal.DictConfig()->FindFilter(QStringLiteral("today"))->Active = false;
        journal.ShowDictionary();
        return *journal.DictForm();
    }
    QLineEdit* PlateEdit(TDictForm& view) {
        TFilter* filter = view.Config->FindFilter(QStringLiteral("regmark"));
        return filter && filter->Bar ? filter->Bar->findChild<QLineEdit*>(QStringLiteral("FilterEdit")) : nullptr;
    }
};

} // namespace

TEST_P(DictView, BrowseListsFiltersLocallyAndCountsTheRows) {
    TVYKVehicleImpl vehicles;
    vehicles.ShowDictionary();
    TDictForm& view = *vehicles.DictForm();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Транспортные средства"));
    EXPECT_FALSE(view.SelectBtn->isVisible());
    EXPECT_TRUE(view.AddFilterBtn->isEnabled());
    EXPECT_EQ(view.DBGrid->ColumnFits.size(), 3);
    EXPECT_EQ(view.Rows->columnCount(), 3);
    EXPECT_EQ(view.Rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Гос. номер"));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("5"));

    // the plate filter starts active: typing ab keeps every letter case of it
    QLineEdit* edit = PlateEdit(view);
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("ab"));
    QStringList shown = Shown(view);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ab555"), QStringLiteral("aB900"), QStringLiteral("ab777")}));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("3"));
    edit->setText(QStringLiteral("7"));
    EXPECT_EQ(Shown(view), QStringList{QStringLiteral("ab777")});
    edit->clear();
    EXPECT_EQ(Shown(view).size(), 5); // cleared: everything again, the bar still there
    EXPECT_NE(view.Config->FindFilter(QStringLiteral("regmark"))->Bar, nullptr);

    // removing the bar happens after the click, and leaves the menu item usable again
    TFilter* regmark = view.Config->FindFilter(QStringLiteral("regmark"));
    edit->setText(QStringLiteral("ВС"));
    view.FilterCloseClick(regmark);
    EXPECT_NE(regmark->Bar, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(regmark->Bar, nullptr);
    EXPECT_FALSE(regmark->Active);
    EXPECT_TRUE(regmark->MenuItem->isEnabled());
    EXPECT_EQ(Shown(view).size(), 5);
}

TEST_P(DictView, RefreshKeepsTheRowNumberAndDeleteRefusesReferencedRows) {
    TVYKVehicleImpl vehicles;
    vehicles.ShowDictionary();
    TDictForm& view = *vehicles.DictForm();
    view.DBGrid->setCurrentIndex(view.Rows->index(3, 0));
    const int id = view.CurrentId();
    ASSERT_NE(id, 0);
    Run(QStringLiteral("insert into records (id, tractor_id, trailer_id, driver_id, load) values (1, %1, 0, 0, 1)").arg(id));
    QTest::keyClick(view.DBGrid, Qt::Key_Delete); // referenced: refused without a word
    EXPECT_EQ(view.Rows->rowCount(), 5);
    EXPECT_EQ(view.DBGrid->currentIndex().row(), 3);

    view.DBGrid->setCurrentIndex(view.Rows->index(4, 0));
    QTest::keyClick(view.DBGrid, Qt::Key_Delete);
    EXPECT_EQ(view.Rows->rowCount(), 4);
    EXPECT_EQ(Count(QStringLiteral("vehicles")), 4);
    EXPECT_EQ(view.DBGrid->currentIndex().row(), 0); // row 5 is gone: the cursor goes to the first row

    // another station's change of its kind arrives as event 100
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (9, 1, 'НОВЫЙ')"));
    TFormEvent other(MakeEventWord(EVENT_ENTITY_CHANGED, TYPE_RECORD), nullptr);
    QApplication::sendEvent(&view, &other);
    EXPECT_EQ(view.Rows->rowCount(), 4);
    TFormEvent own(MakeEventWord(EVENT_ENTITY_CHANGED, TYPE_VEHICLE), nullptr);
    QApplication::sendEvent(&view, &own);
    EXPECT_EQ(view.Rows->rowCount(), 5);
    EXPECT_TRUE(Form.Reports.isEmpty());
}

TEST_P(DictView, SelectModeStaysAndEnterSelects) {
    TVYKVehicleImpl vehicles;
    vehicles.ShowSelector();
    vehicles.ShowDictionary(); // the view keeps the mode it was made with
    TDictForm& view = *vehicles.DictForm();
    EXPECT_TRUE(view.SelectMode);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Выбор транспортного средства"));
    view.DBGrid->setCurrentIndex(view.Rows->index(1, 0));
    const int id = view.CurrentId();
    QTest::keyClick(view.DBGrid, Qt::Key_Return);
    EXPECT_EQ(vehicles.Id, id);
    EXPECT_EQ(vehicles.RegNum, view.Rows->Text(1, QStringLiteral("REGNUM")));
    ASSERT_EQ(Form.Events.size(), 1);
    EXPECT_EQ(Form.Events[0], MakeEventWord(EVENT_ENTITY_SELECTED, 1));
}

TEST_P(DictView, TheJournalOpensOnTodayNewestFirst) {
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (1, '2015.03.01 08:00:00', 1, 0, 0)"));
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (2, '%1 08:00:00', 1, 0, 0)").arg(today));
    Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                       "values (10, '%1 08:00:00', 1, 0, 0, 0, 40000, 0, 0, 2)").arg(today));
    TVYKRecordImpl journal;
    journal.ShowDictionary();
    TDictForm& view = *journal.DictForm();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Журнал взвешиваний"));
    EXPECT_FALSE(view.AddBtn->isEnabled());
    ASSERT_EQ(view.Rows->rowCount(), 1);
    EXPECT_EQ(view.Rows->Text(0, QStringLiteral("BRUTTO")), QStringLiteral("40000"));
    // the station saves another measurement and announces it
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (3, '%1 09:00:00', 1, 0, 0)").arg(today));
    TFormEvent saved(MakeEventWord(EVENT_ENTITY_CHANGED, TYPE_RECORD), nullptr);
    QApplication::sendEvent(&view, &saved);
    ASSERT_EQ(view.Rows->rowCount(), 2);
    EXPECT_EQ(view.Rows->Id(0), 3);
    EXPECT_EQ(view.Rows->Id(1), 2);
}

// A journal of more than a page: the first page is there at once, the others come from the event loop, filtered
// as they come; a refresh in the middle starts again and mixes nothing in from before.
TEST_P(DictView, TheJournalTakesItsPagesWhileTheOperatorWorks) {
    TwelveDays();
    TVYKRecordImpl journal;
    TDictForm& view = ShowInPages(journal);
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
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("3 …"));
    EXPECT_EQ(view.CurrentId(), 12);

    // a plate typed while pages are still coming: the later pages are filtered too
    view.FilterMenuClick(view.Config->FindFilter(QStringLiteral("regmark")));
    QLineEdit* plate = view.Config->FindFilter(QStringLiteral("regmark"))->Bar->findChild<QLineEdit*>();
    plate->setText(QStringLiteral("B555"));
    EXPECT_EQ(ids(), QList<int>{12});
    finish();
    EXPECT_EQ(ids(), (QList<int>{12, 9, 6, 3}));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("4"));

    // refreshed after one more page came: the pages start again
    plate->clear();
    view.Refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.Loading());
    view.Refresh();
    finish();
    EXPECT_EQ(ids(), (QList<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("12"));
}

// The database fails between two pages, and its message (a modal window) runs the event loop: the failure is
// reported once, the loading stops, and the rows already there stay.
TEST_P(DictView, APageThatFailsIsReportedOnceAndTheRowsStay) {
    TwelveDays();
    TVYKRecordImpl journal;
    TDictForm& view = ShowInPages(journal);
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
    EXPECT_EQ(view.CountLbl->text(), QStringLiteral("3"));
}

// The journal's reports: the templates meant for its rows, run over the rows the view shows (every page of them,
// its filters applied): a CSV for a spreadsheet checked cell by cell, and the printed list checked as PDF text.
TEST_P(DictView, TheJournalIsReportedAsItIsShown) {
    InsertEntry(1, QStringLiteral("2015.03.01 10:00:00"), 10000, LOAD_EMPTY, 1, 2);
    InsertEntry(2, QStringLiteral("2015.03.02 10:00:00"), 20000, LOAD_LOADED, 3, 2);
    InsertEntry(3, QStringLiteral("2015.03.03 10:00:00"), 30000, LOAD_EMPTY, 1, 0);
    InsertEntry(4, QStringLiteral("2015.03.04 10:00:00"), 40000);
    const QList<std::pair<QString, QString>> templates = TDictForm::ReportTemplates(Form.ConfigDir + QStringLiteral("reports"));
    ASSERT_EQ(templates.size(), 2); // not the weighing card
    EXPECT_EQ(templates[0].second, QStringLiteral("Журнал взвешиваний"));
    EXPECT_EQ(templates[1].second, QStringLiteral("Журнал взвешиваний для таблицы (CSV)"));

    TReporter reporter;
    Form.Reporter = &reporter;
    TVYKRecordImpl journal;
    journal.JournalPageRows = journal.MorePageRows = 1;
    TDictConfig* config = journal.DictConfig();
    config->FindFilter(QStringLiteral("today"))->Active = false;
    journal.ShowDictionary();
    TDictForm& view = *journal.DictForm();
    TFilter* from = config->FindFilter(QStringLiteral("from date"));
    view.FilterMenuClick(from);
    from->Bar->findChild<QDateTimeEdit*>()->setDateTime(QDateTime(QDate(2015, 3, 2), QTime(12, 0)));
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
    EXPECT_EQ(cells(0), QString::fromUtf8("\"Дата\";\"Время\";\"Тягач\";\"Прицеп\";\"Водитель\";\"№ документа\";\"Груз\";"
                                          "\"Брутто, кг\";\"Нетто, кг\";").split(u';'));
    EXPECT_EQ(cells(1), QString::fromUtf8("\"2015.03.04\";\"10:00:00\";\"\";\"\";\" \";\"\";\"\";\"40000\";\"\";").split(u';'));
    EXPECT_EQ(cells(2), QString::fromUtf8("\"2015.03.03\";\"10:00:00\";\"АB123\";\"\";\" \";\"\";\"без груза\";\"30000\";\"0\";").split(u';'));
    EXPECT_EQ(cells(3), QString::fromUtf8("\"2015.03.02\";\"10:00:00\";\"Ab555\";\"ab777\";\" \";\"\";\"с грузом\";\"20000\";\"0\";").split(u';'));
    EXPECT_TRUE(lines[4].isEmpty());

    // the printed list of the same rows, narrowed by a plate typed into the filter
    view.FilterMenuClick(config->FindFilter(QStringLiteral("regmark")));
    config->FindFilter(QStringLiteral("regmark"))->Bar->findChild<QLineEdit*>()->setText(QStringLiteral("b5"));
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
    EXPECT_FALSE(page.contains(QStringLiteral("2015.03.03")));
}

STORAGE_TEST_SUITE(DictView);
