/*
 * Groups a journal result's entry ids by site, finding the id and SITE columns by name. Without a
 * SITE column every row falls under site 0, keys carry no site part and table names stay bare.
 */
#include "JournalSites.h"

#include "ColumnIndex.h"
#include "Query.h"
#include "Sites.h"

TJournalSites::TJournalSites(const TQuery& journal) {
    const QStringList& columns = journal.ResultColumns();
    IdColumn = ColumnIndex(columns, "id");
    SiteColumn = ColumnIndex(columns, "SITE");
    // Without an id column Ids stays empty.
    if (IdColumn < 0)
        return;
    for (const QVariantList& row : journal.ResultRows())
        Ids[SiteColumn < 0 ? 0 : row.value(SiteColumn).toInt()].append(row.value(IdColumn).toInt());
}

qint64 TJournalSites::Key(const QVariantList& row) const {
    return Key(SiteColumn < 0 ? 0 : row.value(SiteColumn).toInt(), row.value(IdColumn).toInt());
}

QString TJournalSites::Table(int site, const QString& table) const {
    return SiteColumn < 0 ? table : SiteSchema(site) + QLatin1Char('.') + table;
}
