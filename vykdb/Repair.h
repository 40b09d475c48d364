#pragma once

#include <QSqlDatabase>
#include <QStringList>

// Mends what FindFaults finds, as far as it can be done without a person: deletes the weighings, measurements and
// journal rows that lack what they belong to, keeps one journal row of an id, one row of identical copies, and
// sets references to missing vehicles, drivers and models to 0 (none). Runs inside the caller's transaction.
// Returns one line per change, naming every deleted row with all its values. Throws Exception when a statement
// fails; the caller rolls back then.
QStringList Repair(const QSqlDatabase& db);
