#pragma once

#include "OpenEditors.h"
#include "VYKInterfaceForm.h"

#include <QPointer>
#include <memory>
#include <vector>

struct TDatabaseSettings;

class IniFile;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QDockWidget;
class TMeasurerForm;
class TReferenceBooks;
class TReporter;
class TBackgroundDailyBackup;
class TChangeWatcher;
class TJournalView;
class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;
class TWarningForm;

// The main window: reads vyk.ini and config.ini, opens the database connection, installs the symbol font,
// hosts the navigator and the workspace into which the other windows dock, and offers the form services.
class TMainForm : public TVYKInterfaceForm {
    Q_OBJECT
public:
    // programFolder: the folder of the program file, where vyk.ini and Tarvis.ttf lie.
    explicit TMainForm(const QString& programFolder = DefaultProgramFolder(), QWidget* parent = nullptr);
    ~TMainForm() override;

    static QString DefaultProgramFolder();

    QString GetConfigDir() const override;
    void ReportError(const QString& info, const QString& text) override;
    void DockForm(QWidget* form, bool topLevel) override;
    void UndockForm(QWidget* form) override;
    IReporter* GetReporter() const override;

    void AboutMIClick();
    // "Редактировать шаблон": the weighing card in the report designer.
    void EditCardTemplateClick();
    // "Станция...": [station] of config.ini, as the next card prints it.
    void StationSettingsClick();
    // "Камеры...": [camera1]…[camera4] of config.ini, checked on the spot; the station takes them at its next start.
    void CamerasClick();
    void DebugMIClick();
    // Takes the weighing station created after this window: docked on first show, and the journal entry of each
    // measurement it saves opened for completion.
    void AttachStation(TMeasurerForm* station);
    bool IsOffice() const { return Office; }
    // The start of a shift: a new installation creates its administrator, else the operator signs in. Cancelled,
    // the program runs with nobody signed in, and every act asks for a sign-in first.
    void SignInAtStart();
    // "Смена" → "Сменить весовщика": the next operator signs in without a restart.
    void ChangeOperator();
    // The editor of journal entry id, from the journal's own list (one editor per entry).
    void EditEntry(int id);
    // "Окно → Журнал" (Ctrl+J): the journal in front, from anywhere.
    void ShowJournal();
    // A window of the workspace in front, with the keys where it was left (takeKeys) or where they are.
    void BringToFront(QWidget* form, bool takeKeys = true);

    // Controls.
    QDockWidget* LeftPanel = nullptr; // the navigator; the weighing station docks below it
    QWidget* NavigatorPanel = nullptr;
    QTreeWidget* NavigatorTreeView = nullptr;
    QWidget* TabControl = nullptr;
    QMenuBar* FMainMenu = nullptr;
    QMenu* ReportsMenuItem = nullptr;
    QAction* EditCardTemplate = nullptr;
    QAction* StationSettings = nullptr; // "Станция...": name, address and operator of the card
    QAction* CamerasMI = nullptr;       // "Камеры...": the cameras that photograph each fixation
    QMenu* WindowMI = nullptr;
    QAction* JournalMI = nullptr;
    QAction* ExitMI = nullptr;
    QMenu* HelpMI = nullptr;
    QMenu* ShiftMI = nullptr; // "Смена": who works the station
    QAction* ChangeOperatorMI = nullptr;
    QAction* SignOutMI = nullptr;
    QAction* OperatorsMI = nullptr;
    QLabel* OperatorLabel = nullptr; // the status bar's name of who is signed in
    QAction* AuditLogMI = nullptr;   // "Окно" → "Журнал изменений"
    std::unique_ptr<class TAuditLogView> AuditLog;
    QAction* AboutMI = nullptr;
    QAction* DebugMI = nullptr;

    // State.
    std::unique_ptr<IniFile> ConfigIni;
    std::unique_ptr<TReporter> Reporter; // created at start, destroyed when the window closes
    TOpenEditors Editors; // one editor per entry in all the windows below; declared before them, it outlives them
    std::unique_ptr<TJournalView> Journal; // the journal's windows; its list is the workspace's first page
    std::unique_ptr<TReferenceBooks> ReferenceBooks; // the windows of the menu "Справочники"
    QMenu* ReferenceBooksMI = nullptr;
    QMenuBar* MainMenuRef = nullptr; // the menu bar into which the weighing station moves its menu
    QString AppDir;                  // program folder, ending with "/"
    QString CfgDir;                  // configuration folder, as configured
    QString FontFile; // the font file added at start; empty when the font was already installed
    bool DatabaseOpen = false;
    // config.ini [station] office=1: an office over its sites' replicated journals, without scales; nothing is
    // written there
    bool Office = false;
    std::unique_ptr<class TOfficeStatus> OfficeStatus;
    QString AuditFault; // what the check of the audit at start found wrong; empty when nothing
    // What the other stations change in the database, for the open views; made once the database is open.
    std::unique_ptr<TChangeWatcher> ChangeWatcher;
    std::unique_ptr<TBackgroundDailyBackup> DailyBackup;
    // The weighing station, created by the entry function after this window (not owned); docked on first show.
    TMeasurerForm* Station = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void OpenDatabaseConnection();
    void ShowOperator();
    void NameStation();
    // Creates the photos table in a database of an older installation.
    void PreparePhotos();
    // Gives an older database its audit, checks the chain since this station's last look, says a fault.
    void StartAudit(const TDatabaseSettings& settings);
    void WatchOtherStations();
    void InstallSymbolFont();
    void BecomeOffice();
    // The window's size and place and the sizes of its docks, as the operator left them ([window] of config.ini);
    // the docks once the station is docked.
    QString LayoutFile() const;                     // where the window's size, place and docks are kept
    QByteArray SavedLayout(const QString& key) const; // "geometry" or "state", empty when none was kept
    void RestoreGeometry();
    void RestoreDocks();
    void SaveLayout();
    QTreeWidgetItem* FindNode(QWidget* form) const;

    QStackedLayout* TabLayout = nullptr;
    std::unique_ptr<TWarningForm> WarningForm;
    int FontId = -1;
    bool Shown = false;
};
