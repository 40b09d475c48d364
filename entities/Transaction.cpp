#include "Transaction.h"

#include "DatabaseError.h"
#include "Exception.h"
#include "Connection.h"
#include "SqlDialect.h"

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
    if (Outermost && !Done) {
        QSqlQuery rollback(Db);
        rollback.exec(QStringLiteral("ROLLBACK"));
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
    Run(Db, QStringLiteral("COMMIT"));
    Done = true;
}

bool TTransaction::Running() { return Depth > 0; }

void TTransaction::Run(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (RunWatched(query, statement))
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
