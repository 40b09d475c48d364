/*
 * Drives the station window with weights set by hand and checks what it offers and stores: which
 * mode tabs the scales' capabilities show, fixing axles singly, by axle groups and by bogies, the
 * limits of nine axles and six bogies, a save and a failed save, a reset while the link is down, a
 * run against the real server, and a station save completed in the journal. The fixture reads the
 * station's state into lists, so one expectation compares a whole row of axles, buttons or tabs.
 * Tests that need a second station reset the first before preparing another.
 */
#include "JournalView.h"
#include "ReferenceViews.h"
#include "DBGridFit.h"
#include "DictForm.h"
#include "DictModel.h"
#include "EditFrameForm.h"
#include "JournalEntry.h"
#include "EntryEditForm.h"

#include "QtPrinters.h"
#include "StationFixture.h"

#include <QApplication>
#include <QRadioButton>

#include <QTabWidget>
#include <QToolButton>

namespace {

class Weighing : public ScalesByHandTest {
protected:
    // Reads only the first AxleCount weighings, in order, so a wrong axle count fails the
    // comparison as well as a wrong weight.
    QList<int> AxleWeights() const {
        QList<int> weights;
        for (int i = 0; i < Station->Session.Measurement->AxleCount; ++i)
            weights.append(Station->Session.Measurement->AxleWeighings[size_t(i)]->Weight);
        return weights;
    }
    // One entry per button in AxleButtons, in button order; the tests expect nine.
    QList<bool> AxleButtonsEnabled() const {
        QList<bool> enabled;
        for (QToolButton* button : Station->AxleButtons)
            enabled.append(button->isEnabled());
        return enabled;
    }
    // Only tab indices 0 to 5 are read; the expected lists are written in that index order.
    QList<bool> VisibleTabs() const {
        QList<bool> visible;
        for (int i = 0; i < 6; ++i)
            visible.append(Station->FixPageControl->isTabVisible(i));
        return visible;
    }
};
STATION_TEST_SUITE(Weighing);

} // namespace

TEST_P(Weighing, ModesFollowTheScalesCapabilities) {
    Prepare(true, false, false); // single-axle scales
    EXPECT_EQ(VisibleTabs(), (QList<bool>{true, false, false, false, false, false}));
    Station.reset();
    Prepare(true, true, true); // a platform with automatic weighing
    EXPECT_EQ(VisibleTabs(), (QList<bool>{false, true, true, true, true, false}));
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->FixVehicleTabSheet);
    EXPECT_EQ(Station->Scales.ModeRequest, 0);
    // A weight is set first so that the check below shows that choosing automatic mode clears it
    // to 0.
    Station->Scales.CurrentWeight = 5000;
    Station->FixPageControl->setCurrentWidget(Station->AutoFixTabSheet); // the operator picks automatic
    EXPECT_EQ(Station->CurrentMode, MODE_AUTO);
    EXPECT_EQ(Station->Scales.ModeRequest, 1);
    EXPECT_FALSE(Station->Scales.PollTimer.isActive());
    EXPECT_EQ(Station->Scales.CurrentWeight, 0);
    EXPECT_EQ(Station->FixDescLbl->text(), QStringLiteral("автоматическая фиксация веса"));
    Station.reset();
    Prepare(false, false, true); // nothing at all
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->InfoTabSheet);
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Не доступен ни один режим измерения."));
}

TEST_P(Weighing, SingleAxleScalesWeighAxleByAxle) {
    Prepare(true, false, false);
    for (int weight : {6000, 7000, 7500}) {
        Weigh(weight);
        ASSERT_TRUE(Station->FixAxleBtn->isEnabled());
        Station->FixAxleBtnClick();
        EXPECT_FALSE(Station->FixAxleBtn->isEnabled()); // locked out for 1500 ms
        EXPECT_TRUE(Station->FixTimer.isActive());
        EXPECT_EQ(Station->FixTimer.interval(), 1500);
        // Saving needs two axles: after 6000 the count is 1 and Save stays off; after 7000 and
        // 7500 it is on.
        EXPECT_EQ(Station->SaveBtn->isEnabled(), Station->Session.Measurement->AxleCount > 1);
        EXPECT_TRUE(Station->ResetBtn->isEnabled());
    }
    EXPECT_EQ(Station->Session.Measurement->Type, WEIGHING_AXLE);
    EXPECT_EQ(AxleWeights(), (QList<int>{6000, 7000, 7500}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Station->Session.Measurement->AxleWeighings[size_t(i)]->Num, i + 1);
    // The vehicle total is the sum of the axles: 6000 + 7000 + 7500 = 20500.
    EXPECT_EQ(Station->Session.Measurement->VehicleWeighing->Weight, 20500);
    // Each axle row is written at its fixation with no measurement id yet; the id is only set at a
    // save.
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id is null")), 3); // stored when fixed

    // Zero and a negative reading are both refused.
    Weigh(0); // nothing on the scales: nothing can be fixed
    EXPECT_FALSE(Station->FixAxleBtn->isEnabled());
    Weigh(-20);
    EXPECT_FALSE(Station->FixAxleBtn->isEnabled());
}

TEST_P(Weighing, NoTenthAxle) {
    Prepare(true, false, false);
    for (int i = 0; i < 9; ++i) {
        Weigh(5000 + i);
        Station->FixAxleBtnClick();
    }
    // After nine fixations a settled weight still enables neither the fix button nor any
    // axle-group button.
    Weigh(5000);
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 9);
    EXPECT_FALSE(Station->FixAxleBtn->isEnabled());
    EXPECT_EQ(AxleButtonsEnabled(), QList<bool>(9, false));
}

TEST_P(Weighing, AxleGroupWalkThrough) {
    Prepare(true, false, true);
    Station->FixPageControl->setCurrentWidget(Station->FixAxlesTabSheet);
    ASSERT_EQ(Station->CurrentMode, MODE_AXLES);
    // On the platform a press of button b stores the scales' weight less the fixed axles after the
    // first b axles: 6000, then 13000 − 6000 = 7000, then 14500 − 7000 = 7500.
    Weigh(6000); // first axle on
    EXPECT_EQ(AxleButtonsEnabled(), (QList<bool>{true, false, false, false, false, false, false, false, false}));
    Station->AxleGroupBtnClick(0);
    Weigh(13000); // second axle on
    EXPECT_EQ(AxleButtonsEnabled(), (QList<bool>{true, true, false, false, false, false, false, false, false}));
    Station->AxleGroupBtnClick(0);
    EXPECT_EQ(Station->Session.OnScales[0], 13000);
    EXPECT_EQ(Station->Session.OnScales[1], 7000);
    Weigh(14500); // first axle off, third on
    Station->AxleGroupBtnClick(1);
    EXPECT_EQ(AxleWeights(), (QList<int>{6000, 7000, 7500}));
    // After three axles OnScales[b] holds what axles b+1 onward weigh: 20500 for all three, 14500
    // for axles 2–3, 7500 for axle 3 and 0 beyond.
    EXPECT_EQ((QList<int>{Station->Session.OnScales[0], Station->Session.OnScales[1], Station->Session.OnScales[2], Station->Session.OnScales[3]}),
              (QList<int>{20500, 14500, 7500, 0}));
    Weigh(15000);
    EXPECT_FALSE(Station->AxleButtons[0]->isEnabled()); // an axle that left cannot come back
    EXPECT_TRUE(Station->AxleButtons[2]->isEnabled());
    EXPECT_EQ(Station->Session.Measurement->VehicleWeighing->Weight, 20500);

    // Button 1 assumes axles 2 and 3, 14500, are still on the scales; 7000 is less, so the press
    // stores nothing and the count stays 3.
    Weigh(7000); // the weight fell below what button 1 assumes on the scales
    Station->AxleGroupBtnClick(1);
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 3);
    EXPECT_EQ(VisibleTabs(), (QList<bool>{false, false, true, false, false, false})); // locked to the mode
}

TEST_P(Weighing, BogiesAndTheSeventhOne) {
    Prepare(true, false, true);
    Station->FixPageControl->setCurrentWidget(Station->FixBogieTabSheet);
    // With a 1 kg division, 17005 split over a two-axle bogie gives 8502 each; the total below
    // keeps the full 17005 + 8000 = 25005.
    Station->Scales.DivisionKg = 1; // scales that show the kilogram: the split drops the odd one
    Weigh(17005);
    Station->BogieBtnClick(1);
    Weigh(8000);
    Station->BogieBtnClick(0);
    EXPECT_EQ(Station->Session.Measurement->VehicleWeighing->Weight, 25005);
    EXPECT_EQ(AxleWeights(), (QList<int>{8502, 8502, 8000}));
    EXPECT_TRUE(Station->SaveBtn->isEnabled());
    // Four more one-axle bogies bring the counts to six bogies and seven axles.
    for (int i = 0; i < 4; ++i) {
        Weigh(1000);
        Station->BogieBtnClick(0);
    }
    Weigh(1000);
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 7);
    // with seven axles counted only the one- and two-axle bogies fit, and the bar over the third is grey
    EXPECT_TRUE(Station->BogieButtons[0]->isEnabled());
    EXPECT_TRUE(Station->BogieButtons[1]->isEnabled());
    EXPECT_FALSE(Station->BogieButtons[2]->isEnabled());
    const auto* bar = static_cast<TShape*>(Station->BogieBars[2]);
    // The disabled bar takes the palette's disabled text colour, while an enabled bar is drawn
    // black.
    EXPECT_EQ(bar->ShapeBrush().color(), Station->palette().color(QPalette::Disabled, QPalette::WindowText));
    EXPECT_EQ(static_cast<TShape*>(Station->BogieBars[0])->ShapeBrush().color(), QColor(0, 0, 0));

    // The press after six bogies still writes a weighs row of type 2, so seven rows exist, but the
    // measurement keeps six bogies.
    Station->BogieBtnClick(0); // the seventh bogie: stored, but not part of the measurement
    EXPECT_EQ(Station->Session.Measurement->BogieCount, 6);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("type = 2")), 7);
}

TEST_P(Weighing, SavePostsOneJournalEventAndLeavesTheStationIdle) {
    Prepare(true, false, true);
    // The second settled reading checks that the vehicle button stays off once a whole vehicle is
    // fixed, not only while the fix timer runs.
    Weigh(41000);
    Station->FixVehicleBtnClick();
    EXPECT_FALSE(Station->FixVehicleBtn->isEnabled());
    Weigh(41000);
    EXPECT_FALSE(Station->FixVehicleBtn->isEnabled()); // one fixation completes the whole vehicle
    EXPECT_TRUE(Station->SaveBtn->isEnabled());
    Station->SaveBtn->click();
    // The save announces exactly one change, to the journal's entries, and links the single
    // weighing to measurement 1.
    EXPECT_EQ(Form.TablesChanged, QList<int>{TYPE_ENTRY});
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id = 1")), 1);
    EXPECT_EQ(Station->Session.MeasuringMode, -1);
    EXPECT_FALSE(Station->SaveBtn->isEnabled());
    EXPECT_FALSE(Station->ResetBtn->isEnabled());
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->FixVehicleTabSheet);
    EXPECT_EQ(Station->Session.Measurement->Type, 0);
}

TEST_P(Weighing, FailedSaveKeepsTheMeasurementAndAnnouncesNothing) {
    Prepare(true, false, true);
    Weigh(41000);
    Station->FixVehicleBtnClick();
    // Dropping the table makes the save throw; the announcement, the mode and the Save button must
    // all be as before it.
    Run(QStringLiteral("DROP TABLE measure"));
    EXPECT_THROW(Station->SaveMeasurement(), Exception);
    EXPECT_TRUE(Form.TablesChanged.isEmpty());
    EXPECT_EQ(Station->Session.MeasuringMode, MODE_VEHICLE);
    EXPECT_TRUE(Station->SaveBtn->isEnabled());
}

TEST_P(Weighing, ResetWhileTheLinkIsDownKeepsTheStatusPage) {
    Prepare(true, false, true);
    Weigh(30000);
    Station->FixVehicleBtnClick();
    // The server is up but the scales are not, so refreshing the modes shows the status page
    // instead of a fix page.
    Station->Scales.LinkState = LINK_SERVER;
    Station->RefreshModes();
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->InfoTabSheet);
    // The reset clears the measurement yet leaves the status page, because no mode can be chosen
    // while the scales are down.
    Station->ResetBtn->click();
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->InfoTabSheet);
    EXPECT_EQ(Station->Session.MeasuringMode, -1);
    EXPECT_FALSE(Station->Session.Measurement->VehicleWeighing);
}

TEST_P(Weighing, EndToEndWithTheRealServer) {
    // This test starts the real server process instead of setting weights by hand, so each step
    // waits for the polled weight to enable the button.
    CreateStation(); // starts zunasrv
    ASSERT_EQ(Station->Scales.LinkState, LINK_SERVER);
    ASSERT_TRUE(Control.Connect());
    ConnectScales();
    Station->FixPageControl->setCurrentWidget(Station->FixAxlesTabSheet);
    int axle = 0;
    for (int weight : {6000, 13000, 14500, 15500, 16000}) { // a five-axle lorry on a two-axle platform
        SetWeight(weight);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Station->AxleButtons[size_t(axle)]->isEnabled(); }, 3000));
        Station->AxleButtons[size_t(axle)]->click();
        // The next press uses the button of the newest fixed axle, 0 after the first, clamped at 0
        // while nothing is fixed.
        axle = std::max(0, Station->Session.Measurement->AxleCount - 1);
    }
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 5);
    Station->SaveBtn->click();
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
    EXPECT_EQ(Count(QStringLiteral("weighs"), QStringLiteral("msr_id = 1 and type = 3")), 5);
    // The type 1 row is the vehicle total; the five axles come to 6000 + 7000 + 7500 + 8000 + 8000
    // = 36500.
    EXPECT_EQ(Value(QStringLiteral("select weight from weighs where type = 1")).toInt(), 6000 + 7000 + 7500 + 8000 + 8000);
}

TEST_P(Weighing, AStationSaveIsCompletedInTheJournalWithItsNetWeight) {
    // the journal's configuration as installed
    Form.SetConfigDir(Folder.path() + QStringLiteral("/"));
    // The journal reads its columns from records.dict, so the installed copy is placed in the
    // configuration folder first.
    QDir().mkpath(Folder.filePath(QStringLiteral("dicts")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VYK_DIST_DIR "/config/dicts/records.dict"), Folder.filePath(QStringLiteral("dicts/records.dict"))));
    // the tractor, and its empty weighing of this morning, already completed in the journal
    const QString morning = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" 00:00:01");
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"));
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (1, '%1', 1, 0, 0)").arg(morning));
    Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) "
                       "values (1, '%1', 1, 0, 0, 0, 15000, 0, 0, 1)").arg(morning));
    Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, document) "
                       "values (1, 0, 1, 0, 0, 0, 1, 0, 15000, '')"));
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    journalView.ShowDictionary();
    TDictForm& view = *journalView.DictForm();
    ASSERT_EQ(view.Rows->rowCount(), 1);

    // the station weighs the loaded lorry and saves; its event reaches the journal
    Prepare(true, false, true);
    Weigh(40000);
    Station->FixVehicleBtnClick();
    Station->SaveBtn->click();
    ASSERT_EQ(Form.TablesChanged, QList<int>{TYPE_ENTRY});
    // The journal's change notice is posted rather than sent, so the list shows the new entry only
    // after the posted events are delivered.
    EXPECT_EQ(view.Rows->rowCount(), 1); // heard once the save has returned
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(view.Rows->rowCount(), 2);
    EXPECT_EQ(view.Rows->Text(0, QStringLiteral("BRUTTO")), QStringLiteral("40000")); // newest first
    EXPECT_TRUE(view.Rows->Text(0, QStringLiteral("NETTO")).isEmpty());

    // the operator completes it: loaded, the tractor chosen
    view.DBGrid->setCurrentIndex(view.Rows->index(0, 0));
    view.EditBtnClick();
    ASSERT_EQ(view.Editors.size(), 1u);
    TEntityView* entry = view.Editors.front().get();
    auto* editor = static_cast<TJournalEntryEditForm*>(entry->EditFrame()->Editor.get());
    editor->LoadedRadio->click();
    // Loads the tractor the way its view's selection does, then raises the event that recomputes
    // the net weight.
    static_cast<TJournalView*>(entry)->Entry.Tractor->Load(1); // as the tractor view's Select does, then its event
    editor->TractorView->OnSelected();
    // The net 25000 matches 40000 less the morning's 15000; the model's unladen weight is 0.
    EXPECT_EQ(editor->NettoLbl->text(), TJournalEntryEditForm::Tonnes(25000));
    entry->EditFrame()->SaveBtnClick();
    // The editor stays open until the posted close event is delivered after the save returns.
    ASSERT_EQ(view.Editors.size(), 1u); // the list hears of the close once the save has returned
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(view.Editors.empty());
    EXPECT_EQ(view.Rows->Text(0, QStringLiteral("NETTO")), QStringLiteral("25000"));
    EXPECT_EQ(view.Rows->Text(0, QStringLiteral("TRACTOR_REGNUM")), QStringLiteral("А123ВС77"));
    EXPECT_EQ(view.Rows->Text(0, QStringLiteral("LOAD_STATE")), QStringLiteral("с грузом"));
}
