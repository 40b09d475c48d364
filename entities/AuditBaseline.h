#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The operators and audit tables of an installation, and the audit's baseline: one "принято на учёт" row per row a
// database held before anything audited it.

// The statements that create the operators and audit tables, from the audit schema built into the program.
QStringList AuditSchemaStatements(const QSqlDatabase& db);
// Whether db has the audit tables.
bool HasAuditTables(const QSqlDatabase& db);

// Inside the caller's transaction: appends one baseline row by operatorName per row of the six tables that the
// audit does not hold (never audited, or audited as deleted): every row of an older database, the rows an import
// wrote. Reads in pages, so a journal of millions of rows is taken on record without holding it. Returns the
// number of rows taken on record; raises on failure.
qint64 AppendBaseline(const QSqlDatabase& db, const QString& operatorName);

// A database without the audit tables (made by an older installation) gets them, with the baseline of every row it
// holds, in one transaction: returns the rows taken on record, or −1 when the tables were there already. Raises on
// failure, leaving the database as it was.
qint64 EnsureAuditTrail(const QSqlDatabase& db, const QString& operatorName);
