// vykdb: the database tool of an installation. It works on the database that vyk.ini and config.ini beside it
// configure; this file only reads the command line.
#include "CheckCommand.h"
#include "Database.h"
#include "IniFile.h"
#include "Init.h"
#include "Output.h"
#include "ProgramConfig.h"

#include <QCoreApplication>

namespace {

const int kUsage = 64;

int Usage() {
    Print(stderr,
          QStringLiteral(
              "usage: vykdb init\n"
              "       vykdb check [--repair [--add-keys]]\n"
              "Both work on the database configured by vyk.ini and config.ini beside this program.\n"
              "\n"
              "init  Creates the empty tables of a new installation, each with its primary key id. A database\n"
              "      that already has them is left alone.\n"
              "      Exit status: 0 created, 1 failed, 2 the tables exist already.\n"
              "\n"
              "check  Lists, one line each, journal rows without a measurement, journal rows of one id,\n"
              "      weighings without a measurement, measurements without a weighing, references to missing\n"
              "      vehicles, drivers and models, and rows of one id or without an id in the other tables.\n"
              "  --repair  First copies the database (SQLite: the file vyk.sqlite.backup-YYYYMMDD-HHMMSS\n"
              "      beside it; PostgreSQL: the tables backup_YYYYMMDD_HHMMSS_<table>), then in one transaction\n"
              "      deletes what lacks what it belongs to, keeps the most complete journal row of an id and\n"
              "      one of identical rows, sets references to missing rows to 0, listing every change; then\n"
              "      checks again. A repair that fails changes nothing.\n"
              "  --add-keys  In the same transaction, when the repaired database is clean, gives tables of\n"
              "      an older installation their primary key id.\n"
              "      Exit status: 0 clean (after the repair), 1 faults found or left, 2 the database could\n"
              "      not be checked or repaired (nothing changed)."));
    return kUsage;
}

TDatabaseSettings Settings() {
    const QString configDir = ConfigDirOf(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    return ReadDatabaseSettings(IniFile(configDir + QStringLiteral("config.ini")), configDir);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments == QStringList(QStringLiteral("init")))
        return Init(Settings());
    if (arguments.value(0) != QLatin1String("check"))
        return Usage();
    arguments.removeFirst();
    const qsizetype repair = arguments.removeAll(QStringLiteral("--repair"));
    const qsizetype addKeys = arguments.removeAll(QStringLiteral("--add-keys"));
    if (!arguments.isEmpty() || repair > 1 || addKeys > 1 || (addKeys && !repair))
        return Usage();
    return Check(Settings(), repair == 1, addKeys == 1);
}
