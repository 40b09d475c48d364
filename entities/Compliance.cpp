#include "Compliance.h"

#include "Measurement.h"
#include "StringTools.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

int LimitIn(const std::map<int, int>& table, int axles) {
    const auto found = table.find(axles);
    return found == table.end() ? 0 : found->second;
}

int VehicleLimitOf(const TAxleLimits& limits, int axles, TTrailer trailer) {
    switch (trailer) {
    case TTrailer::No: return LimitIn(limits.Vehicle, axles);
    case TTrailer::Yes: return LimitIn(limits.RoadTrain, axles);
    case TTrailer::NotKnown: return std::max(LimitIn(limits.Vehicle, axles), LimitIn(limits.RoadTrain, axles));
    }
    return 0;
}

int VehicleLimit(const TAxleLimits& limits, int axles, TTrailer trailer, bool inProgress) {
    if (!inProgress)
        return VehicleLimitOf(limits, axles, trailer);
    int lenient = 0;
    for (int more = axles; more <= TVYKMeasurement::kMaxAxles; ++more)
        lenient = std::max(lenient, VehicleLimitOf(limits, more, trailer));
    return lenient;
}

void Judge(TLoadCheck& check, const TAxleLimits& limits) {
    // limits made by other means than reading a file are held to the same bounds: a tolerance of NaN or of 100 %
    // must never turn into "within limits", and a negative weight is a damaged row, not a light vehicle
    if (check.Limit <= 0 || !TAxleLimits::SaneTolerance(limits.TolerancePercent) || check.Weight < 0) {
        check.Verdict = TVerdict::Unknown;
        return;
    }
    // the site's tolerance comes off the measured value before it is compared; a weight is an int and the tolerance
    // at most 10 %, so nothing here can overflow
    const qint64 tolerated = check.Weight - std::llround(double(check.Weight) * limits.TolerancePercent / 100.0);
    check.Excess = std::max<qint64>(0, tolerated - check.Limit);
    check.ExcessPercent = 100.0 * double(check.Excess) / check.Limit;
    check.Verdict = check.Excess > 0 ? TVerdict::Over : TVerdict::Ok;
}

// An excess of a few kilograms is not 0 %.
QString PercentText(double percent) {
    return percent < 0.5 ? QStringLiteral("<1 %") : QStringLiteral("%1 %").arg(std::lround(percent));
}

QString AxlesWord(int axles) { return axles == 1 ? QStringLiteral("ось") : axles <= 4 ? QStringLiteral("оси") : QStringLiteral("осей"); }

} // namespace


QString TLoadCheck::Name() const {
    switch (What) {
    case Axle: return QStringLiteral("оси %1").arg(Position);
    case Group: return QStringLiteral("тележки %1 (%2 %3)").arg(Position).arg(Axles).arg(AxlesWord(Axles));
    case Vehicle: return QStringLiteral("ТС");
    }
    return {};
}

QString TLoadCheck::Title() const {
    switch (What) {
    case Axle: return QStringLiteral("Ось %1").arg(Position);
    case Group: return QStringLiteral("Тележка %1 (%2 %3)").arg(Position).arg(Axles).arg(AxlesWord(Axles));
    case Vehicle: return QStringLiteral("ТС");
    }
    return {};
}

const TLoadCheck* TCompliance::AxleCheck(int position) const {
    for (const TLoadCheck& check : Checks)
        if (check.What == TLoadCheck::Axle && check.Position == position)
            return &check;
    return nullptr;
}

QString TCompliance::VerdictText() const {
    QStringList over;
    for (const TLoadCheck& check : Checks)
        if (check.Verdict == TVerdict::Over)
            over << QStringLiteral("%1: +%2 кг (%3)").arg(check.Name(), GroupedKilograms(check.Excess), PercentText(check.ExcessPercent));
    // a tolerance granted is said: the excess is what is left after it
    const QString tolerance = TolerancePercent > 0 ? QStringLiteral(" (допуск %1 %)").arg(QLocale(QLocale::Russian).toString(TolerancePercent))
                                                   : QString();
    if (!over.isEmpty())
        return QStringLiteral("Перегруз ") + over.join(QStringLiteral("; перегруз ")) + tolerance;
    if (Verdict == TVerdict::Ok)
        return QStringLiteral("Нагрузки в пределах допустимых") + tolerance;
    if (Checks.isEmpty())
        return QStringLiteral("Нагрузки не проверены: допустимые нагрузки не заданы");
    // a vehicle weighed whole has no axle count: it is the count that is not known, not the limits
    const bool wholeOnly = std::all_of(Checks.cbegin(), Checks.cend(), [](const TLoadCheck& check) {
        return check.Verdict != TVerdict::Unknown || (check.What == TLoadCheck::Vehicle && check.Axles == 0);
    });
    return wholeOnly ? QStringLiteral("Нагрузки не проверены: ТС взвешено целиком, число осей не известно")
                     : QStringLiteral("Допустимые нагрузки заданы не для всех взвешиваний");
}

QString LoadTable(const TCompliance& compliance) {
    if (compliance.Checks.isEmpty())
        return {};
    const auto row = [](const QString& name, const QString& load, const QString& limit, const QString& excess) {
        return name.leftJustified(18) + load.rightJustified(13) + limit.rightJustified(15) + QStringLiteral("  ") + excess;
    };
    QStringList lines{row({}, QStringLiteral("нагрузка, кг"), QStringLiteral("допустимо, кг"), QStringLiteral("превышение"))};
    for (const TLoadCheck& check : compliance.Checks) {
        const QString excess = check.Verdict == TVerdict::Over
                                   ? QStringLiteral("+%1 (%2)").arg(GroupedKilograms(check.Excess), PercentText(check.ExcessPercent))
                                   : QStringLiteral("—");
        lines << row(check.Title(), GroupedKilograms(check.Weight), check.Limit > 0 ? GroupedKilograms(check.Limit) : QStringLiteral("—"), excess);
    }
    return lines.join(QLatin1Char('\n'));
}

TTrailer TrailerOf(bool said, int trailerId) {
    if (trailerId != 0)
        return TTrailer::Yes;
    return said ? TTrailer::No : TTrailer::NotKnown;
}

TMeasuredLoads TMeasuredLoads::Of(const TVYKMeasurement& measurement) {
    TMeasuredLoads loads;
    loads.AxleCount = std::clamp(measurement.AxleCount, 0, TVYKMeasurement::kMaxAxles);
    loads.BogieCount = std::clamp(measurement.BogieCount, 0, TVYKMeasurement::kMaxBogies);
    for (size_t i = 0; i < loads.Axles.size(); ++i)
        if (const TVYKWeighing* axle = measurement.AxleWeighings[i].get())
            loads.Axles[i] = axle->Weight;
    for (size_t i = 0; i < loads.Bogies.size(); ++i)
        if (const TVYKWeighing* bogie = measurement.BogieWeighings[i].get())
            loads.Bogies[i] = {bogie->Weight, bogie->AxleCount};
    loads.Total = measurement.VehicleWeighing ? measurement.VehicleWeighing->Weight : 0;
    return loads;
}

TCompliance CheckCompliance(const TVYKMeasurement& measurement, TTrailer trailer, const TAxleLimits& limits, bool inProgress) {
    return CheckCompliance(TMeasuredLoads::Of(measurement), trailer, limits, inProgress);
}

TCompliance CheckCompliance(const TMeasuredLoads& loads, TTrailer trailer, const TAxleLimits& limits, bool inProgress) {
    TCompliance result;
    if (!limits.Loaded)
        return result;
    result.TolerancePercent = limits.TolerancePercent;
    if (loads.BogieCount > 0) {
        // the axles of a bogie are shares of its weight, not weighings of their own: the bogie is checked
        int firstAxle = 1;
        for (int i = 0; i < loads.BogieCount; ++i) {
            const int weight = loads.Bogies[size_t(i)].first;
            // an axle count is a stored number like any other: a damaged one must not run the numbering over
            const int axles = std::clamp(loads.Bogies[size_t(i)].second, 0, TVYKMeasurement::kMaxAxles);
            if (weight == 0)
                continue;
            TLoadCheck check;
            const bool single = axles == 1;
            check.What = single ? TLoadCheck::Axle : TLoadCheck::Group;
            check.Position = single ? firstAxle : i + 1; // a single axle is named by its axle number
            check.Axles = axles;
            check.Weight = weight;
            check.Limit = single ? limits.Axle : LimitIn(limits.Group, axles);
            Judge(check, limits);
            result.Checks.append(check);
            firstAxle += std::max(axles, 1);
        }
    } else {
        for (int i = 0; i < loads.AxleCount; ++i) {
            if (loads.Axles[size_t(i)] == 0)
                continue;
            TLoadCheck check;
            check.Position = i + 1;
            check.Weight = loads.Axles[size_t(i)];
            check.Limit = limits.Axle;
            Judge(check, limits);
            result.Checks.append(check);
        }
    }
    if (loads.Total > 0) {
        TLoadCheck check;
        check.What = TLoadCheck::Vehicle;
        check.Axles = loads.AxleCount; // 0 when weighed whole: the axles are not known
        check.Weight = loads.Total;
        check.Limit = check.Axles > 0 ? VehicleLimit(limits, check.Axles, trailer, inProgress) : 0;
        Judge(check, limits);
        result.Checks.append(check);
    }
    bool unknown = result.Checks.isEmpty(), over = false;
    for (const TLoadCheck& check : result.Checks) {
        over = over || check.Verdict == TVerdict::Over;
        unknown = unknown || check.Verdict == TVerdict::Unknown;
        result.LargestExcess = std::max(result.LargestExcess, check.Excess);
    }
    result.Verdict = over ? TVerdict::Over : unknown ? TVerdict::Unknown : TVerdict::Ok;
    return result;
}
