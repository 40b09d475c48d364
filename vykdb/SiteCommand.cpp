/*
 * Turns a PostgreSQL database into a replicable site in one guarded pass. InitSite refuses SQLite,
 * then either renames an existing site through Rename or checks the server's wal_level, the
 * program's tables, other open connections and primary keys, each refusal returning before
 * anything is written. Only then does it bring the audit and photos tables up to date and, in one
 * transaction, move the tables into the site's schema, create the site table with its row, the
 * publication and the database's search path. The helper One returns the first column of the first
 * row as text, or an empty text when there is no row.
 */
#include "SiteCommand.h"

#include "AuditBaseline.h"
#include "Output.h"
#include "Photos.h"
#include "Schema.h"
#include "Sites.h"
#include "Sql.h"
#include "SqlDialect.h"
#include "StorageServices.h"

#include <QUuid>

namespace {

const QString kConnection = QStringLiteral("vykdb-site");
constexpr int kDone = 0, kFailed = 1, kRefused = 2;

QString One(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {}) {
    QSqlQuery query = Exec(db, statement, values);
    return query.next() ? query.value(0).toString() : QString();
}

// Why this server cannot publish, or empty: logical decoding needs wal_level=logical, set at the server's start.
QString ServerProblem(const QSqlDatabase& db) {
    const QString level = One(db, QStringLiteral("show wal_level"));
    if (level == QLatin1String("logical"))
        return {};
    // The path from show config_file is put into the message so the user knows which file to edit.
    return QStringLiteral("the server's wal_level is %1; an office can replicate a site only with\n"
                          "    wal_level = logical\n"
                          "in its postgresql.conf (%2). Put that line there, restart the server, and run this again.")
        .arg(level, One(db, QStringLiteral("show config_file")));
}

// Other connections to the database: they keep the search path they started with and would lose the tables.
QString OpenConnections(const QSqlDatabase& db) {
    // Counts only client backends of this database other than this one, and lists each distinct
    // application name, or the user name where the application set none.
    QSqlQuery query = Exec(db, QStringLiteral("select count(*), string_agg(distinct coalesce(nullif(application_name, ''), "
                                              "usename), ', ') from pg_stat_activity where datname = current_database() "
                                              "and pid <> pg_backend_pid() and backend_type = 'client backend'"));
    // No row or a count of 0 means no other connection, so there is no problem to report.
    if (!query.next() || query.value(0).toInt() == 0)
        return {};
    return QStringLiteral("%1 other connection(s) to the database are open (%2): stop the stations and tools that use "
                          "it, then run this again.")
        .arg(query.value(0).toInt())
        .arg(query.value(1).toString());
}

// The tables of the six, or of the others that are published, that have no primary key: PostgreSQL cannot send
// an update or delete of such a table's row, and the site's own save would fail.
QStringList TablesWithoutKey(const QSqlDatabase& db, const QString& schema) {
    QStringList missing;
    for (const QString& table : PublishedTables()) {
        // The site table is skipped here: it is created later in the site's schema with its own
        // primary key.
        if (table == QLatin1String("site"))
            continue;
        // Counts the primary-key indexes of the table in the given schema; a table absent from
        // that schema also counts 0 and is reported as missing a key.
        const QString key = One(db, QStringLiteral("select count(*) from pg_index i join pg_class c on c.oid = i.indrelid "
                                                   "join pg_namespace n on n.oid = c.relnamespace "
                                                   "where n.nspname = ? and c.relname = ? and i.indisprimary"),
                                {schema, table});
        if (key.toInt() == 0)
            missing.append(table);
    }
    return missing;
}

int Rename(const QSqlDatabase& db, int recorded, int number, const QString& name) {
    // recorded is the number already stored in the site table; only the same number leads to a
    // rename.
    if (recorded != number) {
        Print(stderr, QStringLiteral("vykdb: this database is site №%1 «%2» already; a site keeps its number, so it is not "
                                     "made site №%3. Nothing was changed.")
                          .arg(recorded)
                          .arg(One(db, QStringLiteral("select name from site")))
                          .arg(number));
        return kRefused;
    }
    Exec(db, QStringLiteral("update site set name = ? where number = ?"), {name, number});
    Print(stdout, QStringLiteral("vykdb: site №%1 is named «%2»; its tables are published as before.").arg(number).arg(name));
    return kDone;
}

} // namespace

int InitSite(const TDatabaseSettings& settings, int number, const QString& name) {
    if (settings.IsSqlite()) {
        Print(stderr, QStringLiteral("vykdb: a site is replicated by its PostgreSQL server; this installation keeps an "
                                     "SQLite file. Move it to PostgreSQL first (vykdb backup, then vykdb import of a copy)."));
        return kRefused;
    }
    int status = kFailed;
    try {
        const QSqlDatabase db = OpenDatabase(settings, kConnection);
        const TSqlDialect& dialect = TSqlDialect::Of(db);
        // An existing site table means the database is a site already, so the call becomes a
        // rename or a refusal and none of the checks below run.
        if (dialect.TableExists(db, QStringLiteral("site"))) {
            status = Rename(db, One(db, QStringLiteral("select number from site")).toInt(), number, name);
            CloseDatabase(kConnection);
            return status;
        }
        // Read before anything moves: the current schema is where the tables are now and where the
        // key check looks for them.
        const QString schema = One(db, QStringLiteral("select current_schema()"));
        QString problem = ServerProblem(db);
        // The checks run in order and stop at the first problem: the server's setting, then the
        // program's tables, then other connections.
        if (problem.isEmpty() && !dialect.TableExists(db, QStringLiteral("measure")))
            problem = QStringLiteral("the database %1 has no tables of the program: run vykdb init first.").arg(settings.Location());
        if (problem.isEmpty())
            problem = OpenConnections(db);
        if (!problem.isEmpty()) {
            Print(stderr, QStringLiteral("vykdb: %1 Nothing was changed.").arg(problem));
            CloseDatabase(kConnection);
            return kRefused;
        }
        // an older database gets the audit and the photos' table first, as a station's start would give them
        EnsureAuditTrail(db, SystemUserName());
        EnsurePhotosTable(db);
        // The key check comes after the two Ensure calls, so the tables they create or change are
        // checked in their final form.
        if (const QStringList missing = TablesWithoutKey(db, schema); !missing.isEmpty()) {
            Print(stderr, QStringLiteral("vykdb: the tables %1 have no primary key, so their changes cannot be replicated; "
                                         "run vykdb check --repair --add-keys first. Nothing was changed.")
                              .arg(missing.join(QStringLiteral(", "))));
            CloseDatabase(kConnection);
            return kRefused;
        }
        const QString site = SiteSchema(number);
        // Every change below belongs to this one transaction: if any statement throws, the scope
        // is left uncommitted and rolled back, so the schema, the moves and the publication go
        // together.
        TTransactionScope moving = BeginTransaction(db, QStringLiteral("BEGIN"));
        moving.Exec(QStringLiteral("CREATE SCHEMA %1").arg(site));
        QStringList tables = PublishedTables();
        tables.removeAll(QStringLiteral("site"));
        // operators moves into the site's schema too, so the search path still finds it; the
        // publication below lists only what PublishedTables names.
        tables.append(QStringLiteral("operators"));
        // Each table keeps its name; only its schema changes.
        for (const QString& table : tables)
            moving.Exec(QStringLiteral("ALTER TABLE %1.%2 SET SCHEMA %3").arg(schema, table, site));
        // the installation's random id tells a copy of this database from the site itself
        moving.Exec(QStringLiteral("CREATE TABLE %1.site (number INTEGER NOT NULL PRIMARY KEY, name VARCHAR(60) NOT NULL, "
                                   "installation VARCHAR(40) NOT NULL, since VARCHAR(19) NOT NULL)")
                        .arg(site));
        // Runs through Exec on the same connection, so the insert is still part of the open
        // transaction; since is formatted as yyyy.MM.dd HH:mm:ss, 19 characters, which fills
        // VARCHAR(19) exactly.
        Exec(db, QStringLiteral("INSERT INTO %1.site VALUES (?, ?, ?, ?)").arg(site),
             {number, name, QUuid::createUuid().toString(QUuid::WithoutBraces),
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))});
        QStringList qualified;
        // The unfiltered list is used here, so the new site table is published along with the
        // others, each named by the site's schema.
        for (const QString& table : PublishedTables())
            qualified.append(site + QLatin1Char('.') + table);
        moving.Exec(QStringLiteral("CREATE PUBLICATION %1 FOR TABLE %2").arg(QLatin1String(kSitePublication), qualified.join(QStringLiteral(", "))));
        // every new connection reads the site's tables by their old names
        moving.Exec(QStringLiteral("ALTER DATABASE \"%1\" SET search_path = %2, public").arg(settings.Name, site));
        // The grant runs only when a role named tarvis_station exists; without that role nothing
        // is granted.
        if (One(db, QStringLiteral("select count(*) from pg_roles where rolname = 'tarvis_station'")).toInt() > 0)
            moving.Exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO tarvis_station").arg(site));
        moving.Commit();
        Print(stdout, QStringLiteral("vykdb: this database is site №%1 «%2»: its tables are in the schema %3 and published as "
                                     "%4 for the office (vykdb central add-site there).")
                          .arg(number)
                          .arg(name, site, QLatin1String(kSitePublication)));
        status = kDone;
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: the site was not set up (nothing was changed): %1").arg(QString::fromUtf8(error.what())));
    }
    CloseDatabase(kConnection);
    return status;
}
