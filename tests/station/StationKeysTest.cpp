// The operator's side of the station: a settled weight before a fixation, the keys, the indicator drawn only when
// it changes, and a measurement the lost scales link cut short.
#include "StationKeys.h"

#include "QtPrinters.h"
#include "Shift.h"
#include "StationFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class StationKeys : public ScalesByHandTest {
protected:
    // A platform with the station's window active and the focus in it, as at a weighbridge.
    void PrepareFocused(bool platform = true) {
        Prepare(true, false, platform);
        Station->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Station.get()));
        Station->FixPageControl->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Station->isAncestorOf(QApplication::focusWidget()); }, 2000));
    }
    void ShowMode(int mode) {
        Station->FixPageControl->setCurrentIndex(mode);
        ASSERT_EQ(Station->CurrentMode, mode);
    }
    // A key pressed where the focus is, as the keyboard does.
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // after a question closes, the window takes the focus back when it is active again
        static_cast<void>(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (key < 0x80 || key > 0xFFFF) {
            QTest::keyClick(focus, Qt::Key(key), modifiers);
            return;
        }
        // a letter of another alphabet, which the test library cannot type: the event the keyboard would give
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(QChar(key)));
        QApplication::sendEvent(focus, &press);
    }
    // Answers the question the next key opens with the button of that text; what it asked.
    QString AnswerWith(const QString& button, const std::function<void()>& press) {
        QString asked;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            asked = box->text();
            for (QAbstractButton* each : box->buttons())
                if (each->text() == button)
                    each->click();
        });
        press();
        // the window manager gives the window its activation back; the test platform has none
        if (Station && !Station->isActiveWindow()) {
            Station->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(Station.get()));
        }
        return asked;
    }
};
STATION_TEST_SUITE(StationKeys);

struct TKeyCase {
    const char* Name;
    bool Platform;
    int Mode;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    int Type; // of the measurement afterwards; 0 when nothing was fixed
    int Axles;
};

} // namespace

TEST_P(StationKeys, EachKeyFixesWhatItsButtonFixes) {
    const std::vector<TKeyCase> cases = {
        {"Space fixes the whole vehicle", true, MODE_VEHICLE, Qt::Key_Space, Qt::NoModifier, WEIGHING_VEHICLE, 0},
        {"Space fixes the next axle at the axle page", false, MODE_AXLE, Qt::Key_Space, Qt::NoModifier, WEIGHING_AXLE, 1},
        {"1 presses the first axle-group button", true, MODE_AXLES, Qt::Key_1, Qt::NoModifier, WEIGHING_AXLE, 1},
        {"Shift+2 on the Russian layout: a bogie of two", true, MODE_BOGIE, Qt::Key_QuoteDbl, Qt::ShiftModifier, WEIGHING_BOGIE, 2},
        {"Shift+2 on the US layout", true, MODE_BOGIE, Qt::Key_At, Qt::ShiftModifier, WEIGHING_BOGIE, 2},
        {"Shift+3 as \"№\": a bogie of three", true, MODE_BOGIE, 0x2116, Qt::ShiftModifier, WEIGHING_BOGIE, 3},
        {"Shift+1", true, MODE_BOGIE, Qt::Key_Exclam, Qt::ShiftModifier, WEIGHING_BOGIE, 1},
        {"a digit on the vehicle page fixes nothing", true, MODE_VEHICLE, Qt::Key_1, Qt::NoModifier, 0, 0},
        {"Space on the axle-group page fixes nothing", true, MODE_AXLES, Qt::Key_Space, Qt::NoModifier, 0, 0},
        {"2 before the first axle fixes nothing", true, MODE_AXLES, Qt::Key_2, Qt::NoModifier, 0, 0},
    };
    for (const TKeyCase& key : cases) {
        SCOPED_TRACE(key.Name);
        PrepareFocused(key.Platform);
        ShowMode(key.Mode);
        Weigh(17000);
        Press(key.Key, key.Modifiers);
        EXPECT_EQ(Station->Session.Measurement->Type, key.Type);
        EXPECT_EQ(Station->Session.Measurement->AxleCount, key.Axles);
        Station.reset();
    }
}

// Typing goes where it is typed, and an editor or a selection list keeps its own keys.
TEST_P(StationKeys, KeysLeaveTextBoxesWindowsWithKeysOfTheirOwnAndAMovingWeight) {
    PrepareFocused();
    ShowMode(MODE_VEHICLE);
    Weigh(17000);
    auto* box = new QLineEdit(Station->widget());
    box->show();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 2000));
    Press(Qt::Key_Space);
    EXPECT_EQ(box->text(), QStringLiteral(" "));
    EXPECT_EQ(Station->Session.Measurement->Type, 0);

    auto* own = new QWidget(Station->widget());
    own->setProperty("ownKeys", true);
    auto* button = new QToolButton(own);
    button->setFocusPolicy(Qt::StrongFocus);
    own->show();
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, 2000));
    Press(Qt::Key_Space);
    Press(Qt::Key_F2);
    EXPECT_EQ(Station->Session.Measurement->Type, 0);

    Station->FixPageControl->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Station->FixPageControl->isAncestorOf(QApplication::focusWidget()); }, 2000));
    Station->Scales.Stability.Add(Clock + 10000, 17400); // the platform swings: not settled any more
    Station->UpdateFixButtons();
    EXPECT_FALSE(Station->FixVehicleBtn->isEnabled());
    Press(Qt::Key_Space);
    EXPECT_EQ(Station->Session.Measurement->Type, 0);
    Weigh(17000);
    Press(Qt::Key_Space);
    EXPECT_EQ(Station->Session.Measurement->Type, WEIGHING_VEHICLE);
}

TEST_P(StationKeys, F2AndCtrlSSaveAndEscAsksBeforeTheFixedWeightsGo) {
    PrepareFocused();
    QList<int> saved;
    QObject::connect(Station.get(), &TMeasurerForm::MeasurementSaved, [&](int id) { saved.append(id); });
    ShowMode(MODE_VEHICLE);
    Weigh(17000);
    Press(Qt::Key_Space);
    Press(Qt::Key_F2);
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
    Weigh(18000);
    Press(Qt::Key_Space);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Count(QStringLiteral("measure")), 2);
    EXPECT_EQ(saved, (QList<int>{1, 2})); // each save names its entry, which the main window opens
    Station->EditAfterSave = false; // edit_after_save=0: the operator completes entries later, from the journal
    Weigh(19000);
    Press(Qt::Key_Space);
    Press(Qt::Key_F2);
    EXPECT_EQ(Count(QStringLiteral("measure")), 3);
    EXPECT_EQ(saved, (QList<int>{1, 2}));

    ShowMode(MODE_AXLES);
    Weigh(6000);
    Press(Qt::Key_1);
    Weigh(13000);
    Press(Qt::Key_1);
    ASSERT_EQ(Station->Session.Measurement->AxleCount, 2);
    const QString asked = AnswerWith(QStringLiteral("Продолжить взвешивание"), [] { Press(Qt::Key_Escape); });
    EXPECT_EQ(asked, QStringLiteral("Сбросить измерение? Зафиксированы оси 1–2 — эти веса будут потеряны.")) << asked.toStdString();
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 2);
    EXPECT_FALSE(AnswerWith(QStringLiteral("Сбросить"), [] { Press(Qt::Key_Escape); }).isEmpty());
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 0);
    EXPECT_EQ(Station->Session.MeasuringMode, -1);
    EXPECT_EQ(Count(QStringLiteral("measure")), 3);
}

// Nobody signed in: a key fixes nothing and saves nothing, and says who must sign in first; signed in, it works.
TEST_P(StationKeys, NobodySignedInFixesAndSavesNothing) {
    PrepareFocused();
    ShowMode(MODE_VEHICLE);
    Weigh(17000);
    Press(Qt::Key_Space);
    ASSERT_EQ(Station->Session.Measurement->Type, WEIGHING_VEHICLE);
    const TOperator signedIn = *TShift::Current().Operator();
    TShift::Current().End();
    const QString asked = AnswerWith(QStringLiteral("OK"), [] { Press(Qt::Key_F2); });
    EXPECT_EQ(asked, QStringLiteral("Никто не вошёл: войдите («Смена» → «Сменить весовщика»), чтобы взвесить.")) << asked.toStdString();
    EXPECT_EQ(Count(QStringLiteral("measure")), 0);
    Station->ResetMeasurement();
    Weigh(18000);
    EXPECT_FALSE(AnswerWith(QStringLiteral("OK"), [] { Press(Qt::Key_Space); }).isEmpty());
    EXPECT_EQ(Station->Session.Measurement->Type, 0);
    TShift::Current().Begin(signedIn);
    Press(Qt::Key_Space);
    Press(Qt::Key_F2);
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
}

// With fixation of a stable weight only (the default), a swinging weight cannot be fixed and a fixation stores
// the mean of the settled window, not the last sample; without it, any weight above zero is fixed as polled.
TEST_P(StationKeys, OnlyASettledWeightIsFixedAndThenItsMean) {
    struct TCase {
        bool StableOnly;
        bool EnabledWhileMoving;
        int Stored;
    };
    // stored to the division of 10 kg: the mean 41 008.7 as 41 010, the last sample 41 020 as it is
    for (const TCase& setting : {TCase{true, false, 41010}, TCase{false, true, 41020}}) {
        SCOPED_TRACE(setting.StableOnly ? "fix_stable_only=1" : "fix_stable_only=0");
        Prepare(true, false, true);
        Station->Scales.FixStableOnly = setting.StableOnly;
        Station->Scales.Stability.SetLimits(1500, 20);
        ShowMode(MODE_VEHICLE);
        Station->Scales.CurrentWeight = 41300;
        Station->Scales.Stability.Add(0, 41000);
        Station->Scales.Stability.Add(150, 41300);
        Station->FixTimerTimer();
        EXPECT_EQ(Station->FixVehicleBtn->isEnabled(), setting.EnabledWhileMoving);
        Station->Scales.Stability.Clear();
        for (const auto& [ms, kg] : {std::pair{1000, 41000}, {1750, 41006}, {2500, 41020}})
            Station->Scales.Stability.Add(ms, kg);
        Station->Scales.CurrentWeight = 41020;
        Station->FixTimerTimer();
        EXPECT_TRUE(Station->FixVehicleBtn->isEnabled());
        Station->FixVehicleBtn->click();
        ASSERT_TRUE(Station->Session.Measurement->VehicleWeighing);
        EXPECT_EQ(Station->Session.Measurement->VehicleWeighing->Weight, setting.Stored);
        Station.reset();
    }
}

// A poll that brings what the indicator already shows draws nothing; a new weight or the weight settling does.
TEST_P(StationKeys, TheIndicatorIsRepaintedOnlyWhenWhatItShowsChanges) {
    Prepare(true, false, true);
    Station->Scales.PollTimer.start(3600 * 1000); // polling counts as on; the polls are made by hand
    int paints = 0;
    struct PaintCounter : QObject {
        int* Count;
        explicit PaintCounter(int* count) : Count(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*Count;
            return false;
        }
    } counter(&paints);
    Station->Indicator->installEventFilter(&counter);
    qint64 now = 0; // the polls come 10 ms apart on the station's clock, whatever the machine's load
    Station->Scales.Clock = [&now] { return now; };
    const auto pollTwelveTimes = [&](int weight) {
        for (int i = 0; i < 12; ++i) {
            Station->Scales.WeightPolled(false, weight);
            now += 10;
            QTest::qWait(5);
        }
    };
    QTest::qWait(50);
    paints = 0;
    pollTwelveTimes(25000);
    EXPECT_EQ(paints, 1); // the new weight, marked moving
    EXPECT_EQ(Station->Indicator->Look().Mark, 2);
    now += Station->Scales.Stability.WindowMs;
    pollTwelveTimes(25000);
    EXPECT_EQ(paints, 2); // settled: the mark changed
    EXPECT_EQ(Station->Indicator->Look().Mark, 1);
    pollTwelveTimes(25030); // settled still: the mean the figure shows moves to the next division once
    EXPECT_EQ(paints, 3); // a new figure
    Station->Scales.WeightPolled(true, 25030);
    QTest::qWait(20);
    EXPECT_EQ(paints, 4); // the alert turns it red
}

// The link went down after the first axles were fixed: the status text stays, a plain line says what it means,
// and "записать" asks, naming what was fixed, before it saves a vehicle that may be half weighed.
TEST_P(StationKeys, ASaveAfterTheLinkDroppedMidVehicleAsksNamingWhatWasFixed) {
    Prepare(true, false, true);
    ShowMode(MODE_AXLES);
    Weigh(6000);
    Station->AxleGroupBtnClick(0);
    Weigh(13000);
    Station->AxleGroupBtnClick(0);
    Station->Scales.OnServerMessage(Zuna::WM_ZUNA_STATE, 2, 0); // the scales link is lost; the server reconnects
    EXPECT_EQ(Station->InfoLbl->text(), QStringLiteral("Связь с весами потеряна. Восстановление связи..."));
    EXPECT_TRUE(Station->LinkPlainLbl->isVisible());
    EXPECT_EQ(Station->LinkPlainLbl->text(), QStringLiteral("весы не на связи"));

    QString asked = AnswerWith(QStringLiteral("Не записывать"), [this] { Station->SaveBtn->click(); });
    EXPECT_TRUE(asked.contains(QStringLiteral("зафиксированы оси 1–2, всего %1 т").arg(QLocale(QLocale::Russian).toString(13.0, 'f', 2))))
        << asked.toStdString();
    EXPECT_EQ(Count(QStringLiteral("measure")), 0);
    EXPECT_EQ(Station->Session.Measurement->AxleCount, 2);

    // back, and the operator went on with the vehicle: the vehicle may have rolled on meanwhile, so the question
    // stays and says where the link broke
    Station->Scales.OnServerMessage(Zuna::WM_ZUNA_STATE, 1, 0);
    EXPECT_FALSE(Station->LinkPlainLbl->isVisible());
    Weigh(14500);
    Station->AxleGroupBtnClick(1);
    asked = AnswerWith(QStringLiteral("Записать"), [this] { Station->SaveBtn->click(); });
    EXPECT_TRUE(asked.contains(QStringLiteral("зафиксированы оси 1–3 (связь прервалась после оси 2)"))) << asked.toStdString();
    EXPECT_EQ(Count(QStringLiteral("measure")), 1);
    // a new vehicle after the save is a measurement of its own: nothing to ask
    Weigh(6000);
    Station->AxleGroupBtnClick(0);
    Weigh(13000);
    Station->AxleGroupBtnClick(0);
    asked = AnswerWith(QStringLiteral("Не записывать"), [this] { Station->SaveBtn->click(); });
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("measure")), 2);

    // lost again after a fixation, and saved all the same when the operator says so
    Weigh(6000);
    Station->AxleGroupBtnClick(0);
    Weigh(12000);
    Station->AxleGroupBtnClick(0);
    Station->Scales.OnConnectionLost();
    asked = AnswerWith(QStringLiteral("Записать"), [this] { Station->SaveBtn->click(); });
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("measure")), 3);

    // a vehicle weighed whole is complete with its one fixation
    Station->Scales.LinkState = LINK_SERVER | LINK_SCALES;
    Station->RefreshModes();
    ShowMode(MODE_VEHICLE);
    Weigh(30000);
    Station->FixVehicleBtn->click();
    Station->Scales.OnConnectionLost();
    asked = AnswerWith(QStringLiteral("Не записывать"), [this] { Station->SaveBtn->click(); });
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("measure")), 4);
}

// F5–F9 choose the weighing mode, as the tabs do; a mode that cannot be chosen now is refused as its tab is.
TEST_P(StationKeys, FunctionKeysChooseTheWeighingMode) {
    PrepareFocused();
    // a platform: the axle-by-axle page is not offered (its tab is disabled), F5 leaves the mode as it is
    const std::pair<int, int> keys[] = {{Qt::Key_F7, MODE_AXLES}, {Qt::Key_F8, MODE_BOGIE}, {Qt::Key_F6, MODE_VEHICLE},
                                        {Qt::Key_F5, MODE_VEHICLE}, {Qt::Key_F7, MODE_AXLES}};
    for (const auto& [key, mode] : keys) {
        Press(key);
        EXPECT_EQ(Station->CurrentMode, mode) << key;
        EXPECT_EQ(Station->FixPageControl->currentIndex(), mode) << key;
    }
    EXPECT_TRUE(Station->FixPageControl->tabToolTip(MODE_BOGIE).endsWith(QStringLiteral("(F8)")));
    // a tab the station disabled stays unchosen by its key as well
    Station->FixPageControl->setTabEnabled(MODE_VEHICLE, false);
    Press(Qt::Key_F6);
    EXPECT_EQ(Station->CurrentMode, MODE_AXLES);
}
