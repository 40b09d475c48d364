#include "Connection.h"

#include "ADOEntity.h"
#include "SqlDialect.h"

#include <QElapsedTimer>

#include <QSqlDriver>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

bool Lost = false;


// One thread for the program: it shuts the socket of a statement that outlived its time. Arm and Disarm hold the
// same lock as the shutting, so a socket is never shut after its statement returned.
class TAnswerWatchdog {
public:
    static TAnswerWatchdog& Instance() {
        static TAnswerWatchdog watchdog;
        return watchdog;
    }
    void Arm(int socket) {
        std::lock_guard lock(Mutex);
        Socket = socket;
        Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
        Expired = false;
        Wake.notify_one();
    }
    // True when the statement ran out of time and its socket was shut.
    bool Disarm() {
        std::lock_guard lock(Mutex);
        Socket = -1;
        return Expired;
    }
    ~TAnswerWatchdog() {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
            Wake.notify_one();
        }
        Thread.join();
    }

private:
    TAnswerWatchdog() : Thread([this] { Watch(); }) {}
    void Watch() {
        std::unique_lock lock(Mutex);
        while (!Stopping) {
            if (Socket < 0) {
                Wake.wait(lock);
            } else if (Wake.wait_until(lock, Deadline) == std::cv_status::timeout && Socket >= 0 &&
                       std::chrono::steady_clock::now() >= Deadline) {
                ::shutdown(Socket, SHUT_RDWR); // the waiting poll() returns, the driver reports the connection lost
                Expired = true;
                Socket = -1;
            }
        }
    }
    std::mutex Mutex;
    std::condition_variable Wake;
    int Socket = -1;
    std::chrono::steady_clock::time_point Deadline;
    bool Expired = false;
    bool Stopping = false;
    std::thread Thread;
};

bool TimedOut = false; // the last watched statement was cut by the watchdog

} // namespace

PGconn* PostgresHandle(const QSqlDriver* driver) {
    if (!driver || !driver->isOpen())
        return nullptr;
    // the driver's handle names the type as libpq declares it
    const QVariant handle = driver->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

void NoteConnectionOpened() { Lost = false; }

bool RunWatched(QSqlQuery& query, const QString& statement) {
    const PGconn* connection = PostgresHandle(query.driver());
    const int socket = connection ? PQsocket(connection) : -1;
    if (socket >= 0)
        TAnswerWatchdog::Instance().Arm(socket);
    const bool ran = statement.isEmpty() ? query.exec() : query.exec(statement);
    TimedOut = socket >= 0 && TAnswerWatchdog::Instance().Disarm();
    if (TimedOut)
        Lost = true; // shut at the very moment the answer came: the connection is gone all the same
    return ran;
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
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    TADOEntity::ForgetPreparedStatements(); // their queries end on the old connection, not on the new one
    db.close();
    if (!db.open() || !TSqlDialect::Of(db).PrepareSession(db).isEmpty()) {
        db.close();
        return false;
    }
    NoteConnectionOpened();
    lastAttempt.invalidate();
    return true;
}
