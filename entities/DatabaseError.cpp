/*
 * Turns a failed statement into text for the operator. DatabaseFailureReason picks the first cause
 * that applies: a statement that ran out of time, then a connection that is not open, then
 * whatever the connection's SQL dialect makes of the error. StatementFailure puts that reason,
 * when there is one, above the statement and the driver's text from DriverText.
 */
#include "DatabaseError.h"

#include "Connection.h"
#include "SqlDialect.h"

QString DatabaseFailureReason(const QSqlDatabase& db, const QSqlError& error) {
    // Checked before the connection state, so a statement the server never answered is reported as
    // a wait of kAnswerSeconds, not as a dialect error.
    if (LastStatementTimedOut())
        return QStringLiteral("сервер базы данных не отвечает дольше %1 с").arg(kAnswerSeconds);
    if (!db.isOpen())
        return QStringLiteral("соединение с базой данных не установлено (причина записана в журнал при запуске)");
    return TSqlDialect::Of(db).FailureReason(error);
}

QString DriverText(const QSqlError& error) {
    QString text = error.driverText();
    // The database's text is added only when it says something else: driver "X" with database "X"
    // gives "X", and driver "" with database "Y" gives "Y".
    if (!error.databaseText().isEmpty() && error.databaseText() != text)
        text = text.isEmpty() ? error.databaseText() : text + QStringLiteral(": ") + error.databaseText();
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("драйвер не сообщил причину") : text;
}

QString StatementFailure(const QSqlDatabase& db, const QString& statement, const QSqlError& error) {
    const QString reason = DatabaseFailureReason(db, error);
    const QString detail = QStringLiteral("SQL : %1\n%2").arg(statement, DriverText(error));
    // An empty reason, such as a wrong statement, leaves only the SQL and driver lines.
    return reason.isEmpty() ? detail : QStringLiteral("База данных не может быть использована: %1.\n").arg(reason) + detail;
}
