#pragma once

#include "Database.h"

// vykdb init: creates the six tables of a new installation. Exit status 0 done, 1 failed, 2 the database already
// has tables (nothing changed).
int Init(const TDatabaseSettings& settings);
