#include "IniFile.h"
#include "MainForm.h"
#include "MeasurerForm.h"
#include "Shift.h"
#include "VykApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <optional>

int main(int argc, char** argv) {
    TVykApplication application(argc, argv);
    // The program speaks Russian whatever the desktop's language: Qt's own dialogs (files, printing, message box
    // buttons) too, where the translations are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    // and writes its figures one way: the card, the journal and the station show "1 200,50" on any desktop
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    try {
        TMainForm mainForm;
        // The station comes second: it reads the main window's config.ini and needs the symbol font. An office
        // has no scales.
        std::optional<TMeasurerForm> station;
        if (!mainForm.IsOffice()) {
            station.emplace(*mainForm.ConfigIni, mainForm.MainMenuRef, mainForm.AppDir);
            mainForm.AttachStation(&*station);
        }
        mainForm.show();
        // once the window is up: the shift starts with a sign-in
        QMetaObject::invokeMethod(&mainForm, &TMainForm::SignInAtStart, Qt::QueuedConnection);
        application.exec();
        TShift::Current().End(); // the sign-out is in the audit while the database is still open
    } catch (const std::exception& error) {
        TVykApplication::ShowException(QString::fromUtf8(error.what()));
    }
    return 0;
}
