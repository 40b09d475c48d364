/*
 * Builds the window of the simulated scales server and wires each control straight to TZunaServer.
 * The manual weight and its noise timer set the server's weight. The vehicle group reads its
 * fields only when the button starts a roll through RollVehicle. The capability checkboxes and
 * spin boxes rewrite Server.Settings on every change. The server's Changed signal refreshes the
 * weight and state labels, and OptionsRequested brings the window forward. The manual weight and a
 * rolling vehicle exclude each other: editing the weight stops the vehicle, starting a vehicle
 * zeroes the weight edit with its signals blocked, and the noise tick does nothing while a vehicle
 * rolls.
 */
#include "ServerWindow.h"

#include "ZunaServer.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>


TServerWindow::TServerWindow(TZunaServer& server, QWidget* parent) : QWidget(parent), Server(server) {
    setWindowTitle(QStringLiteral("ZUNA — сервер весов (имитатор)"));
    // closing the window hides it; the server goes on serving until it is told to end
    QApplication::setQuitOnLastWindowClosed(false);
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* serverMenu = menu->addMenu(QStringLiteral("Сервер"));
    QAction* quit = serverMenu->addAction(QStringLiteral("Завершить работу сервера"));
    quit->setObjectName(QStringLiteral("QuitMI"));
    quit->setShortcut(QKeySequence::Quit);
    // The menu item and the standard Quit shortcut end the event loop. Closing the window does
    // not.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    layout->setMenuBar(menu);

    WeightLbl = new QLabel(this);
    QFont big = WeightLbl->font();
    big.setPointSize(24);
    big.setBold(true);
    WeightLbl->setFont(big);
    WeightLbl->setAlignment(Qt::AlignRight);
    StateLbl = new QLabel(this);
    layout->addWidget(WeightLbl);
    layout->addWidget(StateLbl);

    auto* manual = new QGroupBox(QStringLiteral("Вес вручную"), this);
    auto* manualLayout = new QHBoxLayout(manual);
    WeightEdit = new QSpinBox(manual);
    WeightEdit->setObjectName(QStringLiteral("WeightEdit"));
    // Negative weights are allowed, from -100000 to 200000 kg, in steps of 500.
    WeightEdit->setRange(-100000, 200000);
    WeightEdit->setSingleStep(500);
    WeightEdit->setSuffix(QStringLiteral(" кг"));
    manualLayout->addWidget(WeightEdit);
    manualLayout->addWidget(new QLabel(QStringLiteral("шум ±"), manual));
    NoiseEdit = new QSpinBox(manual);
    NoiseEdit->setObjectName(QStringLiteral("NoiseEdit"));
    NoiseEdit->setRange(0, 5000);
    NoiseEdit->setSingleStep(10);
    NoiseEdit->setSuffix(QStringLiteral(" кг"));
    manualLayout->addWidget(NoiseEdit);
    // Any change by hand, even one arrow click, first stops a rolling vehicle, so the two weights
    // never mix on the server.
    connect(WeightEdit, &QSpinBox::valueChanged, this, [this](int kg) {
        Server.StopVehicle();
        Server.SetWeight(kg);
    });
    // The timer runs only while the noise is above 0. The noise starts at 0, so the timer starts
    // stopped.
    NoiseTimer.setInterval(100);
    connect(&NoiseTimer, &QTimer::timeout, this, &TServerWindow::ShakeManualWeight);
    connect(NoiseEdit, &QSpinBox::valueChanged, this, [this](int noise) {
        if (noise > 0)
            NoiseTimer.start();
        else
            NoiseTimer.stop();
    });
    // two columns, so that the window fits a 1366×768 screen beside the station
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    layout->addLayout(columns);
    left->addWidget(manual);

    auto* vehicle = new QGroupBox(QStringLiteral("Транспортное средство"), this);
    auto* vehicleLayout = new QFormLayout(vehicle);
    // Joins numbers with spaces, the form Integers and Reals split again: {6000, 8000} becomes
    // "6000 8000".
    const auto joined = [](const auto& values) {
        QStringList texts;
        for (const auto value : values)
            texts.append(QString::number(value));
        return texts.join(QLatin1Char(' '));
    };
    AxlesEdit = new QLineEdit(joined(Server.RolledVehicle.AxleWeights), vehicle);
    SpacingsEdit = new QLineEdit(joined(Server.RolledVehicle.AxleSpacings), vehicle);
    for (QLineEdit* edit : {AxlesEdit, SpacingsEdit}) // wide enough for the default and then some
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->text() + QStringLiteral(" 00000 00000")));
    LengthEdit = new QDoubleSpinBox(vehicle);
    // These four fields are not connected to the server. StartVehicle reads them, with the axle
    // and spacing fields, only when a vehicle is started.
    LengthEdit->setRange(0.5, 40);
    LengthEdit->setValue(Server.RolledScales.Length);
    LengthEdit->setSuffix(QStringLiteral(" м"));
    SpeedEdit = new QDoubleSpinBox(vehicle);
    SpeedEdit->setRange(0.1, 5);
    SpeedEdit->setValue(Server.RolledScales.Speed);
    SpeedEdit->setSuffix(QStringLiteral(" м/с"));
    // the plate the cameras show on the vehicle; it is the vehicle's at once, rolling or not
    PlateEdit = new QLineEdit(Server.Plate(), vehicle);
    PlateEdit->setObjectName(QStringLiteral("PlateEdit"));
    PlateEdit->setPlaceholderText(QStringLiteral("А123ВС 77"));
    // Fires on every keystroke with the text trimmed, so " А123ВС " reaches the server as
    // "А123ВС".
    connect(PlateEdit, &QLineEdit::textChanged, this,
            [this](const QString& plate) { Server.SetPlate(plate.trimmed()); });
    vehicleLayout->addRow(QStringLiteral("Номер"), PlateEdit);
    vehicleLayout->addRow(QStringLiteral("Нагрузки на оси, кг"), AxlesEdit);
    vehicleLayout->addRow(QStringLiteral("Расстояния между осями, м"), SpacingsEdit);
    vehicleLayout->addRow(QStringLiteral("Длина весов"), LengthEdit);
    vehicleLayout->addRow(QStringLiteral("Скорость"), SpeedEdit);
    SwingEdit = new QSpinBox(vehicle);
    SwingEdit->setObjectName(QStringLiteral("SwingEdit"));
    SwingEdit->setRange(0, 10000);
    SwingEdit->setSingleStep(50);
    SwingEdit->setSuffix(QStringLiteral(" кг"));
    // The range is set before the value because a spin box's default maximum would otherwise clamp
    // a larger server value. The same order holds for SettleEdit.
    SwingEdit->setValue(Server.RolledScales.SwingKg);
    SettleEdit = new QDoubleSpinBox(vehicle);
    SettleEdit->setRange(0.1, 10);
    SettleEdit->setSuffix(QStringLiteral(" с"));
    SettleEdit->setValue(Server.RolledScales.SwingSeconds);
    vehicleLayout->addRow(QStringLiteral("Раскачка платформы"), SwingEdit);
    vehicleLayout->addRow(QStringLiteral("Успокоение за"), SettleEdit);
    auto* run = new QPushButton(QStringLiteral("Заехать на весы"), vehicle);
    vehicleLayout->addRow(run);
    connect(run, &QPushButton::clicked, this, &TServerWindow::StartVehicle);
    columns->addWidget(vehicle);

    auto* settings = new QGroupBox(QStringLiteral("Весы"), this);
    auto* settingsLayout = new QFormLayout(settings);
    StaticBox = new QCheckBox(QStringLiteral("статическое взвешивание"), settings);
    AutoBox = new QCheckBox(QStringLiteral("автоматическое взвешивание"), settings);
    PlatformBox = new QCheckBox(QStringLiteral("платформа (несколько осей сразу)"), settings);
    VersionEdit = new QSpinBox(settings);
    // The protocol version may be any non-negative int.
    VersionEdit->setRange(0, 0x7fffffff);
    AlertEdit = new QSpinBox(settings);
    AlertEdit->setRange(0, 1000000);
    AlertEdit->setSuffix(QStringLiteral(" кг"));
    settingsLayout->addRow(StaticBox);
    settingsLayout->addRow(AutoBox);
    settingsLayout->addRow(PlatformBox);
    settingsLayout->addRow(QStringLiteral("Версия протокола"), VersionEdit);
    settingsLayout->addRow(QStringLiteral("Перегруз свыше"), AlertEdit);

    auto* buttons = new QHBoxLayout;
    auto* connectBtn = new QPushButton(QStringLiteral("Подключить весы"), settings);
    auto* disconnectBtn = new QPushButton(QStringLiteral("Отключить весы"), settings);
    buttons->addWidget(connectBtn);
    buttons->addWidget(disconnectBtn);
    settingsLayout->addRow(buttons);
    connect(connectBtn, &QPushButton::clicked, &Server, &TZunaServer::ConnectScales);
    connect(disconnectBtn, &QPushButton::clicked, &Server, &TZunaServer::DisconnectScales);
    left->addWidget(settings);
    left->addStretch();
    auto* note = new QLabel(QStringLiteral("Станция узнаёт возможности весов при подключении: изменения "
                                           "вступят в силу, когда станция подключится снова."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    // The server's settings are loaded into the controls before the toggled and valueChanged
    // connections, so loading them does not write them straight back through ApplySettings.
    StaticBox->setChecked(Server.Settings.Static);
    AutoBox->setChecked(Server.Settings.Auto);
    PlatformBox->setChecked(Server.Settings.Platform);
    VersionEdit->setValue(int(Server.Settings.Version));
    AlertEdit->setValue(Server.Settings.AlertWeight);
    for (QCheckBox* box : {StaticBox, AutoBox, PlatformBox})
        connect(box, &QCheckBox::toggled, this, &TServerWindow::ApplySettings);
    for (QSpinBox* edit : {VersionEdit, AlertEdit})
        connect(edit, &QSpinBox::valueChanged, this, &TServerWindow::ApplySettings);

    connect(&Server, &TZunaServer::Changed, this, &TServerWindow::ShowState);
    // Shows the window even when it was hidden by closing it or minimised.
    connect(&Server, &TZunaServer::OptionsRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    // Fills the labels once, before the server first reports a change.
    ShowState();
}

// Copies all five controls whichever one changed. Server.Settings then always matches the window.
void TServerWindow::ApplySettings() {
    Server.Settings.Static = StaticBox->isChecked();
    Server.Settings.Auto = AutoBox->isChecked();
    Server.Settings.Platform = PlatformBox->isChecked();
    Server.Settings.Version = VersionEdit->value();
    Server.Settings.AlertWeight = AlertEdit->value();
}

void TServerWindow::StartVehicle() {
    // Tokens that are not numbers are dropped: "6000 x 8000" gives the axles {6000, 8000}. Missing
    // spacings are filled in by the simulator.
    TVehicleSimulator::Vehicle vehicle{TVehicleSimulator::Integers(AxlesEdit->text()), TVehicleSimulator::Reals(SpacingsEdit->text())};
    TVehicleSimulator::Scales scales;
    scales.Length = LengthEdit->value();
    scales.Speed = SpeedEdit->value();
    scales.SwingKg = SwingEdit->value();
    scales.SwingSeconds = SettleEdit->value();
    {
        const QSignalBlocker quiet(WeightEdit); // the weight by hand is off the scales while the vehicle rolls
        // Without the blocker the valueChanged handler would call StopVehicle and SetWeight(0) on
        // its own. Only the edit shows 0, and after the roll the noise tick keeps the weight at 0.
        WeightEdit->setValue(0);
    }
    Server.RollVehicle(vehicle, scales);
}

void TServerWindow::ShakeManualWeight() {
    if (Server.VehicleRolling())
        return; // the vehicle's weight is not the one put on by hand
    const int noise = NoiseEdit->value();
    const int base = WeightEdit->value();
    // A zero base stays exactly 0, so an empty platform does not flicker. Otherwise the weight is
    // uniform within ±noise: base 20000 and noise 50 give 19950 to 20050, as bounded excludes its
    // upper end.
    Server.SetWeight(base == 0 ? 0 : base + QRandomGenerator::global()->bounded(-noise, noise + 1));
}

void TServerWindow::ShowState() {
    // States outside 0..2 are clamped to the nearest text: -1 shows "disconnected", 5 shows
    // "connecting". Any mode other than 1 shows as static.
    static const char* const states[] = {"весы отключены", "весы подключены", "подключение весов…"};
    // The Russian locale groups thousands, so 25000 shows as "25 000 кг" whatever the system
    // locale.
    WeightLbl->setText(QLocale(QLocale::Russian).toString(Server.Weight()) + QStringLiteral(" кг"));
    StateLbl->setText(QStringLiteral("%1; станций: %2; режим: %3")
                          .arg(QString::fromUtf8(states[qBound(0, Server.ScalesState(), 2)]))
                          .arg(Server.StationCount())
                          .arg(Server.Mode() == 1 ? QStringLiteral("автоматический") : QStringLiteral("статический")));
}
