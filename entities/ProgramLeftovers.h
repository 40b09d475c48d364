#pragma once

#include "Database.h"

#include <QStringList>

// Removes what killed processes of the program left half written in its own folders: the parts of daily copies,
// of copies put aside before a restore and of copies being restored (beside the database), of the repair's
// backups (in the database's folder), of a configuration folder made from its template, and of a server's dump
// put aside (the user's state folder). Any tool of the program calls it at its start. Returns what it removed.
QStringList RemoveProgramLeftovers(const TDatabaseSettings& settings, const QString& configDir);
