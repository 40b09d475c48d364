#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>

#include "TransactionScope.h"

// Runs a statement with values bound in order; throws Exception naming the statement and the driver's reason, or
// that the server stayed silent past the statement bound. A select's rows come with it.
QSqlQuery Exec(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});

// Ends the transaction running on db without its changes; a failure (a connection already gone) is no matter.
void Rollback(const QSqlDatabase& db);

// A transaction on db begun by begin, its statements run as Exec runs them, rolled back when left unfinished.
TTransactionScope BeginTransaction(const QSqlDatabase& db, const QString& begin);

// Every row a query returns.
QList<QSqlRecord> Rows(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});

// A value as a message shows it: NULL, a number, or a quoted text.
QString SqlValueText(const QVariant& value);

// Every column of a row with its value: "id=3, base_id=0, document='А 1'".
QString RowText(const QSqlRecord& row);

// A column name quoted for both drivers ("limit" is a keyword).
QString Quoted(const QString& name);

// Starts the write transaction of a whole-database change (a repair, an import) and takes the locks that keep
// the stations from writing meanwhile: SQLite's write lock, PostgreSQL's id-allocation locks of the six tables.
// Throws Exception as Exec does; the transaction is rolled back unless committed.
TTransactionScope BeginWritingEveryTable(const QSqlDatabase& db);
