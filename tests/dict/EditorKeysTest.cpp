// Completing a journal entry from the keyboard: the tractor found by part of its plate, its usual trailer, driver
// and load state proposed, the editors' keys and tab order, and the selection lists' keys.
#include "ReferenceViews.h"
#include "JournalView.h"
#include "ColoredEdit.h"
#include "DBGridFit.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "EditFrameForm.h"
#include "JournalEntry.h"
#include "EntryEditForm.h"
#include "ReferenceEditors.h"
#include "VehicleFinder.h"

#include "ModalWatcher.h"
#include "QtPrinters.h"
#include "RecordingReporter.h"
#include "ViewFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

class EditorKeys : public ShippedConfigTest {
protected:
    // Tractor 1 (А123ВС77) pulled trailer 2 with driver 1 on its latest entry (5); it weighed empty with that
    // trailer at 15,000 kg (entry 4). Tractor 3 (В123КМ99) has no entries. Entry 9 is the new weighing.
    void Books(int newGross) {
        Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0), "
                           "(2, 'НЕФАЗ', 'НЕФАЗ 8560', 200, 0)"));
        Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77'), (2, 2, 'АВ123477'), "
                           "(3, 1, 'В123КМ99'), (4, 2, 'ЕЕ000077')"));
        Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', ''), "
                           "(2, 'Пётр', 'Петров', '')"));
        InsertEntry(3, QStringLiteral("2026.12.01 08:00:00"), 16000, LOAD_EMPTY, 1, 4); // another trailer, earlier
        InsertEntry(4, QStringLiteral("2026.12.02 08:00:00"), 15000, LOAD_EMPTY, 1, 2);
        InsertEntry(5, QStringLiteral("2026.12.03 08:00:00"), 40000, LOAD_LOADED, 1, 2);
        Run(QStringLiteral("update records set driver_id = 1 where id in (4, 5)"));
        InsertEntry(9, QStringLiteral("2026.12.12 09:00:00"), newGross);
    }
    // The editor of entry 9, shown in its own active window with the focus where the editor puts it.
    TJournalEntryEditForm* OpenEntry(TJournalView& entry) {
        if (!entry.Entry.Load(9))
            return nullptr;
        entry.ShowEditor();
        TEditFrameForm* frame = entry.EditFrame();
        frame->show();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame))
            return nullptr;
        frame->setFocus();
        return static_cast<TJournalEntryEditForm*>(frame->Editor.get());
    }
    // The offscreen platform activates a list that popped up late, after it has closed, where a desktop never gives
    // a popup the activation; without giving it back, no focus could move in the editor.
    static void GiveBackActivation() {
        QCoreApplication::processEvents();
        QWidget* active = QApplication::activeWindow();
        QWidget* focus = QApplication::focusWidget();
        if (active && active->windowType() == Qt::Popup && !active->isVisible() && focus && focus->window() != active) {
            focus->window()->activateWindow();
            static_cast<void>(QTest::qWaitForWindowActive(focus->window()));
            focus->setFocus();
        }
    }
    static QWidget* Focus() {
        GiveBackActivation();
        static_cast<void>(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000));
        return QApplication::focusWidget();
    }
    // Typed key by key, on whichever layout the letters need.
    static void Type(const QString& text) {
        for (const QChar letter : text) {
            if (letter.unicode() < 0x80) {
                QTest::keyClick(Focus(), letter.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, letter.toUpper().unicode(), Qt::NoModifier, QString(letter));
            QApplication::sendEvent(Focus(), &press);
        }
    }
    void EmptyTables() {
        for (const char* table : {"records", "weighs", "measure", "vehicles", "models", "drivers"})
            Run(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    }
    // A key as the keyboard gives it: to the list that has popped up, else to the focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (!QApplication::activePopupWidget())
            Focus();
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    }
};
STORAGE_TEST_SUITE(EditorKeys);

} // namespace

TEST(VehicleFinder, FindsPartsOfThePlateOnEitherLayoutBeginningsFirst) {
    const QList<TVehicleFinder::TCandidate> books = {
        {1, QStringLiteral("А123ВС77"), {}}, {2, QStringLiteral("В123КМ99"), {}}, {3, QStringLiteral("Х001ХХ50"), {}},
        {4, QStringLiteral("123ОО77"), {}}};
    struct TCase {
        const char* Typed;
        QList<int> Found;
    };
    const QList<TCase> cases = {
        {"123", {4, 1, 2}},      // the plate that begins with it first
        {"а12", {1}},            // Cyrillic, lower case
        {"a12", {1}},            // the same typed on the Latin layout
        {"b 123 km", {2}},       // blanks and Latin twins
        {"77", {4, 1}},
        {"х00", {3}},
        {"999", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const TCase& test : cases) {
        QList<int> found;
        for (const auto& vehicle : TVehicleFinder::Matches(books, QString::fromUtf8(test.Typed)))
            found.append(vehicle.Id);
        EXPECT_EQ(found, test.Found) << test.Typed;
    }
    EXPECT_EQ(TVehicleFinder::Matches(books, QStringLiteral("1"), 2).size(), 2);
}

// Typing part of the plate and Enter choose the tractor; its latest entry's trailer and driver are proposed, and the
// load state from the gross weight against that pair's latest empty weighing (15,000 kg): within 10 % empty.
TEST_P(EditorKeys, TheTractorByPartOfItsPlateProposesItsUsualTrailerDriverAndLoad) {
    struct TCase {
        int Gross;
        int Load;
    };
    for (const TCase& test : {TCase{15800, LOAD_EMPTY}, TCase{16500, LOAD_EMPTY}, TCase{16501, LOAD_LOADED},
                              TCase{13500, LOAD_EMPTY}, TCase{13499, LOAD_NOT_STATED}, TCase{38000, LOAD_LOADED}}) {
        SCOPED_TRACE(test.Gross);
        Books(test.Gross);
        TJournalEntryImpl record;
        TJournalView recordView(record);
        TJournalEntryEditForm* editor = OpenEntry(recordView);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Focus(), editor->TractorFind); // a new entry starts with its tractor
        Type(QStringLiteral("a12")); // Latin layout, part of А123ВС77
        EXPECT_EQ(editor->TractorFind->ShownMatches(), 1);
        Press(Qt::Key_Return);
        EXPECT_EQ(record.Tractor->Id, 1);
        EXPECT_EQ(record.Trailer->Id, 2);
        EXPECT_EQ(record.Driver->Id, 1);
        EXPECT_EQ(record.LoadState, test.Load);
        EXPECT_EQ(editor->EmptyRadio->isChecked(), test.Load == LOAD_EMPTY);
        EXPECT_EQ(editor->LoadedRadio->isChecked(), test.Load == LOAD_LOADED);
        EXPECT_TRUE(editor->ProposalLbl->isVisible());
        EXPECT_TRUE(editor->ProposalLbl->text().startsWith(QStringLiteral("Предложено по записи этого тягача от 03.12.2026 08:00: "
                                                                          "прицеп, водитель")))
            << editor->ProposalLbl->text().toStdString();
        // what is left: the waybill, or the load state a gross far below the tare leaves open
        EXPECT_EQ(Focus(), test.Load == LOAD_NOT_STATED ? static_cast<QWidget*>(editor->EmptyRadio) : editor->DocumentEdit);
        recordView.EditFrame()->CancelBtnClick();
        EmptyTables();
    }
}

// A choice already made is not overwritten by a proposal; a tractor without entries proposes nothing and the focus
// goes on to the trailer.
TEST_P(EditorKeys, ProposalsFillOnlyWhatIsEmpty) {
    Books(38000);
    TJournalEntryImpl record;
    TJournalView recordView(record);
    TJournalEntryEditForm* editor = OpenEntry(recordView);
    ASSERT_NE(editor, nullptr);
    Type(QStringLiteral("123"));
    ASSERT_TRUE(editor->TractorFind->Completer->popup()->isVisible());
    {
        ModalWatcher none; // Esc closes the list, not the editor
        Press(Qt::Key_Escape);
        EXPECT_EQ(none.Count, 0);
    }
    EXPECT_FALSE(editor->TractorFind->Completer->popup()->isVisible());
    ASSERT_TRUE(recordView.EditFrame()->isVisible());
    editor->TractorFind->clear();
    Type(QStringLiteral("в123"));
    Press(Qt::Key_Return);
    EXPECT_EQ(record.Tractor->Id, 3);
    EXPECT_EQ(record.Trailer->Id, 0);
    EXPECT_EQ(record.LoadState, LOAD_NOT_STATED);
    EXPECT_FALSE(editor->ProposalLbl->isVisible());
    EXPECT_EQ(Focus(), editor->TrailerFind);
    Type(QStringLiteral("ее"));
    Press(Qt::Key_Return);
    EXPECT_EQ(record.Trailer->Id, 4);

    editor->TractorFind->setFocus();
    Type(QStringLiteral("а123"));
    Press(Qt::Key_Return);
    EXPECT_EQ(record.Tractor->Id, 1);
    EXPECT_EQ(record.Trailer->Id, 4); // the operator's trailer stays
    EXPECT_EQ(record.Driver->Id, 1);
    EXPECT_EQ(record.LoadState, LOAD_LOADED); // against this pair's own empty weighing, 16,000 kg
    EXPECT_EQ(editor->ProposalLbl->text(),
              QStringLiteral("Предложено по записи этого тягача от 03.12.2026 08:00: водитель; состояние «с грузом»: брутто "
                             "больше тары %1 т более чем на 10 %. Можно изменить.")
                  .arg(TJournalEntryEditForm::Tonnes(16000)));
}

// A lorry of the books that never weighed empty, alone, from the station's new entry to the saved row in seven
// keys: two digits match two tractors, the first stands out and Down takes the other; Enter in the empty trailer box
// goes on to the load state, one letter sets it, Ctrl+S saves.
TEST_P(EditorKeys, ALorryOfTheBooksWithoutTareTakesSevenKeys) {
    Books(12000);
    TJournalEntryImpl record;
    TJournalView recordView(record);
    TJournalEntryEditForm* editor = OpenEntry(recordView);
    ASSERT_NE(editor, nullptr);
    int keys = 0;
    const auto press = [&keys](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ++keys;
        Press(key, modifiers);
    };
    Type(QStringLiteral("12"));
    keys += 2;
    QAbstractItemView* popup = editor->TractorFind->Completer->popup();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(editor->TractorFind->ShownMatches(), 2);
    const QModelIndex first = popup->model()->index(0, 0);
    EXPECT_TRUE(popup->selectionModel()->isSelected(first)); // drawn highlighted, though the list has no focus
    EXPECT_EQ(popup->palette().color(QPalette::Inactive, QPalette::Highlight),
              popup->palette().color(QPalette::Active, QPalette::Highlight));
    // plate and model whole, wider than the 90 px box
    EXPECT_GE(popup->width(), popup->fontMetrics().horizontalAdvance(first.data().toString()));
    EXPECT_GT(popup->width(), editor->TractorFind->width());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(record.Tractor->Id, 3); // В123КМ99, the second
    EXPECT_EQ(Focus(), editor->TrailerFind);
    press(Qt::Key_Return);
    EXPECT_EQ(Focus(), editor->EmptyRadio);
    Type(QStringLiteral("г"));
    ++keys;
    EXPECT_EQ(record.LoadState, LOAD_LOADED);
    EXPECT_EQ(Focus(), editor->DocumentEdit);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(recordView.EditFrame()->isVisible());
    EXPECT_EQ(Value(QStringLiteral("select tractor_id from records where id = 9")).toInt(), 3);
    EXPECT_EQ(Value(QStringLiteral("select load from records where id = 9")).toInt(), LOAD_LOADED);
    EXPECT_LE(keys, 8);

    // the other letter, on the Latin layout, and the keys that are no letter of the load state
    struct TCase {
        const char* Text;
        int State;
    };
    for (const TCase& test : {TCase{"g", LOAD_EMPTY}, TCase{"П", LOAD_EMPTY}, TCase{"u", LOAD_LOADED}, TCase{"Г", LOAD_LOADED},
                              TCase{"1", LOAD_NOT_STATED}, TCase{"к", LOAD_NOT_STATED}, TCase{"", LOAD_NOT_STATED}})
        EXPECT_EQ(TJournalEntryEditForm::LoadStateOfKey(QString::fromUtf8(test.Text)), test.State) << test.Text;
}

// An entry opened and left as it was has nothing to save: Save looks disabled and says so, and Ctrl+S closes it
// without a write; the first change enables it.
TEST_P(EditorKeys, AnUnchangedEntryHasNothingToSave) {
    Books(38000);
    Run(QStringLiteral("insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, "
                       "document) values (9, 0, 1, 0, 0, 0, %1, 0, 38000, '')")
            .arg(LOAD_LOADED));
    TJournalEntryImpl record;
    TJournalView recordView(record);
    TJournalEntryEditForm* editor = OpenEntry(recordView);
    ASSERT_NE(editor, nullptr);
    TEditFrameForm* frame = recordView.EditFrame();
    EXPECT_FALSE(frame->SaveBtn->isEnabled());
    EXPECT_TRUE(frame->SaveBtn->toolTip().contains(QStringLiteral("ничего не изменено"))) << frame->SaveBtn->toolTip().toStdString();
    Run(QStringLiteral("update records set document = 'ТАМ' where id = 9")); // another station, meanwhile
    {
        ModalWatcher none; // no write, so no conflict to tell of
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(none.Count, 0);
    }
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(Value(QStringLiteral("select document from records where id = 9")).toString(), QStringLiteral("ТАМ"));

    TJournalEntryImpl again;
    TJournalView againView(again);
    editor = OpenEntry(againView);
    ASSERT_NE(editor, nullptr);
    editor->DocumentEdit->setFocus();
    Type(QStringLiteral("7"));
    EXPECT_TRUE(againView.EditFrame()->SaveBtn->isEnabled());
    EXPECT_EQ(againView.EditFrame()->SaveBtn->toolTip(), QStringLiteral("записать (Ctrl+S)"));
}

// The load state follows the pair: a trailer chosen later proposes it anew against that pair's tare, until the
// operator sets it; a search typed and left changes nothing.
TEST_P(EditorKeys, ATrailerChosenLaterProposesTheLoadAgainstItsPair) {
    Books(17000); // 13 % above the 15,000 of tractor 1 with trailer 2, 6 % above the 16,000 with trailer 4
    TJournalEntryImpl record;
    TJournalView recordView(record);
    TJournalEntryEditForm* editor = OpenEntry(recordView);
    ASSERT_NE(editor, nullptr);
    Type(QStringLiteral("а12"));
    Press(Qt::Key_Return);
    ASSERT_EQ(record.Trailer->Id, 2);
    EXPECT_EQ(record.LoadState, LOAD_LOADED);
    editor->TrailerFind->setFocus();
    Type(QStringLiteral("ее"));
    Press(Qt::Key_Return);
    EXPECT_EQ(record.Trailer->Id, 4);
    EXPECT_EQ(record.LoadState, LOAD_EMPTY);
    EXPECT_EQ(Focus(), editor->DocumentEdit);
    editor->LoadedRadio->click(); // the operator knows better
    editor->TrailerFind->setFocus();
    Type(QStringLiteral("ав"));
    Press(Qt::Key_Return);
    EXPECT_EQ(record.Trailer->Id, 2);
    EXPECT_EQ(record.LoadState, LOAD_LOADED);
    EXPECT_FALSE(editor->ProposalLbl->text().contains(QStringLiteral("состояние")));

    recordView.EditFrame()->CancelBtnClick();
    TJournalEntryImpl again;
    TJournalView againView(again);
    editor = OpenEntry(againView);
    ASSERT_NE(editor, nullptr);
    Type(QStringLiteral("в12")); // typed into the search, nothing chosen
    Press(Qt::Key_Tab);
    EXPECT_EQ(again.Tractor->Id, 0); // Tab moved on without choosing
    EXPECT_FALSE(editor->TractorFind->Completer->popup()->isVisible());
    ModalWatcher none;
    Press(Qt::Key_Escape);
    EXPECT_EQ(none.Count, 0); // nothing changed: no question
    EXPECT_FALSE(againView.EditFrame()->isVisible());
}

// Tab goes through the record editor as the form reads; Enter in a single-line box moves on.
TEST_P(EditorKeys, TabFollowsTheFormAndEnterMovesOn) {
    Books(38000);
    TJournalEntryImpl record;
    TJournalView recordView(record);
    TJournalEntryEditForm* editor = OpenEntry(recordView);
    ASSERT_NE(editor, nullptr);
    QStringList order;
    for (int i = 0; i < 13; ++i) {
        order.append(Focus()->objectName());
        Press(Qt::Key_Tab);
    }
    // the load state is one stop (the arrows move between its two buttons); the frame's own buttons have their keys
    EXPECT_EQ(order, (QStringList{"TractorFind", "SelectTractorBtn", "ResetTractorBtn", "TrailerFind", "SelectTrailerBtn",
                                  "ResetTrailerBtn", "SelectDriverBtn", "ResetDriverBtn", "EmptyRadio", "DocumentEdit",
                                  "PreviewBtn", "PrintBtn", "TractorFind"}))
        << order.join(u',').toStdString();
    editor->DocumentEdit->setFocus();
    Type(QStringLiteral("ПЛ-1"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Focus(), editor->PreviewBtn);
    EXPECT_EQ(record.Document, QStringLiteral("ПЛ-1"));
}

// Ctrl+S saves; Esc closes at once when nothing changed, and asks first when something did.
TEST_P(EditorKeys, CtrlSSavesAndEscAsksOnlyWhenSomethingChanged) {
    Books(38000);
    {
        TJournalEntryImpl record;
        TJournalView recordView(record);
        ASSERT_NE(OpenEntry(recordView), nullptr);
        ModalWatcher none;
        Press(Qt::Key_Escape);
        EXPECT_EQ(none.Count, 0);
        EXPECT_FALSE(recordView.EditFrame()->isVisible());
    }
    TJournalEntryImpl record;
    TJournalView recordView(record);
    TJournalEntryEditForm* editor = OpenEntry(recordView);
    ASSERT_NE(editor, nullptr);
    Type(QStringLiteral("а12"));
    Press(Qt::Key_Return);
    QStringList asked;
    const auto answer = [&](const QString& button) {
        return ModalWatcher([&asked, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            asked.append(box ? box->text() : QString());
            if (box)
                for (QAbstractButton* each : box->buttons())
                    if (each->text() == button)
                        each->click();
        });
    };
    {
        ModalWatcher watcher = answer(QStringLiteral("Вернуться"));
        Press(Qt::Key_Escape);
        QTest::qWait(50);
    }
    EXPECT_EQ(asked, QStringList{QStringLiteral("Закрыть без записи? Изменения будут потеряны.")});
    ASSERT_TRUE(recordView.EditFrame()->isVisible());
    recordView.EditFrame()->activateWindow();
    editor->DocumentEdit->setFocus();
    Type(QStringLiteral("ПЛ-7"));
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(recordView.EditFrame()->isVisible());
    EXPECT_EQ(Value(QStringLiteral("select document from records where id = 9")).toString(), QStringLiteral("ПЛ-7"));
    EXPECT_EQ(Value(QStringLiteral("select trailer_id from records where id = 9")).toInt(), 2);
    EXPECT_EQ(Value(QStringLiteral("select load from records where id = 9")).toInt(), LOAD_LOADED);
}

// Ctrl+P saves the entry and prints its card; a save refused prints nothing.
TEST_P(EditorKeys, CtrlPSavesThenPrintsTheCard) {
    Books(38000);
    RecordingReporter reporter;
    Form.Reporter = &reporter;
    TJournalEntryImpl record;
    TJournalView recordView(record);
    TJournalEntryEditForm* editor = OpenEntry(recordView);
    ASSERT_NE(editor, nullptr);
    Press(Qt::Key_P, Qt::ControlModifier); // no load state yet: nothing to save, nothing printed
    EXPECT_TRUE(reporter.Actions.isEmpty());
    Type(QStringLiteral("а12"));
    Press(Qt::Key_Return);
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(reporter.Actions, QList<quint8>{REPORT_PRINT});
    EXPECT_EQ(reporter.Netto, QList<int>{23000}); // 38,000 against the empty 15,000
    EXPECT_EQ(Value(QStringLiteral("select netto from records where id = 9")).toInt(), 23000);
    EXPECT_FALSE(recordView.EditFrame()->isVisible());
}

// A selection list takes Insert to add a row and Enter to choose the one under the cursor.
TEST_P(EditorKeys, ASelectionListTakesInsertAndEnter) {
    Books(38000);
    TVYKVehicleImpl tractor;
    TVehicleView tractorView(tractor);
    bool chosen = false;
    tractorView.OnSelected = [&] { chosen = true; };
    tractorView.ShowSelector();
    TDictForm& list = *tractorView.DictForm();
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.DBGrid->setFocus();
    ASSERT_TRUE(list.SelectId(3));
    Press(Qt::Key_Insert);
    ASSERT_EQ(list.Editors.size(), 1u);
    EXPECT_EQ(list.Editors.front()->Entity.Id, 0); // a new vehicle
    list.Editors.front()->EditFrame()->CancelBtnClick();
    list.Editors.clear();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.DBGrid->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(tractor.Id, 3);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(chosen);
}

// The reference editors have the same keys: Enter moves on from box to box, Ctrl+S saves, Esc asks after a change.
TEST_P(EditorKeys, AReferenceEditorTakesTheSameKeys) {
    TVYKDriverImpl driver;
    TDriverView driverView(driver);
    driverView.ShowEditor();
    TEditFrameForm* frame = driverView.EditFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto* editor = static_cast<TVYKDriverEditForm*>(frame->Editor.get());
    editor->SurnameEdit->setFocus();
    Type(QStringLiteral("Сидоров"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Focus(), editor->NameEdit);
    Type(QStringLiteral("Олег"));
    {
        ModalWatcher stay; // "Вернуться" is the safe answer Esc would give it too
        Press(Qt::Key_Escape);
        QTest::qWait(50);
        EXPECT_EQ(stay.Count, 1);
    }
    ASSERT_TRUE(frame->isVisible());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    editor->NameEdit->setFocus();
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(Value(QStringLiteral("select surname || ' ' || name from drivers")).toString(), QStringLiteral("Сидоров Олег"));
}
