#pragma once

#include "Database.h"

// The exit statuses of vykdb import.
enum : int {
    kImportDone = 0,    // every row of the tables was written
    kImportFailed = 1,  // nothing was written: a table could not be read, the database failed, or --strict stopped
    kImportRefused = 2, // nothing was written: the database is not empty, or (--append) ids would collide
    kImportPartly = 3,  // written, but rows that could not be taken were left out (listed)
};

struct TImportOptions {
    QString Folder;   // where measure.dbf … drivers.dbf lie
    QString Encoding; // the code page of every table, overriding what their headers say; empty: the headers
    bool Append = false;
    bool Strict = false;
    QString RejectedList; // a file that lists every row left out; empty: only the first rows are listed, on stdout
};

// vykdb import FOLDER [--encoding CP] [--append] [--strict] [--rejected-list FILE]: moves the six dBase tables of an
// old installation into the configured database in one transaction, keeping every id.
int Import(const TDatabaseSettings& settings, const TImportOptions& options);
