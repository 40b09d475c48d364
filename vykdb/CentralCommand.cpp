/*
 * Runs the office-side commands on a PostgreSQL office database. InitCentral creates the central
 * objects in the current schema. AddSite reads the site through TSiteLink, lets Refusal judge it
 * against central_sites, and in one transaction creates its tables, records it and rebuilds
 * central_journal. Only after that commit does it create the subscription, and it undoes those
 * rows if that step fails. RemoveSite ends the subscription, marks the site removed and, if asked,
 * drops its schema. All three use the connection kConnection and close it on every return, either
 * directly or through Fail.
 */
#include "CentralCommand.h"

#include "CentralJournal.h"
#include "Output.h"
#include "SiteLink.h"
#include "Sites.h"
#include "Sql.h"


namespace {

// This connection name is shared by all three commands, and each path out of them closes it.
const QString kConnection = QStringLiteral("vykdb-central");
// kRefused is returned when AddSite refuses a site and when RemoveSite finds no matching site.
// kFailed is returned for errors and for an unreachable site.
constexpr int kDone = 0, kFailed = 1, kRefused = 2;
// Passed to TSiteLink as its time-out.
constexpr int kSiteTimeoutSeconds = 10;

// This is the subscription name stored in central_sites. PostgreSQL also uses it by default as the
// name of the replication slot at the site, which is why the error texts below point to
// pg_drop_replication_slot with it.
QString Subscription(int number) { return QStringLiteral("tarvis_%1").arg(SiteSchema(number)); }

// Doubles single quotes so the text can sit inside a SQL string literal, so it's becomes it''s.
QString Quote(const QString& text) { return QString(text).replace(QLatin1Char('\''), QStringLiteral("''")); }

// The office database, or a reason it is none.
QSqlDatabase OpenOffice(const TDatabaseSettings& settings, bool mustBeOffice) {
    if (settings.IsSqlite())
        throw std::runtime_error("the office's database must be PostgreSQL: sites are replicated into a PostgreSQL "
                                 "database, not into an SQLite file.");
    // an office database holds no tables of its own: the sites' come in their schemas
    QSqlDatabase db = OpenDatabase(settings, kConnection, true);
    Exec(db, QStringLiteral("SET client_min_messages = warning")); // the server's notices are not the tool's to print
    // Only InitCentral passes false, because it is the call that makes a database an office.
    if (mustBeOffice && !IsOfficeDatabase(db))
        throw std::runtime_error(QStringLiteral("%1 is no office database: run vykdb central init first.")
                                     .arg(settings.Location())
                                     .toStdString());
    return db;
}

QString CurrentSchema(const QSqlDatabase& db) {
    QSqlQuery query = Exec(db, QStringLiteral("select current_schema()"));
    // If the query yields no row, "public" is returned.
    return query.next() ? query.value(0).toString() : QStringLiteral("public");
}

// The site the connection string reaches, as its own table says.
struct TSiteFound {
    int Number = 0;
    QString Name, Installation;
};

// The checks run in order: any failure of the first query is taken to mean the database is no
// site, and then the table must hold exactly one row, the server must run wal_level logical, and
// the publication must exist. Each failed check throws with what to do at the site.
TSiteFound ReadSite(TSiteLink& site) {
    QList<QStringList> rows;
    try {
        rows = site.Rows(QStringLiteral("select number, name, installation from site"));
    } catch (const std::exception&) {
        throw std::runtime_error("the database there is no site: run vykdb site init --number N --name NAME on it first.");
    }
    if (rows.size() != 1)
        throw std::runtime_error("the site's table site does not hold exactly one row: run vykdb site init there again.");
    if (site.Rows(QStringLiteral("show wal_level")).value(0).value(0) != QLatin1String("logical"))
        throw std::runtime_error("the site's server does not run with wal_level = logical: put that line in its "
                                 "postgresql.conf and restart it.");
    if (site.Rows(QStringLiteral("select 1 from pg_publication where pubname = $1"), {QLatin1String(kSitePublication)}).isEmpty())
        throw std::runtime_error("the site publishes nothing: run vykdb site init there again.");
    // The fields are number, name and installation, in the order of the select.
    return {rows[0][0].toInt(), rows[0][1], rows[0][2]};
}

// Why the office will not take this site, or empty. A number is the site's for good: rows of it kept here, or a
// number that belonged to another site's database, would be doubled or mixed.
QString Refusal(const QSqlDatabase& db, const TSiteFound& site) {
    // Value 2 is true while the site is replicated. Value 4 is the time of removal, or the time of
    // addition if the site was never removed.
    QSqlQuery known = Exec(db, QStringLiteral("select name, installation, removed_at is null, rows_dropped, "
                                              "to_char(coalesce(removed_at, added_at), 'DD.MM.YYYY HH24:MI') from central_sites where number = ?"),
                           {site.Number});
    // A number the office has never seen is accepted.
    if (!known.next())
        return {};
    const QString name = known.value(0).toString();
    // The refusals are checked in order. Another installation under this number is refused, a site
    // still replicated is refused, and a removed site whose rows are kept is refused. Only a
    // removed site whose rows were dropped falls through to acceptance.
    if (known.value(1).toString() != site.Installation)
        return QStringLiteral("site №%1 was «%2», another site's database (installation %3); a number is never given to "
                              "a second site. Give the new site another number (vykdb site init there on a fresh database).")
            .arg(site.Number)
            .arg(name, known.value(1).toString());
    if (known.value(2).toBool())
        return QStringLiteral("site №%1 «%2» is added already (since %3): adding it twice would bring its rows twice.")
            .arg(site.Number)
            .arg(name, known.value(4).toString());
    if (!known.value(3).toBool())
        return QStringLiteral("the office keeps the rows of site №%1 «%2» from before it was removed on %3; adding it "
                              "again would copy them twice. Drop them first: vykdb central remove-site \"%2\" --drop-rows")
            .arg(site.Number)
            .arg(name, known.value(4).toString());
    return {};
}

// Prints the error under what, closes the office connection and returns kFailed.
int Fail(const QString& what, const std::exception& error) {
    Print(stderr, QStringLiteral("vykdb: %1: %2").arg(what, QString::fromUtf8(error.what())));
    CloseDatabase(kConnection);
    return kFailed;
}

} // namespace

int InitCentral(const TDatabaseSettings& settings) {
    try {
        const QSqlDatabase db = OpenOffice(settings, false);
        // Everything is created in one transaction, so a failure leaves the database as it was.
        TTransactionScope creating = BeginTransaction(db, QStringLiteral("BEGIN"));
        CreateCentralObjects(db, CurrentSchema(db));
        creating.Commit();
        Print(stdout, QStringLiteral("vykdb: %1 is an office database: add each site with vykdb central add-site NAME 'CONNINFO'; "
                                     "the view central_journal lists every site's entries.")
                          .arg(settings.Location()));
    } catch (const std::exception& error) {
        return Fail(QStringLiteral("the office was not set up (nothing was changed)"), error);
    }
    CloseDatabase(kConnection);
    return kDone;
}

int AddSite(const TDatabaseSettings& settings, const QString& name, const QString& conninfo) {
    try {
        const QSqlDatabase db = OpenOffice(settings, true);
        TSiteLink link(conninfo, kSiteTimeoutSeconds);
        if (!link.Failed().isEmpty()) {
            Print(stderr, QStringLiteral("vykdb: the site cannot be reached (nothing was changed): %1").arg(link.Failed()));
            CloseDatabase(kConnection);
            return kFailed;
        }
        const TSiteFound site = ReadSite(link);
        // The name given on the command line must match the site's own name before central_sites
        // is consulted at all.
        QString refusal = site.Name == name ? Refusal(db, site)
                                            : QStringLiteral("the database there is site №%1 «%2», not «%3».").arg(site.Number).arg(site.Name, name);
        if (!refusal.isEmpty()) {
            Print(stderr, QStringLiteral("vykdb: %1 Nothing was changed.").arg(refusal));
            CloseDatabase(kConnection);
            return kRefused;
        }
        const QString office = CurrentSchema(db);
        // a site whose rows were dropped before keeps its number here whatever happens now
        const bool known = Exec(db, QStringLiteral("select 1 from central_sites where number = ?"), {site.Number}).next();
        {
            TTransactionScope adding = BeginTransaction(db, QStringLiteral("BEGIN"));
            CreateSiteTables(db, site.Number, office);
            // Deleting first lets a site with dropped rows be re-added under its old number with
            // fresh values.
            Exec(db, QStringLiteral("delete from central_sites where number = ?"), {site.Number});
            Exec(db, QStringLiteral("insert into central_sites (number, name, installation, conninfo, subscription) values (?, ?, ?, ?, ?)"),
                 {site.Number, site.Name, site.Installation, WithoutPassword(conninfo), Subscription(site.Number)});
            RebuildCentralJournal(db);
            adding.Commit();
        }
        try {
            // outside a transaction, as PostgreSQL wants it. Not disable_on_error: a lost connection counts as an
            // error too, and a site back from a power cut must be caught up with, not left switched off
            Exec(db, QStringLiteral("CREATE SUBSCRIPTION %1 CONNECTION '%2' PUBLICATION %3")
                         .arg(Subscription(site.Number), Quote(conninfo), QLatin1String(kSitePublication)));
        } catch (const std::exception& error) {
            // The failed subscription is undone in a transaction of its own: the schema holding
            // the site's tables is dropped, and the row either goes back to removed with rows
            // dropped or is deleted.
            TTransactionScope undoing = BeginTransaction(db, QStringLiteral("BEGIN"));
            Exec(db, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(SiteSchema(site.Number)));
            Exec(db, known ? QStringLiteral("update central_sites set rows_dropped = true, removed_at = now() where number = ?")
                           : QStringLiteral("delete from central_sites where number = ?"),
                 {site.Number});
            RebuildCentralJournal(db);
            undoing.Commit();
            QString reason = QString::fromUtf8(error.what());
            // Matches PostgreSQL's error text for a slot that already exists, and adds advice on
            // finding and dropping that slot.
            if (reason.contains(QLatin1String("already exists")))
                reason += QStringLiteral("\nThe site has a replication slot %1 already: another office replicates it, or an earlier "
                                         "removal could not reach it. At the site, see pg_replication_slots; drop a slot nobody "
                                         "uses with select pg_drop_replication_slot('%1').")
                              .arg(Subscription(site.Number));
            throw std::runtime_error(reason.toStdString());
        }
        Print(stdout, QStringLiteral("vykdb: site №%1 «%2» added: its rows are copied into %3 and every change follows "
                                     "within seconds; vykdb central status says when it is up to date.")
                          .arg(site.Number)
                          .arg(site.Name, SiteSchema(site.Number)));
    } catch (const std::exception& error) {
        return Fail(QStringLiteral("the site was not added (nothing was changed)"), error);
    }
    CloseDatabase(kConnection);
    return kDone;
}

int RemoveSite(const TDatabaseSettings& settings, const QString& name, bool dropRows) {
    try {
        const QSqlDatabase db = OpenOffice(settings, true);
        // The argument matches a name or a number written as text, so "3" finds site 3. Sites
        // whose rows were dropped are skipped, while a removed site that keeps its rows can still
        // be found so they can be dropped later.
        QSqlQuery found = Exec(db, QStringLiteral("select number, name, removed_at is null, subscription from central_sites "
                                                  "where (name = ? or number::text = ?) and not rows_dropped"),
                               {name, name});
        if (!found.next()) {
            Print(stderr, QStringLiteral("vykdb: the office has no site «%1».").arg(name));
            CloseDatabase(kConnection);
            return kRefused;
        }
        const int number = found.value(0).toInt();
        const QString siteName = found.value(1).toString(), subscription = found.value(3).toString();
        // This is true only while the site is replicated. For a site removed earlier, the
        // subscription is skipped and the command goes straight to counting and the optional drop.
        if (found.value(2).toBool()) {
            try {
                Exec(db, QStringLiteral("DROP SUBSCRIPTION %1").arg(subscription));
            } catch (const std::exception& error) {
                // the site cannot be reached: the subscription goes, its slot stays there and keeps the site's
                // write-ahead log until someone drops it
                Exec(db, QStringLiteral("ALTER SUBSCRIPTION %1 DISABLE").arg(subscription));
                // PostgreSQL requires the subscription to be disabled before slot_name can be set
                // to NONE. With no slot named, DROP SUBSCRIPTION no longer contacts the site.
                Exec(db, QStringLiteral("ALTER SUBSCRIPTION %1 SET (slot_name = NONE)").arg(subscription));
                Exec(db, QStringLiteral("DROP SUBSCRIPTION %1").arg(subscription));
                Print(stderr, QStringLiteral("vykdb: the site could not be reached (%1).\nIts replication slot stays there and keeps "
                                             "its server's write-ahead log growing: on the site's server run\n"
                                             "    select pg_drop_replication_slot('%2');")
                                  .arg(QString::fromUtf8(error.what()).section(QLatin1Char('\n'), -1).trimmed(), subscription));
            }
            // This is written outside the transaction below, so the site stays marked removed even
            // if dropping its rows fails.
            Exec(db, QStringLiteral("update central_sites set removed_at = now() where number = ?"), {number});
        }
        // The count is taken before the schema may be dropped, so the message can report how many
        // measurements were affected.
        QSqlQuery count = Exec(db, QStringLiteral("select count(*) from %1.measure").arg(SiteSchema(number)));
        const qint64 entries = count.next() ? count.value(0).toLongLong() : 0;
        TTransactionScope changing = BeginTransaction(db, QStringLiteral("BEGIN"));
        if (dropRows) {
            Exec(db, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(SiteSchema(number)));
            Exec(db, QStringLiteral("update central_sites set rows_dropped = true where number = ?"), {number});
        }
        // The journal view is rebuilt in either case, whether or not the rows were dropped.
        RebuildCentralJournal(db);
        changing.Commit();
        if (dropRows)
            Print(stdout, QStringLiteral("vykdb: site №%1 «%2» removed; its %3 measurement(s) were dropped from the office. Its number "
                                         "stays its own: the same site may be added again.")
                              .arg(number)
                              .arg(siteName)
                              .arg(entries));
        else
            Print(stdout, QStringLiteral("vykdb: site №%1 «%2» is no longer replicated; its %3 measurement(s) stay in the office, "
                                         "marked as no longer replicated (central_journal.replicated is false).")
                              .arg(number)
                              .arg(siteName)
                              .arg(entries));
    } catch (const std::exception& error) {
        return Fail(QStringLiteral("the site was not removed"), error);
    }
    CloseDatabase(kConnection);
    return kDone;
}
