/*
 * Runs the weighing station's dock: a weight indicator, a tab per measuring mode with its fix
 * buttons, an axle strip, and the save and reset buttons, all over one TScalesLink and one
 * TWeighingSession. Changes of link state run RefreshModes, which decides which mode tabs are
 * shown and which one is current. Each weight poll re-enables the fix buttons and repaints the
 * indicator. A press goes through AddFixedWeighing and then FixationDone, which locks fixing for
 * the FixTimer interval, orders a camera shot tagged with the weighing id, and refreshes the
 * modes. Saving or resetting clears the session and refreshes again.
 */
#include "MeasurerForm.h"

#include "AuditedFile.h"
#include "AuditTrail.h"
#include "PermittedAct.h"

#include "AxleGroups.h"
#include "AxleStrip.h"
#include "Fonts.h"
#include "IndicatorView.h"
#include "IniFile.h"
#include "Logger.h"
#include "PaintBox.h"
#include "Question.h"
#include "StationKeys.h"
#include "StationPictures.h"
#include "Tonnes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The station's buttons follow the mouse: hovering them explains them.
QToolButton* StationButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint = {}) {
    // Mouse tracking lets eventFilter receive MouseMove while no mouse button is held, so hovering
    // alone is enough to run the hover handlers.
    QToolButton* button = GlyphButton(parent, name, glyph, hint);
    button->setMouseTracking(true);
    return button;
}

// The page is created without a parent; addTab in CreateModePages takes it over. The object name
// is the only thing it carries until then.
QWidget* Page(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    return page;
}

// The scales server started when none answers: a relative name means a file of the program folder, never of
// whatever folder happens to be current.
QString ServerPath(IniFile& config, const QString& programFolder) {
    // With no key the server is "zunasrv". A relative name such as that, with an empty
    // programFolder, becomes applicationDirPath + "/zunasrv". programFolder is prepended exactly
    // as given, so it must already end in a separator.
    QString path = config.ReadString(QStringLiteral("zuna"), QStringLiteral("server"), QStringLiteral("zunasrv"));
    if (QFileInfo(path).isRelative())
        path.prepend(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : programFolder);
    return path;
}

} // namespace

TMeasurerForm::TMeasurerForm(IniFile& config, QMenuBar* mainMenu, const QString& programFolder, QWidget* parent)
    : QDockWidget(parent),
      Scales(ServerPath(config, programFolder),
             config.ReadString(QStringLiteral("zuna"), QStringLiteral("runparam"), QStringLiteral("-start"))),
      Config(config) {
    // The link learns the handle in use before anything below opens it or sends requests.
    Scales.LastHandle = Handle;
    CreateControls();
    CreateMenu(mainMenu);
    // Any change of link state re-picks the visible tabs, the current page and the kind of
    // weighing requested.
    connect(&Scales, &TScalesLink::StateChanged, this, &TMeasurerForm::RefreshModes);
    connect(&Scales, &TScalesLink::WeightChanged, this, [this] {
        UpdateFixButtons();
        // ShowWeight repaints only when the indicator's look differs from what it showed last.
        Indicator->ShowWeight();
    });
    // every re-parenting (floated out, docked back) gives the window a new handle, which the server must learn
    connect(this, &QDockWidget::topLevelChanged, this, [this] {
        Reparented();
        AnnounceHandle();
    });
    // FormCreate opens the server and runs RefreshModes and UpdateFixButtons, which touch the
    // widgets built above. It therefore has to follow CreateControls.
    FormCreate();
    // The keys are created last and hold a reference to the finished form.
    Keys = std::make_unique<TStationKeys>(*this);
}

TMeasurerForm::~TMeasurerForm() {
    // The keys go first, while the form and its link are still whole. FormDestroy then disconnects
    // and unregisters the handle.
    Keys.reset();
    FormDestroy();
}

void TMeasurerForm::CreateControls() {
    setObjectName(QStringLiteral("MeasurerForm"));
    setWindowTitle(QStringLiteral("Измерение веса"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setFont(DesignFont(QStringLiteral("Tahoma"), 8));
    resize(461, 374);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    // The indicator alone gets a stretch factor, so it takes every bit of height the fixed-height
    // rows leave over.
    Indicator = new TIndicatorView(Scales, Session, client);
    Indicator->setObjectName(QStringLiteral("IndicatorPaintBox"));
    Indicator->setMinimumHeight(40);
    layout->addWidget(Indicator, 1);
    layout->addSpacing(8);

    layout->addWidget(CreateModePages());

    FixDescLbl = new QLabel(client);
    FixDescLbl->setObjectName(QStringLiteral("FixDescLbl"));
    FixDescLbl->setFixedHeight(25);
    FixDescLbl->setAlignment(Qt::AlignCenter);
    FixDescLbl->setWordWrap(true);
    layout->addWidget(FixDescLbl);

    // a camera that fails is said here once, and the weighing goes on
    CameraLbl = new QLabel(client);
    CameraLbl->setObjectName(QStringLiteral("CameraLbl"));
    CameraLbl->setAlignment(Qt::AlignCenter);
    CameraLbl->setWordWrap(true);
    CameraLbl->setStyleSheet(QStringLiteral("color: #a00000"));
    CameraLbl->hide();
    layout->addWidget(CameraLbl);

    // 53 pixels fits one row of axles. ReadLimits makes it 63 when a limits file loaded.
    Strip = new TAxleStrip(Session, client);
    Strip->setObjectName(QStringLiteral("BufferPaintBox"));
    Strip->setFixedHeight(53);
    layout->addWidget(Strip);

    auto* savePanel = new QWidget(client);
    savePanel->setObjectName(QStringLiteral("SavePanel"));
    savePanel->setFixedHeight(41);
    auto* saveLayout = new QHBoxLayout(savePanel);
    saveLayout->setContentsMargins(0, 8, 0, 0);
    ResetBtn = new QPushButton(QStringLiteral("сброс"), savePanel);
    ResetBtn->setObjectName(QStringLiteral("ResetBtn"));
    ResetBtn->setFixedSize(49, 33);
    // Reset and save both stay disabled until a first fixation enables them in FixationDone.
    ResetBtn->setEnabled(false);
    SaveBtn = new QPushButton(QStringLiteral("записать  >>>"), savePanel);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setFixedHeight(33);
    SaveBtn->setEnabled(false);
    saveLayout->addWidget(ResetBtn);
    saveLayout->addWidget(SaveBtn, 1);
    layout->addWidget(savePanel);
    connect(ResetBtn, &QPushButton::clicked, this, &TMeasurerForm::ResetMeasurement);
    connect(SaveBtn, &QPushButton::clicked, this, &TMeasurerForm::SaveBtnClick);

    // After each fixation FixEnabled stays false for these 1.5 seconds. FixTimerTimer then turns
    // it back on, so the same load can't be fixed twice by a quick double press.
    FixTimer.setInterval(1500);
    connect(&FixTimer, &QTimer::timeout, this, &TMeasurerForm::FixTimerTimer);
    setWidget(client);
}

QWidget* TMeasurerForm::CreateModePages() {
    FixPageControl = new QTabWidget;
    FixPageControl->setObjectName(QStringLiteral("FixPageControl"));
    FixPageControl->setFixedHeight(115);
    FixPageControl->setIconSize(QSize(32, 32));
    FixPageControl->tabBar()->setExpanding(false); // ragged-right tabs
    // The filter on the tab widget catches its Leave events, which end any hover.
    FixPageControl->installEventFilter(this);

    FixAxleTabSheet = Page("FixAxleTabSheet");
    FixAxleBtn = StationButton(FixAxleTabSheet, "FixAxleBtn", QStringLiteral("B"), QStringLiteral("фиксация веса оси"));
    connect(FixAxleBtn, &QToolButton::clicked, this, &TMeasurerForm::FixAxleBtnClick);

    FixVehicleTabSheet = Page("FixVehicleTabSheet");
    FixVehicleBtn =
        StationButton(FixVehicleTabSheet, "FixVehicleBtn", QStringLiteral("C"), QStringLiteral("фиксация полного веса"));
    connect(FixVehicleBtn, &QToolButton::clicked, this, &TMeasurerForm::FixVehicleBtnClick);
    // Each of the two single buttons fills its whole page through a zero-margin layout on that
    // page.
    for (QToolButton* button : {FixAxleBtn, FixVehicleBtn}) { // each fills its page
        auto* fill = new QVBoxLayout(button->parentWidget());
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(button);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the glyph size follows the page, not the other way round
    }

    FixAxlesTabSheet = Page("FixAxlesTabSheet");
    // Hidden at creation; its placement, like that of the buttons, is left to FixPageControlResize
    // on resize events.
    auto* scales = new TShape(FixAxlesTabSheet);
    scales->setObjectName(QStringLiteral("ScalesShape"));
    scales->SetBrush(QBrush(HighlightColor, Qt::DiagCrossPattern));
    scales->SetPen(QPen(HighlightColor));
    scales->hide();
    ScalesShape = scales;
    // Nine axle-group buttons named Ax1Btn to Ax9Btn. i is captured by value, so each click passes
    // that button's own index 0 to 8.
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = "Ax" + QByteArray::number(i + 1) + "Btn";
        AxleButtons[size_t(i)] = StationButton(FixAxlesTabSheet, name.constData(), QStringLiteral("A"));
        connect(AxleButtons[size_t(i)], &QToolButton::clicked, this, [this, i] { AxleGroupBtnClick(i); });
        // what a press would store, under the glyph: the new axle's weight
        auto* caption = new QLabel(AxleButtons[size_t(i)]);
        // A child of its button and transparent to the mouse, so a click on the caption still
        // presses the button.
        caption->setObjectName(QStringLiteral("WeightCap"));
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QFont captionFont = caption->font();
        captionFont.setPixelSize(12);
        captionFont.setBold(true);
        caption->setFont(captionFont);
        AxleCaptions[size_t(i)] = caption;
        // what a press means never changes: said once, not at every poll
        AxleButtons[size_t(i)]->setToolTip(QStringLiteral("%1: новая ось — вес на весах без осей, оставшихся на весах (%2)")
                                               .arg(AxleGroupMeaning(i), TStationKeys::AxleKey(i)));
    }

    FixBogieTabSheet = Page("FixBogieTabSheet");
    auto* bogie = new TShape(FixBogieTabSheet);
    bogie->setObjectName(QStringLiteral("BogieShape"));
    bogie->SetBrush(HighlightColor);
    bogie->hide();
    BogieShape = bogie;
    // Three bogie buttons, each with its own bar shape. UpdateFixButtons greys out the bar
    // together with its button.
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "BogieAx" + QByteArray::number(i + 1) + "Btn";
        BogieButtons[size_t(i)] = StationButton(FixBogieTabSheet, name.constData(), QStringLiteral("A"));
        connect(BogieButtons[size_t(i)], &QToolButton::clicked, this, [this, i] { BogieBtnClick(i); });
        auto* bar = new TShape(FixBogieTabSheet);
        bar->setObjectName(QStringLiteral("BogieShape%1").arg(i + 1));
        BogieBars[size_t(i)] = bar;
    }
    // The bars were created after BogieShape and would sit above it. raise puts it back on top.
    BogieShape->raise();

    AutoFixTabSheet = Page("AutoFixTabSheet");
    // what this mode is, in the operator's words: the scales weigh by themselves and nothing is stored here
    auto* autoLabel = new QLabel(QStringLiteral("Весы взвешивают сами, в автоматическом режиме.\n"
                                                "Станция в этом режиме ничего не записывает."),
                                 AutoFixTabSheet);
    autoLabel->setObjectName(QStringLiteral("AutoModeLbl"));
    autoLabel->setWordWrap(true);
    auto* autoLayout = new QVBoxLayout(AutoFixTabSheet);
    autoLayout->addWidget(autoLabel);

    InfoTabSheet = Page("InfoTabSheet");
    InfoLbl = new QLabel(InfoTabSheet);
    InfoLbl->setObjectName(QStringLiteral("InfoLbl"));
    InfoLbl->setWordWrap(true);
    InfoLbl->setAlignment(Qt::AlignCenter);
    LinkPlainLbl = new QLabel(QStringLiteral("весы не на связи"), InfoTabSheet);
    LinkPlainLbl->setObjectName(QStringLiteral("LinkPlainLbl"));
    LinkPlainLbl->setAlignment(Qt::AlignCenter);
    QFont plain = LinkPlainLbl->font();
    plain.setBold(true);
    LinkPlainLbl->setFont(plain);
    auto* infoLayout = new QVBoxLayout(InfoTabSheet);
    infoLayout->addWidget(InfoLbl);
    infoLayout->addWidget(LinkPlainLbl);

    // The order of this array is the mode numbering. Modes[i].Sheet, descriptions[i] and each
    // page's "tag" all use the same index, so MODE_AUTO must be 4, the only non-static mode. The
    // loop below also assumes Modes has no more than five entries.
    const std::array<QWidget*, 6> pages = {FixAxleTabSheet,  FixVehicleTabSheet, FixAxlesTabSheet,
                                           FixBogieTabSheet, AutoFixTabSheet,    InfoTabSheet};
    for (size_t i = 0; i < pages.size(); ++i)
        FixPageControl->addTab(pages[i], TabPicture(int(i)), QString()); // the tabs show only their pictures
    // The info page exists but never shows as a tab. RefreshModes only switches the current page
    // to it when no mode can run.
    FixPageControl->setTabVisible(5, false);

    const std::array<const char*, 5> descriptions = {"фиксация веса оси", "фиксация полного веса", "фиксация веса оси",
                                                     "фиксация веса тележки", "автоматическая фиксация веса"};
    for (size_t i = 0; i < Modes.size(); ++i) {
        Modes[i].Sheet = pages[i];
        Modes[i].Static = i != MODE_AUTO;
        Modes[i].Description = QString::fromUtf8(descriptions[i]);
        pages[i]->setProperty("tag", int(i));
    }
    for (QWidget* page : pages)
        page->installEventFilter(this); // resizes lay the buttons out
    for (QToolButton* button : AxleButtons)
        button->installEventFilter(this);
    for (QToolButton* button : BogieButtons)
        button->installEventFilter(this);
    FixAxleBtn->installEventFilter(this);
    FixVehicleBtn->installEventFilter(this);
    // RefreshModes blocks this signal while it switches tabs, so only the operator's own tab
    // choices reach FixPageControlChange.
    connect(FixPageControl, &QTabWidget::currentChanged, this, &TMeasurerForm::FixPageControlChange);
    return FixPageControl;
}

void TMeasurerForm::CreateMenu(QMenuBar* mainMenu) {
    ScalesMI = new QMenu(QStringLiteral("&Весы"), this);
    ScalesMI->setObjectName(QStringLiteral("ScalesMI"));
    ConnectMI = ScalesMI->addAction(QStringLiteral("&Подключить"));
    ConnectMI->setObjectName(QStringLiteral("ConnectMI"));
    DisconnectMI = ScalesMI->addAction(QStringLiteral("&Отключить"));
    DisconnectMI->setObjectName(QStringLiteral("DisconnectMI"));
    ScalesOptionsMI = ScalesMI->addAction(QStringLiteral("&Свойства"));
    ScalesOptionsMI->setObjectName(QStringLiteral("ScalesOptionsMI"));
    connect(ConnectMI, &QAction::triggered, this, [this] {
        // a link that went down (server closed or died) is built up again first: find or start the server
        if (!Scales.Link.IsConnected() || !(Scales.LinkState & LINK_SERVER)) {
            ConnectServer();
            SetSupportedModes();
            RefreshModes();
        }
        RequestConnect();
    });
    connect(DisconnectMI, &QAction::triggered, this, &TMeasurerForm::RequestDisconnect);
    connect(ScalesOptionsMI, &QAction::triggered, &Scales, &TScalesLink::ShowServerOptions);
    // QList::value returns nullptr when the bar has no actions, and insertMenu then appends.
    // Otherwise the scales menu goes before the first existing menu.
    if (mainMenu)
        mainMenu->insertMenu(mainMenu->actions().value(0), ScalesMI);
}

void TMeasurerForm::FormCreate() {
    Strip->AxlePicture = LoadAxlePicture();
    // no axle weighs more than a thousand tonnes; beyond that a setting only overflows the colour arithmetic
    static constexpr int kHeaviest = 1000000;
    // the keys of earlier versions ("Axis…") are still read where a site's config.ini has them
    const auto gradient = [this](const char* part, int fallback) {
        // The new key is read with the old key's value as its default, so the new key wins
        // whenever both are present. With only AxisGradientClrBegin=7000 the result is 7000. With
        // neither key it is 6000. Any result is then clamped to ±1,000,000.
        const QString section = QStringLiteral("config"), older = QStringLiteral("AxisGradientClr") + QLatin1String(part);
        return std::clamp(Config.ReadInteger(section, QStringLiteral("AxleGradientClr") + QLatin1String(part),
                                             Config.ReadInteger(section, older, fallback)),
                          -kHeaviest, kHeaviest);
    };
    Strip->GradientBegin = gradient("Begin", 6000);
    Strip->GradientEnd = gradient("End", 10000);
    // Order matters here. Settings come before the server opens, SetSupportedModes needs the
    // LinkState set by ConnectServer, and RefreshModes needs the Supported flags.
    ReadStationSettings();
    ReadLimits();
    StartCameras();
    ConnectServer();
    SetSupportedModes();
    RefreshModes();
    UpdateFixButtons();
}

void TMeasurerForm::ReadStationSettings() {
    const QString section = QStringLiteral("station");
    Scales.ReadSettings(Config);
    EditAfterSave = Config.ReadBool(section, QStringLiteral("edit_after_save"), true);
    // A stored mode outside 0..4 is clamped to the nearest edge, so 7 becomes 4 and -1 becomes 0.
    CurrentMode = qint8(std::clamp(Config.ReadInteger(section, QStringLiteral("mode"), 0), 0, 4));
}

void TMeasurerForm::StartCameras() {
    Cameras = std::make_unique<TCameraShots>(ReadCameras(Config));
    connect(Cameras.get(), &TCameraShots::Answered, this, [this](const TSnapshot& snapshot) {
        if (!snapshot.Ok)
            return; // said by TroubleChanged
        TPhoto photo = snapshot.Photo;
        // The tag is the id passed to Take in FixationDone. It ties a photo that arrives late to
        // the weighing it was taken for.
        photo.WeighId = int(snapshot.Tag);
        try {
            Session.PhotoTaken(std::move(photo));
        } catch (const std::exception& error) {
            // a late photo that cannot be stored is lost; the measurement it belongs to is not
            Logger().Log("Снимок %s не сохранён: %s", snapshot.Camera.Title().toUtf8().constData(), error.what());
        }
    });
    connect(Cameras.get(), &TCameraShots::TroubleChanged, this, [this](const QString& text) {
        CameraLbl->setText(text);
        // An empty trouble text hides the label again once the cameras recover.
        CameraLbl->setVisible(!text.isEmpty());
    });
}

void TMeasurerForm::ReadLimits() {
    // limits.ini and the kept copies live in the same folder as the config file.
    const QString folder = QFileInfo(Config.FileName()).path() + QLatin1Char('/');
    // the card prints the limits in force when the vehicle was weighed
    if (const QString failed = TAxleLimits::KeepCurrent(folder); !failed.isEmpty())
        Logger().Log("%s", failed.toUtf8().constData());
    Session.Limits = TAxleLimits::Read(folder + QStringLiteral("limits.ini"));
    // the limits file is edited by hand: a change since the audit last saw it is in the audit from this start
    AuditFileSinceLastSeen(folder + QStringLiteral("limits.ini"), AuditAct::Limits);
    // a damaged file checks nothing, says why in the log, and the station weighs on
    if (!Session.Limits.Error.isEmpty())
        Logger().Log("Допустимые нагрузки не проверяются: %s", Session.Limits.Error.toUtf8().constData());
    // Only a loaded limits file adds the second row. A damaged one leaves the strip at 53.
    if (Session.Limits.Loaded)
        Strip->setFixedHeight(63); // a second row under the axles for their excess
}

void TMeasurerForm::RememberMode() {
    // the ini is the program's own file: a station without the right to write it still weighs
    Config.WriteInteger(QStringLiteral("station"), QStringLiteral("mode"), CurrentMode);
}

bool TMeasurerForm::ConnectServer() {
    QString reason;
    // On failure a modal warning shows the link's reason and false is returned. The callers shown
    // go on to SetSupportedModes either way, and that reflects whatever LinkState the failed open
    // left.
    if (Scales.Open(Handle, &reason))
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание!"),
                    QStringLiteral("Возникли проблемы при подключении интерфейса весов.\n"
                                   "Работа с весами будет недоступна.\n") +
                        reason,
                    QMessageBox::Ok);
    box.exec();
    return false;
}

void TMeasurerForm::RequestConnect() { Scales.RequestConnect(Handle); }

void TMeasurerForm::RequestDisconnect() { Scales.RequestDisconnect(Handle); }

// Post-increment gives each re-parenting a handle that no earlier handle in this process used. The
// topLevelChanged handler announces it to the server right after.
void TMeasurerForm::Reparented() { Handle = NextHandle++; }

void TMeasurerForm::AnnounceHandle() { Scales.AnnounceHandle(Handle); }

void TMeasurerForm::SetSupportedModes() {
    // Axle mode needs scales that are not a platform. Vehicle, axles and bogie modes need a
    // platform. All four need static weighing, and auto needs CanAuto. On a static platform this
    // gives modes 1 to 3 and not 0.
    const bool linked = Scales.LinkState != 0, canStatic = linked && Scales.CanStatic;
    Modes[MODE_AXLE].Supported = canStatic && !Scales.IsPlatform;
    Modes[MODE_VEHICLE].Supported = canStatic && Scales.IsPlatform;
    Modes[MODE_AXLES].Supported = canStatic && Scales.IsPlatform;
    Modes[MODE_BOGIE].Supported = canStatic && Scales.IsPlatform;
    Modes[MODE_AUTO].Supported = linked && Scales.CanAuto;
}

void TMeasurerForm::FormDestroy() {
    // The scales are asked to disconnect only when they are actually linked. The handle is
    // unregistered in every case.
    if (Scales.LinkState & LINK_SCALES)
        RequestDisconnect();
    Scales.Unregister(Handle);
    FixTimer.stop();
}

void TMeasurerForm::RefreshModes() {
    QWidget* target = FixPageControl->currentWidget();
    // With the scales linked, every supported mode is shown. A measurement in progress narrows
    // that to its own mode alone, so its kind can't change half-way.
    if (Scales.LinkState & LINK_SCALES) {
        for (TMode& mode : Modes)
            mode.Shown = mode.Supported;
        if (Session.MeasuringMode >= 0) {
            for (size_t i = 0; i < Modes.size(); ++i)
                Modes[i].Shown = Modes[i].Shown && int(i) == Session.MeasuringMode;
            ResetBtn->setEnabled(true);
            // back from a lost link, the status page gives way to the measurement's own page, and the scales are
            // asked again for its kind of weighing: without that nothing would poll and the weight would stay 0
            if (Modes[size_t(Session.MeasuringMode)].Shown) {
                target = Modes[size_t(Session.MeasuringMode)].Sheet;
                Scales.RequestKind(Handle, Modes[size_t(Session.MeasuringMode)].Static);
            }
        } else {
            ResetBtn->setEnabled(false);
            // Guards the array index below against a value outside 0..4.
            if (CurrentMode < 0 || CurrentMode > 4)
                CurrentMode = 0;
            // When the remembered mode isn't available, the first shown one replaces it. On a
            // platform, a remembered mode 0 becomes mode 1.
            if (!Modes[size_t(CurrentMode)].Shown)
                for (size_t i = 0; i < Modes.size(); ++i)
                    if (Modes[i].Shown) {
                        CurrentMode = qint8(i);
                        break;
                    }
            if (Modes[size_t(CurrentMode)].Shown) {
                target = Modes[size_t(CurrentMode)].Sheet;
            } else {
                target = InfoTabSheet;
                InfoLbl->setText(QStringLiteral("Не доступен ни один режим измерения."));
            }
            // The kind is requested even when no mode is shown, using the current mode's Static
            // flag.
            Scales.RequestKind(Handle, Modes[size_t(CurrentMode)].Static);
        }
    } else {
        for (TMode& mode : Modes)
            mode.Shown = false;
        // Losing the link hides every mode, tells the session, stops polling and zeroes the
        // weight, so no stale figure can be fixed.
        Session.LinkLost();
        InfoLbl->setText(Scales.StatusText());
        target = InfoTabSheet;
        Scales.PollTimer.stop();
        Scales.ZeroWeight();
    }
    {
        const QSignalBlocker quiet(FixPageControl); // only the operator's own tab changes count as a change
        for (size_t i = 0; i < Modes.size(); ++i)
            FixPageControl->setTabVisible(int(i), Modes[i].Shown);
        FixPageControl->setCurrentWidget(target);
    }
    LinkPlainLbl->setVisible(!(Scales.LinkState & LINK_SCALES));
    ResetHover();
    // A direct update repaints even when the look hasn't changed, since the link state it depends
    // on may have changed.
    Indicator->update();
}

void TMeasurerForm::FixPageControlChange(int index) {
    // The hidden info tab (5) and -1 (no tab) are ignored. Only a real mode choice is remembered.
    if (index < 0 || index > 4)
        return;
    CurrentMode = qint8(index);
    RememberMode();
    RefreshModes();
}

void TMeasurerForm::UpdateFixButtons() {
    // a swinging platform is no weight to fix: only a settled one, where the site asks for that
    const int weight = Scales.FixWeight();
    // Every condition must hold: the weight comes from an answering server, both the current and
    // the fix weight are positive, the post-fixation lockout is over, and the platform has
    // settled.
    const bool live = Scales.WeightIsLive() && Scales.CurrentWeight > 0 && weight > 0 && FixEnabled && Scales.Settled();
    FixVehicleBtn->setEnabled(live && Session.MayFixVehicle());
    FixAxleBtn->setEnabled(live && Session.MayFixAxle());
    for (int i = 0; i < 9; ++i) {
        QToolButton* button = AxleButtons[size_t(i)];
        button->setEnabled(live && Session.MayPressAxleGroup(i, weight));
        // each press says what it will store and what it means: the caps are not axle numbers
        QLabel* caption = AxleCaptions[size_t(i)];
        // The caption shows the weight a press would store, and only while the button is enabled.
        // Its geometry follows the button, whose size can change on resize.
        caption->setText(button->isEnabled() ? AxleGroupCaption(Session.AxleGroupWeight(i, weight)) : QString());
        caption->setGeometry(0, 0, button->width(), button->height() - 2);
    }
    for (int i = 0; i < 3; ++i) {
        BogieButtons[size_t(i)]->setEnabled(live && Session.MayFixBogie(i));
        static_cast<TShape*>(BogieBars[size_t(i)])
            ->SetBrush(BogieButtons[size_t(i)]->isEnabled() ? NormalColor
                                                            : palette().color(QPalette::Disabled, QPalette::WindowText));
    }
}

bool TMeasurerForm::AddFixedWeighing(int type, int weight, int num, int axleCount) {
    // RunPermitted is called with an empty action, so here it serves only as a gate whose result
    // decides whether to go on.
    if (!RunPermitted(TAct::Weigh, this, [] {}))
        return false; // nobody signed in weighs nothing
    if (weight <= 0 || !Scales.WeightIsLive())
        return false; // an empty scale or a weight from a server that stopped answering is no weighing
    if (!Scales.Settled())
        return false; // the platform began to swing between the poll and the press
    // The checks are repeated at the press because the weight can change after UpdateFixButtons
    // last enabled the button.
    return Session.AddWeighing(type, weight, num, axleCount);
}

void TMeasurerForm::FixationDone() {
    Session.Fixed(CurrentMode);
    // The shot is tagged with the session's LastWeighingId so the Answered handler can attach the
    // photo to it.
    Cameras->Take(quint64(Session.LastWeighingId)); // in the background: the station goes on at once
    // Fixing stays locked until the FixTimer timeout. UpdateFixButtons disables every fix button
    // at once.
    FixEnabled = false;
    UpdateFixButtons();
    FixTimer.start();
    SaveBtn->setEnabled(Session.MaySave());
    ResetBtn->setEnabled(true);
    Strip->update();
    RefreshModes();
}

void TMeasurerForm::FixAxleBtnClick() {
    // The new axle is numbered one past the axles already fixed.
    if (!AddFixedWeighing(WEIGHING_AXLE, Scales.FixWeight(), Session.Measurement->AxleCount + 1, 0))
        return;
    FixationDone();
}

void TMeasurerForm::FixVehicleBtnClick() {
    if (!AddFixedWeighing(WEIGHING_VEHICLE, Scales.FixWeight(), 0, 0))
        return;
    FixationDone();
}

void TMeasurerForm::AxleGroupBtnClick(int button) {
    const int onScales = Scales.FixWeight();
    // A group whose recorded on-scales weight exceeds the current weight can't be pressed. An
    // index outside 0..8 is also refused before any array access.
    if (button < 0 || button > 8 || Session.OnScales[size_t(button)] > onScales)
        return; // the weight fell between the poll and the click
    const int weight = Session.AxleGroupWeight(button, onScales);
    // A snapshot of which buttons are enabled now, for AnotherPressFits to weigh this press
    // against the others.
    std::array<bool, 9> enabled{};
    for (size_t i = 0; i < enabled.size(); ++i)
        enabled[i] = AxleButtons[i]->isEnabled();
    const int heavy = HeavyAxleKilograms(Session.Limits);
    // The operator is asked only when AnotherPressFits holds, and declining the question ends the
    // press with nothing fixed.
    if (AnotherPressFits(Session.OnScales, enabled, button, onScales, heavy) &&
        !AskToGo(this, QMessageBox::Question, QStringLiteral("Ось %1").arg(Session.Measurement->AxleCount + 1),
                 QStringLiteral("Ось %1 получит %2 т (%3) — больше, чем может весить одна ось (%4 т). Зафиксировать?")
                     .arg(Session.Measurement->AxleCount + 1)
                     .arg(TonnesText(weight, 2), AxleGroupMeaning(button), TonnesText(heavy, 2)),
                 "HeavyAxleQuestion", QStringLiteral("Зафиксировать"), QStringLiteral("Отмена")))
        return;
    if (!AddFixedWeighing(WEIGHING_AXLE, weight, Session.Measurement->AxleCount + 1, 0))
        return;
    // The group is recorded only after the weighing was accepted, so a refused press leaves
    // OnScales unchanged.
    Session.AxleGroupFixed(button, weight);
    FixationDone();
}

void TMeasurerForm::BogieBtnClick(int button) {
    if (Scales.CurrentWeight <= 0 || !Scales.WeightIsLive() || !Scales.Settled())
        return;
    // Bogies are numbered one past those fixed, and the button index is passed one-based: button 0
    // gives 1.
    if (!AddFixedWeighing(WEIGHING_BOGIE, Scales.FixWeight(), Session.Measurement->BogieCount + 1, button + 1))
        return;
    FixationDone();
}

void TMeasurerForm::FixTimerTimer() {
    // Stopping the timer makes the lockout fire once per fixation.
    FixTimer.stop();
    FixEnabled = true;
    UpdateFixButtons();
}

void TMeasurerForm::SaveMeasurement() {
    // When Save raises, the reset and the signal below are skipped, so the measurement is kept for
    // another try.
    const int saved = Session.Save(); // a failure raises: the measurement stays, nothing is announced
    ResetMeasurement();
    if (EditAfterSave)
        emit MeasurementSaved(saved);
}

bool TMeasurerForm::SaveBtnClick() {
    // The enabled state is checked here as well, so a call that doesn't come from the button
    // itself obeys the same rule.
    if (!SaveBtn->isEnabled())
        return false;
    // a vehicle weighed whole is complete with its one fixation; axles and bogies may stop half-way
    if (const QString question = Session.InterruptionQuestion(); !question.isEmpty() &&
        !AskToGo(this, QMessageBox::Warning, QStringLiteral("Связь с весами прервалась"), question, "InterruptedQuestion",
                 QStringLiteral("Записать"), QStringLiteral("Не записывать")))
        return false;
    return RunPermitted(TAct::Weigh, this, [this] { SaveMeasurement(); });
}

void TMeasurerForm::ResetAsked() {
    if (!ResetBtn->isEnabled())
        return;
    // A measurement whose Type is 0 is reset without asking. Otherwise the fixed weights are
    // listed, their first letter raised to capitals, before they are dropped.
    if (Session.Measurement->Type != 0) {
        if (!AskToGo(this, QMessageBox::Question, QStringLiteral("Сброс"),
                     QStringLiteral("Сбросить измерение? %1%2 — эти веса будут потеряны.")
                         .arg(Session.FixedText().left(1).toUpper(), Session.FixedText().mid(1)),
                     "ResetQuestion",
                     QStringLiteral("Сбросить"), QStringLiteral("Продолжить взвешивание")))
            return;
    }
    ResetMeasurement();
}

void TMeasurerForm::ResetMeasurement() {
    // The session is cleared first, so the RefreshModes call at the end picks the tabs from a
    // session that no longer holds a measurement.
    Session.Reset();
    FixTimer.stop();
    FixEnabled = true;
    UpdateFixButtons();
    SaveBtn->setEnabled(false);
    ResetBtn->setEnabled(false);
    Strip->update();
    RefreshModes();
}

bool TMeasurerForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        // The tab widget's own resize is skipped, and its pages and buttons report theirs. Every
        // event still goes on to the base filter below, so nothing is swallowed.
        if (watched != FixPageControl)
            FixPageControlResize();
        break;
    case QEvent::Leave:
        // leaving any control inside the page control ends its hover; entering the next one starts that one's
        if (watched == FixPageControl || FixPageControl->isAncestorOf(qobject_cast<QWidget*>(watched)))
            ResetHover();
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
        // Enter and MouseMove both reach the hover handler of whichever watched button got them.
        for (int i = 0; i < 9; ++i)
            if (watched == AxleButtons[size_t(i)])
                AxleGroupBtnMouseMove(i);
        for (int i = 0; i < 3; ++i)
            if (watched == BogieButtons[size_t(i)])
                BogieBtnMouseMove(i);
        if (watched == FixAxleBtn || watched == FixVehicleBtn)
            AnyFixBtnMouseMove(static_cast<QToolButton*>(watched));
        break;
    default:
        break;
    }
    return QDockWidget::eventFilter(watched, event);
}
