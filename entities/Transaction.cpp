#include "Transaction.h"

#include "DatabaseError.h"
#include "Exception.h"
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Depth of the transaction running on the (single, user-interface thread) connection.
int Depth = 0;
} // namespace

TTransaction::TTransaction(QSqlDatabase db) : Db(std::move(db)) {
    if (Depth == 0) {
        Run(TSqlDialect::Of(Db).BeginStatement());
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

void TTransaction::LockForIdAllocation(const QString& table) {
    const QString statement = TSqlDialect::Of(Db).LockForIdAllocation(table);
    if (!statement.isEmpty())
        Run(statement);
}

void TTransaction::Commit() {
    if (!Outermost)
        return;
    Run(QStringLiteral("COMMIT"));
    Done = true;
}

void TTransaction::Run(const QString& statement) {
    QSqlQuery query(Db);
    if (query.exec(statement))
        return;
    QString reason = DatabaseFailureReason(Db, query.lastError());
    if (reason.isEmpty())
        reason = QStringLiteral("запись не начинается или не завершается");
    throw Exception((QStringLiteral("База данных не может быть использована для записи: %1.\nSQL : %2\n%3")
                         .arg(reason, statement, DriverText(query.lastError())))
                        .toStdString());
}
