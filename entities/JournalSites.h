#pragma once

#include <QHash>
#include <QList>
#include <QString>

class TQuery;

// The entries of a journal result by the site each belongs to: an office's journal lists several sites (its column
// SITE), each with its own ids and tables; a site's own journal is one group, site 0, over its own tables.
struct TJournalSites {
    explicit TJournalSites(const TQuery& journal);
    // A key that tells an entry apart among all sites.
    qint64 Key(int site, int id) const { return (SiteColumn < 0 ? 0 : qint64(site) << 32) | quint32(id); }
    qint64 Key(const QVariantList& row) const;
    // The table of that site: "weighs", or "site_007.weighs" in an office.
    QString Table(int site, const QString& table) const;

    int IdColumn = -1, SiteColumn = -1;
    QHash<int, QList<int>> Ids; // the entries' ids by site
};
