#include "Transaction.h"

#include "CommitOutcome.h"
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
        if (!ReopenLostConnection())
            throw Exception("База данных не может быть использована для записи: нет связи с сервером базы данных.");
        Run(Db, TSqlDialect::Of(Db).BeginStatement());
        Outermost = true;
    }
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

void TTransaction::Commit() {
    if (!Outermost)
        return;
    const std::optional<TCommitTicket> ticket = TakeCommitTicket(Db);
    QElapsedTimer clock;
    clock.start();
    try {
        Run(Db, QStringLiteral("COMMIT"), kCommitAnswerMs);
        Done = true;
    } catch (const Exception& failure) {
        if (!ticket || !ConnectionLost())
            throw; // the server answered: nothing was stored
        Done = true; // the connection is gone, and with it anything to roll back
        const QString detail = QString::fromUtf8(failure.what());
        switch (LearnCommitOutcome(*ticket, kAnswerSeconds * 1000 - int(clock.elapsed()))) {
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
        throw TUnknownCommit((UnknownCommitText() + QLatin1Char('\n') + detail).toStdString(), *ticket);
    }
}

bool TTransaction::Running() { return Depth > 0; }

void TTransaction::Run(const QSqlDatabase& db, const QString& statement, int milliseconds) {
    QSqlQuery query(db);
    if (RunWatched(query, statement, milliseconds))
        return;
    NoteConnectionFailure(db, query.lastError());
    if (TSqlDialect::Of(db).IsRetryable(query.lastError()))
        throw TRetryableFailure(DriverText(query.lastError()).toStdString());
    QString reason = DatabaseFailureReason(db, query.lastError());
    if (reason.isEmpty())
        reason = QStringLiteral("запись не начинается или не завершается");
    throw Exception((QStringLiteral("База данных не может быть использована для записи: %1.\nSQL : %2\n%3")
                         .arg(reason, statement, DriverText(query.lastError())))
                        .toStdString());
}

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
            if (attempt == 2)
                throw Exception((QStringLiteral("другая станция одновременно изменяла эти данные, повторите.\n") +
                                 QString::fromUtf8(failure.what()))
                                    .toStdString());
        }
    }
}
