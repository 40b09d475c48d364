#pragma once

#include "AuditTrail.h"

#include <QSqlDatabase>
#include <QString>

// How the changes storage makes reach the audit in the transaction that makes them. Every write to one of the six
// tables notes its rows first; the first note of a row in a transaction reads what the row holds then, and the
// outermost transaction, just before its COMMIT, reads what each noted row holds now and appends one audit row per
// row that changed. A transaction rolled back takes its notes with it.

// The row id of table is about to be inserted, changed or deleted. absent: the caller knows there is no such row
// yet (an insert with a new id), so nothing is read.
void NoteRowChange(const QString& table, qint64 id, bool absent = false);
// The rows of table whose column holds value are about to change (the weighings of a measurement).
void NoteRowsChange(const QString& table, const QString& column, qint64 value);

// Called by the outermost transaction on the program's connection: at its start, and before its COMMIT.
void ForgetNotedChanges();
void AppendNotedChanges(const QSqlDatabase& db);

// An act that changes no row of the six tables (a sign-in, a print, an export), appended in a transaction of its
// own, or in the running one. before and after: what the act was about, as text a person can read. asOperator:
// the person the act is by when that is not the operator signed in (a sign-in, a refused PIN).
void RecordAuditEvent(const QString& act, const QString& table = {}, qint64 rowId = 0, const QString& before = {},
                      const QString& after = {}, const QString& asOperator = {});

// Whether the program's database has the audit tables (a database of an older installation that no station of
// this version has opened yet has none). Asked once per connection.
bool AuditAvailable();
// Called when the program's connection closes or opens anew: what was known of it, and its prepared reads, go.
void ForgetAuditState();
