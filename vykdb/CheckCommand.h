#pragma once

#include "Database.h"

// The exit statuses of vykdb check.
enum : int {
    kCheckClean = 0,  // no fault (after the repair, when one was asked for)
    kCheckFaults = 1, // faults were found, or remain after the repair
    kCheckFailed = 2, // the check or repair could not be done (database, backup, a failed repair: nothing changed)
};

// vykdb check [--repair [--add-keys]]: says the faults of the database; with repair, makes a backup, mends them
// in one transaction and checks again; with addKeys, then gives a clean database's tables their primary keys.
int Check(const TDatabaseSettings& settings, bool repair, bool addKeys);
