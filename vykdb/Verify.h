#pragma once

#include "Database.h"

// vykdb verify: walks the audit's chain and compares every row of the six tables with its last audited state,
// printing each fault by id. Exit status 0 intact, 1 faults found, 2 could not check.
int Verify(const TDatabaseSettings& settings);
