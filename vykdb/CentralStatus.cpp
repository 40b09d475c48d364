/*
 * Reports, for each site of the office, whether its replicated rows keep up, and returns the exit
 * status of vykdb central status. CentralStatus opens the office database and reads each site's
 * replication state through SiteReplications. For each replicated site, SiteCheck also connects to
 * the site itself, with a short time-out, to ask how much of its log the office has not yet
 * confirmed. WentBack then compares the office's last audit row of the site with the site's own
 * audit row of that id. Any exception ends the report with status 2, and the named connection is
 * closed in every case.
 */
#include "CentralCommand.h"

#include "Output.h"
#include "SiteLink.h"
#include "Sites.h"
#include "Sql.h"

namespace {

// The connection name that CentralStatus opens and closes again on every path, failure included.
const QString kConnection = QStringLiteral("vykdb-status");
constexpr int kSiteTimeoutSeconds = 3; // a status is asked to be seen now, not after a silent site's time-out

// An invalid moment, meaning no change was ever received, is shown as a fixed word instead of a
// date.
QString Moment(const QDateTime& moment) {
    return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("не было");
}

// The subscription's string is tried first. When that query fails or finds no row, the string
// stored in central_sites is used instead. When neither has one, the result is empty.
QString SiteConninfo(const QSqlDatabase& db, const TCentralSite& site) {
    // the subscription's own string (with its password) is readable by the office's owner only
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("select subconninfo from pg_subscription where subname = 'tarvis_%1'").arg(SiteSchema(site.Number))) &&
        query.next())
        return query.value(0).toString();
    QSqlQuery stored = Exec(db, QStringLiteral("select conninfo from central_sites where number = ?"), {site.Number});
    return stored.next() ? stored.value(0).toString() : QString();
}

// Whether the site's audit chain still holds the office's last row of it: a site database put back from an older
// copy has lost changes the office has, and what it writes now takes ids the office has already.
QString WentBack(const QSqlDatabase& db, const TCentralSite& site, TSiteLink& link) {
    QSqlQuery office = Exec(db, QStringLiteral("select last_id, last_hash from %1.audit_head").arg(SiteSchema(site.Number)));
    // With no head row, or a last id of 0, the office holds nothing of the site yet, so there is
    // nothing that could have been lost.
    if (!office.next() || office.value(0).toLongLong() == 0)
        return {};
    const QList<QStringList> there = link.Rows(QStringLiteral("select hash from audit where id = $1"), {office.value(0).toString()});
    // The site still holds the office's last row only if the row exists there under the same id
    // with the same hash. A missing row or a different hash both mean the site went back.
    if (!there.isEmpty() && there[0][0] == office.value(1).toString())
        return {};
    return QStringLiteral("база площадки вернулась к более старой копии: в офисе есть её изменения, которых на площадке "
                          "больше нет, и новые записи площадки займут их номера. Подключите её заново: "
                          "vykdb central remove-site \"%1\" --drop-rows, затем add-site")
        .arg(site.Name);
}

// What the site still has to send (its log past what the office confirmed), asked from the site itself; trouble
// is set when the site needs a person.
QString SiteCheck(const QSqlDatabase& db, const TCentralSite& site, bool& trouble) {
    TSiteLink link(SiteConninfo(db, site), kSiteTimeoutSeconds);
    // An unreachable site is reported with the first line of its error only. It does not set
    // trouble, so it does not change the exit status.
    if (!link.Failed().isEmpty())
        return QStringLiteral("площадка недоступна (%1)").arg(link.Failed().section(QLatin1Char('\n'), 0, 0));
    try {
        const QList<QStringList> rows =
            link.Rows(QStringLiteral("select pg_wal_lsn_diff(pg_current_wal_lsn(), confirmed_flush_lsn)::bigint from "
                                     "pg_replication_slots where slot_name = $1"),
                      {QStringLiteral("tarvis_%1").arg(SiteSchema(site.Number))});
        // With no slot of this office on the site, the site cannot send anything, so a person must
        // reconnect it.
        if (rows.isEmpty()) {
            trouble = true;
            return QStringLiteral("у площадки нет слота репликации офиса (её сервер создан заново?): "
                                  "vykdb central remove-site \"%1\" --drop-rows, затем add-site")
                .arg(site.Name);
        }
        // Bytes are rounded up to whole KB: 0 gives 0, 1 gives 1, 1025 gives 2.
        QString text = QStringLiteral("отставание %1 КБ").arg((rows[0][0].toLongLong() + 1023) / 1024);
        if (const QString back = WentBack(db, site, link); !back.isEmpty()) {
            trouble = true;
            text += QStringLiteral("; ") + back;
        }
        return text;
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
        // With no sites at all, the advice is printed and the status stays 0.
        if (states.isEmpty())
            Print(stdout, QStringLiteral("vykdb: площадки не добавлены (vykdb central add-site NAME 'CONNINFO')."));
        const QDateTime now = QDateTime::currentDateTime();
        for (const TSiteReplication& state : states) {
            const TCentralSite& site = state.Site;
            QString line = QStringLiteral("№%1 «%2»: ").arg(site.Number).arg(site.Name);
            // A site that is no longer replicated is only described and never makes the status 1.
            if (!site.Replicated) {
                line += QStringLiteral("не реплицируется, её строки сохранены; последнее изменение %1").arg(Moment(site.LastChange));
            } else {
                const QString behind = SiteBehindText(state, now);
                line += behind.isEmpty() ? QStringLiteral("принимается") : behind;
                if (!state.TablesCopying.isEmpty())
                    line += QStringLiteral("; первое копирование строк идёт: %1").arg(state.TablesCopying.join(QStringLiteral(", ")));
                bool trouble = false;
                line += QStringLiteral("; %1; последнее изменение %2").arg(SiteCheck(db, site, trouble), Moment(site.LastChange));
                // A site counts as not up to date while it is behind, needs a person, or is still
                // making its first copy of a table.
                if (!behind.isEmpty() || trouble || !state.TablesCopying.isEmpty())
                    status = 1;
            }
            Print(stdout, line);
        }
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: the status could not be read: %1").arg(QString::fromUtf8(error.what())));
        // Lines already printed stay printed. Any failure, even partway through the sites, gives
        // status 2.
        status = 2;
    }
    CloseDatabase(kConnection);
    return status;
}
