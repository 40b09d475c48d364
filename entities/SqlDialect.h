#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <memory>

// Everything that differs between the database drivers the program runs on (SQLite for one station, PostgreSQL
// for several) lives behind this interface, so no other code asks which driver it talks to.
class TSqlDialect {
public:
    virtual ~TSqlDialect() = default;

    // The dialect of a connection's driver (SQLite's for anything unknown).
    static const TSqlDialect& Of(const QSqlDatabase& db);
    // The dialect of a driver by its name (QSQLITE, QPSQL).
    static const TSqlDialect& OfDriver(const QString& driverName);

    // The schema statements of a new installation, from the schema text.
    virtual QStringList SchemaStatements(const QString& schema) const = 0;
    // Starts a write transaction that later reads and writes see consistently.
    virtual QString BeginStatement() const = 0;
    // Run inside a transaction before the highest id of table is read, so that two stations writing one database
    // cannot allocate the same id. Empty when the transaction itself already excludes other writers.
    virtual QString LockForIdAllocation(const QString& table) const = 0;
    // The clause that locks the rows a select reads until the transaction ends (shared: others may lock them
    // shared too, but not change or delete them). Empty where the transaction itself excludes other writers.
    virtual QString RowLock(bool exclusive) const = 0;
    // A statement run inside a write transaction that tells the other stations, when it commits, that a row of
    // table changed (:payload is bound to "<table> <id>"); empty where they notice changes by themselves.
    virtual QString AnnounceStatement() const = 0;
    // Whether the server broke the transaction off only because another one ran at the same time (a deadlock, a
    // serialization failure): run again, it may well succeed.
    virtual bool IsRetryable(const QSqlError& error) const = 0;
    // "ADO version" of the connection dump: the driver and the database server version.
    virtual QString VersionText(const QSqlDatabase& db) const = 0;
    // Inside a write transaction: the statement whose one row gives the transaction's id and the server process
    // running it, so that a COMMIT whose answer was lost can be asked about; empty where a COMMIT always answers.
    virtual QString CommitTicketStatement() const = 0;
    // Whether a failed COMMIT may have committed all the same: no answer came, or the server ended the connection
    // (a restart) instead of refusing the transaction.
    virtual bool CommitInDoubt(const QSqlError& error) const = 0;
    // The statement whose one value is what became of transaction xid: committed, aborted or in progress.
    virtual QString CommitStatusStatement(qint64 xid) const = 0;
    // The statement that ends transaction xid where server process still holds it for a connection that is gone.
    virtual QString EndOrphanedTransactionStatement(int process, qint64 xid) const = 0;
    // Whether a table exists.
    virtual bool TableExists(const QSqlDatabase& db, const QString& table) const = 0;

    // The PostgreSQL notification channel the stations announce their changes on.
    static constexpr const char* kChangeChannel = "tarvis_changes";
    // How long a station waits for a lock another station holds, or for a server to answer the connection, before
    // it says so instead of hanging.
    static constexpr int kWaitSeconds = 5;
    // How long the server keeps a transaction whose station went silent in the middle of it (its locks stop every
    // other station's saves), and how soon it probes a station's connection that sends nothing: a station that
    // vanished holds nothing much longer than these together.
    static constexpr int kIdleTransactionSeconds = 10;
    static constexpr int kServerKeepaliveIdleSeconds = 5, kServerKeepaliveIntervalSeconds = 2,
                         kServerKeepaliveCount = 3;
    // The connection options set before opening.
    virtual QString ConnectOptions() const = 0;
    // Settings of the opened session; the Russian reason when the session is not what the program needs.
    virtual QString PrepareSession(const QSqlDatabase& db) const = 0;
    // Whether the program may write here; the Russian reason when it may not (read-only file, no privilege).
    virtual QString WriteProblem(const QSqlDatabase& db) const = 0;
    // The Russian reason of a failure of this driver that makes the database unusable; empty for other failures.
    virtual QString FailureReason(const QSqlError& error) const = 0;
};
