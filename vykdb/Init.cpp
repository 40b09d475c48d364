/*
 * Implements the init and roles commands over one connection named "vykdb". Each command opens the
 * database, does its work, and prints a line to stdout when it succeeds or the exception's message
 * to stderr when it fails. Init stops with status 2 when ExistingTables reports anything;
 * otherwise it creates the built-in schema and, on PostgreSQL, tries the station role through
 * StationRoleOrAdvice, whose failure only prints advice. Roles does the grant alone and turns an
 * SQLite database away before opening it.
 */
#include "Init.h"

#include "Output.h"
#include "Schema.h"
#include "StationRole.h"

#include <QDir>

void StationRoleOrAdvice(const QSqlDatabase& db) {
    // The tables already exist when this runs, so a failed grant is caught here and printed, and
    // init can still return 0.
    try {
        GrantStationRole(db);
        Print(stdout, QStringLiteral("vykdb: the role %1 may write the tables and append to the audit, never change "
                                     "it; give the stations' logins that role.")
                          .arg(QLatin1String(kStationRole)));
    } catch (const std::exception& error) {
        // the tables are made; a user who may not create roles leaves that to the server's administrator
        Print(stderr, QStringLiteral("vykdb: %1\nvykdb: run vykdb roles as a user who may create roles.").arg(QString::fromUtf8(error.what())));
    }
}

int Roles(const TDatabaseSettings& settings) {
    // Status 2 comes before any connection is opened, so there is nothing to close.
    if (settings.IsSqlite()) {
        Print(stderr, QStringLiteral("vykdb: roles belong to a PostgreSQL server; an SQLite file has none."));
        return 2;
    }
    int status = 0;
    try {
        const QSqlDatabase db = OpenDatabase(settings, QStringLiteral("vykdb"));
        GrantStationRole(db);
        Print(stdout, QStringLiteral("vykdb: the role %1 may write the tables and append to the audit, never change it.")
                          .arg(QLatin1String(kStationRole)));
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: %1").arg(QString::fromUtf8(error.what())));
        status = 1;
    }
    // Reached after success and after a caught failure alike, so the connection is closed on both
    // paths.
    CloseDatabase(QStringLiteral("vykdb"));
    return status;
}

int Init(const TDatabaseSettings& settings) {
    // An SQLite file's folder must exist before the file can be opened; mkpath also returns true
    // when the folder is already there.
    if (settings.IsSqlite() && !QDir().mkpath(settings.Folder)) {
        Print(stderr, QStringLiteral("vykdb: cannot create the folder %1").arg(settings.Folder));
        return 1;
    }
    try {
        const QSqlDatabase db = OpenDatabase(settings, QStringLiteral("vykdb"), true);
        const QStringList existing = ExistingTables(db);
        // Any existing table stops the command before CreateSchema, so a database that holds data
        // is never changed.
        if (!existing.isEmpty()) {
            Print(stderr, QStringLiteral("vykdb: %1 %2 already holds the tables %3; nothing was changed.")
                              .arg(settings.Driver, settings.Location(), existing.join(QStringLiteral(", "))));
            return 2;
        }
        CreateSchema(db, BuiltInSchema());
        Print(stdout, QStringLiteral("vykdb: created the tables %1 with their keys and indexes in %2 %3.")
                          .arg(SchemaTables().join(QStringLiteral(", ")), settings.Driver, settings.Location()));
        // Only PostgreSQL has roles; the outcome of the grant does not change the status 0 below.
        if (!settings.IsSqlite())
            StationRoleOrAdvice(db);
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: %1").arg(QString::fromUtf8(error.what())));
        // The return skips the close after the try, so the connection is closed here as well.
        CloseDatabase(QStringLiteral("vykdb"));
        return 1;
    }
    CloseDatabase(QStringLiteral("vykdb"));
    return 0;
}
