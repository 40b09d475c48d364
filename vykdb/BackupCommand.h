#pragma once

#include "Database.h"

// vykdb backup FILE: a consistent copy of the configured database while stations keep saving (SQLite: its online
// backup into an SQLite file; PostgreSQL: pg_dump's custom archive). Exit status 0 made, 1 failed (no FILE).
int BackupDatabase(const TDatabaseSettings& settings, const QString& file);

// vykdb restore FILE [--yes]: puts such a copy back after asking on the terminal (--yes: without asking). The
// database as it was is copied aside first. Exit status 0 put back, 1 failed (nothing changed), 2 not confirmed.
int RestoreDatabase(const TDatabaseSettings& settings, const QString& file, bool confirmed);
