#include "MainForm.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "StationFixture.h"

#include <QMenuBar>
#include <QTreeWidget>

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
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Весы"), QStringLiteral("&Справочники"), QStringLiteral("&Оформление"), QStringLiteral("&Помощь")}));

    mainForm->show(); // the real main window offers the form services from here on
    QTest::qWait(50);
    EXPECT_EQ(Station->parentWidget(), mainForm.get());
    EXPECT_EQ(mainForm->dockWidgetArea(Station.get()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(Station->isFloating());
    EXPECT_TRUE(Station->isVisible());
    EXPECT_NE(Station->WindowHandle(), created); // re-parented: a new handle, announced to the server
    EXPECT_EQ(Station->LastHandle, Station->WindowHandle());
    EXPECT_GT(Station->y(), mainForm->LeftPanel->y()); // below the navigator
    EXPECT_TRUE(QTest::qWaitFor([this] { return (Station->LinkState & LINK_SCALES) != 0; }, 5000));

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
        EXPECT_TRUE(QTest::qWaitFor([this] { return (Station->LinkState & LINK_SCALES) != 0; }, 5000));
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

// The station's keys work from anywhere in the main window, with the station docked or floating out of it.
TEST_P(MainWindowStation, TheStationsKeysWorkFromTheMainWindowDockedOrFloating) {
    ProgramFolder folder;
    folder.CreateDatabase();
    folder.WriteFile(QStringLiteral("config/config.ini"), "[zuna]\nserver=" + QByteArray(ZUNASRV_PATH) +
                                                              "\nrunparam=-start --no-window\n[station]\nstable_ms=300\nmode=1\n");
    ModalWatcher none;
    auto mainForm = std::make_unique<TMainForm>(folder.Path());
    Station = std::make_unique<TMeasurerForm>(*mainForm->ConfigIni, mainForm->MainMenuRef);
    mainForm->AttachStation(Station.get());
    mainForm->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->LinkState & LINK_SCALES) != 0; }, 5000));
    ASSERT_TRUE(Control.Connect());
    int weight = 20000;
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        Station->setFloating(floating);
        mainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainForm.get()));
        mainForm->NavigatorTreeView->setEnabled(true);
        mainForm->NavigatorTreeView->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == mainForm->NavigatorTreeView; }, 2000));
        SetWeight(weight += 1000);
        QTest::keyClick(mainForm->NavigatorTreeView, Qt::Key_Space);
        EXPECT_EQ(Station->Measurement->Type, WEIGHING_VEHICLE);
        QList<int> saved;
        const auto connection =
            QObject::connect(Station.get(), &TMeasurerForm::MeasurementSaved, [&](int id) { saved.append(id); });
        QTest::keyClick(mainForm->NavigatorTreeView, Qt::Key_F2);
        QObject::disconnect(connection);
        EXPECT_EQ(Station->Measurement->Type, 0);
        EXPECT_EQ(saved.size(), 1);
    }
    Station.reset();
}
