#include "JournalOverload.h"

#include "ADOEntity.h"
#include "Compliance.h"
#include "Measurement.h"
#include "Weighing.h"

#include <QHash>
#include <memory>

namespace {

int ColumnOf(const QStringList& columns, const char* name) {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The measurements of ids, as far as a compliance check needs them: counts and weighings in their places (the
// first stored of two for one place wins, as a load does).
struct TJudged {
    std::shared_ptr<TVYKMeasurementImpl> Measurement;
    TTrailer Trailer = TTrailer::NotKnown;
};

QHash<int, TJudged> Measurements(const QList<int>& ids) {
    QHash<int, TJudged> found;
    for (qsizetype first = 0; first < ids.size(); first += 1000) {
        QStringList chunk;
        for (qsizetype i = first; i < std::min(first + 1000, ids.size()); ++i)
            chunk.append(QString::number(ids[i]));
        TADOEntity query;
        query.SetSQL(QStringLiteral("select w.msr_id as msr_id, w.type as type, w.num as num, w.axes_cnt as axes_cnt, "
                                    "w.weight as weight, m.axes_cnt as m_axes, m.bogies_cnt as m_bogies, r.id as record_id, "
                                    "r.tractor_id as tractor_id, r.trailer_id as trailer_id from weighs w join measure m "
                                    "on m.id = w.msr_id left join records r on r.id = w.msr_id where w.msr_id in (%1) "
                                    "order by w.id")
                         .arg(chunk.join(QLatin1Char(','))));
        if (!query.OpenQuery())
            return found; // reported: the column stays empty
        for (; !query.Eof(); query.Next()) {
            TJudged& judged = found[query.GetInt(QStringLiteral("msr_id"))];
            auto& measurement = judged.Measurement;
            if (!measurement) {
                // as the card decides it: a trailer named, none in a completed entry, not known before
                judged.Trailer = TrailerOf(query.GetInt(QStringLiteral("record_id")) != 0 || query.GetInt(QStringLiteral("tractor_id")) != 0,
                                           query.GetInt(QStringLiteral("trailer_id")));
                measurement = std::make_shared<TVYKMeasurementImpl>();
                measurement->AxleCount = std::clamp(query.GetInt(QStringLiteral("m_axes")), 0, TVYKMeasurement::kMaxAxles);
                measurement->BogieCount = std::clamp(query.GetInt(QStringLiteral("m_bogies")), 0, TVYKMeasurement::kMaxBogies);
            }
            auto weighing = std::make_unique<TVYKWeighingImpl>();
            weighing->Type = query.GetInt(QStringLiteral("type"));
            weighing->Num = query.GetInt(QStringLiteral("num"));
            weighing->AxleCount = query.GetInt(QStringLiteral("axes_cnt"));
            weighing->Weight = query.GetInt(QStringLiteral("weight"));
            const int n = weighing->Num;
            if (weighing->Type == WEIGHING_VEHICLE && !measurement->VehicleWeighing)
                measurement->VehicleWeighing = std::move(weighing);
            else if (weighing->Type == WEIGHING_BOGIE && n >= 1 && n <= TVYKMeasurement::kMaxBogies &&
                     !measurement->BogieWeighings[size_t(n - 1)])
                measurement->BogieWeighings[size_t(n - 1)] = std::move(weighing);
            else if (weighing->Type == WEIGHING_AXLE && n >= 1 && n <= TVYKMeasurement::kMaxAxles &&
                     !measurement->AxleWeighings[size_t(n - 1)])
                measurement->AxleWeighings[size_t(n - 1)] = std::move(weighing);
        }
        query.CloseQuery();
    }
    return found;
}

} // namespace

void AppendOverloadColumn(TADOEntity& journal, const TAxleLimits& limits) {
    const QStringList columns = journal.ResultColumns();
    const int id = ColumnOf(columns, "id");
    if (!limits.Loaded || id < 0) {
        journal.AppendResultColumn(kOverloadColumn, [](const QVariantList&) { return QVariant(); });
        return;
    }
    QList<int> ids;
    for (const QVariantList& row : journal.ResultRows())
        ids.append(row.value(id).toInt());
    const QHash<int, TJudged> measured = Measurements(ids);
    journal.AppendResultColumn(kOverloadColumn, [&](const QVariantList& row) -> QVariant {
        const auto found = measured.constFind(row.value(id).toInt());
        if (found == measured.constEnd())
            return {};
        const TCompliance verdict = CheckCompliance(*found->Measurement, found->Trailer, limits);
        return verdict.Verdict == TVerdict::Over ? QVariant(verdict.LargestExcess) : QVariant();
    });
}
