#pragma once

#include "Database.h"

// vykdb backup FILE: a consistent copy of the configured database while stations keep saving (SQLite: its online
// backup into an SQLite file; PostgreSQL: pg_dump's custom archive). Exit status 0 made, 1 failed (no FILE).
int BackupDatabase(const TDatabaseSettings& settings, const QString& file);

struct TRestoreOptions {
    bool Confirmed = false;     // --yes: put back without asking
    bool DespiteFaults = false; // --despite-faults: put back a sound copy whose rows vykdb check faults
};

// vykdb restore FILE [--yes] [--despite-faults]: checks an SQLite copy whole (every index entry, the six tables
// with their columns, and the rules of vykdb check), then puts it back after asking on the terminal. The database
// as it was is copied aside first. Exit status 0 put back, 1 failed (nothing changed), 2 not confirmed.
int RestoreDatabase(const TDatabaseSettings& settings, const QString& file, const TRestoreOptions& options);
