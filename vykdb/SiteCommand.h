#pragma once

#include "Database.h"

// vykdb site init --number N --name NAME: makes the configured PostgreSQL database a site that an office can
// replicate: moves its tables into the schema of its number (site_007; the database's search path names it, so
// stations and tools read them as before), records the site's number and name in its table site, and publishes
// the tables. Run again with the same number it renames the site; another number is refused: a site keeps its
// number. Exit status 0 done, 1 failed (nothing changed), 2 refused (nothing changed).
int InitSite(const TDatabaseSettings& settings, int number, const QString& name);
