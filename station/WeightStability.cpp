#include "WeightStability.h"

#include <algorithm>
#include <cmath>

void TWeightStability::SetLimits(int windowMs, int toleranceKg) {
    WindowMs = std::max(windowMs, 0);
    ToleranceKg = std::max(toleranceKg, 0);
    Clear();
}

void TWeightStability::Clear() {
    Samples.clear();
    Sum = 0;
    IsStable = false;
}

void TWeightStability::Add(qint64 ms, int kilograms) {
    if (!Samples.empty() && ms < Samples.back().Ms)
        Clear(); // a clock that went back: nothing before it can be compared
    Samples.push_back({ms, kilograms});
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

void TWeightStability::Decide() {
    IsStable = false;
    if (Samples.empty() || Samples.back().Ms - Samples.front().Ms < WindowMs)
        return; // not watched long enough yet
    // the mean is compared in sums: |n·w − Σ| ≤ n·tolerance, exact in integers
    const qint64 n = qint64(Samples.size());
    for (const Sample& sample : Samples)
        if (std::llabs(n * sample.Kilograms - Sum) > n * ToleranceKg)
            return;
    IsStable = true;
}
