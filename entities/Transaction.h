#pragma once

#include "CommitOutcome.h"
#include "Connection.h"
#include "Exception.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <optional>

// A write transaction for the lifetime of the object: committed by Commit(), rolled back when the object goes out
// of scope without it (an exception). Nested transactions join the outermost one, so an entity's Save can run
// inside its owner's Save and everything commits or rolls back together.
class TTransaction {
public:
    explicit TTransaction(QSqlDatabase db = ProgramDatabase());
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    // Takes the lock that keeps id allocation for table safe against other writers (see TSqlDialect).
    void LockForIdAllocation(const QString& table) { LockTable(table, Db); }
    // The same inside whatever transaction runs on db: writers of table wait for its end, readers go on.
    static void LockTable(const QString& table, QSqlDatabase db = ProgramDatabase());
    // Throws Exception when the commit fails; the transaction is then rolled back. When the COMMIT's answer is
    // lost, the server is asked what became of it: committed is success, rolled back raises, and an outcome that
    // cannot be learnt within the statement bound raises TUnknownCommit.
    void Commit();
    // How long a COMMIT waits for its answer: the rest of the statement bound is left for learning its outcome.
    static constexpr int kCommitAnswerMs = kAnswerSeconds * 1000 / 2;

    // Whether a transaction is running on the program's connection.
    static bool Running();

private:
    // Runs statement and gives its result; a failure raises with the operator's reason.
    static QSqlQuery Run(const QSqlDatabase& db, const QString& statement, int milliseconds = kAnswerSeconds * 1000);
    // Where a COMMIT's answer can be lost, the transaction's name to ask about it by.
    std::optional<TCommitTicket> Ticket() const;
    // After a COMMIT whose answer was lost: returns when the server says it committed, else raises.
    static void SayWhatBecameOf(const TCommitTicket& ticket, const QString& detail, int milliseconds);
    // Raises the failure of statement: TRetryableFailure when running again may succeed, else Exception.
    [[noreturn]] static void Fail(const QSqlDatabase& db, const QString& statement, const QSqlError& error);

    QSqlDatabase Db;
    bool Outermost = false;
    bool Done = false;
};

// A statement the server broke off because another station's transaction ran at the same time (a deadlock, a
// serialization failure); the transaction is lost, running it again may well succeed.
class TRetryableFailure : public Exception {
public:
    using Exception::Exception;
};

// Runs body in one write transaction and commits it. Broken off by a deadlock or serialization failure, the whole
// transaction runs once more; a second such failure raises Exception with the operator's text
// ("другая станция одновременно изменяла эти данные, повторите"). Inside another transaction body simply joins it
// (only the outermost one can run again). body must leave the instance as it found it when it raises.
void RunTransaction(const std::function<void()>& body);
