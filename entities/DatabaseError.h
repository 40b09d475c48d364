#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Why the database cannot be used, said in Russian for the operator: a busy or read-only database, a full disk, a
// lost server, missing tables. Empty when the failure is not the database's (a wrong statement, say).
QString DatabaseFailureReason(const QSqlDatabase& db, const QSqlError& error);

// The driver's own text of the failure, never empty.
QString DriverText(const QSqlError& error);

// The text of a failed statement: the reason's line when there is one, then "SQL : <statement>" and the driver's
// text as the detail.
QString StatementFailure(const QSqlDatabase& db, const QString& statement, const QSqlError& error);
