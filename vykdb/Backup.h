#pragma once

#include "Database.h"

// Copies the six tables before they are changed and says where the copy is. SQLite: a copy of the database file
// beside it, vyk.sqlite.backup-YYYYMMDD-HHMMSS. PostgreSQL: the tables backup_YYYYMMDD_HHMMSS_<table> in the same
// schema. Throws Exception when the copy cannot be made; nothing is changed then.
QString MakeBackup(const QSqlDatabase& db, const TDatabaseSettings& settings);
