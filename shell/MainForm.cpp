#include "MainForm.h"

#include "AuditLogView.h"
#include "AuditStartCheck.h"
#include "Photos.h"
#include "AuditCapture.h"
#include "AuditedFile.h"
#include "AuditedSettingsFile.h"
#include "CamerasDialog.h"
#include "Exception.h"
#include "OfficeStatus.h"
#include "Sites.h"
#include "FirstAdministratorDialog.h"
#include "OperatorsDialog.h"
#include "PermittedAct.h"
#include "Shift.h"
#include "SignInDialog.h"
#include "Connection.h"
#include "ChangeWatcher.h"
#include "DatabaseBackup.h"
#include "ProgramLeftovers.h"
#include <QStatusBar>

#include "Query.h"
#include "AboutForm.h"
#include "Database.h"
#include "DictForm.h"
#include "Entity.h"
#include "Fonts.h"
#include "JournalView.h"
#include "IniFile.h"
#include "Logger.h"
#include "MeasurerForm.h"
#include "ProgramConfig.h"
#include "JournalEntry.h"
#include "ReferenceBooks.h"
#include "Reporter.h"
#include "StationSettingsDialog.h"
#include "StationVariables.h"
#include "StorageServices.h"
#include "TableChanges.h"
#include "Version.h"
#include "WarningForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSysInfo>
#include <QDockWidget>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

const QString kProgramTitle = QStringLiteral("Тарвис");

QString WithTrailingSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QObject* NodeForm(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).value<QObject*>(); }

} // namespace

QString TMainForm::DefaultProgramFolder() { return QCoreApplication::applicationDirPath(); }

TMainForm::TMainForm(const QString& programFolder, QWidget* parent) : TVYKInterfaceForm(parent) {
    InterfaceForm = this;
    SetOpenEditors(&Editors);
    AppDir = WithTrailingSlash(programFolder);
    CreateControls();
    CreateMenu();
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
    SetStorageErrorSink({});
    SetStorageConfigDir(QString());
    if (OpenEditors() == &Editors)
        SetOpenEditors(nullptr);
    if (InterfaceForm == this)
        InterfaceForm = nullptr;
}

void TMainForm::CreateControls() {
    setObjectName(QStringLiteral("MainForm"));
    setFont(DesignFont(QStringLiteral("Tahoma"), 8));
    resize(726, 518);
    setMinimumSize(640, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The left panel is a dock area: the navigator at its top, the weighing station below it (docked on first
    // show; it floats out and docks back by dragging). The separators between them are the splitters.
    LeftPanel = new QDockWidget(this);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setFeatures(QDockWidget::NoDockWidgetFeatures);
    LeftPanel->setTitleBarWidget(new QWidget(LeftPanel)); // no title of its own
    NavigatorPanel = new QWidget(LeftPanel);
    NavigatorPanel->setObjectName(QStringLiteral("NavigatorPanel"));
    auto* navigatorLayout = new QVBoxLayout(NavigatorPanel);
    navigatorLayout->setContentsMargins(8, 8, 8, 8);
    NavigatorTreeView = new QTreeWidget(NavigatorPanel);
    NavigatorTreeView->setObjectName(QStringLiteral("NavigatorTreeView"));
    NavigatorTreeView->setHeaderHidden(true);
    NavigatorTreeView->setIndentation(19);
    NavigatorTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    NavigatorTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    navigatorLayout->addWidget(NavigatorTreeView);
    // a window of the workspace is one click (or arrow key) away, whatever lies on top of it; browsing with the
    // arrows leaves the keys in the navigator, Enter takes them to the window
    connect(NavigatorTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            BringToFront(qobject_cast<QWidget*>(NodeForm(item)), !NavigatorTreeView->hasFocus());
    });
    connect(NavigatorTreeView, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { BringToFront(qobject_cast<QWidget*>(NodeForm(item))); });
    LeftPanel->setWidget(NavigatorPanel);
    addDockWidget(Qt::LeftDockWidgetArea, LeftPanel);
    setDockOptions(QMainWindow::AnimatedDocks);
    resizeDocks({LeftPanel}, {241}, Qt::Horizontal);

    TabControl = new QFrame(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    static_cast<QFrame*>(TabControl)->setFrameShape(QFrame::StyledPanel);
    TabControl->setProperty("workspace", true); // the weighing station's keys look for the window in front here
    TabLayout = new QStackedLayout(TabControl);
    TabLayout->setStackingMode(QStackedLayout::StackAll); // docked forms lie on top of each other
    TabLayout->setContentsMargins(2, 2, 2, 2);
    setCentralWidget(TabControl);
}

void TMainForm::CreateMenu() {
    FMainMenu = menuBar();
    FMainMenu->setObjectName(QStringLiteral("FMainMenu"));

    ReportsMenuItem = FMainMenu->addMenu(QStringLiteral("&Оформление"));
    ReportsMenuItem->setObjectName(QStringLiteral("ReportsMenuItem"));
    EditCardTemplate = ReportsMenuItem->addAction(QStringLiteral("&Редактировать шаблон"));
    EditCardTemplate->setObjectName(QStringLiteral("EditCardTemplate"));
    connect(EditCardTemplate, &QAction::triggered, this, &TMainForm::EditCardTemplateClick);
    StationSettings = ReportsMenuItem->addAction(QStringLiteral("&Станция..."));
    StationSettings->setObjectName(QStringLiteral("StationSettings"));
    connect(StationSettings, &QAction::triggered, this, &TMainForm::StationSettingsClick);
    CamerasMI = ReportsMenuItem->addAction(QStringLiteral("&Камеры..."));
    CamerasMI->setObjectName(QStringLiteral("CamerasMI"));
    connect(CamerasMI, &QAction::triggered, this, &TMainForm::CamerasClick);

    WindowMI = FMainMenu->addMenu(QStringLiteral("О&кно")); // Alt+О is "Оформление"
    WindowMI->setObjectName(QStringLiteral("WindowMI"));
    JournalMI = WindowMI->addAction(QStringLiteral("&Журнал"));
    JournalMI->setObjectName(QStringLiteral("JournalMI"));
    JournalMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    JournalMI->setShortcutContext(Qt::ApplicationShortcut); // also from the station floating on its own
    connect(JournalMI, &QAction::triggered, this, &TMainForm::ShowJournal);
    AuditLogMI = WindowMI->addAction(QStringLiteral("Журнал &изменений"));
    AuditLogMI->setObjectName(QStringLiteral("AuditLogMI"));
    connect(AuditLogMI, &QAction::triggered, this, [this] {
        if (!AuditLog)
            AuditLog = std::make_unique<TAuditLogView>();
        AuditLog->TopLevel = true;
        AuditLog->ShowDictionary();
    });
    WindowMI->addSeparator();
    ExitMI = WindowMI->addAction(QStringLiteral("&Выход"));
    ExitMI->setObjectName(QStringLiteral("ExitMI"));
    ExitMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(ExitMI, &QAction::triggered, this, &QWidget::close);

    ShiftMI = FMainMenu->addMenu(QStringLiteral("С&мена"));
    ShiftMI->setObjectName(QStringLiteral("ShiftMI"));
    ChangeOperatorMI = ShiftMI->addAction(QStringLiteral("&Сменить весовщика..."));
    ChangeOperatorMI->setObjectName(QStringLiteral("ChangeOperatorMI"));
    connect(ChangeOperatorMI, &QAction::triggered, this, &TMainForm::ChangeOperator);
    OperatorsMI = ShiftMI->addAction(QStringLiteral("&Весовщики..."));
    OperatorsMI->setObjectName(QStringLiteral("OperatorsMI"));
    connect(OperatorsMI, &QAction::triggered, this, [this] {
        RunPermitted(TAct::ManageOperators, this, [this] {
            TOperatorsDialog dialog(this);
            dialog.exec();
        });
    });
    SignOutMI = ShiftMI->addAction(QStringLiteral("&Выйти из смены"));
    SignOutMI->setObjectName(QStringLiteral("SignOutMI"));
    connect(SignOutMI, &QAction::triggered, this, [] { TShift::Current().End(); });
    OperatorLabel = new QLabel(this);
    OperatorLabel->setObjectName(QStringLiteral("OperatorLabel"));
    statusBar()->addPermanentWidget(OperatorLabel);
    connect(&TShift::Current(), &TShift::Changed, this, &TMainForm::ShowOperator);
    ShowOperator();

    HelpMI = FMainMenu->addMenu(QStringLiteral("&Помощь"));
    HelpMI->setObjectName(QStringLiteral("HelpMI"));
    AboutMI = HelpMI->addAction(QStringLiteral("&О программе"));
    AboutMI->setObjectName(QStringLiteral("AboutMI"));
    connect(AboutMI, &QAction::triggered, this, &TMainForm::AboutMIClick);
    DebugMI = HelpMI->addAction(QStringLiteral("О&тладочная информация"));
    DebugMI->setObjectName(QStringLiteral("DebugMI"));
    connect(DebugMI, &QAction::triggered, this, &TMainForm::DebugMIClick);
}

void TMainForm::FormCreate() {
    setWindowTitle(kProgramTitle + QStringLiteral("    [ версия ") + GetVersionString() + QStringLiteral(" ]"));

    CfgDir = ConfigDirOf(AppDir);
    // storage reports its errors here and reads the limits file from here
    SetStorageConfigDir(CfgDir);
    SetStorageErrorSink([this](const QString& info, const QString& text) { ReportError(info, text); });

    // read, never written at start: the folders are known from where the program runs, not kept in the settings
    ConfigIni = std::make_unique<IniFile>(CfgDir + QStringLiteral("config.ini"));

    MainMenuRef = FMainMenu;
    Office = ConfigIni->ReadInteger(QStringLiteral("station"), QStringLiteral("office"), 0) == 1;
    RestoreGeometry(); // before the window is first shown, so that it does not jump
    OpenDatabaseConnection();
    WatchOtherStations();
    InstallSymbolFont();

    Journal = Office ? TJournalView::Office() : std::make_unique<TJournalView>(std::make_unique<TJournalEntryImpl>());
    ReferenceBooks = std::make_unique<TReferenceBooks>();
    ReferenceBooksMI = ReferenceBooks->AddMenu(FMainMenu);
    ReferenceBooksMI->setEnabled(DatabaseOpen);
    FMainMenu->insertMenu(ReportsMenuItem->menuAction(), ReferenceBooksMI);
    Reporter = std::make_unique<TReporter>();
    // the weighing card names the station as config.ini describes it
    Reporter->FallbackValue = [this](const QString& name, QVariant& value) {
        // the card is signed by whoever is signed in, never by a name from the settings
        if (name.toUpper() == QStringLiteral("ВЕСОВЩИК")) {
            value = TShift::Current().Name();
            return true;
        }
        return ConfigIni && StationVariable(*ConfigIni, name, value);
    };
    if (Office)
        BecomeOffice();
}

void TMainForm::BecomeOffice() {
    setWindowTitle(kProgramTitle + QStringLiteral(": офис    [ версия ") + GetVersionString() + QStringLiteral(" ]"));
    // the reference books, the operators, the audit, the templates and the station's settings are each site's
    for (QMenu* menu : {ReferenceBooksMI, ShiftMI, ReportsMenuItem})
        menu->menuAction()->setVisible(false);
    AuditLogMI->setVisible(false);
    OperatorLabel->setVisible(false);
    if (DatabaseOpen)
        OfficeStatus = std::make_unique<TOfficeStatus>(statusBar());
}

void TMainForm::ShowOperator() {
    const std::optional<TOperator>& who = TShift::Current().Operator();
    OperatorLabel->setText(who ? QStringLiteral("Весовщик: %1 (%2)").arg(who->Name, RoleName(who->Role))
                               : QStringLiteral("Никто не вошёл"));
    SignOutMI->setEnabled(who.has_value());
}

void TMainForm::SignInAtStart() {
    if (!DatabaseOpen || Office) // an office signs nobody in: it only looks
        return;
    try {
        if (!Operators::Any()) {
            TFirstAdministratorDialog first(this);
            if (first.exec() == QDialog::Accepted) {
                TShift::Current().Begin(first.Created());
                RecordAuditEvent(AuditAct::SignIn, QStringLiteral("operators"), first.Created().Id);
            }
            return;
        }
    } catch (const std::exception& error) {
        statusBar()->showMessage(QStringLiteral("Весовщики не прочитаны: ") + QString::fromUtf8(error.what()));
        return;
    }
    ChangeOperator();
}

void TMainForm::ChangeOperator() {
    TSignInDialog dialog(this, QStringLiteral("Вход весовщика"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    TShift::Current().End();
    TShift::Current().Begin(dialog.SignedIn());
}

void TMainForm::EditCardTemplateClick() {
    RunPermitted(TAct::EditTemplates, this, [this] {
        const QString file = GetConfigDir() + QStringLiteral("reports/card.frf");
        TAuditedFile audited(file, AuditAct::Template);
        TReportData request;
        request.Template = QStringLiteral("file://") + file;
        request.Action = REPORT_DESIGN;
        request.Copies = 1;
        TReportResult result;
        if (Reporter)
            Reporter->Make(&request, &result);
    });
}

void TMainForm::StationSettingsClick() {
    if (!ConfigIni)
        return;
    RunPermitted(TAct::EditStationSettings, this, [this] {
        // the file's text without the cameras' passwords it may hold
        TAuditedSettingsFile audited(CfgDir + QStringLiteral("config.ini"), AuditAct::Settings);
        TStationSettingsDialog dialog(*ConfigIni, this);
        if (dialog.exec() == QDialog::Accepted)
            NameStation();
    });
}

void TMainForm::CamerasClick() {
    if (!ConfigIni)
        return;
    RunPermitted(TAct::EditStationSettings, this, [this] {
        TAuditedSettingsFile audited(CfgDir + QStringLiteral("config.ini"), AuditAct::Settings);
        TCamerasDialog dialog(*ConfigIni, this);
        dialog.exec();
    });
}

void TMainForm::NameStation() {
    // the audit names the station as its cards do; a station without a name, by its machine
    QString name = ConfigIni->ReadString(QStringLiteral("station"), QStringLiteral("name"), QString()).trimmed();
    if (name.isEmpty())
        name = QSysInfo::machineHostName();
    TAuditActor actor = AuditActor();
    actor.Station = name;
    SetAuditActor(actor);
}

void TMainForm::StartAudit(const TDatabaseSettings& settings) {
    NameStation();
    try {
        const TAuditStart start = CheckAuditAtStart(ProgramDatabase(), settings.Location());
        if (start.TakenOnRecord >= 0)
            Logger().Log("Журнал изменений создан; строк базы данных принято на учёт: %lld", start.TakenOnRecord);
        for (const QString& fault : start.Faults)
            Logger().Log("Журнал изменений: %s", fault.toUtf8().constData());
        if (!start.Faults.isEmpty())
            AuditFault = QStringLiteral("Журнал изменений: ") + start.Faults.first();
    } catch (const std::exception& error) {
        AuditFault = QStringLiteral("Журнал изменений не проверен: ") + QString::fromUtf8(error.what());
        Logger().Log("%s", AuditFault.toUtf8().constData());
    }
    if (!AuditFault.isEmpty())
        statusBar()->showMessage(AuditFault);
}

void TMainForm::PreparePhotos() {
    try {
        EnsurePhotosTable(ProgramDatabase());
    } catch (const std::exception& error) {
        // weighing goes on without them; the station says why its photos are not kept
        const QString reason = QStringLiteral("Снимки камер не будут сохраняться: ") + QString::fromUtf8(error.what());
        Logger().Log("%s", reason.toUtf8().constData());
        statusBar()->showMessage(reason);
    }
}

void TMainForm::OpenDatabaseConnection() {
    // The connection is opened from inside the configuration folder, and the folder the program was started in
    // is current again afterwards, whatever happened.
    const QString startFolder = QDir::currentPath();
    const TDatabaseSettings settings = ReadDatabaseSettings(*ConfigIni, CfgDir);
    QString failure;
    QDir::setCurrent(CfgDir);
    for (const QString& removed : RemoveProgramLeftovers(settings, CfgDir))
        Logger().Log("Удалён недописанный файл прерванного запуска: %s", removed.toUtf8().constData());
    try {
        OpenDatabase(settings);
        if (Office && !IsOfficeDatabase(ProgramDatabase()))
            throw Exception(QStringLiteral("В config.ini указано office=1, но %1 — не база данных офиса: её делает такой "
                                           "команда vykdb central init")
                                .arg(settings.Location())
                                .toStdString());
        DatabaseOpen = true;
        if (!Office) { // the office's tables are the sites': their audits and photos are kept there
            StartAudit(settings);
            PreparePhotos();
        }
        // a file database's copy of the day, made at the day's first start; a server keeps its own backups
        if (settings.IsSqlite())
            DailyBackup = std::make_unique<TBackgroundDailyBackup>(settings, [this](const QString& warning) {
                QMetaObject::invokeMethod(this, [this, warning] { statusBar()->showMessage(warning); }, Qt::QueuedConnection);
            });
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    QDir::setCurrent(startFolder);
    if (DatabaseOpen)
        return;
    // the launcher could not make the database: that, not the connection, is what went wrong
    if (const QString notMade = qEnvironmentVariable("TARVIS_INIT_FAILURE"); !notMade.isEmpty())
        failure = QStringLiteral("База данных не создана при запуске: %1\n%2").arg(notMade, failure);
    // the connection dump is in the log before the window waits for the operator, who may end the program there
    TQuery().LogConnectionInfo();
    ReportError(failure + QStringLiteral("\n@ TMainForm::FormCreate"), QStringLiteral("Не удалось подключится к базе данных."));
}

void TMainForm::WatchOtherStations() {
    if (!DatabaseOpen)
        return;
    ChangeWatcher = std::make_unique<TChangeWatcher>();
    connect(ChangeWatcher.get(), &TChangeWatcher::Changed, this, [this](const QStringList& tables) {
        for (const int kind : TChangeWatcher::KindsShowing(tables))
            TTableChanges::Instance().Announce(kind);
        if (OfficeStatus && !OfficeStatus->Text().isEmpty()) // rows arrived: a site behind may be heard again
            OfficeStatus->Update();
    });
    // said once, in the status line: the operator may go on weighing, the station saves once the server is back
    connect(ChangeWatcher.get(), &TChangeWatcher::ConnectionLost, this, [this] {
        Logger().Log("Нет связи с сервером базы данных");
        statusBar()->showMessage(QStringLiteral("Нет связи с сервером базы данных: журнал не обновляется, связь "
                                                "восстанавливается"));
    });
    connect(ChangeWatcher.get(), &TChangeWatcher::ConnectionBack, this, [this] {
        Logger().Log("Связь с сервером базы данных восстановлена");
        statusBar()->showMessage(QStringLiteral("Связь с сервером базы данных восстановлена"), 10000);
    });
}

void TMainForm::InstallSymbolFont() {
    if (QFontDatabase::families().contains(kSymbolFontFamily)) {
        FontFile.clear();
        return;
    }
    FontFile = AppDir + QStringLiteral("Tarvis.ttf");
    FontId = QFontDatabase::addApplicationFont(FontFile); // a missing or broken file is not reported
}

void TMainForm::showEvent(QShowEvent* event) {
    TVYKInterfaceForm::showEvent(event);
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TMainForm::AttachStation(TMeasurerForm* station) {
    Station = station;
    if (Station)
        connect(Station, &TMeasurerForm::MeasurementSaved, this, &TMainForm::EditEntry);
}

void TMainForm::EditEntry(int id) {
    if (!DatabaseOpen || !Journal || id == 0)
        return;
    Journal->ShowDictionary();
    if (TDictForm* journal = Journal->DictForm()) {
        journal->SelectId(id); // shown, the list was read again: the new entry is in it
        journal->OpenEditor(id);
    }
}

QString TMainForm::LayoutFile() const {
    // the window's place is the program's state, not a setting of the site: it lives beside the logs when the
    // installation keeps those in the user's state folder, else in a file of its own beside config.ini
    const QString state = LogDirOf(AppDir);
    return (state.isEmpty() ? CfgDir : state) + QStringLiteral("window.ini");
}

QByteArray TMainForm::SavedLayout(const QString& key) const {
    // a layout an earlier version kept in config.ini is still taken, until the first close saves it apart
    QString value = IniFile(LayoutFile()).ReadString(QStringLiteral("window"), key, {});
    if (value.isEmpty())
        value = ConfigIni->ReadString(QStringLiteral("window"), key, {});
    return QByteArray::fromBase64(value.toLatin1());
}

void TMainForm::RestoreGeometry() {
    // what a damaged value cannot restore stays as designed; the first start fills the screen
    const QByteArray geometry = SavedLayout(QStringLiteral("geometry"));
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        return;
    // the screen's own size too: a desktop without a window manager (a kiosk, a bare X server) ignores "maximized"
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::RestoreDocks() {
    const QByteArray state = SavedLayout(QStringLiteral("state"));
    if (!state.isEmpty())
        restoreState(state);
}

void TMainForm::SaveLayout() {
    if (!ConfigIni)
        return;
    QDir().mkpath(QFileInfo(LayoutFile()).path());
    IniFile layout(LayoutFile());
    const QString section = QStringLiteral("window");
    const bool saved = layout.WriteString(section, QStringLiteral("geometry"), QString::fromLatin1(saveGeometry().toBase64())) &&
                       layout.WriteString(section, QStringLiteral("state"), QString::fromLatin1(saveState().toBase64()));
    if (!saved)
        Logger().Log("Не удалось записать расположение окон в %s", layout.FileName().toUtf8().constData());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    SaveLayout();
    TVYKInterfaceForm::closeEvent(event);
}

void TMainForm::FormShow() {
    // Without a database the journal has nothing to show but a second error message.
    if (DatabaseOpen)
        Journal->ShowDictionary();
    if (!Station)
        return;
    // The station docks below the navigator; the server learns its new window, and is asked to connect.
    const QSignalBlocker quiet(Station); // this re-parenting is announced below, once
    addDockWidget(Qt::LeftDockWidgetArea, Station);
    splitDockWidget(LeftPanel, Station, Qt::Vertical);
    resizeDocks({LeftPanel, Station}, {120, 320}, Qt::Vertical);
    resizeDocks({LeftPanel}, {241}, Qt::Horizontal);
    RestoreDocks();
    Station->Reparented();
    Station->AnnounceHandle();
    Station->show();
    Station->RequestConnect();
}

void TMainForm::FormDestroy() {
    OfficeStatus.reset();
    ChangeWatcher.reset();
    Journal.reset();
    AuditLog.reset();
    ReferenceBooks.reset();
    if (FontId >= 0)
        QFontDatabase::removeApplicationFont(FontId);
    FontId = -1;
    ConfigIni.reset();
    Reporter.reset();
    CloseDatabase();
    DatabaseOpen = false;
}

QString TMainForm::GetConfigDir() const { return CfgDir; }

IReporter* TMainForm::GetReporter() const { return Reporter.get(); }

void TMainForm::ReportError(const QString& info, const QString& text) {
    Logger().Log("%s", (text + QLatin1Char('\n') + info).toUtf8().constData());
    if (text.isEmpty())
        return;
    if (!WarningForm)
        WarningForm = std::make_unique<TWarningForm>();
    WarningForm->Present(text, info);
}

void TMainForm::DockForm(QWidget* form, bool topLevel) {
    if (!form)
        return;
    if (form->parentWidget() != TabControl) {
        form->setParent(TabControl, Qt::Widget); // no border of its own: it fills the workspace
        TabLayout->addWidget(form);
    }
    // a window closed and shown again (a reference book) gets its node back
    if (!FindNode(form)) {
        auto* node = new QTreeWidgetItem(QStringList(form->windowTitle()));
        node->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(form));
        QTreeWidgetItem* selected = NavigatorTreeView->currentItem();
        if (topLevel || !selected)
            NavigatorTreeView->addTopLevelItem(node);
        else
            selected->addChild(node);
        if (node->parent())
            node->parent()->setExpanded(true);
        NavigatorTreeView->setCurrentItem(node);
    }
    BringToFront(form);
}

void TMainForm::BringToFront(QWidget* form, bool takeKeys) {
    if (!form || form->parentWidget() != TabControl)
        return;
    TabLayout->setCurrentWidget(form);
    form->raise();
    form->show();
    // the keys go to the window in front, not to the one it covers: to the field it was left at, else its own
    // first (a list's current row, an editor's first field)
    if (!takeKeys || form->isAncestorOf(QApplication::focusWidget()))
        return;
    QWidget* last = form->focusWidget();
    if (last && last != form && form->isAncestorOf(last) && last->isVisible() && last->isEnabled())
        last->setFocus(Qt::OtherFocusReason);
    else
        form->setFocus(Qt::OtherFocusReason);
}

void TMainForm::ShowJournal() {
    if (DatabaseOpen && Journal)
        Journal->ShowDictionary();
}

QTreeWidgetItem* TMainForm::FindNode(QWidget* form) const {
    for (QTreeWidgetItemIterator it(NavigatorTreeView); *it; ++it)
        if (NodeForm(*it) == form)
            return *it;
    return nullptr;
}

void TMainForm::UndockForm(QWidget* form) {
    bool wasFront = false;
    while (QTreeWidgetItem* node = FindNode(form)) {
        wasFront = wasFront || node == NavigatorTreeView->currentItem();
        const QSignalBlocker quiet(NavigatorTreeView); // the window going is not brought to the front on its way out
        if (node->parent())
            NavigatorTreeView->setCurrentItem(node->parent());
        delete node;
    }
    // the window that comes to the front takes the keys: the one it was opened from, else the journal
    if (!wasFront)
        return;
    if (QTreeWidgetItem* next = NavigatorTreeView->currentItem(); next && NodeForm(next) != form)
        BringToFront(qobject_cast<QWidget*>(NodeForm(next)));
    else if (QTreeWidgetItem* first = NavigatorTreeView->topLevelItem(0); first && NodeForm(first) != form)
        NavigatorTreeView->setCurrentItem(first);
}

void TMainForm::AboutMIClick() {
    TAboutForm about(this);
    about.exec();
}

void TMainForm::DebugMIClick() {
    ReportError(QStringLiteral("---================== sys info =================----\n@ TMainForm::DebugMIClick"),
                QString());
    TQuery().LogConnectionInfo();
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, QStringLiteral("Отладочная информация добавлена в лог-файл."),
                    QMessageBox::Ok, this);
    box.exec();
}
