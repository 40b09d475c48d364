#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Several sites, one office: each site's database keeps its tables in a schema named by its number (site_007),
// which the office's database holds under the same name, filled by PostgreSQL's logical replication. A site's ids
// stay as the site allocated them; the office tells entries apart by site number and id.

inline constexpr int kMaxSiteNumber = 999;
// The publication each site offers its office.
inline constexpr const char* kSitePublication = "tarvis_site";

// The schema of a site's tables, at the site and in the office: "site_007".
QString SiteSchema(int number);

// The tables a site publishes: the six, what completed entries were completed with, the audit and its head, the
// photos, and the site's own row. The operators stay at the site: their PIN hashes are nobody else's business.
const QStringList& PublishedTables();

// A site as the office knows it (central_sites).
struct TCentralSite {
    int Number = 0;
    QString Name;
    bool Replicated = true;  // false once removed: its rows are kept, nothing more arrives
    QDateTime LastChange;    // the last change of the site applied in the office (null: none since it was added)
    QDateTime AddedAt;
};

// Whether db is an office database (vykdb central init made its table of sites).
bool IsOfficeDatabase(const QSqlDatabase& db);

// The state of one site's replication as the office sees it now.
struct TSiteReplication {
    TCentralSite Site;
    bool Enabled = false;        // the subscription runs (false: removed, or switched off by hand)
    bool Receiving = false;      // a worker is connected to the site now and heard from it lately
    QDateTime LastMessage;       // the last message from the site (data or a keepalive), while connected
    QStringList TablesCopying;   // tables whose first copy from the site is not finished yet
};

// How long a site just added may take to be heard of before the office says it is behind.
inline constexpr int kSiteFirstContactSeconds = 60;

// Every site's replication state; raises when it cannot be read.
QList<TSiteReplication> SiteReplications(const QSqlDatabase& db);

// What the office says about a site it is not receiving from: "Площадка «Карьер»: нет данных с 14:02", with the
// date when that was not today; empty when the site is up to date or no longer replicated.
QString SiteBehindText(const TSiteReplication& state, const QDateTime& now);

// While it lives, unqualified table names on db mean the tables of one site in the office database: loading an
// entry and its card works as at the site.
class TSiteTables {
public:
    TSiteTables(const QSqlDatabase& db, int number);
    ~TSiteTables();
    TSiteTables(const TSiteTables&) = delete;
    TSiteTables& operator=(const TSiteTables&) = delete;

private:
    QSqlDatabase Db;
    QString Previous;
};
