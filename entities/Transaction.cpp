/*
 * Nested TTransaction objects share one database transaction: only the outermost begins it,
 * commits it and rolls it back, while inner ones only count depth. Commit first appends the audit
 * notes of the changes, then takes a ticket where the dialect offers one, so that a COMMIT whose
 * answer is lost can be asked about afterwards. Failures become Exception, TRetryableFailure for
 * conflicts with another transaction, or TUnknownCommit. RunTransaction reruns its body once when
 * the outermost transaction hit a retryable failure.
 */
#include "Transaction.h"

#include "AuditCapture.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "Connection.h"
#include "SqlDialect.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Depth of the transaction running on the (single, user-interface thread) connection.
int Depth = 0;
} // namespace

TTransaction::TTransaction(QSqlDatabase db) : Db(std::move(db)) {
    if (Depth == 0) {
        // When this fails, nothing is begun and Depth stays zero.
        if (!ReopenLostConnection())
            throw Exception("База данных не может быть использована для записи: нет связи с сервером базы данных.");
        Run(Db, TSqlDialect::Of(Db).BeginStatement());
        Outermost = true;
        ForgetNotedChanges(); // notes of a transaction rolled back or run again are not this one's
    }
    // Depth grows only after BEGIN succeeded: if BEGIN throws, no destructor runs, so the depth
    // must not have changed.
    ++Depth;
}

TTransaction::~TTransaction() {
    --Depth;
    // on a connection that is gone there is nothing to roll back: the server ends the transaction itself
    if (Outermost && !Done && !ConnectionLost()) {
        QSqlQuery rollback(Db);
        RunWatched(rollback, QStringLiteral("ROLLBACK"));
    }
}

void TTransaction::LockTable(const QString& table, QSqlDatabase db) {
    const QString statement = TSqlDialect::Of(db).LockForIdAllocation(table);
    if (!statement.isEmpty())
        Run(db, statement);
}

// Taken inside the transaction before COMMIT, because once COMMIT's answer is lost, the
// transaction's id can no longer be read. SQLite gives none.
std::optional<TCommitTicket> TTransaction::Ticket() const {
    const QString statement = TSqlDialect::Of(Db).CommitTicketStatement();
    if (statement.isEmpty())
        return std::nullopt;
    QSqlQuery named = Run(Db, statement);
    named.next();
    return TCommitTicket{named.value(0).toLongLong(), named.value(1).toInt()};
}

void TTransaction::Commit() {
    if (!Outermost)
        return;
    // the audit of what this transaction changed commits with it, or nothing does
    AppendNotedChanges(Db);
    const std::optional<TCommitTicket> ticket = Ticket();
    QElapsedTimer clock;
    clock.start();
    const QString statement = QStringLiteral("COMMIT");
    QSqlQuery commit(Db);
    if (RunWatched(commit, statement, kCommitAnswerMs)) {
        Done = true;
        return;
    }
    const QSqlError error = commit.lastError();
    // Fail always throws, so the lines below run only with a ticket and a timed-out or in-doubt
    // COMMIT. On SQLite there is never a ticket, so every failed COMMIT is a refusal.
    if (!ticket || !(LastStatementTimedOut() || TSqlDialect::Of(Db).CommitInDoubt(error)))
        Fail(Db, statement, error); // the server refused it: nothing was stored
    Done = true; // the connection is gone, and with it anything to roll back
    MarkConnectionLost();
    // The outcome query gets only what is left of the answer budget: if COMMIT already waited 3 s,
    // the query gets the budget less those 3 s.
    SayWhatBecameOf(*ticket, DriverText(error), kAnswerSeconds * 1000 - int(clock.elapsed()));
}

void TTransaction::SayWhatBecameOf(const TCommitTicket& ticket, const QString& detail, int milliseconds) {
    switch (LearnCommitOutcome(ticket, milliseconds)) {
    case TCommitOutcome::Committed:
        return;
    case TCommitOutcome::RolledBack:
        throw Exception((QStringLiteral("Связь с сервером базы данных прервалась при завершении записи; сервер "
                                        "её отменил: ничего не записано.\n") +
                         detail)
                            .toStdString());
    case TCommitOutcome::Unknown:
        break;
    }
    // The ticket travels with the exception, so the caller can still ask later what became of the
    // transaction.
    throw TUnknownCommit((UnknownCommitText() + QLatin1Char('\n') + detail).toStdString(), ticket);
}

bool TTransaction::Running() { return Depth > 0; }

QSqlQuery TTransaction::Run(const QSqlDatabase& db, const QString& statement, int milliseconds) {
    QSqlQuery query(db);
    if (!RunWatched(query, statement, milliseconds))
        Fail(db, statement, query.lastError());
    return query;
}

// The connection failure is noted first, so either exception leaves the connection's state
// recorded.
void TTransaction::Fail(const QSqlDatabase& db, const QString& statement, const QSqlError& error) {
    NoteConnectionFailure(db, error);
    if (TSqlDialect::Of(db).IsRetryable(error))
        throw TRetryableFailure(DriverText(error).toStdString());
    QString reason = DatabaseFailureReason(db, error);
    if (reason.isEmpty())
        reason = QStringLiteral("запись не начинается или не завершается");
    throw Exception((QStringLiteral("База данных не может быть использована для записи: %1.\nSQL : %2\n%3")
                         .arg(reason, statement, DriverText(error)))
                        .toStdString());
}

// Decided before the loop: a nested call rethrows retryable failures, because only the outermost
// transaction can be run again as a whole.
void RunTransaction(const std::function<void()>& body) {
    const bool outermost = !TTransaction::Running();
    for (int attempt = 1;; ++attempt) {
        try {
            TTransaction transaction;
            body();
            transaction.Commit();
            return;
        } catch (const TRetryableFailure& failure) {
            if (!outermost)
                throw;
            // At most two runs: a second retryable failure becomes a plain Exception. The failed
            // attempt's TTransaction has already rolled back when it went out of scope.
            if (attempt == 2)
                throw Exception((QStringLiteral("другая станция одновременно изменяла эти данные, повторите.\n") +
                                 QString::fromUtf8(failure.what()))
                                    .toStdString());
        }
    }
}
