#pragma once

#include <QSqlDatabase>

class QSqlDriver;

// How long one round trip may wait for the PostgreSQL server's answer before the connection is cut. Lock waits
// end earlier (lock_timeout); only a silent server or a lost network takes this long.
constexpr int kAnswerSeconds = 10;

// While it lives, every round trip on db's PostgreSQL connection (a statement, a prepare, reading its rows, the
// DEALLOCATE of a dropped statement, a rollback) waits at most the given time: a server silent longer gets the
// connection's socket shut, so the waiting call returns with a connection failure instead of blocking the
// interface thread for ever. Bounds may nest; an inner one starts the count again. Nothing happens on SQLite.
class TAnswerBound {
public:
    explicit TAnswerBound(const QSqlDatabase& db, int milliseconds = kAnswerSeconds * 1000);
    explicit TAnswerBound(const QSqlDriver* driver, int milliseconds = kAnswerSeconds * 1000);
    ~TAnswerBound();
    TAnswerBound(const TAnswerBound&) = delete;
    TAnswerBound& operator=(const TAnswerBound&) = delete;

    // Whether the server stayed silent past the bound and the connection was cut.
    bool Expired() const;

private:
    int Socket = -1;
    bool ProgramConnection = false;
};
