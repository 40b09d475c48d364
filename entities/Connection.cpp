#include "Connection.h"

#include "Query.h"
#include "SqlDialect.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sys/socket.h>

namespace {

bool Lost = false;
bool TimedOut = false; // the last watched statement was cut by the bound

// Closes the program's connection without a round trip: a silent server's socket is shut first, so the
// statements dropped with the connection fail at once instead of waiting for answers that never come.
void CloseWithoutWaiting(QSqlDatabase& db) {
    if (PGconn* connection = PostgresHandle(db.driver()); connection && PQsocket(connection) >= 0)
        ::shutdown(PQsocket(connection), SHUT_RDWR);
    TQuery::ForgetPreparedStatements(); // their queries end on the old connection, not on the new one
    db.close();
}

bool OpenWithSession(QSqlDatabase& db) {
    if (!db.open())
        return false;
    TAnswerBound bound(db);
    if (!TSqlDialect::Of(db).PrepareSession(db).isEmpty()) {
        CloseWithoutWaiting(db);
        return false;
    }
    NoteConnectionOpened();
    return true;
}

} // namespace

QSqlDatabase ProgramDatabase() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }

PGconn* PostgresHandle(const QSqlDriver* driver) {
    // not isOpen(): the driver says a connection that broke is not open, and its state is what is asked here
    if (!driver)
        return nullptr;
    // the driver's handle names the type as libpq declares it
    const QVariant handle = driver->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

QString QuotedConnectionValue(const QString& value) {
    return QLatin1Char('\'') +
           QString(value).replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'")) +
           QLatin1Char('\'');
}

void NoteConnectionOpened() { Lost = false; }

bool RunWatched(QSqlQuery& query, const QString& statement, int milliseconds) {
    TAnswerBound bound(query.driver(), milliseconds);
    const bool ran = statement.isEmpty() ? query.exec() : query.exec(statement);
    TimedOut = bound.Expired();
    return ran;
}

void NoteAnswerTimedOut(bool programConnection) {
    TimedOut = true;
    if (programConnection)
        Lost = true;
}

void NoteConnectionFailure(const QSqlDatabase& db, const QSqlError&) {
    const PGconn* connection = PostgresHandle(db.driver());
    if (TimedOut || (connection && PQstatus(connection) == CONNECTION_BAD))
        Lost = true;
}

bool ConnectionLost() { return Lost; }
void MarkConnectionLost() { Lost = true; }
bool LastStatementTimedOut() { return TimedOut; }

bool ReopenLostConnection() {
    if (!Lost)
        return true;
    // while the server is away, one attempt every few seconds: each may wait the whole connect time-out
    static QElapsedTimer lastAttempt;
    if (lastAttempt.isValid() && lastAttempt.elapsed() < kReopenPauseMs)
        return false;
    lastAttempt.start();
    QSqlDatabase db = ProgramDatabase();
    CloseWithoutWaiting(db);
    if (!OpenWithSession(db))
        return false;
    lastAttempt.invalidate();
    return true;
}

bool ReopenConnectionNow(int connectSeconds) {
    QSqlDatabase db = ProgramDatabase();
    CloseWithoutWaiting(db);
    const QString options = db.connectOptions();
    static const QRegularExpression connectTimeout(QStringLiteral("connect_timeout=\\d+"));
    if (options.contains(connectTimeout))
        db.setConnectOptions(QString(options).replace(connectTimeout,
                                                      QStringLiteral("connect_timeout=%1").arg(std::max(connectSeconds, 2))));
    const bool opened = OpenWithSession(db);
    db.setConnectOptions(options);
    if (!opened)
        Lost = true;
    return opened;
}
