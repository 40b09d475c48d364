#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The faults of the six tables, one line each naming the table, the ids and, for a wrong value, the column; empty
// when the database is sound. Throws Exception when a query fails.
QStringList FindFaults(const QSqlDatabase& db);
