#include "JournalPhotos.h"

#include "ColumnIndex.h"
#include "Connection.h"
#include "IdConditions.h"
#include "Photos.h"
#include "Query.h"
#include "Sites.h"

#include <QSet>

void AppendPhotosColumn(TQuery& journal) {
    const QStringList columns = journal.ResultColumns();
    const int id = ColumnIndex(columns, "id");
    // an office's journal lists several sites, each with its ids and its own photos
    const int site = ColumnIndex(columns, "SITE");
    const auto key = [site](int siteNumber, int entry) { return (site < 0 ? 0 : qint64(siteNumber) << 32) | quint32(entry); };
    QSet<qint64> with;
    const QList<QVariantList>& rows = journal.ResultRows();
    QHash<int, QList<int>> ids;
    if (id >= 0)
        for (const QVariantList& row : rows)
            ids[site < 0 ? 0 : row.value(site).toInt()].append(row.value(id).toInt());
    // a database of an older installation, before a station of this version opened it, has no photos table; an
    // office has one in each site's schema
    if (site < 0 && !HasPhotosTable(ProgramDatabase()))
        ids.clear();
    for (auto part = ids.cbegin(); part != ids.cend(); ++part) {
        const QString table = site < 0 ? QStringLiteral("photos") : SiteSchema(part.key()) + QStringLiteral(".photos");
        const TIdConditions entries(QStringLiteral("msr_id"), part.value(), false);
        for (const QString& condition : entries.Conditions) {
            TQuery query;
            query.SetSQL(QStringLiteral("select distinct msr_id from %1 where %2").arg(table, condition));
            if (!query.OpenQuery())
                break; // reported: the column stays empty
            for (const QVariantList& row : query.ResultRows())
                if (entries.Wanted.contains(row.value(0).toInt()))
                    with.insert(key(part.key(), row.value(0).toInt()));
        }
    }
    journal.AppendResultColumn(kPhotosColumn, [&](const QVariantList& row) -> QVariant {
        return id >= 0 && with.contains(key(site < 0 ? 0 : row.value(site).toInt(), row.value(id).toInt())) ? QVariant(1) : QVariant();
    });
}
