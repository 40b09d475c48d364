// vykdb: the database tool of an installation. It works on the database that vyk.ini and config.ini beside it
// configure; this file only reads the command line.
#include "BackupCommand.h"
#include "CamerasCommand.h"
#include "CentralCommand.h"
#include "CheckCommand.h"
#include "Database.h"
#include "IniFile.h"
#include "Import.h"
#include "Init.h"
#include "Output.h"
#include "PurgePhotosCommand.h"
#include "SiteCommand.h"
#include "Sites.h"
#include "Verify.h"
#include "VerifyCard.h"
#include "ProgramConfig.h"
#include "ProgramLeftovers.h"

#include <QCoreApplication>

namespace {

// 64 is the conventional exit status for a wrong command line (EX_USAGE in sysexits.h). It is kept
// apart from the 0–3 each command returns for its own results.
const int kUsage = 64;

// Prints the whole help to stderr and returns kUsage; callers return its result directly as the
// exit status.
int Usage() {
    // The text is the reference for every command's arguments and exit statuses, so the parsers
    // below must be kept in step with it.
    Print(stderr,
          QStringLiteral(
              "usage: vykdb init\n"
              "       vykdb check [--repair [--add-keys]]\n"
              "       vykdb import FOLDER [--encoding 1251|866] [--append] [--strict] [--rejected-list FILE]\n"
              "       vykdb backup FILE\n"
              "       vykdb restore FILE [--yes] [--despite-faults]\n"
              "       vykdb roles\n"
              "       vykdb verify\n"
              "       vykdb verify-card CODE | --text QR-TEXT\n"
              "       vykdb cameras\n"
              "       vykdb purge-photos [--days N]\n"
              "       vykdb site init --number N --name NAME\n"
              "       vykdb central init | add-site NAME 'CONNINFO' | status | remove-site NAME [--drop-rows]\n"
              "Each works on the database and cameras configured by vyk.ini and config.ini beside this program.\n"
              "\n"
              "init  Creates the empty tables of a new installation, each with its primary key id. A database\n"
              "      that already has them is left alone.\n"
              "      Exit status: 0 created, 1 failed, 2 the tables exist already.\n"
              "\n"
              "check  Lists, one line each, journal rows without a measurement, journal rows of one id,\n"
              "      weighings without a measurement, measurements without a weighing, references to missing\n"
              "      vehicles, drivers and models, rows of one id or without an id in the other tables, a\n"
              "      journal gross that is not the measured one, two weighings in one place, values the\n"
              "      stations cannot read (text, NULL, out of range, ids near the top of the range), and\n"
              "      weighings whose time stamp is that of another measurement.\n"
              "  --repair  First copies the database (SQLite: the file vyk.sqlite.backup-YYYYMMDD-HHMMSS\n"
              "      beside it; PostgreSQL: the tables backup_YYYYMMDD_HHMMSS_<table>), then in one transaction\n"
              "      gives a moved weighing back to the measurement its time stamp names, deletes weighings and\n"
              "      measurements that belong to nothing, keeps the most complete journal row of an id and one\n"
              "      of identical rows, sets references to missing rows to 0, listing every change; a journal\n"
              "      entry and its measurement are never deleted, and what is not mended is listed \"left for\n"
              "      a person\" with the reason; then checks again. A repair that fails changes nothing.\n"
              "  --add-keys  In the same transaction, when the repaired database is clean, gives tables of\n"
              "      an older installation their primary key id.\n"
              "      Exit status: 0 clean (after the repair), 1 faults found or left, 2 the database could\n"
              "      not be checked or repaired (nothing changed).\n"
              "\n"
              "import  Moves the dBase III/IV tables measure.dbf, weighs.dbf, records.dbf, vehicles.dbf, models.dbf\n"
              "      and drivers.dbf of an old installation in FOLDER into the database, in one transaction, keeping\n"
              "      every id. Texts are read in the code page the table's header names (Windows-1251 or DOS 866).\n"
              "      Deleted rows are skipped. A row that cannot be taken (a damaged date, a text too long, an id\n"
              "      taken by an earlier row) is listed and left out; the first 1000 are listed, then a count of\n"
              "      the rest. A table whose header does not describe it (a row count or a record length that\n"
              "      does not fit the file, a column of ours missing, a damaged column name) or that is no\n"
              "      regular file stops the import. The tables are made when the database has none.\n"
              "  --encoding  Reads every table's texts in this code page, whatever the headers say.\n"
              "  --append  Adds to a database that has rows, when none of the ids is there already (checked\n"
              "      before anything is written). Without it a database with rows is refused.\n"
              "  --strict  Stops at the first row that cannot be taken; nothing is written then.\n"
              "  --rejected-list FILE  Writes every row left out into FILE as well.\n"
              "      Exit status: 0 every row written, 1 failed (nothing written), 2 refused (nothing written),\n"
              "      3 written, with the rows left out listed.\n"
              "\n"
              "backup  Writes a consistent copy of the database into FILE while stations keep saving (SQLite:\n"
              "      an SQLite file; PostgreSQL: a pg_dump archive). Exit status: 0 made, 1 failed.\n"
              "\n"
              "restore  Puts such a copy back after asking (--yes: without asking). An SQLite copy is checked\n"
              "      whole first: every index entry, the six tables with their columns, and the rules of\n"
              "      check; a copy whose rows check faults is put back only with --despite-faults. The database\n"
              "      as it was is copied aside first, and the command says where.\n"
              "      Exit status: 0 put back, 1 failed (nothing changed), 2 not confirmed.\n"
              "\n"
              "roles  On PostgreSQL: creates the role tarvis_station (when the server has none) and grants it\n"
              "      the tables and appending to the audit, never changing or deleting an audit row; init does\n"
              "      the same. Give each station's login that role. Exit status: 0 done, 1 failed, 2 SQLite.\n"
              "\n"
              "verify  Walks the audit's chain of hashes from its first row and compares every row of the six\n"
              "      tables with its last audited state, one line per fault by id: a link broken or missing, an\n"
              "      audit row changed, rows cut off its end, a row changed, inserted or deleted outside the\n"
              "      program (with the field, the audited value and the stored one), a chain older than the\n"
              "      newest head a station of this machine has seen (a restore from an older copy).\n"
              "      Exit status: 0 intact, 1 faults found, 2 could not check.\n"
              "\n"
              "verify-card  Checks a printed weighing card against the journal: by its 10-character code, or by the\n"
              "      text its QR code holds (--text). Says when and by whom the card was printed and each printed\n"
              "      value (entry, date, gross, tare, net) that differs from the journal now, or from the print.\n"
              "      Exit status: 0 the card matches, 1 it does not or was never printed here, 2 could not check\n"
              "      (a code typed wrong: its check character does not match).\n"
              "\n"
              "cameras  Asks every camera of config.ini ([camera1] … [camera4]) that is on for one snapshot, all at\n"
              "      once as at a fixation, and prints a line per camera: the picture's size, kilobytes and time\n"
              "      (\"камера «Въезд»: 1280×720, 85 КБ за 43 мс\"), why it gave none, or \"выключена\" for one\n"
              "      that is off (enabled=0). Waits at most the longest timeout_ms and 2 s more.\n"
              "      Exit status: 0 every camera that is on answered with a picture, 1 one did not. A site with\n"
              "      no camera configured says \"камеры не настроены\" and exits 0: nothing there is failing.\n"
              "\n"
              "purge-photos  Removes the cameras' photos of weighings taken more than N days ago, in one\n"
              "      transaction, each in the audit as removed by the system user who ran it (verify then knows\n"
              "      them gone by the program's hand). N: --days, else keep_days of [photos] in config.ini,\n"
              "      else 365. Says how many went, and writes it into the log.\n"
              "      Exit status: 0 done (also when none was that old), 1 failed (nothing removed), 64 a wrong\n"
              "      --days.\n"
              "\n"
              "site init  Makes this PostgreSQL database site number N (1-999, never given to another site) named\n"
              "      NAME, for an office to replicate: moves its tables into the schema site_NNN (the database's\n"
              "      search path names it, so stations and tools read them as before), records the number and\n"
              "      name in its table site, and publishes the tables (tarvis_site). Needs wal_level = logical\n"
              "      and no other connection open. Run again with the same number it renames the site.\n"
              "      Exit status: 0 done, 1 failed, 2 refused; nothing is changed unless done.\n"
              "\n"
              "central  On the office's PostgreSQL database. init: makes it an office, with the view\n"
              "      central_journal of every site's entries. add-site NAME 'CONNINFO': subscribes to the site\n"
              "      that the libpq connection string reaches (its name must be NAME); its rows land in the\n"
              "      office's schema site_NNN and follow every change. A site added twice, or a number that\n"
              "      belonged to another site, is refused. status: each site's state, lag and last change;\n"
              "      exit 1 when one is behind. remove-site NAME: ends its replication; its rows stay, marked\n"
              "      as no longer replicated, or go with --drop-rows.\n"
              "      Exit status: 0 done, 1 failed, 2 refused (nothing changed)."));
    return kUsage;
}

// The result is joined directly to file names below, as in config.ini, so it must end with a
// separator.
QString ConfigDir() { return ConfigDirOf(QCoreApplication::applicationDirPath() + QLatin1Char('/')); }

// The configured database; what killed runs of the program left half written is thrown away first.
TDatabaseSettings Settings() {
    // Every caller reaches here only after its arguments have been accepted, so a wrong call reads
    // no settings and removes no leftovers.
    const QString configDir = ConfigDir();
    const TDatabaseSettings settings = ReadDatabaseSettings(IniFile(configDir + QStringLiteral("config.ini")), configDir);
    // Each removed item is reported on stderr, so stdout carries only the command's own output.
    for (const QString& removed : RemoveProgramLeftovers(settings, configDir))
        Print(stderr, QStringLiteral("vykdb: removed %1, left half written by a run that ended").arg(removed));
    return settings;
}

// Taken by value because recognised options are removed from this copy as they are read. What is
// left must be exactly the folder.
int ImportCommand(QStringList arguments) {
    TImportOptions options;
    // Repeats of a flag are accepted here (count > 0), unlike restore and check, which refuse a
    // flag given twice.
    options.Append = arguments.removeAll(QStringLiteral("--append")) > 0;
    options.Strict = arguments.removeAll(QStringLiteral("--strict")) > 0;
    // Each option takes the argument after it as its value. indexOf finds only the first
    // occurrence, so a repeat stays in the list and fails the size check below. For example, "F
    // --encoding 866 --encoding 1251" leaves "F --encoding 1251", three items, which gives usage.
    for (auto [name, value] : {std::pair{QStringLiteral("--encoding"), &options.Encoding},
                               std::pair{QStringLiteral("--rejected-list"), &options.RejectedList}}) {
        const qsizetype at = arguments.indexOf(name);
        if (at < 0)
            continue;
        // An option given as the last argument has no value.
        if (at + 1 >= arguments.size())
            return Usage();
        *value = arguments[at + 1];
        // Removes the name and its value together, so the positional check sees only what is left.
        arguments.remove(at, 2);
    }
    // A remaining item that starts with "--" is an unknown or mistyped option, such as --apend. It
    // is refused rather than taken as the folder.
    if (arguments.size() != 1 || arguments[0].startsWith(QLatin1String("--")))
        return Usage();
    options.Folder = arguments[0];
    return Import(Settings(), options);
}

// purge-photos [--days N]: a number given wrong is a wrong call; keep_days written wrong is a failure to say.
int PurgePhotosCommand(const QStringList& arguments) {
    // Accepts either no arguments or exactly "--days N".
    if (!arguments.isEmpty() && (arguments.size() != 2 || arguments[0] != QLatin1String("--days")))
        return Usage();
    if (!arguments.isEmpty()) {
        // KeepDays reports a bad value under the given name. For example, "--days abc" gives no
        // value and returns 64, while a bad keep_days in the file returns 1.
        const std::optional<int> days = KeepDays(arguments[1], QStringLiteral("--days"));
        return days ? PurgeOldPhotos(Settings(), *days) : Usage();
    }
    // config.ini is read only when --days is absent. The default is passed as text, so an absent
    // key goes through the same parsing as a written one.
    const IniFile config(ConfigDir() + QStringLiteral("config.ini"));
    const std::optional<int> days =
        KeepDays(config.ReadString(QStringLiteral("photos"), QStringLiteral("keep_days"), QString::number(kDefaultKeepDays)),
                 QStringLiteral("keep_days of [photos] in config.ini"));
    return days ? PurgeOldPhotos(Settings(), *days) : 1;
}

// site init --number N --name NAME
int SiteCommand(QStringList arguments) {
    // Exactly "init" followed by two option–value pairs, in either order.
    if (arguments.value(0) != QLatin1String("init") || arguments.size() != 5)
        return Usage();
    QString number, name;
    // Walks the pairs at positions 1 and 3. An unknown name is ignored and leaves its field empty,
    // which the check below rejects. For example, "init --number 3 --nam X" leaves name empty, and
    // "--number" given twice also leaves name empty.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--number"))
            number = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--name"))
            name = arguments[i + 1].trimmed();
    }
    bool ok = false;
    // toInt fails on an empty text, so a missing --number fails here as well.
    const int value = number.toInt(&ok);
    // The name is trimmed before its length is checked. QString::size counts UTF-16 units.
    if (!ok || value < 1 || value > kMaxSiteNumber || name.isEmpty() || name.size() > 60) {
        // The rule is printed first, then the full help from Usage.
        Print(stderr, QStringLiteral("vykdb: a site's number is a whole number from 1 to %1 and its name a text of at most 60 characters.").arg(kMaxSiteNumber));
        return Usage();
    }
    return InitSite(Settings(), value, name);
}

// Dispatches on the subcommand and its exact argument count; Settings is read only when one
// matches.
int CentralCommand(QStringList arguments) {
    const QString what = arguments.value(0);
    if (arguments.size() == 1 && what == QLatin1String("init"))
        return InitCentral(Settings());
    if (arguments.size() == 1 && what == QLatin1String("status"))
        return CentralStatus(Settings());
    if (arguments.size() == 3 && what == QLatin1String("add-site"))
        return AddSite(Settings(), arguments[1], arguments[2]);
    if (what == QLatin1String("remove-site")) {
        // --drop-rows may stand anywhere after remove-site; given more than once it is refused.
        const qsizetype drop = arguments.removeAll(QStringLiteral("--drop-rows"));
        // After the flag is removed, exactly "remove-site NAME" must remain.
        if (arguments.size() == 2 && drop <= 1)
            return RemoveSite(Settings(), arguments[1], drop == 1);
    }
    return Usage();
}

} // namespace

// Matches each command either by its exact argument list or by its first word, in this order;
// check is tried last, and anything else gives usage.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // mid(1) drops the program's own path, so item 0 is the command.
    QStringList arguments = application.arguments().mid(1);
    // init takes no options: only the exact one-item list matches.
    if (arguments == QStringList(QStringLiteral("init")))
        return Init(Settings());
    if (arguments.value(0) == QLatin1String("import"))
        return ImportCommand(arguments.mid(1));
    // backup needs exactly one FILE; anything more or less falls through to Usage at the end.
    if (arguments.size() == 2 && arguments[0] == QLatin1String("backup"))
        return BackupDatabase(Settings(), arguments[1]);
    if (arguments.value(0) == QLatin1String("restore")) {
        // Both flags may stand anywhere after restore. They are counted, removed, and refused when
        // repeated.
        const qsizetype yes = arguments.removeAll(QStringLiteral("--yes"));
        const qsizetype despiteFaults = arguments.removeAll(QStringLiteral("--despite-faults"));
        if (arguments.size() != 2 || yes > 1 || despiteFaults > 1)
            return Usage();
        // The two remaining items are "restore" and FILE.
        return RestoreDatabase(Settings(), arguments[1], {yes == 1, despiteFaults == 1});
    }
    if (arguments == QStringList(QStringLiteral("roles")))
        return Roles(Settings());
    if (arguments == QStringList(QStringLiteral("verify")))
        return Verify(Settings());
    // cameras reads only config.ini and never calls Settings, so no database settings are read and
    // no leftovers are removed.
    if (arguments == QStringList(QStringLiteral("cameras")))
        return CheckCameras(IniFile(ConfigDir() + QStringLiteral("config.ini")));
    if (arguments.value(0) == QLatin1String("purge-photos"))
        return PurgePhotosCommand(arguments.mid(1));
    if (arguments.value(0) == QLatin1String("site"))
        return SiteCommand(arguments.mid(1));
    if (arguments.value(0) == QLatin1String("central"))
        return CentralCommand(arguments.mid(1));
    if (arguments.value(0) == QLatin1String("verify-card")) {
        // A single argument starting with "--" is taken as a mistyped option, not a code. So
        // "verify-card --text" without its text gives usage.
        if (arguments.size() == 2 && !arguments[1].startsWith(QLatin1String("--")))
            return VerifyCard(Settings(), arguments[1], {});
        // The QR text is passed as one argument and the typed code left empty; VerifyCard chooses
        // its path by whether qrText is non-empty.
        if (arguments.size() == 3 && arguments[1] == QLatin1String("--text"))
            return VerifyCard(Settings(), {}, arguments[2]);
        return Usage();
    }
    // Only check remains, so any other first word is a wrong call.
    if (arguments.value(0) != QLatin1String("check"))
        return Usage();
    arguments.removeFirst();
    // Counts are kept so that a repeated flag can be refused below.
    const qsizetype repair = arguments.removeAll(QStringLiteral("--repair"));
    const qsizetype addKeys = arguments.removeAll(QStringLiteral("--add-keys"));
    // --add-keys is accepted only with --repair, as the usage text describes. For example, "check
    // --add-keys" returns 64, as does any leftover argument.
    if (!arguments.isEmpty() || repair > 1 || addKeys > 1 || (addKeys && !repair))
        return Usage();
    return Check(Settings(), repair == 1, addKeys == 1);
}
