/*
 * Drives the main window of the program end to end, each test starting a fresh TMainForm over its
 * own ProgramFolder and checking what it reads, writes, opens, logs and shows. Start builds the
 * window inside a ModalWatcher, so every modal window raised during construction is answered, and
 * any warning window is recorded together with a snapshot of the log file taken when it opened.
 * MessageBoxesOf does the same for message boxes raised by one action, and CopyFromDist puts
 * shipped dictionaries and templates into the folder before a start. Several checks depend on test
 * order through process-wide state: the registered font families, the default database connection,
 * the current folder, environment variables and the signed-in shift.
 */
#include "AboutForm.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "Entity.h"
#include "EntityView.h"
#include "Filter.h"
#include "FreeReportForm.h"
#include "DesignPage.h"
#include "PropertyPanel.h"
#include "ReportDesignerForm.h"
#include "ReportTemplate.h"
#include "ColoredEdit.h"
#include "ReferenceEditors.h"
#include "Reporter.h"
#include "IniFile.h"
#include "TextCodec.h"
#include "Logger.h"
#include "MainForm.h"
#include "FirstAdministratorDialog.h"
#include "OperatorsDialog.h"
#include "Shift.h"
#include "SignInDialog.h"
#include "EndedProcess.h"
#include "ModalWatcher.h"
#include "ProgramFolder.h"
#include "Version.h"
#include "VykApplication.h"
#include "StationSettingsDialog.h"
#include "WarningForm.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QTest>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QThread>
#include <QTreeWidget>
#include "QtPrinters.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Reads the whole log file as UTF-8 on every call. A log that cannot be opened yields an empty
// string, so a search in it fails as a test expectation rather than crashing the test.
QString LogText() {
    QFile file(QString::fromStdString(Logger().FileName()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One warning window as it was seen: its caption, main text and detail text, plus the log as it
// stood at that moment. The snapshot lets a test prove that something was logged before the window
// opened.
struct Shown {
    QString Title, Text, Info;
    QString Log; // the log as it was when the window opened
};

// Starts a main window over folder, answering every modal window and keeping what they said.
std::unique_ptr<TMainForm> Start(const ProgramFolder& folder, QList<Shown>* shown = nullptr) {
    // The callback captures the pointer by value, and the watcher lives only while the window is
    // being constructed, so only windows raised by construction are answered and recorded here.
    ModalWatcher watcher([shown](QWidget* modal) {
        if (!shown)
            return;
        // Only TWarningForm windows are kept; other modal windows are still answered but leave no
        // record.
        if (auto* warning = qobject_cast<TWarningForm*>(modal))
            shown->append({warning->windowTitle(), warning->MessageLbl->text(), warning->InfoLbl->text(), LogText()});
    });
    // The window outlives the watcher, so modal windows it opens after Start returns need a
    // watcher of their own in the test.
    return std::make_unique<TMainForm>(folder.Path());
}

// "caption|text" of every message box that action shows.
QStringList MessageBoxesOf(const std::function<void()>& action) {
    QStringList boxes;
    // Each QMessageBox adds one "caption|text" entry in the order the boxes open; other modal
    // windows are ignored.
    ModalWatcher watcher([&boxes](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes.append(box->windowTitle() + QLatin1Char('|') + box->text());
    });
    action();
    return boxes;
}

// Puts the shipped file dist/<name> into the program folder.
void CopyFromDist(const ProgramFolder& folder, const QString& name) {
    // VYK_DIST_DIR is joined by string-literal concatenation, so the name is taken relative to the
    // shipped dist folder.
    QFile file(QStringLiteral(VYK_DIST_DIR "/") + name);
    // Like any gtest ASSERT in a void helper, a failure ends only this helper, and the calling
    // test goes on with the file missing.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    folder.WriteFile(name, file.readAll());
}

} // namespace

TEST(MainForm, CaptionMenusAndLayout) {
    ProgramFolder folder;
    folder.CreateDatabase();
    auto form = Start(folder);
    // The caption embeds the build's version string, and the next line ties that string to the
    // value the test build was given.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Тарвис    [ версия %1 ]").arg(GetVersionString()));
    EXPECT_EQ(GetVersionString(), QStringLiteral(VYK_TEST_VERSION));

    QStringList menus;
    // The texts of the top-level menu items in order, with the ampersand still marking each
    // accelerator.
    for (QAction* action : form->FMainMenu->actions())
        menus.append(action->text());
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Справочники"), QStringLiteral("&Оформление"), QStringLiteral("О&кно"),
                                  QStringLiteral("С&мена"), QStringLiteral("&Помощь")}));
    // MainMenuRef must be the same object as FMainMenu, not a copy.
    EXPECT_EQ(form->MainMenuRef, form->FMainMenu);
    EXPECT_EQ(form->HelpMI->actions().size(), 2);
    EXPECT_EQ(form->AboutMI->text(), QStringLiteral("&О программе"));
    EXPECT_EQ(form->DebugMI->text(), QStringLiteral("О&тладочная информация"));
    EXPECT_EQ(form->EditCardTemplate->text(), QStringLiteral("&Редактировать шаблон"));

    // a first start fills the screen, also where nothing carries out "maximized"
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    // The size itself is compared with the primary screen's available area, so the check also
    // holds where the maximized flag is set but not carried out.
    EXPECT_EQ(form->size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    EXPECT_EQ(form->minimumSize(), QSize(640, 480));
    EXPECT_TRUE(form->NavigatorTreeView->isEnabled()); // a window of the workspace is a click away
    EXPECT_EQ(form->NavigatorTreeView->indentation(), 19);
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("TabControl")), form->TabControl);
    // The global InterfaceForm points at the living window and is cleared by its destructor.
    EXPECT_EQ(InterfaceForm, form.get());
    form.reset();
    EXPECT_EQ(InterfaceForm, nullptr);
}

// The settings are the site's: a start reads them and writes nothing into them, not even the folders it found.
TEST(MainForm, DefaultConfigFolderAndNothingWrittenAtStart) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // The stale AppDir value must not be taken over: AppDir comes from the folder the form was
    // given, and the file's bytes must come back unchanged.
    const QByteArray settings = "[temp]\nAppDir=stale\n[zuna]\nserver=zunasrv\n";
    folder.WriteFile(QStringLiteral("config/config.ini"), settings);
    auto form = Start(folder);
    EXPECT_EQ(form->AppDir, folder.Path());
    // CfgDir is the config subfolder with a trailing slash, as folder.Path builds it.
    EXPECT_EQ(form->CfgDir, folder.Path(QStringLiteral("config/")));
    EXPECT_EQ(form->GetConfigDir(), form->CfgDir);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("config/config.ini")), settings);
    EXPECT_TRUE(form->DatabaseOpen);
}

// The window's place is kept apart from the site's settings and comes back at the next start; a layout an earlier
// version kept in config.ini is still taken.
TEST(MainForm, TheWindowKeepsItsPlaceOutsideTheSettings) {
    ProgramFolder folder;
    folder.CreateDatabase();
    const QByteArray settings = "[config]\nStationName=Весовая №1\n";
    folder.WriteFile(QStringLiteral("config/config.ini"), settings);
    {
        auto form = Start(folder);
        // Leaving the maximized state first lets the geometry set next take effect, so that it is
        // this geometry that gets kept.
        form->setWindowState(Qt::WindowNoState);
        form->setGeometry(40, 50, 800, 600);
        // Closing the window is the step that writes window.ini; config.ini must stay byte for
        // byte as it was written.
        form->close();
    }
    EXPECT_EQ(folder.ReadFile(QStringLiteral("config/config.ini")), settings);
    EXPECT_TRUE(QFile::exists(folder.Path(QStringLiteral("config/window.ini"))));
    {
        auto form = Start(folder);
        // The second start brings back the unmaximized 800 by 600 window instead of filling the
        // screen.
        EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(form->size(), QSize(800, 600));
    }
    // The kept layout is moved into config.ini and window.ini removed, giving the layout older
    // versions stored in config.ini; the third start must still come up at 800 by 600.
    const QByteArray kept = folder.ReadFile(QStringLiteral("config/window.ini"));
    QFile::remove(folder.Path(QStringLiteral("config/window.ini")));
    folder.WriteFile(QStringLiteral("config/config.ini"), settings + kept);
    auto form = Start(folder);
    EXPECT_EQ(form->size(), QSize(800, 600));
}

TEST(MainForm, StartLeavesTheBytesOfConfigIniLinesItDoesNotWrite) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // UTF-8 throughout, but one value saved by an old editor in Windows-1251
    const QByteArray kept = QStringLiteral("; настройки станции «Север»\n[config]\nStationName=Весовая №1\n").toUtf8() +
                            "StationAddress=" + ToCp1251(QStringLiteral("ул. Лесная, 5")) + "\n";
    folder.WriteFile(QStringLiteral("config/config.ini"), kept);
    // The temporary window is destroyed at the end of each statement, so two full starts and
    // shutdowns run over the same file.
    for (int start = 0; start < 2; ++start)
        Start(folder);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("config/config.ini")), kept);
}

TEST(MainForm, ConfiguredFolderMovesConfigurationAndDatabase) {
    ProgramFolder folder;
    const QString elsewhere = folder.Path(QStringLiteral("station one/cfg/"));
    // vyk.ini next to the program points the configuration at another folder whose path contains a
    // space.
    folder.WriteFile(QStringLiteral("vyk.ini"), "[Config]\nDIR=" + elsewhere.toUtf8() + "\n");
    QDir().mkpath(elsewhere + QStringLiteral("database"));
    // The database exists only under the moved folder, so an open that looked in the default place
    // would raise a warning.
    folder.CreateDatabase(QStringLiteral("station one/cfg/database/vyk.sqlite"));
    QList<Shown> shown;
    auto form = Start(folder, &shown);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(form->DatabaseOpen);
    EXPECT_EQ(form->CfgDir, elsewhere);
    // Nothing is created in the default config folder once the configured folder is used.
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("config/config.ini"))));
}

TEST(MainForm, MissingDatabaseIsReportedAndNeverCreated) {
    ProgramFolder folder;
    const QString startFolder = QDir::currentPath();
    QList<Shown> shown;
    // No database was created, so construction must raise exactly one warning window.
    auto form = Start(folder, &shown);

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Title, QStringLiteral("Нештатная ситуация"));
    EXPECT_EQ(shown[0].Text, QStringLiteral("Не удалось подключится к базе данных."));
    const QString file = folder.Path(QStringLiteral("config/database/vyk.sqlite"));
    // The detail text starts with the driver name and the full database path, followed by a colon
    // and a space.
    EXPECT_TRUE(shown[0].Info.startsWith(QStringLiteral("QSQLITE ") + file + QStringLiteral(": ")));
    // what to do, in Russian, and no English words of the driver
    EXPECT_TRUE(shown[0].Info.contains(QStringLiteral("создайте базу данных новой установки командой vykdb init")))
        << shown[0].Info.toStdString();
    // The driver's own English wording must be replaced by the Russian advice rather than shown
    // alongside it.
    EXPECT_FALSE(shown[0].Info.contains(QStringLiteral("unable to open"))) << shown[0].Info.toStdString();
    // The detail text ends with the place that raised it, after a newline and an at sign.
    EXPECT_TRUE(shown[0].Info.endsWith(QStringLiteral("\n@ TMainForm::FormCreate")));

    EXPECT_FALSE(form->DatabaseOpen);
    // The failed open leaves no database file behind, and the current folder is back where the
    // test started.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(QDir::currentPath(), startFolder);

    const QString log = LogText();
    // A log record is a time with milliseconds, two hexadecimal fields of at least three digits
    // joined by a backslash, two spaces, the message, and on its next line the driver name.
    const QRegularExpression record(
        QStringLiteral(R"(\d\d:\d\d:\d\d\.\d\d\d [0-9a-f]{3,}\\[0-9a-f]{3,}  Не удалось подключится к базе данных\.\nQSQLITE )"));
    EXPECT_TRUE(record.match(log).hasMatch()) << log.toStdString();
    // the connection dump is in the log before the warning window opens, in case the operator ends the program there
    const QString dump = QStringLiteral("ADO info:\nDriver = QSQLITE\nValid = yes\nOpen = no\n");
    // Searched in the snapshot taken when the warning opened: the connection dump must already be
    // there, and the message must follow it.
    const qsizetype dumped = shown[0].Log.lastIndexOf(dump);
    EXPECT_GE(dumped, 0);
    EXPECT_GT(shown[0].Log.indexOf(QStringLiteral("Не удалось подключится"), dumped), dumped);
}

TEST(MainForm, BrokenDatabaseFileAndUnknownDriverAreReported) {
    ProgramFolder folder;
    // 4096 bytes of 'x' are not an SQLite file, so the driver's error text "not a database" has to
    // reach the detail text.
    folder.WriteFile(QStringLiteral("config/database/vyk.sqlite"), QByteArray(4096, 'x'));
    QList<Shown> shown;
    Start(folder, &shown);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].Info.contains(QStringLiteral("not a database"))) << shown[0].Info.toStdString();

    // The broken file is still there, but an unknown driver name in config.ini is now the failure,
    // and the detail text starts with that name.
    folder.WriteFile(QStringLiteral("config/config.ini"), "[database]\ndriver=QODBC9\n");
    shown.clear();
    Start(folder, &shown);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].Info.startsWith(QStringLiteral("QODBC9 "))) << shown[0].Info.toStdString();
}

TEST(MainForm, CurrentFolderIsRestoredAfterAnOpenedDatabase) {
    ProgramFolder folder;
    folder.CreateDatabase();
    const QString startFolder = QDir::currentPath();
    auto form = Start(folder);
    EXPECT_TRUE(form->DatabaseOpen);
    EXPECT_EQ(QDir::currentPath(), startFolder);
    // The default connection is left open after start, and its journal mode must have been
    // switched to WAL.
    QSqlQuery mode(QSqlDatabase::database());
    ASSERT_TRUE(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
    EXPECT_EQ(mode.value(0).toString(), QStringLiteral("wal"));
}

TEST(MainForm, SymbolFontIsAddedWhenMissingAndRemovedAtExit) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // Precondition: no earlier test left the family registered in this process.
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Tarvis")));
    auto form = Start(folder);
    // FontFile holds the file the form registered itself, which is what it removes again in its
    // destructor.
    EXPECT_EQ(form->FontFile, folder.Path(QStringLiteral("Tarvis.ttf")));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Tarvis")));
    form.reset();
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Tarvis")));
}

TEST(MainForm, InstalledSymbolFontIsLeftAlone) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // The family is registered beforehand by the test, so the form must neither register its own
    // copy nor remove this one.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(TARVIS_TTF));
    ASSERT_GE(id, 0);
    auto form = Start(folder);
    EXPECT_TRUE(form->FontFile.isEmpty());
    form.reset();
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Tarvis")));
    // The test removes its own registration so that later tests again start without the family.
    QFontDatabase::removeApplicationFont(id);
}

TEST(MainForm, MissingFontFileIsNotReported) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // Without the font file, start stays silent: no warning and no registered family.
    QFile::remove(folder.Path(QStringLiteral("Tarvis.ttf")));
    QList<Shown> shown;
    auto form = Start(folder, &shown);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Tarvis")));
}

TEST(MainForm, DebugInformationGoesToTheLog) {
    ProgramFolder folder;
    folder.CreateDatabase();
    auto form = Start(folder);
    // The debug item shows exactly one message box, saying the information was added to the log.
    EXPECT_EQ(MessageBoxesOf([&] { form->DebugMI->trigger(); }), QStringList(QStringLiteral("Тарвис|Отладочная информация добавлена в лог-файл.")));
    const QString log = LogText();
    const qsizetype sysInfo =
        log.lastIndexOf(QStringLiteral("  \n---================== sys info =================----\n@ TMainForm::DebugMIClick\n"));
    ASSERT_GE(sysInfo, 0);
    const qsizetype version = log.indexOf(QStringLiteral("  \nADO version: QSQLITE, SQLite 3."), sysInfo);
    const qsizetype properties = log.indexOf(QStringLiteral("  \nADO info:\nDriver = QSQLITE\n"), sysInfo);
    // Within that block the database version comes first, then the connection properties, then the
    // database entry.
    EXPECT_GT(version, sysInfo);
    EXPECT_GT(properties, version);
    EXPECT_GT(log.indexOf(QStringLiteral("Database = "), properties), properties);
}

TEST(MainForm, AboutBoxShowsTitleAndVersion) {
    ProgramFolder folder;
    folder.CreateDatabase();
    auto form = Start(folder);
    QStringList seen;
    {
        // The about window is only read, and answered by the watcher; its caption, title and
        // version label are collected in that order.
        ModalWatcher watcher([&seen](QWidget* modal) {
            if (auto* about = qobject_cast<TAboutForm*>(modal))
                seen << about->windowTitle() << about->TitleLbl->text() << about->VersionLbl->text();
        });
        form->AboutMI->trigger();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Информация о программе"), QStringLiteral("Тарвис"),
                                 QStringLiteral("версия ") + GetVersionString()}));
}

namespace {
class Thrower : public QObject {
protected:
    // Every custom event makes this object throw, so sending one shows how the application treats
    // an exception escaping a handler.
    void customEvent(QEvent*) override { throw std::runtime_error("обработчик сломался"); }
};
} // namespace

TEST(Application, ExceptionEscapingAHandlerIsShownAndTheProgramGoesOn) {
    Thrower thrower;
    QEvent event(QEvent::User);
    // The exception must come out as one message box with the program's caption and the
    // exception's text, and sendEvent must return normally.
    EXPECT_EQ(MessageBoxesOf([&] { QCoreApplication::sendEvent(&thrower, &event); }), QStringList(QStringLiteral("Тарвис|обработчик сломался")));
}

TEST(MainForm, TheReporterKnowsTheStationFromConfigIni) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // The station's name and address are set only in config.ini, not as reporter variables.
    folder.WriteFile(QStringLiteral("config/config.ini"),
                     "[station]\nname=Весовая №3\naddress=г. Тверь, ул. Складская, 1\n");
    TReportTemplate report;
    report.Pages.append(TReportPage());
    TReportObject memo;
    memo.Rect = QRectF(10, 10, 100, 10);
    // One memo mixes the station fields with a weight variable and the weigher's name, so one
    // printed line shows where each comes from.
    memo.Memo = {QStringLiteral("[СТАНЦИЯ] / [СТАНЦИЯ_АДРЕС] / [БРУТТО] / [ВЕСОВЩИК]")};
    report.Pages[0].Objects.append(memo);
    ReportTemplateFile::Save(report, folder.Path(QStringLiteral("config/card.frf")));

    auto form = Start(folder);
    auto* reporter = dynamic_cast<TReporter*>(form->GetReporter());
    ASSERT_NE(reporter, nullptr);
    // After ClearVariables only the weight is set, so the station must still come from the
    // settings the reporter was started with.
    reporter->ClearVariables(); // the station does not live in the variable set
    reporter->SetVariable(QStringLiteral("БРУТТО"), 40000);
    TReportData data;
    data.Template = QStringLiteral("file://") + folder.Path(QStringLiteral("config/card.frf"));
    TReportResult result;
    {
        // Any window that making the report raises is answered for the duration of the call.
        ModalWatcher watcher;
        reporter->Make(&data, &result);
    }
    EXPECT_TRUE(result.Made);
    ASSERT_EQ(reporter->Host()->Prepared.Pages.size(), 1);
    // the card is signed by whoever is signed in, not by the setting config.ini may still hold
    EXPECT_EQ(reporter->Host()->Prepared.Pages[0].Objects.value(0).Text,
              QStringLiteral("Весовая №3 / г. Тверь, ул. Складская, 1 / 40000 / Проверяющий"));

    // "Оформление" → "Станция...": the next card shows the change, without a restart
    {
        // An ASSERT inside the callback ends only the callback; the dialog must show the current
        // name before it is changed and saved with its Save button.
        ModalWatcher watcher([](QWidget* modal) {
            auto* dialog = qobject_cast<TStationSettingsDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->NameEdit->text(), QStringLiteral("Весовая №3"));
            dialog->NameEdit->setText(QStringLiteral("Весовая №4"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        form->StationSettings->trigger();
    }
    {
        ModalWatcher watcher;
        // The same reporter, with no restart, must now print the new station name.
        reporter->Make(&data, &result);
    }
    EXPECT_EQ(reporter->Host()->Prepared.Pages[0].Objects.value(0).Text,
              QStringLiteral("Весовая №4 / г. Тверь, ул. Складская, 1 / 40000 / Проверяющий"));
}

// "Оформление" → "Редактировать шаблон": the weighing card opens in the designer; the station's address moved there
// and saved is where the next card prints it.
TEST(MainForm, TheCardTemplateIsEditedInTheDesignerAndTheNextCardFollows) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // The shipped card template is copied into the folder so that the menu item is enabled and the
    // designer has a file to open.
    CopyFromDist(folder, QStringLiteral("config/reports/card.frf"));
    auto form = Start(folder);
    EXPECT_TRUE(form->EditCardTemplate->isEnabled());
    QString opened;
    {
        ModalWatcher watcher([&opened](QWidget* modal) {
            auto* designer = qobject_cast<TReportDesignerForm*>(modal);
            if (!designer)
                return;
            opened = designer->Path;
            QComboBox* objects = designer->Properties->ObjectList;
            const int address = objects->findText(QStringLiteral("StationAddress"));
            objects->setCurrentIndex(address);
            // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a
            // user's choice would send it.
            emit objects->activated(address);
            for (int i = 0; i < 5; ++i) // 5 mm down with the arrow key
                QTest::keyClick(designer->Page, Qt::Key_Down);
            // Saving from the designer writes the moved object back into the same template file.
            designer->Actions.value(QStringLiteral("SaveAction"))->trigger();
        });
        form->EditCardTemplate->trigger();
    }
    // The designer was opened on the template under config/reports.
    EXPECT_EQ(opened, folder.Path(QStringLiteral("config/reports/card.frf")));
    auto* reporter = dynamic_cast<TReporter*>(form->GetReporter());
    TReportData data;
    data.Template = QStringLiteral("file://") + opened;
    TReportResult result;
    {
        ModalWatcher watcher;
        reporter->Make(&data, &result);
    }
    ASSERT_TRUE(result.Made);
    const TPreparedPage page = reporter->Host()->Prepared.Pages.value(0);
    // The pointer refers into the local copy of the page, so it stays valid as long as page does.
    const TReportObject* address = nullptr;
    for (const TPreparedObject& placed : page.Objects)
        if (placed.Object.Name == QStringLiteral("StationAddress"))
            address = &placed.Object;
    ASSERT_NE(address, nullptr);
    // 21 mm is the template's shipped top plus the 5 mm moved in the designer, now read from the
    // prepared page.
    EXPECT_DOUBLE_EQ(address->Rect.top(), 21);
}

TEST(MainForm, TheJournalOfTodayOpensAtStartWhenTheDatabaseIsThere) {
    ProgramFolder folder;
    folder.CreateDatabase();
    CopyFromDist(folder, QStringLiteral("config/dicts/records.dict"));
    auto form = Start(folder);
    form->show();
    // Showing the window and running the event loop lets the work deferred at start run before the
    // journal is looked for.
    QApplication::processEvents();
    auto* journal = form->TabControl->findChild<TDictForm*>();
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Журнал взвешиваний"));
    EXPECT_TRUE(journal->isVisible());
    // The journal comes up with its "today" filter active.
    EXPECT_TRUE(journal->Config->FindFilter(QStringLiteral("today"))->Active);
    form.reset(); // the journal goes with the window, before it
}

// The reference books are reached from the main menu, each a list docked in front of the journal, whose keys then
// go to it.
TEST(MainForm, TheReferenceBooksOpenFromTheMainMenu) {
    ProgramFolder folder;
    folder.CreateDatabase();
    for (const char* dict : {"records", "vehicles", "models", "Drivers"})
        CopyFromDist(folder, QStringLiteral("config/dicts/%1.dict").arg(QString::fromLatin1(dict)));
    auto form = Start(folder);
    form->show();
    QApplication::processEvents();
    QStringList items;
    for (QAction* action : form->ReferenceBooksMI->actions())
        items.append(action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("&Тягачи"), QStringLiteral("&Прицепы"), QStringLiteral("&Модели"),
                                  QStringLiteral("&Водители")}));
    const struct {
        const char* Item;
        int Type;
        // An empty string means the book has no kind filter to check.
        const char* KindFilter; // the filter that is on: tractors or trailers
    } books[] = {{"TractorsMI", TYPE_VEHICLE, "tractors"}, {"TrailersMI", TYPE_VEHICLE, "trailers"},
                 {"TractorModelsMI", TYPE_MODEL, "tractors"}, {"TrailerModelsMI", TYPE_MODEL, "trailers"},
                 {"DriversMI", TYPE_DRIVER, ""}};
    for (const auto& book : books) {
        SCOPED_TRACE(book.Item);
        auto* item = form->findChild<QAction*>(QString::fromLatin1(book.Item));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QApplication::processEvents();
        // The widget at the centre of the tab area belongs to whatever is in front; the loop below
        // climbs its parents to the owning list.
        QWidget* front = form->TabControl->childAt(form->TabControl->rect().center());
        ASSERT_NE(front, nullptr);
        auto* view = qobject_cast<TDictForm*>(front);
        for (QWidget* up = front; !view && up; up = up->parentWidget())
            view = qobject_cast<TDictForm*>(up);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->InFront());
        EXPECT_EQ(view->View->Entity.TypeCode(), book.Type);
        // Drivers have no kind filter, so the filter check runs only for vehicles and models.
        if (*book.KindFilter) {
            EXPECT_TRUE(view->Config->FindFilter(QString::fromLatin1(book.KindFilter))->Active);
        }
        EXPECT_TRUE(view->AddBtn->isEnabled());
        // Focus must be inside the front list, or nowhere at all where the window is not active.
        EXPECT_TRUE(view->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == nullptr);
    }
    form.reset();
}

TEST(MainForm, TheDaysFirstStartCopiesAFileDatabaseAndSaysWhereInTheLog) {
    ProgramFolder folder;
    folder.CreateDatabase();
    // The day's copy is named after today's date in yyyy-MM-dd form.
    const QString copy = folder.Path(QStringLiteral("config/database/backup/vyk-%1.sqlite")
                                         .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    // Destroying the window at once makes it wait for the copy started beside it, so the file
    // exists on the next line.
    Start(folder).reset(); // the copy is made beside the opening window; the window waits for it when it closes
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Резервная копия базы за сегодня: ") + copy));
    const QDateTime made = QFileInfo(copy).lastModified();

    // the day's second start leaves the day's copy as it is
    QThread::msleep(20);
    // The second start after a short pause must leave the copy's time unchanged and the backup
    // folder holding one file.
    Start(folder).reset();
    EXPECT_EQ(QFileInfo(copy).lastModified(), made);
    EXPECT_EQ(QDir(folder.Path(QStringLiteral("config/database/backup"))).entryList(QDir::Files).size(), 1);
}

// What the window does with the files around its database at start: copies from after today tell of a clock set
// back and are said in the status line (and kept); parts that a killed run left half written are removed, a part
// of a running program is not.
TEST(MainForm, CopiesFromAfterTodayAreSaidInTheStatusLineAndLeftoversAreRemoved) {
    ProgramFolder folder;
    folder.CreateDatabase();
    const QString future = QStringLiteral("config/database/backup/vyk-%1.sqlite")
                               .arg(QDate::currentDate().addDays(30).toString(QStringLiteral("yyyy-MM-dd")));
    folder.WriteFile(future, "a copy made while the clock was right");
    // Both leftovers share the name of an unfinished copy and differ only in the process id after
    // part-: one of an ended process, one of this process.
    const QString killed = QStringLiteral("config/database/backup/vyk-2026-12-01.sqlite.part-%1").arg(EndedProcessId());
    const QString running = QStringLiteral("config/database/backup/vyk-2026-12-01.sqlite.part-%1").arg(QCoreApplication::applicationPid());
    folder.WriteFile(killed, "half a copy");
    folder.WriteFile(running, "a copy being made");
    auto form = Start(folder);
    QElapsedTimer clock;
    clock.start();
    // The message appears asynchronously, so events are processed in 20 ms steps for up to 10
    // seconds.
    while (form->statusBar()->currentMessage().isEmpty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(form->statusBar()->currentMessage().contains(QStringLiteral("часы станции отстают?")))
        << form->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("часы станции отстают?")));
    // The future copy is kept, the ended process's part is removed and logged, and this process's
    // part is left alone.
    EXPECT_TRUE(QFile::exists(folder.Path(future)));
    EXPECT_FALSE(QFile::exists(folder.Path(killed)));
    EXPECT_TRUE(QFile::exists(folder.Path(running)));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Удалён недописанный файл прерванного запуска: ") + folder.Path(killed)));
    form.reset();
}

// The launcher could not make the database: the window says so rather than blame the connection alone.
TEST(MainForm, ADatabaseTheLauncherCouldNotMakeIsSaid) {
    ProgramFolder folder;
    // The variable stands in for the launcher's report and is cleared right after the start, so
    // later tests never see it.
    qputenv("TARVIS_INIT_FAILURE", "vykdb: cannot create the folder /nowhere/tarvis/config/database/");
    QList<Shown> shown;
    auto form = Start(folder, &shown);
    qunsetenv("TARVIS_INIT_FAILURE");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Не удалось подключится к базе данных."));
    // The launcher's message comes first, then after a newline the driver's own detail.
    EXPECT_TRUE(shown[0].Info.startsWith(QStringLiteral("База данных не создана при запуске: vykdb: cannot create the folder "
                                                         "/nowhere/tarvis/config/database/\nQSQLITE ")))
        << shown[0].Info.toStdString();
}

// A tractor of a model not in the books yet, added without the mouse: the keys follow the work from the list to the
// editor, to the selection list, to its editor and back, each window handing them on as it closes. Typing a plate
// into a box that lost its focus would otherwise go nowhere, or to the station.
TEST(MainForm, ATractorOfANewModelIsAddedByKeyboardAlone) {
    ProgramFolder folder;
    folder.CreateDatabase();
    for (const char* dict : {"records", "vehicles", "models", "Drivers"})
        CopyFromDist(folder, QStringLiteral("config/dicts/%1.dict").arg(QString::fromLatin1(dict)));
    ModalWatcher none;
    auto form = Start(folder);
    form->show();
    form->activateWindow();
    // The window must be active before keys are sent, since each key goes to the application's
    // focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A failed ASSERT ends only the lambda; the events processed afterwards let focus move to a
    // window the key opened.
    const auto key = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the keys went nowhere";
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QApplication::processEvents();
    };
    // Each letter is sent as a key press with no key code and only its text, which carries
    // Cyrillic letters the test library cannot type.
    const auto type = [](const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the keys went nowhere";
        // letters of any alphabet, as the keyboard gives them (the test library types only Latin ones)
        for (const QChar letter : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(focus, &press);
        }
    };
    form->findChild<QAction*>(QStringLiteral("TractorsMI"))->trigger();
    key(Qt::Key_Insert);                 // a new tractor
    auto* vehicle = form->findChild<TVYKVehicleEditForm*>();
    ASSERT_NE(vehicle, nullptr);
    // Insert opens the editor with focus on its model button, so Space presses that button.
    ASSERT_TRUE(vehicle->SelectModelBtn->hasFocus()) << "the editor starts at its first field";
    key(Qt::Key_Space);                  // "выбрать..." a model
    key(Qt::Key_Insert);                 // a model not in the list
    auto* model = form->findChild<TVYKModelEditForm*>();
    ASSERT_NE(model, nullptr);
    // The name is typed with a lowercase first letter and comes back as "МАЗ-5440" in the label
    // and in the database, so the name field's upper-casing is checked too.
    type(QStringLiteral("мАЗ-5440"));
    key(Qt::Key_Tab);
    type(QStringLiteral("МАЗ 5440"));
    // Ctrl+S saves the model, returns to the selection list with the new row current, and Return
    // then chooses it.
    key(Qt::Key_S, Qt::ControlModifier); // saved: the list is back, the new row current
    key(Qt::Key_Return);                 // and chosen
    // Focus passes to the plate box only after the closing windows hand it on, so it is waited for
    // up to 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vehicle->NumberEdit->hasFocus(); }, 2000)) << "the plate is typed next";
    EXPECT_EQ(vehicle->ModelLbl->text(), QStringLiteral("МАЗ-5440"));
    type(QStringLiteral("А123ВС77"));
    key(Qt::Key_S, Qt::ControlModifier);
    QSqlQuery query(QSqlDatabase::database());
    // The join must give exactly one row, the new tractor with its new model.
    ASSERT_TRUE(query.exec(QStringLiteral("select v.regnum, m.name from vehicles v join models m on m.id = v.model_id")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("А123ВС77"));
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("МАЗ-5440"));
    EXPECT_FALSE(query.next());
    // the tractors' list is in front again with the keys, and Esc closes it: the journal comes back
    auto* tractors = qobject_cast<TDictForm*>(QApplication::focusWidget() ? QApplication::focusWidget()->parentWidget() : nullptr);
    ASSERT_NE(tractors, nullptr);
    EXPECT_EQ(tractors->View->Entity.TypeCode(), TYPE_VEHICLE);
    key(Qt::Key_Escape);
    // After Esc closes the list, focus must sit in the journal, marked by its "journal" property.
    auto* journal = qobject_cast<TDictForm*>(QApplication::focusWidget() ? QApplication::focusWidget()->parentWidget() : nullptr);
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(journal->property("journal").toBool());
    form.reset();
}

// A new installation's first start creates its administrator, who adds a weigher; "Сменить весовщика" hands the
// station over without a restart, and the status bar names who is signed in. A second start never asks for an
// administrator again.
TEST(MainForm, TheFirstStartMakesTheAdministratorWhoAddsOperatorsAndTheShiftChangesHands) {
    // The signed-in operator is saved, and Restore begins the shift with it again when the test
    // ends, including after a failed ASSERT, so later tests keep their weigher.
    const TOperator tester = *TShift::Current().Operator();
    struct Restore {
        TOperator Who;
        ~Restore() { TShift::Current().Begin(Who); }
    } restore{tester};
    ProgramFolder folder;
    folder.CreateDatabase();
    auto form = Start(folder);
    QStringList seen;
    {
        ModalWatcher watcher([&](QWidget* modal) {
            seen.append(modal->objectName());
            // On a new database SignInAtStart must open only the first-administrator dialog.
            auto* first = qobject_cast<TFirstAdministratorDialog*>(modal);
            ASSERT_NE(first, nullptr);
            first->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Смирнова"));
            first->findChild<QLineEdit*>(QStringLiteral("pin"))->setText(QStringLiteral("4817"));
            // The second PIN differs in its last two digits, so Create must refuse, show the
            // message and make nobody.
            first->findChild<QLineEdit*>(QStringLiteral("again"))->setText(QStringLiteral("4871"));
            first->Create(); // PINs that differ: said, and nothing made
            EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("message"))->text(), QStringLiteral("ПИН-коды не совпадают."));
            first->findChild<QLineEdit*>(QStringLiteral("pin"))->setText(QStringLiteral("4817"));
            first->findChild<QLineEdit*>(QStringLiteral("again"))->setText(QStringLiteral("4817"));
            first->Create();
        });
        // Both Create calls run inside the watcher's callback while the dialog is open.
        form->SignInAtStart();
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("firstAdministrator")});
    EXPECT_EQ(TShift::Current().Name(), QStringLiteral("Смирнова"));
    // The status label names the new administrator together with the role.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("OperatorLabel"))->text(), QStringLiteral("Весовщик: Смирнова (администратор)"));
    {
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<TOperatorsDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->Name->setText(QStringLiteral("Козлов"));
            dialog->Pin->setText(QStringLiteral("2468"));
            dialog->Again->setText(QStringLiteral("2468"));
            // AddOperator succeeds and the list then holds two entries: the administrator and the
            // new weigher.
            EXPECT_TRUE(dialog->AddOperator());
            EXPECT_EQ(dialog->List->topLevelItemCount(), 2);
        });
        form->OperatorsMI->trigger();
    }
    {
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<TSignInDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QComboBox*>(QStringLiteral("name"))->setEditText(QStringLiteral("Козлов"));
            dialog->findChild<QLineEdit*>(QStringLiteral("pin"))->setText(QStringLiteral("2468"));
            // Attempt signs the weigher in with the PIN given when the account was added.
            dialog->Attempt();
        });
        form->ChangeOperatorMI->trigger();
    }
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("OperatorLabel"))->text(), QStringLiteral("Весовщик: Козлов (весовщик)"));
    // a weigher may not manage operators: refused, and cancelled, nothing opens
    seen.clear();
    {
        ModalWatcher watcher([&](QWidget* modal) { seen.append(modal->objectName()); });
        // Signed in as a weigher, the operators item opens only a window named refusedAct.
        form->OperatorsMI->trigger();
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("refusedAct")});
    form.reset();

    // the next start: operators exist, so the sign-in is asked, never the administrator
    seen.clear();
    auto again = Start(folder);
    {
        ModalWatcher watcher([&](QWidget* modal) { seen.append(modal->objectName()); });
        // Operators now exist, so the next start asks only for the sign-in.
        again->SignInAtStart();
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("signIn")});
    QSqlQuery audit(QSqlDatabase::database());
    // Audit rows of the operators table in id order, each read as the act followed by the operator
    // who was signed in.
    ASSERT_TRUE(audit.exec(QStringLiteral("select act, operator from audit where tbl = 'operators' order by id")));
    QStringList acts;
    while (audit.next())
        acts.append(audit.value(0).toString() + QLatin1Char(' ') + audit.value(1).toString());
    // Five rows: the administrator made while the tester was signed in, the administrator's
    // sign-in, the weigher added, the weigher's sign-in, and the administrator's sign-out.
    EXPECT_EQ(acts, (QStringList{QStringLiteral("весовщики Проверяющий"), QStringLiteral("вход Смирнова"),
                                 QStringLiteral("весовщики Смирнова"), QStringLiteral("вход Козлов"),
                                 QStringLiteral("выход Смирнова")}));
}
