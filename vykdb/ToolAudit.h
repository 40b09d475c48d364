#pragma once

#include "Database.h"

#include <QString>

// The acts of vykdb in the audit, by the system user who ran them. A database without the audit (an older
// installation no station of this version has opened) is left as it is: its first station takes it on record.

// Appends one event row (act, with what it was about) to the audit of the database, in a transaction of its own;
// a failure is said on stderr and returned false: the act itself is done.
bool RecordToolAct(const TDatabaseSettings& settings, const QString& act, const QString& about);
