/*
 * Drives the dictionary and journal editors through their widgets against a seeded database. Each
 * test inserts rows with SQL, opens an editor through its view, types, clicks and picks from
 * selection lists, then checks widget state, message box text and the stored rows. Message boxes
 * raised during a save are answered by a ModalWatcher scoped around that one click. Editors post
 * their close and selection notices, so several tests check state both before and after posted
 * events are delivered. The Editors fixture switches the default locale to Russian so numbers and
 * dates come out in the form the expected strings use.
 */
#include "ReferenceViews.h"
#include "JournalView.h"
#include "ColoredEdit.h"
#include "DBGridFit.h"
#include "DictConfig.h"
#include "PlateBox.h"
#include "DictForm.h"
#include "DictModel.h"
#include "EditFrameForm.h"
#include "EntityEditForm.h"
#include "JournalEntry.h"
#include "EntryEditForm.h"
#include "ReferenceEditors.h"
#include "Vehicle.h"
#include "FreeReportForm.h"
#include "Reporter.h"

#include "ModalWatcher.h"
#include "RecordingReporter.h"
#include "CardPrints.h"
#include "QtPrinters.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture for every test below: it sets the locale and config directory, seeds the tare scenario
// shared by several tests, and delivers posted notices.
class Editors : public ViewTest {
protected:
    // Base setup runs first; when it marks the test skipped, neither the locale nor the config
    // directory is touched.
    void SetUp() override {
        ViewTest::SetUp();
        if (IsSkipped())
            return;
        // With this locale a decimal comma and dd.MM.yyyy dates are used, so 21450 kg shows as
        // "21,45" and dates read like "11.03.2015".
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // VYK_DIST_DIR comes from the build; the literal is joined to it and keeps its trailing
        // slash.
        Form.SetConfigDir(QStringLiteral(VYK_DIST_DIR "/config/"));
    }
    // The default locale is put back before base teardown so the Russian one does not carry into
    // later suites; this also runs for skipped tests.
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        ViewTest::TearDown();
    }
    // Entry 10 of tractor 1, 40,000 kg, stored with the net weight 21,450 kg against the empty weighing 1 (18,550 kg);
    // the empty weighing 11 (18,700 kg) of the same tractor came later.
    void StoredEntryWithANewerEmptyWeighing() {
        // Model 1 and vehicle 1 are the tractor the three journal entries below refer to.
        Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0)"));
        Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"));
        // Empty weighing 1 of the tractor, 18,550 kg; it becomes the stored base of entry 10.
        InsertEntry(1, QStringLiteral("2015.03.01 08:00:00"), 18550, LOAD_EMPTY, 1, 0);
        InsertEntry(10, QStringLiteral("2015.03.10 09:30:00"), 40000, LOAD_LOADED, 1, 0);
        // Net and base are written directly, so entry 10 looks completed earlier: 40000 - 18550 =
        // 21450.
        Run(QStringLiteral("update records set base_id = 1, netto = 21450 where id = 10"));
        // The later empty weighing that a recompute would use: 40000 - 18700 = 21300, shown as
        // "21,30".
        InsertEntry(11, QStringLiteral("2015.03.11 08:00:00"), 18700, LOAD_EMPTY, 1, 0);
    }
    // Delivers the events the editors posted, as the main window would.
    // Delivers what the lists and editors said, as the event loop would once they returned.
    static void DeliverNotices() { QCoreApplication::sendPostedEvents(); }
};

} // namespace

TEST_P(Editors, SaveIsEnabledOnlyForCompleteInput) {
    TVYKModelImpl model;
    TModelView modelView(model);
    // A second ShowEditor must reuse the frame, so EditFrame below still returns a single frame
    // and editor.
    modelView.ShowEditor();
    modelView.ShowEditor(); // one frame and one editor, docked again
    TEditFrameForm* frame = modelView.EditFrame();
    ASSERT_NE(frame, nullptr);
    // The cast assumes the model view docks a TVYKModelEditForm in its frame; the later tests make
    // the same assumption for their views.
    auto* editor = static_cast<TVYKModelEditForm*>(frame->Editor.get());
    EXPECT_EQ(frame->CaptionLbl->text(), QStringLiteral("модель"));
    EXPECT_FALSE(frame->SaveBtn->isEnabled());
    // keyClicks sends real key events one character at a time, so the edit's handling of typed
    // input runs; the result shows it upper-cases what is typed.
    QTest::keyClicks(editor->NameEdit, QStringLiteral("kamaz"));
    // The print label is still empty, so the name alone does not enable Save.
    EXPECT_FALSE(frame->SaveBtn->isEnabled());
    EXPECT_EQ(editor->NameEdit->text(), QStringLiteral("KAMAZ")); // upper case as typed
    editor->PrintLabelEdit->setText(QStringLiteral("КАМАЗ 65115"));
    EXPECT_TRUE(frame->SaveBtn->isEnabled());
    // Clearing a field that was filled disables Save again: the state follows each change, not
    // only the first fill.
    editor->NameEdit->clear();
    EXPECT_FALSE(frame->SaveBtn->isEnabled());
    editor->NameEdit->setText(QStringLiteral("КАМАЗ"));
    QList<bool> closed;
    // Records the saved flag of each close notice so the test can count them and check their
    // order.
    modelView.OnEditorClosed = [&closed](TEntityView*, bool saved) { closed.append(saved); };
    frame->SaveBtnClick();
    // Exactly one row, so the click wrote the model once, with class 100.
    EXPECT_EQ(Count(QStringLiteral("models"), QStringLiteral("name = 'КАМАЗ' and class = 100")), 1);
    EXPECT_TRUE(closed.isEmpty()); // said once the frame's save has returned
    // The close notice is posted, so it arrives only once posted events are delivered; it then
    // arrives once, with saved true.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(closed, QList<bool>{true});

    TVYKDriverImpl driver;
    TDriverView driverView(driver);
    driverView.ShowEditor();
    auto* driverEditor = static_cast<TVYKDriverEditForm*>(driverView.EditFrame()->Editor.get());
    driverEditor->SurnameEdit->setText(QStringLiteral("Иванов"));
    driverEditor->NameEdit->setText(QStringLiteral("Иван"));
    // The patronymic edit is never filled here, yet Save is enabled once surname and name are.
    EXPECT_TRUE(driverView.EditFrame()->SaveBtn->isEnabled()); // many drivers have no patronymic
}

// Required fields left empty are coloured, and a disabled Save says why in its tool tip and the status line; each
// editor, each missing field.
TEST_P(Editors, RequiredFieldsAreColouredAndSaveSaysWhy) {
    TVYKModelImpl model;
    TModelView modelView(model);
    modelView.ShowEditor();
    auto* modelEditor = static_cast<TVYKModelEditForm*>(modelView.EditFrame()->Editor.get());
    TVYKDriverImpl driver;
    TDriverView driverView(driver);
    driverView.ShowEditor();
    auto* driverEditor = static_cast<TVYKDriverEditForm*>(driverView.EditFrame()->Editor.get());
    TVYKVehicleImpl vehicle;
    TVehicleView vehicleView(vehicle);
    vehicleView.ShowEditor();
    auto* vehicleEditor = static_cast<TVYKVehicleEditForm*>(vehicleView.EditFrame()->Editor.get());
    // Base colour of a fresh, unhighlighted line edit; an edit whose Base differs from it counts
    // as coloured.
    const QColor white = QLineEdit().palette().color(QPalette::Base);
    // Each case leaves exactly one required edit empty and fills the others of its editor, so that
    // edit is the only reason Save stays disabled.
    struct Case {
        const char* Name;
        TEditFrameForm* Frame;
        QLineEdit* Empty; // left empty
        QList<QLineEdit*> Filled;
        const char* Reason;
    } cases[] = {
        {"model name", modelView.EditFrame(), modelEditor->NameEdit, {modelEditor->PrintLabelEdit}, "не указано уникальное имя"},
        {"model label", modelView.EditFrame(), modelEditor->PrintLabelEdit, {modelEditor->NameEdit}, "не указано имя для печати"},
        {"surname", driverView.EditFrame(), driverEditor->SurnameEdit, {driverEditor->NameEdit}, "не указана фамилия"},
        {"name", driverView.EditFrame(), driverEditor->NameEdit, {driverEditor->SurnameEdit}, "не указано имя"},
        {"plate", vehicleView.EditFrame(), vehicleEditor->NumberEdit, {}, "не указан гос. номер"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        for (QLineEdit* edit : test.Filled)
            edit->setText(QStringLiteral("Х"));
        // Three blanks must count as empty, so the value is judged after trimming.
        test.Empty->setText(QStringLiteral("   ")); // blanks alone are no value
        EXPECT_NE(test.Empty->palette().color(QPalette::Base), white);
        EXPECT_FALSE(test.Frame->SaveBtn->isEnabled());
        test.Empty->clear();
        EXPECT_NE(test.Empty->palette().color(QPalette::Base), white);
        EXPECT_FALSE(test.Frame->SaveBtn->isEnabled());
        // The tool tip is streamed on failure so the actual reason can be read.
        EXPECT_TRUE(test.Frame->SaveBtn->toolTip().contains(QString::fromUtf8(test.Reason))) << test.Frame->SaveBtn->toolTip().toStdString();
        EXPECT_TRUE(test.Frame->StatusLbl->text().contains(QString::fromUtf8(test.Reason)));
        // Once the edit holds a character its highlight is gone and Base is white again.
        test.Empty->setText(QStringLiteral("Х"));
        EXPECT_EQ(test.Empty->palette().color(QPalette::Base), white);
    }
    // The vehicle case filled only the plate, so the missing model is still named in that frame's
    // status.
    EXPECT_TRUE(vehicleView.EditFrame()->StatusLbl->text().contains(QStringLiteral("не выбрана модель")));
    // After the loop both model fields hold "Х", so nothing blocks the model save and its status
    // line is empty.
    EXPECT_TRUE(modelView.EditFrame()->SaveBtn->isEnabled());
    EXPECT_TRUE(modelView.EditFrame()->StatusLbl->text().isEmpty());

    // An entry inserted without a load state; its editor reports the state as missing.
    InsertEntry(10, QStringLiteral("2015.03.10 09:30:00"), 40000);
    TJournalEntryImpl record;
    TJournalView recordView(record);
    ASSERT_TRUE(record.Load(10));
    recordView.ShowEditor();
    EXPECT_TRUE(recordView.EditFrame()->StatusLbl->text().contains(QStringLiteral("не указано состояние")));
}

// An edit holds what its column holds: typing or pasting past it is refused whole and said at the box.
TEST_P(Editors, TypingPastAColumnsLengthIsRefusedVisibly) {
    TVYKDriverImpl driver;
    TDriverView driverView(driver);
    driverView.ShowEditor();
    auto* editor = static_cast<TVYKDriverEditForm*>(driverView.EditFrame()->Editor.get());
    editor->SurnameEdit->setText(QString(20, u'Ж'));
    editor->SurnameEdit->setFocus();
    editor->SurnameEdit->end(false);
    QTest::keyClicks(editor->SurnameEdit, QStringLiteral("Z"));
    EXPECT_EQ(editor->SurnameEdit->text(), QString(20, u'Ж'));
    EXPECT_EQ(editor->SurnameEdit->property("refusal").toString(), QStringLiteral("не более 20 знаков"));

    editor->NameEdit->setText(QStringLiteral("Ив"));
    editor->NameEdit->end(false);
    QApplication::clipboard()->setText(QString(19, u'а')); // 21 in all: the paste is refused whole, not cut to 20
    editor->NameEdit->paste();
    EXPECT_EQ(editor->NameEdit->text(), QStringLiteral("Ив"));
    EXPECT_EQ(editor->NameEdit->property("refusal").toString(), QStringLiteral("не более 20 знаков"));
    QApplication::clipboard()->setText(QString(18, u'а'));
    editor->NameEdit->paste();
    EXPECT_EQ(editor->NameEdit->text().size(), 20);
}

// A vehicle with the plate of another of its kind, however typed, or a model with another's name is refused; the
// editor offers to open the one that exists.
// A reference row edited while another station deletes it: the save says so and writes nothing.
TEST_P(Editors, SavingARowDeletedElsewhereSaysSoAndWritesNothing) {
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"));
    Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', '')"));
    TVYKVehicleImpl vehicle;
    // Both objects are loaded before their rows are deleted, so they still hold the ids of rows
    // that then vanish.
    ASSERT_TRUE(vehicle.Load(1));
    TVYKDriverImpl driver;
    ASSERT_TRUE(driver.Load(1));
    TVehicleView vehicleView(vehicle);
    TDriverView driverView(driver);
    // Deleting with SQL stands in for another station.
    Run(QStringLiteral("delete from vehicles"));
    Run(QStringLiteral("delete from drivers"));
    // The same sequence runs for each view through the TEntityView base.
    for (TEntityView* entity : std::initializer_list<TEntityView*>{&vehicleView, &driverView}) {
        bool closed = false;
        entity->OnEditorClosed = [&closed](TEntityView*, bool) { closed = true; };
        entity->ShowEditor();
        // The first edit not flagged searchOnly gets a "1" appended, so there is a real change to
        // save; the break keeps it to one edit.
        for (QLineEdit* box : entity->EditFrame()->Editor->findChildren<QLineEdit*>())
            if (!box->property("searchOnly").toBool()) {
                box->setText(box->text() + QStringLiteral("1")); // an edit of this station's
                break;
            }
        QString said;
        // Snapshot of announced table changes; an equal size afterwards means the failed save
        // announced none.
        const qsizetype changesBefore = Form.TablesChanged.size();
        {
            // The watcher exists only around the click, so only modals raised by this save are
            // captured; it reads the text as a QMessageBox.
            ModalWatcher watcher([&said](QWidget* modal) { said = qobject_cast<QMessageBox*>(modal)->text(); });
            entity->EditFrame()->SaveBtnClick();
        }
        EXPECT_TRUE(said.contains(QStringLiteral("удалена на другой станции"))) << said.toStdString();
        // A close notice would be posted, so events are delivered before checking that none came.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(closed); // the editor stays open with what was typed: it is not said closed
        EXPECT_EQ(Form.TablesChanged.size(), changesBefore); // and no change is announced
    }
    // Both tables are still empty: the save did not insert the rows back.
    EXPECT_EQ(Count(QStringLiteral("vehicles")), 0);
    EXPECT_EQ(Count(QStringLiteral("drivers")), 0);
}

TEST_P(Editors, TwinVehiclesAndModelsAreRefusedWithTheExistingOneOffered) {
    // Model 1 has class 100 and model 2 class 200; vehicle 1 uses model 1 and vehicle 2 uses model
    // 2.
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0), "
                       "(2, 'НЕФАЗ', 'НЕФАЗ 8560', 200, 0)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77'), (2, 2, 'В456ОР150')"));
    struct Case {
        const char* Typed;
        int Class;
        // Id expected through OnOpenExisting; 0 means no twin is found and the vehicle is saved.
        int Existing; // 0: saved
    } cases[] = {
        {"a123bc 77", kTractorClass, 1},  // Latin letters, lower case, a blank
        {"А 123 вс77", kTractorClass, 1}, // Cyrillic, mixed case
        {"В456ОР150", kTractorClass, 0},  // a trailer has it: a tractor may
        {"b456op 150", kTrailerClass, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Typed);
        // The vehicle is created with the class under test, so its plate is compared only with
        // vehicles of that class.
        TVYKVehicleImpl vehicle(test.Class);
        TVehicleView vehicleView(vehicle);
        int opened = 0;
        vehicleView.OnOpenExisting = [&opened](int id) { opened = id; };
        vehicleView.ShowEditor();
        auto* editor = static_cast<TVYKVehicleEditForm*>(vehicleView.EditFrame()->Editor.get());
        editor->NumberEdit->setText(QString::fromUtf8(test.Typed));
        // The tractor cases pick model 1 and the trailer case model 2, so each vehicle's model
        // matches its class.
        editor->SelectionModel->Load(test.Class == kTractorClass ? 1 : 2);
        editor->ShowModel();
        QString said;
        {
            // Captures the box text and presses "Открыть" when the box offers it, which reports
            // the existing id to OnOpenExisting.
            ModalWatcher watcher([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                said = box->text();
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("Открыть"))
                        button->click();
            });
            vehicleView.EditFrame()->SaveBtnClick();
        }
        // A twin is found for "a123bc 77" and "А 123 вс77" alike, so the plate is compared
        // regardless of script, case and blanks.
        EXPECT_EQ(opened, test.Existing);
        EXPECT_EQ(said.contains(QStringLiteral("уже есть")), test.Existing != 0) << said.toStdString();
        if (test.Existing == 0) {
            // Only the third case saves, and the saved id is read back from the vehicle.
            EXPECT_EQ(Value(QStringLiteral("select regnum from vehicles where id = %1").arg(vehicle.Id)).toString(),
                      QStringLiteral("В456ОР150")); // stored normalised
        }
    }
    // The two seeded vehicles plus the single tractor that was saved.
    EXPECT_EQ(Count(QStringLiteral("vehicles")), 3);

    TVYKModelImpl model;
    TModelView modelView(model);
    int opened = 0;
    modelView.OnOpenExisting = [&opened](int id) { opened = id; };
    modelView.ShowEditor();
    auto* editor = static_cast<TVYKModelEditForm*>(modelView.EditFrame()->Editor.get());
    // Lower case and a trailing blank still match the stored "КАМАЗ", even with a different print
    // label.
    editor->NameEdit->setText(QStringLiteral("камаз "));
    editor->PrintLabelEdit->setText(QStringLiteral("КАМАЗ 5490"));
    {
        ModalWatcher watcher([](QWidget* modal) {
            for (QAbstractButton* button : qobject_cast<QMessageBox*>(modal)->buttons())
                if (button->text() == QStringLiteral("Открыть"))
                    button->click();
        });
        modelView.EditFrame()->SaveBtnClick();
    }
    EXPECT_EQ(opened, 1);
    // Only the two seeded models remain: the twin was refused, not saved.
    EXPECT_EQ(Count(QStringLiteral("models")), 2);
}

// The editor of a completed entry shows its stored net weight, offers "пересчитать" with the date of a newer empty
// weighing of the pair, and says when the empty weighing it was worked out against is gone.
TEST_P(Editors, TheEditorKeepsTheStoredTareUntilAskedToRecompute) {
    StoredEntryWithANewerEmptyWeighing();
    {
        TJournalEntryImpl record;
        TJournalView recordView(record);
        ASSERT_TRUE(record.Load(10));
        recordView.ShowEditor();
        auto* editor = static_cast<TJournalEntryEditForm*>(recordView.EditFrame()->Editor.get());
        // The stored 21450 is shown, not 21300 from the newer empty weighing.
        EXPECT_EQ(editor->NettoLbl->text(), QStringLiteral("21,45"));
        EXPECT_FALSE(editor->RecomputeBtn->isHidden());
        // The offer names entry 11, the newer empty weighing, in dd.MM.yyyy HH:mm form.
        EXPECT_TRUE(editor->NewerTareLbl->text().contains(QStringLiteral("11.03.2015 08:00")));
        // A recompute uses the newer tare: 40000 - 18700 = 21300, shown "21,30"; with nothing
        // newer left, the button hides.
        editor->RecomputeBtn->click();
        EXPECT_EQ(editor->NettoLbl->text(), QStringLiteral("21,30"));
        EXPECT_TRUE(editor->RecomputeBtn->isHidden());
    }
    // Removes empty weighing 1, the base of entry 10, from both tables.
    Run(QStringLiteral("delete from weighs where msr_id = 1"));
    Run(QStringLiteral("delete from measure where id = 1"));
    TJournalEntryImpl record;
    TJournalView recordView(record);
    ASSERT_TRUE(record.Load(10));
    recordView.ShowEditor();
    auto* editor = static_cast<TJournalEntryEditForm*>(recordView.EditFrame()->Editor.get());
    // Reloaded, the editor shows 21,45 again, so the recompute above changed only the editor, not
    // the stored entry.
    EXPECT_EQ(editor->NettoLbl->text(), QStringLiteral("21,45"));
    EXPECT_TRUE(editor->NettoCommentLbl->text().contains(QStringLiteral("удалено")));
    // The missing base is shown in the editor; no report is raised for it.
    EXPECT_TRUE(Form.Reports.isEmpty());
}

TEST_P(Editors, AVehicleNeedsAModelOfItsKindAndANumber) {
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0)"));
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (2, 'НЕФАЗ', 'НЕФАЗ 8560', 200, 0)"));
    TVYKVehicleImpl trailer(kTrailerClass);
    TVehicleView trailerView(trailer);
    trailerView.ShowEditor();
    TEditFrameForm* frame = trailerView.EditFrame();
    auto* editor = static_cast<TVYKVehicleEditForm*>(frame->Editor.get());
    // The caption follows the class the vehicle was created with.
    EXPECT_EQ(frame->CaptionLbl->text(), QStringLiteral("Прицеп"));
    EXPECT_FALSE(frame->SaveBtn->isEnabled());
    // While editing, the plate widget shows the text as typed; the stored value is upper-cased
    // later.
    editor->NumberEdit->setText(QStringLiteral("ав123477"));
    EXPECT_EQ(editor->Plate->Plate(), QStringLiteral("ав123477"));
    EXPECT_FALSE(frame->SaveBtn->isEnabled()); // no model yet

    // The model list holds only models of the vehicle's class, so one row, НЕФАЗ of class 200.
    editor->SelectModelBtnClick(); // the model view offers trailer models only
    TDictForm* models = editor->SelectionModelView->DictForm();
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(models->Rows->rowCount(), 1);
    models->DBGrid->setCurrentIndex(models->Rows->index(0, 0));
    models->SelectBtnClick();
    // The chosen model reaches the editor through a posted notice, so it is delivered before the
    // label is checked.
    DeliverNotices();
    EXPECT_EQ(editor->ModelLbl->text(), QStringLiteral("НЕФАЗ"));
    EXPECT_TRUE(frame->SaveBtn->isEnabled());
    frame->SaveBtnClick();
    // Stored upper-cased: "ав123477" became "АВ123477".
    EXPECT_EQ(Value(QStringLiteral("select regnum from vehicles")).toString(), QStringLiteral("АВ123477"));
    EXPECT_EQ(Value(QStringLiteral("select model_id from vehicles")).toInt(), 2);
}

TEST_P(Editors, TheRecordEditorShowsTheNetWeightAndCompletesTheEntry) {
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (2, 1, 'В555ОР77')"));
    // Two empty weighings of tractor 1: 15000 on 1 March and 14660 on 5 March.
    InsertEntry(1, QStringLiteral("2015.03.01 08:00:00"), 15000, LOAD_EMPTY, 1, 0);
    InsertEntry(5, QStringLiteral("2015.03.05 08:00:00"), 14660, LOAD_EMPTY, 1, 0);
    InsertEntry(10, QStringLiteral("2015.03.10 09:30:00"), 40000);
    TJournalEntryImpl record;
    TJournalView recordView(record);
    ASSERT_TRUE(record.Load(10));
    recordView.ShowEditor();
    TEditFrameForm* frame = recordView.EditFrame();
    auto* editor = static_cast<TJournalEntryEditForm*>(frame->Editor.get());
    // Gross 40000 kg shown in tonnes with two decimals.
    EXPECT_EQ(editor->BruttoLbl->text(), QStringLiteral("40,00"));
    // tonnes rounded as the card rounds them
    const std::pair<qint64, const char*> tonnes[] = {{40025, "40,03"}, {40024, "40,02"}, {15, "0,02"}, {-15, "-0,02"},
                                                     {4, "0,00"}, {-4, "0,00"}, {1999995, "2000,00"}};
    // Halves round away from zero (40025 gives 40,03, -15 gives -0,02); tiny values give 0,00 with
    // no minus sign; 1999995 carries to 2000,00.
    for (const auto& [kilograms, shown] : tonnes)
        EXPECT_EQ(TJournalEntryEditForm::Tonnes(kilograms).remove(QChar(0xA0)), QString::fromUtf8(shown)) << kilograms;
    EXPECT_EQ(editor->TimeStampLbl->text(), QStringLiteral("10.03.2015      09:30:00"));
    EXPECT_FALSE(frame->SaveBtn->isEnabled()); // the load state is not stated yet
    EXPECT_FALSE(editor->EmptyRadio->isChecked() || editor->LoadedRadio->isChecked());

    editor->EmptyRadio->click();
    // An empty vehicle has net 0 and needs no comment about a tare.
    EXPECT_EQ(editor->NettoLbl->text(), QStringLiteral("0"));
    EXPECT_TRUE(editor->NettoCommentLbl->text().isEmpty());
    EXPECT_TRUE(frame->SaveBtn->isEnabled());
    editor->LoadedRadio->click();
    EXPECT_EQ(editor->NettoLbl->text(), QStringLiteral("-")); // no tractor chosen: no empty weighing of it
    EXPECT_EQ(editor->NettoCommentLbl->text(), QStringLiteral("информация о пустом ТС отсутствует"));

    editor->SelectTractorBtn->click();
    TDictForm* tractors = editor->TractorView->DictForm();
    ASSERT_NE(tractors, nullptr);
    // The row is found by id, so the test does not depend on the list's row order.
    for (int row = 0; row < tractors->Rows->rowCount(); ++row)
        if (tractors->Rows->Id(row) == 1)
            tractors->DBGrid->setCurrentIndex(tractors->Rows->index(row, 0));
    tractors->SelectBtnClick();
    // The tractor choice is a posted notice; it must be delivered before the labels change.
    DeliverNotices();
    EXPECT_EQ(editor->TractorLbl->text(), QStringLiteral("КАМАЗ\tА123ВС77"));
    // The newest earlier empty weighing is used, 14660 of 5 March: 40000 - 14660 = 25340, shown
    // "25,34".
    EXPECT_EQ(editor->NettoLbl->text(), QStringLiteral("25,34"));
    EXPECT_EQ(editor->NettoCommentLbl->text(), QStringLiteral("информация о пустом ТС от 05.03.2015 08:00:00"));

    editor->DocumentEdit->setText(QStringLiteral("ПЛ-7"));
    frame->SaveBtnClick();
    // The save stores the net in kilograms and id 5, the empty weighing it was worked out against.
    EXPECT_EQ(Value(QStringLiteral("select netto from records where id = 10")).toInt(), 25340);
    EXPECT_EQ(Value(QStringLiteral("select base_id from records where id = 10")).toInt(), 5);
    EXPECT_EQ(Value(QStringLiteral("select document from records where id = 10")).toString(), QStringLiteral("ПЛ-7"));

    editor->ResetTractorBtn->click(); // without tractor: no empty weighing to compare with
    // Model and plate are joined by a tab, so with both cleared the label is a lone tab.
    EXPECT_EQ(editor->TractorLbl->text(), QStringLiteral("\t"));
    EXPECT_EQ(editor->NettoLbl->text(), QStringLiteral("-"));
}

TEST_P(Editors, CancelLeavesTheStoredEntryAndAFailedSaveKeepsTheEditorOpen) {
    // This entry already has a load state, so its editor can be saved at once.
    InsertEntry(3, QStringLiteral("2015.03.10 09:30:00"), 40000, LOAD_EMPTY);
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm* view = &ShowWholeJournal(journalView);
    ASSERT_EQ(view->Rows->rowCount(), 1);
    // Return on the grid opens an editor, which the view keeps in its Editors list.
    QTest::keyClick(view->DBGrid, Qt::Key_Return); // Enter edits
    ASSERT_EQ(view->Editors.size(), 1u);
    TEntityView* instance = view->Editors.front().get();
    auto* editor = static_cast<TJournalEntryEditForm*>(instance->EditFrame()->Editor.get());
    editor->DocumentEdit->setText(QStringLiteral("НЕ СОХРАНЯТЬ"));
    // Cancel alone does not remove the list's entry; the view is told here that its editor closed
    // unsaved.
    instance->EditFrame()->CancelBtnClick();
    view->EditorClosed(instance, false);
    EXPECT_TRUE(view->Editors.empty());
    // The typed document was never written; the column is still empty.
    EXPECT_EQ(Value(QStringLiteral("select document from records where id = 3")).toString(), QString());

    // a save that fails: the message, the frame still there with what was typed, no event
    QTest::keyClick(view->DBGrid, Qt::Key_Return);
    instance = view->Editors.front().get();
    editor = static_cast<TJournalEntryEditForm*>(instance->EditFrame()->Editor.get());
    editor->DocumentEdit->setText(QStringLiteral("ПЛ-8"));
    // Dropping the table makes the next save fail in the database.
    Run(QStringLiteral("drop table records"));
    QString shown;
    const qsizetype changesBefore = Form.TablesChanged.size();
    {
        ModalWatcher watcher([&shown](QWidget* modal) {
            // Only message boxes are read; other modals are ignored.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                shown = box->text();
        });
        instance->EditFrame()->SaveBtnClick();
    }
    EXPECT_FALSE(shown.isEmpty());
    QCoreApplication::sendPostedEvents();
    // A failed save sends no close notice, so the list still holds this editor after delivery.
    EXPECT_EQ(view->Editors.size(), 1u); // not said closed: the list keeps its editor
    EXPECT_EQ(Form.TablesChanged.size(), changesBefore); // and no change is announced
    EXPECT_EQ(editor->DocumentEdit->text(), QStringLiteral("ПЛ-8"));
}

TEST_P(Editors, EditingAnEntryDeletedElsewhereSaysSoAndRefreshes) {
    InsertEntry(3, QStringLiteral("2015.03.10 09:30:00"), 40000);
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm* view = &ShowWholeJournal(journalView);
    ASSERT_EQ(view->Rows->rowCount(), 1);
    // Removes the weighing under the journal row while the list still shows it.
    Run(QStringLiteral("delete from measure"));
    view->EditBtnClick();
    EXPECT_TRUE(view->Editors.empty()); // no editor on a row that is gone
    EXPECT_EQ(view->Rows->rowCount(), 0);
    // The vanished row is reported as well as removed from the list.
    ASSERT_FALSE(Form.Reports.isEmpty());
}

TEST_P(Editors, PreviewFillsTheCardFromTheRecord) {
    InsertEntry(10, QStringLiteral("2015.03.10 09:30:00"), 40000, LOAD_EMPTY);
    TReporter reporter;
    // A real reporter, so the preview is a modal the watcher can see as the reporter's host.
    Form.Reporter = &reporter;
    TJournalEntryImpl record;
    TJournalView recordView(record);
    ASSERT_TRUE(record.Load(10));
    recordView.ShowEditor();
    auto* editor = static_cast<TJournalEntryEditForm*>(recordView.EditFrame()->Editor.get());
    bool previewed = false;
    {
        // Set once the host shows; later modals leave it true.
        ModalWatcher watcher([&](QWidget* modal) { previewed = previewed || modal == reporter.Host(); });
        editor->PreviewBtn->click();
    }
    EXPECT_TRUE(previewed);
    QStringList texts;
    // value(0) yields an empty page when nothing was prepared, and the checks below then fail.
    for (const TPreparedObject& placed : reporter.Host()->Prepared.Pages.value(0).Objects)
        texts.append(placed.Text);
    // Gross 40000 may be grouped with a plain or a non-breaking space, so both forms are accepted.
    EXPECT_TRUE(texts.contains(QStringLiteral("40 000")) || texts.contains(QStringLiteral("40\u00a0000"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Дата 10.03.2015    время 09:30")));
}

// At the program's design size and narrower, with a long model name, the plates of the record editor stay clear of
// their "выбрать..." buttons and inside their boxes.
TEST_P(Editors, ThePlateNeverCoversItsButton) {
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'МЕРСЕДЕС-БЕНЦ АКТРОС 1844 LS 4', 'M', 100, 0)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'В456ОР150')"));
    InsertEntry(10, QStringLiteral("2015.03.10 09:30:00"), 40000, LOAD_LOADED, 1, 0);
    TJournalEntryImpl record;
    TJournalView recordView(record);
    ASSERT_TRUE(record.Load(10));
    recordView.ShowEditor();
    TEditFrameForm* frame = recordView.EditFrame();
    auto* editor = static_cast<TJournalEntryEditForm*>(frame->Editor.get());
    // 523 is the width the test comment calls the design size; the narrower widths show the layout
    // still holds.
    for (const int width : {523, 480, 420, 360}) {
        SCOPED_TRACE(width);
        frame->resize(width, 428);
        frame->show();
        // Lets the resize and show lay out the widgets before geometries are read.
        QApplication::processEvents();
        for (const auto& [plate, button] : {std::pair{editor->TractorPlate, editor->SelectTractorBtn},
                                            std::pair{editor->TrailerPlate, editor->SelectTrailerBtn}}) {
            // Geometries are in parent coordinates, so plate and button are compared within the
            // same box.
            EXPECT_FALSE(plate->geometry().intersects(button->geometry()));
            EXPECT_TRUE(plate->parentWidget()->rect().contains(plate->geometry()));
            EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
        }
    }
}

// The weighing card of the journal row under the cursor prints from the journal's toolbar and by Ctrl+P, with the net
// weight the journal stored, without its editor.
TEST_P(Editors, TheCardPrintsFromTheJournal) {
    StoredEntryWithANewerEmptyWeighing();
    // Records each report request: action, net, duplicate mark, code and QR, in call order.
    RecordingReporter reporter;
    Form.Reporter = &reporter;
    TJournalEntryImpl journal;
    TJournalView journalView(journal);
    TDictForm& view = ShowWholeJournal(journalView);
    EXPECT_FALSE(view.CardBtn->isHidden());
    // Puts the cursor on entry 10, whose card is printed.
    ASSERT_TRUE(view.SelectId(10));
    // Ctrl+P on the grid and the card button each print once, with no editor opened.
    QTest::keyClick(view.DBGrid, Qt::Key_P, Qt::ControlModifier);
    view.CardBtn->click();
    EXPECT_EQ(reporter.Actions, (QList<quint8>{REPORT_PRINT, REPORT_PRINT}));
    // Both prints use the stored 21450, not 21300 from the newer empty weighing.
    EXPECT_EQ(reporter.Netto, (QList<int>{21450, 21450}));
    EXPECT_TRUE(view.Editors.empty());
    // the operator sees which queue took it
    EXPECT_EQ(view.StatusBar->currentMessage(), QStringLiteral("Карточка: передано в очередь «tarvis» (задание 2)"));
    TJournalEntryImpl record;
    TJournalView recordView(record);
    ASSERT_TRUE(record.Load(10));
    recordView.ShowEditor();
    auto* editor = static_cast<TJournalEntryEditForm*>(recordView.EditFrame()->Editor.get());
    editor->PrintBtn->click();
    // A print from the editor is the third, job 3, and its status goes to the editor's label.
    EXPECT_EQ(editor->PrintStatusLbl->text(), QStringLiteral("Карточка: передано в очередь «tarvis» (задание 3)"));
    EXPECT_EQ(reporter.Netto.value(2), 21450);

    // each print is in the audit with its copy and queue; the second and later say "Дубликат №N" on the card
    EXPECT_EQ(reporter.Duplicates, (QStringList{QString(), QStringLiteral("Дубликат №1"), QStringLiteral("Дубликат №2")}));
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("tbl = 'records' and row_id = 10 and act = 'печать' and "
                                                            "after_text like '%экземпляр=1%куда=tarvis%'")), 1);
    // The two later prints are audited as duplicates.
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("tbl = 'records' and row_id = 10 and act = 'дубликат'")), 2);
    // every print has a code of its own (the audit's head moved on), and the journal as it stands matches it
    ASSERT_EQ(reporter.Codes.size(), 3);
    // Even two prints of the same entry get different codes.
    EXPECT_NE(reporter.Codes[0], reporter.Codes[1]);
    for (const QString& code : reporter.Codes) {
        // Codes come out normalised, and normalising the lower-case form gives the same code back.
        EXPECT_EQ(CardCode::Normalized(code.toLower()), code);
        TCardPrint print;
        ASSERT_TRUE(FindCardPrint(Db, code, print)) << code.toStdString();
        EXPECT_EQ(print.EntryId, 10);
        TCardValues stored;
        ASSERT_TRUE(StoredCardValues(Db, 10, stored));
        // Site is copied from the print so the comparison covers the other values only.
        stored.Site = print.Values.Site;
        EXPECT_EQ(CardDifferences(print.Values, stored), QStringList());
        EXPECT_EQ(print.Values.Net, 21450);
    }
    EXPECT_FALSE(reporter.Qr.value(0).isNull());
    // a net weight changed afterwards with SQL: the card says which value differs
    Run(QStringLiteral("update records set netto = 20450 where id = 10"));
    TCardPrint first;
    ASSERT_TRUE(FindCardPrint(Db, reporter.Codes[0], first));
    TCardValues now;
    ASSERT_TRUE(StoredCardValues(Db, 10, now));
    // Tare is gross minus net, so with gross 40000 it reads 18550 on the card and 19450 in the
    // journal, followed by the net itself.
    EXPECT_EQ(CardDifferences(first.Values, now),
              (QStringList{QStringLiteral("тара: на карточке «%1», в журнале «%2»").arg(first.Values.Gross - 21450).arg(first.Values.Gross - 20450),
                           QStringLiteral("нетто: на карточке «21450», в журнале «20450»")}));

    TVYKVehicleImpl vehicles;
    TVehicleView vehiclesView(vehicles);
    // The vehicle dictionary has no card to print, so its button is hidden.
    vehiclesView.ShowDictionary();
    EXPECT_TRUE(vehiclesView.DictForm()->CardBtn->isHidden());
}

// Registers the Editors tests over the storage parameters of STORAGE_TEST_SUITE.
STORAGE_TEST_SUITE(Editors);

// Another station changed the entry while this editor had it open: the save writes nothing, the editor shows what
// is stored there, and what was typed here comes back on request and can then be saved over it.
TEST_P(Editors, AConflictShowsTheStoredValuesAndKeepsWhatWasTyped) {
    StoredEntryWithANewerEmptyWeighing();
    TJournalEntryImpl record, other;
    TJournalView recordView(record);
    ASSERT_TRUE(record.Load(10));
    // Two objects load the same entry; other saves first, so the editor's copy is stale when it
    // saves.
    ASSERT_TRUE(other.Load(10));
    recordView.ShowEditor();
    TEditFrameForm* frame = recordView.EditFrame();
    auto* editor = static_cast<TJournalEntryEditForm*>(frame->Editor.get());
    editor->DocumentEdit->setText(QStringLiteral("ЗДЕСЬ-1"));
    other.Document = QStringLiteral("ТАМ-2");
    other.Save();

    QString said;
    {
        ModalWatcher watcher([&said](QWidget* modal) { said = qobject_cast<QMessageBox*>(modal)->text(); });
        // The save detects the stored change, writes nothing, and says so in a box.
        frame->SaveBtnClick();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("запись изменена на другой станции"))) << said.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select document from records where id = 10")).toString(), QStringLiteral("ТАМ-2"));
    // The editor is refilled from the stored row, and the Restore button becomes visible.
    EXPECT_EQ(editor->DocumentEdit->text(), QStringLiteral("ТАМ-2")); // what is stored now
    EXPECT_TRUE(frame->RestoreBtn->isVisibleTo(frame));
    EXPECT_TRUE(frame->StatusLbl->text().contains(QStringLiteral("изменена на другой станции")));

    // Restore puts the typed values back and hides itself.
    frame->RestoreBtn->click();
    EXPECT_EQ(editor->DocumentEdit->text(), QStringLiteral("ЗДЕСЬ-1"));
    EXPECT_FALSE(frame->RestoreBtn->isVisibleTo(frame));
    // The conflict check now compares against the other station's stored version, which still
    // matches the row, so this save writes.
    frame->SaveBtnClick(); // now measured against what the other station stored: it goes through
    EXPECT_EQ(Value(QStringLiteral("select document from records where id = 10")).toString(), QStringLiteral("ЗДЕСЬ-1"));
    EXPECT_EQ(Count(QStringLiteral("records"), QStringLiteral("id = 10")), 1);
}
