#include "IdConditions.h"

#include <algorithm>

TIdConditions::TIdConditions(const QString& column, const QList<int>& ids, bool allowRange) : Wanted(ids.cbegin(), ids.cend()) {
    if (ids.isEmpty())
        return;
    const auto [low, high] = std::minmax_element(ids.cbegin(), ids.cend());
    // at most as many rows of other ids as wanted ones: reading them costs less than a statement more
    if (allowRange && qint64(*high) - qint64(*low) < 2 * qint64(Wanted.size())) {
        Conditions.append(QStringLiteral("%1 between %2 and %3").arg(column).arg(*low).arg(*high));
        return;
    }
    for (qsizetype first = 0; first < ids.size(); first += 1000) {
        QStringList chunk;
        for (qsizetype i = first; i < std::min(first + 1000, ids.size()); ++i)
            chunk.append(QString::number(ids[i]));
        Conditions.append(QStringLiteral("%1 in (%2)").arg(column, chunk.join(QLatin1Char(','))));
    }
}
