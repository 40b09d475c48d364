#include "JournalOverload.h"

#include "ColumnIndex.h"
#include "IdConditions.h"
#include "Query.h"
#include "Compliance.h"
#include "Measurement.h"
#include "JournalSites.h"
#include "Weighing.h"

#include <algorithm>

#include <QHash>
#include <memory>

namespace {

// The loads of the entries ids, as far as a compliance check needs them, from the weighings of the table weighs
// (an office reads each site's own).
QHash<int, TMeasuredLoads> Measurements(const QList<int>& ids, const QString& weighs) {
    QHash<int, TMeasuredLoads> found;
    found.reserve(ids.size());
    const TIdConditions entries(QStringLiteral("msr_id"), ids, true);
    for (const QString& condition : entries.Conditions) {
        TQuery query;
        // the weighings alone, in id order: the first stored of two for one place wins, as a load does
        query.SetSQL(QStringLiteral("select msr_id, type, num, axes_cnt, weight from %1 where %2 order by id").arg(weighs, condition));
        if (!query.OpenQuery())
            return found; // reported: the column stays empty
        // read by position: a page brings several weighings an entry, and a lookup by name for each costs
        const QStringList& names = query.ResultColumns();
        const int cMsr = ColumnIndex(names, "msr_id"), cType = ColumnIndex(names, "type"), cNum = ColumnIndex(names, "num"),
                  cAxles = ColumnIndex(names, "axes_cnt"), cWeight = ColumnIndex(names, "weight");
        for (const QVariantList& row : query.ResultRows()) {
            const auto number = [&row](int column) { return row.value(column).toInt(); };
            if (!entries.Wanted.contains(number(cMsr)))
                continue;
            TMeasuredLoads& loads = found[number(cMsr)];
            const int type = number(cType), n = number(cNum), weight = number(cWeight);
            // the axle and bogie counts follow from the places weighed, as the measurement's own counts say
            if (type == WEIGHING_VEHICLE && loads.Total == 0) {
                loads.Total = weight;
            } else if (type == WEIGHING_BOGIE && n >= 1 && n <= TVYKMeasurement::kMaxBogies && loads.Bogies[size_t(n - 1)].first == 0) {
                loads.Bogies[size_t(n - 1)] = {weight, number(cAxles)};
                loads.BogieCount = std::max(loads.BogieCount, n);
            } else if (type == WEIGHING_AXLE && n >= 1 && n <= TVYKMeasurement::kMaxAxles && loads.Axles[size_t(n - 1)] == 0) {
                loads.Axles[size_t(n - 1)] = weight;
                loads.AxleCount = std::max(loads.AxleCount, n);
            }
        }
        query.CloseQuery();
    }
    for (TMeasuredLoads& loads : found) {
        if (loads.BogieCount == 0)
            continue;
        loads.AxleCount = 0; // the axles of a bogie measurement are its bogies' axles
        for (int i = 0; i < loads.BogieCount; ++i)
            loads.AxleCount += std::clamp(loads.Bogies[size_t(i)].second, 0, TVYKMeasurement::kMaxAxles);
    }
    return found;
}

} // namespace

void AppendOverloadColumn(TQuery& journal, const TAxleLimits& limits) {
    const QStringList columns = journal.ResultColumns();
    const int id = ColumnIndex(columns, "id");
    if (!limits.Loaded || id < 0) {
        journal.AppendResultColumn(kOverloadColumn, [](const QVariantList&) { return QVariant(); });
        return;
    }
    const TJournalSites sites(journal);
    QHash<qint64, TMeasuredLoads> measured;
    for (auto part = sites.Ids.cbegin(); part != sites.Ids.cend(); ++part) {
        const QHash<int, TMeasuredLoads> loads = Measurements(part.value(), sites.Table(part.key(), QStringLiteral("weighs")));
        for (auto found = loads.cbegin(); found != loads.cend(); ++found)
            measured.insert(sites.Key(part.key(), found.key()), found.value());
    }
    const int tractor = ColumnIndex(columns, "TRACTOR_REGNUM"), trailer = ColumnIndex(columns, "TRAILER_REGNUM");
    journal.AppendResultColumn(kOverloadColumn, [&](const QVariantList& row) -> QVariant {
        const auto found = measured.constFind(sites.Key(row));
        if (found == measured.constEnd())
            return {};
        // as the card decides it: a trailer named, none where the tractor is chosen alone, not known before
        const bool named = trailer >= 0 && !row.value(trailer).toString().isEmpty();
        const bool said = named || (tractor >= 0 && !row.value(tractor).toString().isEmpty());
        const TCompliance verdict = CheckCompliance(*found, TrailerOf(said, named ? 1 : 0), limits);
        return verdict.Verdict == TVerdict::Over ? QVariant(verdict.LargestExcess) : QVariant();
    });
}
