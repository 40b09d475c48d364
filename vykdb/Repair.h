#pragma once

#include <QSqlDatabase>
#include <QStringList>

// Mends what FindFaults finds, as far as it can be done without a person and without losing what someone may want:
// gives a weighing back to the measurement its time stamp names where its place there is free, deletes the
// weighings and measurements that belong to nothing, keeps the most complete journal row of an id and one row of
// identical copies, and sets references to missing vehicles, drivers and models to 0 (none). A journal entry is
// never lost: no journal row goes but a second one of its id, and no measurement or weighing of a journal row.
// Runs inside the caller's transaction. Returns one line per change, naming every deleted row with all its values,
// and a "left for a person" line with the reason for each fault it holds back from. Throws Exception when a
// statement fails; the caller rolls back then.
QStringList Repair(const QSqlDatabase& db);
