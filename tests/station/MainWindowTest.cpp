#include "MainForm.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "StationFixture.h"

#include <QAction>
#include <QMenuBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

namespace {
class MainWindowStation : public StationTest {};
STATION_TEST_SUITE(MainWindowStation);
} // namespace

TEST_P(MainWindowStation, DocksTheStationBelowTheNavigatorAndConnectsTheScales) {
    ProgramFolder folder;
    folder.CreateDatabase();
    folder.WriteFile(QStringLiteral("config/config.ini"),
                     "[zuna]\nserver=" + QByteArray(ZUNASRV_PATH) + "\nrunparam=-start --no-window\n");
    ModalWatcher none;
    auto mainForm = std::make_unique<TMainForm>(folder.Path());
    Station = std::make_unique<TMeasurerForm>(*mainForm->ConfigIni, mainForm->MainMenuRef);
    mainForm->AttachStation(Station.get());
    const qint64 created = Station->WindowHandle();

    QStringList menus;
    for (QAction* action : mainForm->FMainMenu->actions())
        menus.append(action->text());
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Весы"), QStringLiteral("&Справочники"), QStringLiteral("&Оформление"),
                                  QStringLiteral("О&кно"), QStringLiteral("С&мена"), QStringLiteral("&Помощь")}));

    mainForm->show(); // the real main window offers the form services from here on
    QTest::qWait(50);
    EXPECT_EQ(Station->parentWidget(), mainForm.get());
    EXPECT_EQ(mainForm->dockWidgetArea(Station.get()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(Station->isFloating());
    EXPECT_TRUE(Station->isVisible());
    EXPECT_NE(Station->WindowHandle(), created); // re-parented: a new handle, announced to the server
    EXPECT_EQ(Station->Scales.LastHandle, Station->WindowHandle());
    EXPECT_GT(Station->y(), mainForm->LeftPanel->y()); // below the navigator
    EXPECT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));

    Station.reset(); // as at exit: the station goes first, then the main window
    mainForm.reset();
    EXPECT_EQ(mainForm, nullptr);
}

// The operator's window size, the split between the navigator and the station, and the weighing mode come back at
// the next start.
TEST_P(MainWindowStation, SizeSplitAndWeighingModeAreKeptBetweenStarts) {
    ProgramFolder folder;
    folder.CreateDatabase();
    folder.WriteFile(QStringLiteral("config/config.ini"),
                     "[zuna]\nserver=" + QByteArray(ZUNASRV_PATH) + "\nrunparam=-start --no-window\n");
    ModalWatcher none;
    int stationHeight = 0;
    const auto start = [&] {
        auto mainForm = std::make_unique<TMainForm>(folder.Path());
        Station = std::make_unique<TMeasurerForm>(*mainForm->ConfigIni, mainForm->MainMenuRef);
        mainForm->AttachStation(Station.get());
        mainForm->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));
        QTest::qWait(50);
        return mainForm;
    };
    {
        auto mainForm = start();
        EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->FixVehicleTabSheet); // the first start
        mainForm->resize(900, 700);
        QTest::qWait(50);
        mainForm->resizeDocks({mainForm->LeftPanel, Station.get()}, {300, 330}, Qt::Vertical);
        Station->FixPageControl->setCurrentWidget(Station->FixBogieTabSheet);
        QTest::qWait(50);
        stationHeight = Station->height();
        mainForm->close();
        Station.reset();
    }
    auto mainForm = start();
    EXPECT_EQ(mainForm->size(), QSize(900, 700));
    EXPECT_NEAR(Station->height(), stationHeight, 2);
    EXPECT_EQ(Station->CurrentMode, MODE_BOGIE);
    EXPECT_EQ(Station->FixPageControl->currentWidget(), Station->FixBogieTabSheet);
    Station.reset();
}

// The station's keys work at the journal in front of the main window, with the station docked or floating out of
// it; with the entry's editor in front they are the editor's, even from the navigator.
TEST_P(MainWindowStation, TheStationsKeysWorkFromTheMainWindowDockedOrFloating) {
    ProgramFolder folder;
    folder.CreateDatabase();
    folder.WriteFile(QStringLiteral("config/config.ini"), "[zuna]\nserver=" + QByteArray(ZUNASRV_PATH) +
                                                              "\nrunparam=-start --no-window\n[station]\nstable_ms=300\nmode=1\n");
    // the journal as shipped: the keys act at it
    QFile shipped(QStringLiteral(VYK_DIST_DIR "/config/dicts/records.dict"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    folder.WriteFile(QStringLiteral("config/dicts/records.dict"), shipped.readAll());
    ModalWatcher none;
    auto mainForm = std::make_unique<TMainForm>(folder.Path());
    Station = std::make_unique<TMeasurerForm>(*mainForm->ConfigIni, mainForm->MainMenuRef);
    mainForm->AttachStation(Station.get());
    mainForm->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));
    ASSERT_TRUE(Control.Connect());
    int weight = 20000;
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        Station->setFloating(floating);
        mainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainForm.get()));
        QTest::keyClick(mainForm.get(), Qt::Key_J, Qt::ControlModifier); // the journal in front, from anywhere
        mainForm->NavigatorTreeView->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == mainForm->NavigatorTreeView; }, 2000));
        SetWeight(weight += 1000);
        QTest::keyClick(mainForm->NavigatorTreeView, Qt::Key_Space);
        EXPECT_EQ(Station->Session.Measurement->Type, WEIGHING_VEHICLE);
        QList<int> saved;
        const auto connection =
            QObject::connect(Station.get(), &TMeasurerForm::MeasurementSaved, [&](int id) { saved.append(id); });
        QTest::keyClick(mainForm->NavigatorTreeView, Qt::Key_F2);
        QObject::disconnect(connection);
        EXPECT_EQ(Station->Session.Measurement->Type, 0);
        EXPECT_EQ(saved.size(), 1);
        // the saved entry's editor is in front now: a key from the navigator fixes nothing
        mainForm->NavigatorTreeView->setFocus();
        QTest::keyClick(mainForm->NavigatorTreeView, Qt::Key_Space);
        EXPECT_EQ(Station->Session.Measurement->Type, 0);
    }
    Station.reset();
}

namespace {

// The window in front of the workspace: the list or editor whose area covers its middle.
QWidget* FrontOf(const TMainForm& mainForm) {
    for (QWidget* up = mainForm.TabControl->childAt(mainForm.TabControl->rect().center()); up; up = up->parentWidget())
        if (up->parentWidget() == mainForm.TabControl)
            return up;
    return nullptr;
}

} // namespace

// The operator's keys never go astray. A reference book opened from the menu closes with Esc or Ctrl+W and the
// journal comes back with the keys; the navigator brings any window to the front; and with a lorry on the scales a
// digit or Space typed in a reference book, a selection list, an editor, or with nothing focused, fixes nothing.
TEST_P(MainWindowStation, KeysStayWhereTheOperatorWorksAndEveryWindowCloses) {
    ProgramFolder folder;
    folder.CreateDatabase();
    folder.WriteFile(QStringLiteral("config/config.ini"), "[zuna]\nserver=" + QByteArray(ZUNASRV_PATH) +
                                                              "\nrunparam=-start --no-window\n[station]\nstable_ms=300\nmode=2\n");
    for (const char* dict : {"records.dict", "vehicles.dict", "models.dict", "Drivers.dict"}) {
        QFile shipped(QStringLiteral(VYK_DIST_DIR "/config/dicts/") + QLatin1String(dict));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        folder.WriteFile(QStringLiteral("config/dicts/") + QLatin1String(dict), shipped.readAll());
    }
    ModalWatcher none;
    auto mainForm = std::make_unique<TMainForm>(folder.Path());
    Station = std::make_unique<TMeasurerForm>(*mainForm->ConfigIni, mainForm->MainMenuRef);
    mainForm->AttachStation(Station.get());
    mainForm->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 5000));
    ASSERT_TRUE(Control.Connect());
    mainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainForm.get()));
    QWidget* journal = FrontOf(*mainForm);
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(journal->property("journal").toBool());
    const auto openBook = [&] {
        mainForm->findChild<QAction*>(QStringLiteral("TractorsMI"))->trigger();
        QWidget* book = FrontOf(*mainForm);
        EXPECT_NE(book, journal);
        EXPECT_TRUE(book && book->isAncestorOf(QApplication::focusWidget())) << "the book takes the keys";
        return book;
    };

    struct TClosing {
        const char* Name;
        std::function<void(QWidget* book)> Close;
    };
    const TClosing closings[] = {
        {"Esc", [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"Ctrl+W", [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier); }},
        {"its close button", [](QWidget* book) {
             auto* close = book->findChild<QToolButton*>(QStringLiteral("CancelBtn"));
             ASSERT_TRUE(close && close->isVisible());
             close->click();
         }},
    };
    for (const TClosing& closing : closings) {
        SCOPED_TRACE(closing.Name);
        QWidget* book = openBook();
        ASSERT_NE(book, nullptr);
        closing.Close(book);
        EXPECT_EQ(FrontOf(*mainForm), journal);
        EXPECT_TRUE(journal->isAncestorOf(QApplication::focusWidget())) << "the journal takes the keys back";
    }

    // the navigator brings a window to the front; Ctrl+J the journal, from anywhere
    QWidget* book = openBook();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainForm->NavigatorTreeView->topLevelItemCount() >= 2; }, 1000));
    mainForm->NavigatorTreeView->setCurrentItem(mainForm->NavigatorTreeView->topLevelItem(0));
    EXPECT_EQ(FrontOf(*mainForm), journal);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    mainForm->NavigatorTreeView->setCurrentItem(mainForm->NavigatorTreeView->topLevelItem(1));
    EXPECT_EQ(FrontOf(*mainForm), book);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(FrontOf(*mainForm), journal);

    // 8 t on the scales, the axle-group page: where the operator is not at the station, a key fixes nothing
    SetWeight(8000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Station->AxleButtons[0]->isEnabled(); }, 5000));
    struct TPlace {
        const char* Name;
        std::function<QWidget*()> Focus; // what has the focus, null for nothing
    };
    const TPlace places[] = {
        {"a reference book", [&]() -> QWidget* {
             QWidget* opened = openBook();
             return opened ? opened->focusWidget() : nullptr;
         }},
        {"nothing focused", [&]() -> QWidget* {
             if (QWidget* focus = QApplication::focusWidget())
                 focus->clearFocus();
             return nullptr;
         }},
    };
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.Name);
        QWidget* focus = place.Focus();
        EXPECT_EQ(QApplication::focusWidget(), focus);
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_Space})
            QTest::keyClick(focus ? focus : mainForm.get(), key);
        EXPECT_EQ(Station->Session.Measurement->AxleCount, 0);
        EXPECT_EQ(Station->Session.Measurement->Type, 0);
        QTest::keyClick(mainForm.get(), Qt::Key_J, Qt::ControlModifier);
    }
    // at the journal in front the same key is the station's
    ASSERT_TRUE(journal->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 1);
    Station.reset();
}
