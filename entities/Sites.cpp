/*
 * Serves the office database under PostgreSQL logical replication. It reads each site's row from
 * central_sites joined with the server's subscription catalogs, turns it into a replication state
 * and a warning text for the operator, and switches search_path to a site's schema for the
 * lifetime of a TSiteTables. Run is the one helper that executes a statement and throws Exception
 * with the driver's text. SiteOf reads the five columns that kSiteColumns lists by position, so
 * the two must keep the same order, and every query using them must put them first.
 */
#include "Sites.h"

#include "DatabaseError.h"
#include "Exception.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Returns the query positioned before its first row; callers step it with next().
QSqlQuery Run(const QSqlDatabase& db, const QString& statement, const QString& what) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw Exception(QStringLiteral("%1: %2").arg(what, DriverText(query.lastError())).toStdString());
    return query;
}

TCentralSite SiteOf(const QSqlQuery& row) {
    TCentralSite site;
    site.Number = row.value(0).toInt();
    site.Name = row.value(1).toString();
    site.Replicated = row.value(2).toBool();
    // A NULL timestamp reads as an invalid QDateTime, which SiteBehindText relies on to tell a
    // site never heard from.
    site.LastChange = row.value(3).toDateTime().toLocalTime();
    site.AddedAt = row.value(4).toDateTime().toLocalTime();
    return site;
}

const QString kSiteColumns = QStringLiteral("s.number, s.name, s.removed_at is null, s.last_change, s.added_at");

} // namespace

// The number is zero-padded to at least three digits: 7 gives site_007, 1234 gives site_1234.
QString SiteSchema(int number) { return QStringLiteral("site_%1").arg(number, 3, 10, QLatin1Char('0')); }

// Eleven tables: the six of the schema plus five more, built once.
const QStringList& PublishedTables() {
    static const QStringList tables = SchemaTables() + QStringList{QStringLiteral("record_names"), QStringLiteral("audit"),
                                                                   QStringLiteral("audit_head"), QStringLiteral("photos"),
                                                                   QStringLiteral("site")};
    return tables;
}

bool IsOfficeDatabase(const QSqlDatabase& db) {
    // The driver is checked first, so a connection that is not PostgreSQL never runs the table
    // lookup.
    return db.driverName() == QLatin1String("QPSQL") && TSqlDialect::Of(db).TableExists(db, QStringLiteral("central_sites"));
}

// After the five site columns come subenabled (false without a subscription), whether a worker pid
// exists, the last message time, whether that time is recent enough, and the tables not yet in
// state 'r'. For example, a wal_receiver_timeout of 60 s gives a 90 s window, and a setting of 0
// falls back to 60 s, so again 90 s.
QList<TSiteReplication> SiteReplications(const QSqlDatabase& db) {
    // a subscription's worker shows in pg_stat_subscription only while it runs; the table-copy workers of its
    // first synchronisation have a relid and are not the site's connection
    QSqlQuery query = Run(
        db,
        // a worker that hears nothing for the server's receiver time-out gives up its connection: silent longer
        // than that (half again, for the keepalives' rhythm), the site is not being heard
        QStringLiteral("select %1, coalesce(sub.subenabled, false), st.pid is not null, st.last_msg_receipt_time, "
                       "st.last_msg_receipt_time > now() - 1.5 * coalesce(nullif(current_setting('wal_receiver_timeout')::interval, "
                       "interval '0'), interval '60 s'), "
                       "(select string_agg(c.relname, ',' order by c.relname) from pg_subscription_rel r join pg_class c on c.oid = r.srrelid "
                       "where r.srsubid = sub.oid and r.srsubstate <> 'r') "
                       "from central_sites s "
                       "left join pg_subscription sub on sub.subname = s.subscription "
                       "and sub.subdbid = (select oid from pg_database where datname = current_database()) "
                       "left join pg_stat_subscription st on st.subid = sub.oid and st.relid is null "
                       "order by s.number")
            .arg(kSiteColumns),
        QStringLiteral("Состояние площадок не прочитано"));
    QList<TSiteReplication> states;
    while (query.next()) {
        TSiteReplication state;
        state.Site = SiteOf(query);
        state.Enabled = query.value(5).toBool();
        state.LastMessage = query.value(7).toDateTime().toLocalTime();
        // Without a running worker, the recency column is NULL and reads as false, so Receiving
        // needs all three to be true.
        state.Receiving = state.Enabled && query.value(6).toBool() && query.value(8).toBool();
        // A NULL aggregate, meaning every table is ready or there is no subscription, gives an
        // empty list.
        state.TablesCopying = query.value(9).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        states.append(state);
    }
    return states;
}

// An empty text means there is nothing to warn about: the site is removed, or it is enabled and
// being heard.
QString SiteBehindText(const TSiteReplication& state, const QDateTime& now) {
    if (!state.Site.Replicated || (state.Enabled && state.Receiving))
        return {};
    // a site just added has not been heard of yet: its first connection is under way
    if (state.Enabled && !state.Site.LastChange.isValid() && state.Site.AddedAt.secsTo(now) < kSiteFirstContactSeconds)
        return {};
    // The later of the last change and the last message. When neither is valid, the site's adding
    // time stands in. The same day shows only the time, and another day adds the date.
    QDateTime since = std::max(state.Site.LastChange, state.LastMessage);
    if (!since.isValid())
        since = state.Site.AddedAt;
    const QString moment = since.date() == now.date() ? since.toString(QStringLiteral("HH:mm"))
                                                      : since.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    QString text = QStringLiteral("Площадка «%1»: нет данных с %2").arg(state.Site.Name, moment);
    if (!state.Enabled)
        text += QStringLiteral(" (приём выключен)");
    return text;
}

TSiteTables::TSiteTables(const QSqlDatabase& db, int number) : Db(db) {
    QSqlQuery current = Run(db, QStringLiteral("select current_setting('search_path')"), QStringLiteral("Схема площадки не выбрана"));
    // A query that returns no row leaves "public" as the path to restore.
    Previous = current.next() ? current.value(0).toString() : QStringLiteral("public");
    // The site's schema is placed ahead of public, so its tables shadow public ones of the same
    // name. A failure here throws from the constructor, so the destructor never runs.
    Run(db, QStringLiteral("set search_path to %1, public").arg(SiteSchema(number)), QStringLiteral("Схема площадки не выбрана"));
}

TSiteTables::~TSiteTables() {
    QSqlQuery restore(Db);
    // The result goes unchecked, so the destructor never throws; the path is restored exactly as
    // it was read.
    restore.exec(QStringLiteral("set search_path to %1").arg(Previous));
}
