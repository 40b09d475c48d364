#include "WeightStability.h"

#include <algorithm>
#include <cmath>
#include <limits>

int RoundToDivision(double kilograms, int divisionKg) {
    const double division = std::max(divisionKg, 1);
    const double rounded = std::round(kilograms / division) * division; // std::round takes halves away from zero
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

void TWeightStability::SetLimits(int windowMs, int toleranceKg) {
    WindowMs = std::max(windowMs, 0);
    ToleranceKg = std::max(toleranceKg, 0);
    Clear();
}

void TWeightStability::Clear() {
    Samples.clear();
    Sum = 0;
    IsStable = false;
    Swing = 0;
}

void TWeightStability::Add(qint64 ms, int kilograms) {
    if (!Samples.empty() && ms < Samples.back().Ms)
        Clear(); // a clock that went back: nothing before it can be compared
    double filtered = kilograms;
    if (!Samples.empty()) {
        const Sample& last = Samples.back();
        // polls come when their answers do, not on the beat: the step the filter takes follows the time passed
        if (std::abs(kilograms - last.Filtered) <= double(kJumpTolerances) * ToleranceKg)
            filtered = last.Filtered + (1.0 - std::exp(-double(ms - last.Ms) / kFilterMs)) * (kilograms - last.Filtered);
    }
    Samples.push_back({ms, kilograms, filtered});
    Sum += kilograms;
    // keep the newest sample at or before the window's start: it proves the window is covered
    while (Samples.size() > 1 && Samples[1].Ms <= ms - WindowMs) {
        Sum -= Samples.front().Kilograms;
        Samples.pop_front();
    }
    Decide();
}

int TWeightStability::Mean() const {
    if (Samples.empty())
        return 0;
    return int(std::llround(double(Sum) / double(Samples.size())));
}

int TWeightStability::Fixed(int divisionKg) const {
    if (Samples.empty())
        return 0;
    // the exact mean, not Mean(): rounding twice would take 6 204.6 kg to 6 205 and then to 6 210
    return RoundToDivision(double(Sum) / double(Samples.size()), divisionKg);
}

int TWeightStability::SwingKg() const { return Swing; }

bool TWeightStability::Covered() const {
    return !Samples.empty() && Samples.back().Ms - Samples.front().Ms >= WindowMs;
}

void TWeightStability::Decide() {
    IsStable = false;
    Swing = 0;
    if (Samples.empty())
        return;
    double mean = 0;
    for (const Sample& sample : Samples)
        mean += sample.Filtered;
    mean /= double(Samples.size());
    double farthest = 0;
    for (const Sample& sample : Samples)
        farthest = std::max(farthest, std::abs(sample.Filtered - mean));
    // a hair above a whole kilogram from the arithmetic is no kilogram more
    Swing = int(std::ceil(farthest - 1e-6));
    IsStable = Covered() && farthest <= ToleranceKg + 1e-6; // not before it was watched long enough
}

QString TWeightStability::RefusalText() const {
    if (IsStable || Samples.empty())
        return {};
    // the same text while the same weight is polled: a countdown would redraw the indicator at every poll
    return QStringLiteral("%1: колебания ±%2 кг, допуск ±%3 кг")
        .arg(Swing > ToleranceKg ? QStringLiteral("вес не успокоился") : QStringLiteral("вес успокаивается"))
        .arg(Swing)
        .arg(ToleranceKg);
}
