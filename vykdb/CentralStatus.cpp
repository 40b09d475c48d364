#include "CentralCommand.h"

#include "Output.h"
#include "SiteLink.h"
#include "Sites.h"
#include "Sql.h"

namespace {

const QString kConnection = QStringLiteral("vykdb-status");
constexpr int kSiteTimeoutSeconds = 3; // a status is asked to be seen now, not after a silent site's time-out

QString Moment(const QDateTime& moment) {
    return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("не было");
}

// What the site still has to send: its log past what the office confirmed, asked from the site itself.
QString Lag(const QSqlDatabase& db, const TCentralSite& site) {
    QString conninfo;
    {
        // the subscription's own string (with its password) is readable by the office's owner only
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("select subconninfo from pg_subscription where subname = 'tarvis_%1'").arg(SiteSchema(site.Number))) &&
            query.next())
            conninfo = query.value(0).toString();
    }
    if (conninfo.isEmpty()) {
        QSqlQuery stored = Exec(db, QStringLiteral("select conninfo from central_sites where number = ?"), {site.Number});
        conninfo = stored.next() ? stored.value(0).toString() : QString();
    }
    TSiteLink link(conninfo, kSiteTimeoutSeconds);
    if (!link.Failed().isEmpty())
        return QStringLiteral("площадка недоступна (%1)").arg(link.Failed().section(QLatin1Char('\n'), 0, 0));
    try {
        const QList<QStringList> rows =
            link.Rows(QStringLiteral("select pg_wal_lsn_diff(pg_current_wal_lsn(), confirmed_flush_lsn)::bigint from "
                                     "pg_replication_slots where slot_name = $1"),
                      {QStringLiteral("tarvis_%1").arg(SiteSchema(site.Number))});
        if (rows.isEmpty())
            return QStringLiteral("у площадки нет слота репликации офиса (её база восстановлена или создана заново?): "
                                  "vykdb central remove-site и add-site");
        return QStringLiteral("отставание %1 КБ").arg((rows[0][0].toLongLong() + 1023) / 1024);
    } catch (const std::exception& error) {
        return QStringLiteral("отставание не известно (%1)").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

int CentralStatus(const TDatabaseSettings& settings) {
    int status = 0;
    try {
        if (settings.IsSqlite())
            throw std::runtime_error("the office's database must be PostgreSQL.");
        const QSqlDatabase db = OpenDatabase(settings, kConnection);
        if (!IsOfficeDatabase(db))
            throw std::runtime_error(QStringLiteral("%1 is no office database: run vykdb central init first.").arg(settings.Location()).toStdString());
        const QList<TSiteReplication> states = SiteReplications(db);
        if (states.isEmpty())
            Print(stdout, QStringLiteral("vykdb: площадки не добавлены (vykdb central add-site NAME 'CONNINFO')."));
        const QDateTime now = QDateTime::currentDateTime();
        for (const TSiteReplication& state : states) {
            const TCentralSite& site = state.Site;
            QString line = QStringLiteral("№%1 «%2»: ").arg(site.Number).arg(site.Name);
            if (!site.Replicated) {
                line += QStringLiteral("не реплицируется, её строки сохранены; последнее изменение %1").arg(Moment(site.LastChange));
            } else {
                const QString behind = SiteBehindText(state, now);
                line += behind.isEmpty() ? QStringLiteral("принимается") : behind;
                line += QStringLiteral("; %1; последнее изменение %2").arg(Lag(db, site), Moment(site.LastChange));
                if (state.ApplyErrors > 0)
                    line += QStringLiteral("; не применено изменений: %1 (строка, которая в офисе уже есть: площадка "
                                           "восстановлена из старой копии? подробности в журнале сервера офиса)")
                                .arg(state.ApplyErrors);
                if (!behind.isEmpty())
                    status = 1;
            }
            Print(stdout, line);
        }
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: the status could not be read: %1").arg(QString::fromUtf8(error.what())));
        status = 2;
    }
    CloseDatabase(kConnection);
    return status;
}
