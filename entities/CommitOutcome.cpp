#include "CommitOutcome.h"

#include "Connection.h"
#include "SqlDialect.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

namespace {

// The first value of a statement on the program's connection; nullopt when it failed or gave no row.
std::optional<QVariant> FirstValue(const QString& statement, int milliseconds) {
    QSqlQuery query(ProgramDatabase());
    if (!RunWatched(query, statement, milliseconds) || !query.next())
        return std::nullopt;
    return query.value(0);
}

// Asks once on a connection just opened; Unknown when the server did not answer.
TCommitOutcome AskOnce(const TSqlDialect& dialect, const TCommitTicket& ticket, int milliseconds) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<QVariant> status = FirstValue(dialect.CommitStatusStatement(ticket.Xid), milliseconds);
        if (!status)
            return TCommitOutcome::Unknown;
        if (status->toString() == QLatin1String("committed"))
            return TCommitOutcome::Committed;
        if (status->toString() == QLatin1String("aborted"))
            return TCommitOutcome::RolledBack;
        if (status->toString() != QLatin1String("in progress"))
            return TCommitOutcome::Unknown; // too old to be known
        // the server still holds it for the connection that is gone: ended, it can never commit later
        if (!FirstValue(dialect.EndOrphanedTransactionStatement(ticket.ServerProcess, ticket.Xid), milliseconds))
            return TCommitOutcome::Unknown;
    }
    return TCommitOutcome::Unknown;
}

} // namespace

TCommitOutcome LearnCommitOutcome(const TCommitTicket& ticket, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return milliseconds - int(clock.elapsed()); };
    // a server that restarts takes a moment before it takes connections again
    while (left() >= 2000) {
        if (ReopenConnectionNow(left() / 1000)) {
            const TCommitOutcome outcome = AskOnce(TSqlDialect::Of(ProgramDatabase()), ticket, left());
            if (outcome != TCommitOutcome::Unknown)
                return outcome;
        }
        QThread::msleep(200);
    }
    return TCommitOutcome::Unknown;
}

bool StoredAfterAll(const TCommitTicket& ticket) {
    switch (LearnCommitOutcome(ticket, kAnswerSeconds * 1000)) {
    case TCommitOutcome::Committed: return true;
    case TCommitOutcome::RolledBack: return false;
    case TCommitOutcome::Unknown: break;
    }
    throw Exception(UnknownCommitText().toStdString());
}

QString UnknownCommitText() {
    return QStringLiteral("Связь с сервером базы данных прервалась при завершении записи, и узнать, записано ли, "
                          "пока нельзя. Повторите, когда связь восстановится: станция сначала узнает у сервера, "
                          "записано ли, и не запишет дважды.");
}
