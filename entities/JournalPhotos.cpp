#include "JournalPhotos.h"

#include "Connection.h"
#include "IdConditions.h"
#include "Photos.h"
#include "Query.h"
#include "JournalSites.h"

#include <QSet>

void AppendPhotosColumn(TQuery& journal) {
    const TJournalSites sites(journal);
    QSet<qint64> with;
    // a database of an older installation, before a station of this version opened it, has no photos table; an
    // office has one in each site's schema
    const bool photos = sites.SiteColumn >= 0 || (!sites.Ids.isEmpty() && HasPhotosTable(ProgramDatabase()));
    for (auto part = sites.Ids.cbegin(); photos && part != sites.Ids.cend(); ++part) {
        const TIdConditions entries(QStringLiteral("msr_id"), part.value(), false);
        for (const QString& condition : entries.Conditions) {
            TQuery query;
            query.SetSQL(QStringLiteral("select distinct msr_id from %1 where %2").arg(sites.Table(part.key(), QStringLiteral("photos")), condition));
            if (!query.OpenQuery())
                break; // reported: the column stays empty
            for (const QVariantList& row : query.ResultRows())
                if (entries.Wanted.contains(row.value(0).toInt()))
                    with.insert(sites.Key(part.key(), row.value(0).toInt()));
        }
    }
    journal.AppendResultColumn(kPhotosColumn, [&](const QVariantList& row) -> QVariant {
        return sites.IdColumn >= 0 && with.contains(sites.Key(row)) ? QVariant(1) : QVariant();
    });
}
