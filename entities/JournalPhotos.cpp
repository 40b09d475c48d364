#include "JournalPhotos.h"

#include "Connection.h"
#include "Photos.h"
#include "Query.h"

#include <QSet>

void AppendPhotosColumn(TQuery& journal) {
    const QStringList columns = journal.ResultColumns();
    qsizetype id = columns.size() - 1;
    while (id >= 0 && columns[id].compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
        --id;
    QSet<int> with;
    // a database of an older installation, before a station of this version opened it, has no photos table
    if (id >= 0 && !journal.ResultRows().isEmpty() && HasPhotosTable(ProgramDatabase())) {
        const QList<QVariantList>& rows = journal.ResultRows();
        for (qsizetype first = 0; first < rows.size(); first += 1000) {
            QStringList chunk;
            for (qsizetype i = first; i < std::min(first + 1000, rows.size()); ++i)
                chunk.append(QString::number(rows[i].value(int(id)).toInt()));
            TQuery query;
            query.SetSQL(QStringLiteral("select distinct msr_id from photos where msr_id in (%1)").arg(chunk.join(QLatin1Char(','))));
            if (!query.OpenQuery())
                break; // reported: the column stays empty
            for (const QVariantList& row : query.ResultRows())
                with.insert(row.value(0).toInt());
        }
    }
    journal.AppendResultColumn(kPhotosColumn, [&](const QVariantList& row) -> QVariant {
        return id >= 0 && with.contains(row.value(int(id)).toInt()) ? QVariant(1) : QVariant();
    });
}
