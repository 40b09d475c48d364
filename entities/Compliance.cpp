#include "Compliance.h"

#include "Measurement.h"

#include <algorithm>
#include <cmath>

namespace {

int LimitIn(const std::map<int, int>& table, int axles) {
    const auto found = table.find(axles);
    return found == table.end() ? 0 : found->second;
}

int VehicleLimit(const TAxleLimits& limits, int axles, TTrailer trailer) {
    switch (trailer) {
    case TTrailer::No: return LimitIn(limits.Vehicle, axles);
    case TTrailer::Yes: return LimitIn(limits.RoadTrain, axles);
    case TTrailer::NotKnown: return std::max(LimitIn(limits.Vehicle, axles), LimitIn(limits.RoadTrain, axles));
    }
    return 0;
}

void Judge(TLoadCheck& check, const TAxleLimits& limits) {
    if (check.Limit <= 0) {
        check.Verdict = TVerdict::Unknown;
        return;
    }
    // the site's tolerance comes off the measured value before it is compared
    const qint64 tolerated = check.Weight - std::llround(double(check.Weight) * limits.TolerancePercent / 100.0);
    check.Excess = std::max<qint64>(0, tolerated - check.Limit);
    check.ExcessPercent = 100.0 * double(check.Excess) / check.Limit;
    check.Verdict = check.Excess > 0 ? TVerdict::Over : TVerdict::Ok;
}

QString AxlesWord(int axles) { return axles == 1 ? QStringLiteral("ось") : axles <= 4 ? QStringLiteral("оси") : QStringLiteral("осей"); }

} // namespace

QString GroupedKg(qint64 kilograms) {
    QString digits = QString::number(kilograms < 0 ? -kilograms : kilograms);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return kilograms < 0 ? u'-' + digits : digits;
}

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
            over << QStringLiteral("%1: +%2 кг (%3 %)")
                        .arg(check.Name(), GroupedKg(check.Excess))
                        .arg(int(std::lround(check.ExcessPercent)));
    if (!over.isEmpty())
        return QStringLiteral("Перегруз ") + over.join(QStringLiteral("; перегруз "));
    if (Verdict == TVerdict::Ok)
        return QStringLiteral("Нагрузки в пределах допустимых");
    return Checks.isEmpty() ? QStringLiteral("Нагрузки не проверены: допустимые нагрузки не заданы")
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
                                   ? QStringLiteral("+%1 (%2 %)").arg(GroupedKg(check.Excess)).arg(int(std::lround(check.ExcessPercent)))
                                   : QStringLiteral("—");
        lines << row(check.Title(), GroupedKg(check.Weight), check.Limit > 0 ? GroupedKg(check.Limit) : QStringLiteral("—"), excess);
    }
    return lines.join(QLatin1Char('\n'));
}

TCompliance CheckCompliance(const TVYKMeasurement& measurement, TTrailer trailer, const TAxleLimits& limits) {
    TCompliance result;
    if (!limits.Loaded)
        return result;
    if (measurement.BogieCount > 0) {
        // the axles of a bogie are shares of its weight, not weighings of their own: the bogie is checked
        int firstAxle = 1;
        for (int i = 0; i < measurement.BogieCount && i < TVYKMeasurement::kMaxBogies; ++i) {
            const TVYKWeighing* bogie = measurement.BogieWeighings[size_t(i)].get();
            if (!bogie)
                continue;
            TLoadCheck check;
            const bool single = bogie->AxleCount == 1;
            check.What = single ? TLoadCheck::Axle : TLoadCheck::Group;
            check.Position = single ? firstAxle : i + 1; // a single axle is named by its axle number
            check.Axles = bogie->AxleCount;
            check.Weight = bogie->Weight;
            check.Limit = single ? limits.Axle : LimitIn(limits.Group, bogie->AxleCount);
            Judge(check, limits);
            result.Checks.append(check);
            firstAxle += std::max(bogie->AxleCount, 1);
        }
    } else {
        for (int i = 0; i < measurement.AxleCount && i < TVYKMeasurement::kMaxAxles; ++i) {
            const TVYKWeighing* axle = measurement.AxleWeighings[size_t(i)].get();
            if (!axle)
                continue;
            TLoadCheck check;
            check.Position = i + 1;
            check.Weight = axle->Weight;
            check.Limit = limits.Axle;
            Judge(check, limits);
            result.Checks.append(check);
        }
    }
    if (const TVYKWeighing* total = measurement.VehicleWeighing.get(); total && total->Weight > 0) {
        TLoadCheck check;
        check.What = TLoadCheck::Vehicle;
        check.Axles = measurement.AxleCount; // 0 when weighed whole: the axles are not known
        check.Weight = total->Weight;
        check.Limit = check.Axles > 0 ? VehicleLimit(limits, check.Axles, trailer) : 0;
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
