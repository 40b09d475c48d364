#pragma once

#include "Database.h"

// vykdb init: creates the six tables of a new installation. Exit status 0 done, 1 failed, 2 the database already
// has tables (nothing changed).
int Init(const TDatabaseSettings& settings);

// vykdb roles: on PostgreSQL, creates the stations' role (when the server has none) and grants it what a station
// needs on the configured database, never the right to change or delete an audit row. Exit status 0 done, 1
// failed, 2 an SQLite database (no roles).
int Roles(const TDatabaseSettings& settings);
// The same at init; a failure is said with advice, never fails the init.
void StationRoleOrAdvice(const QSqlDatabase& db);
