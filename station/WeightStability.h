#pragma once

#include <QtGlobal>
#include <deque>

// Whether the weight on the scales has settled. A platform swings for a moment after an axle rolls on; a weight
// fixed then is a guess. The weight counts as stable when every sample of the last WindowMs milliseconds lies
// within ±ToleranceKg of their mean, and the samples reach back over the whole window.
class TWeightStability {
public:
    TWeightStability(int windowMs = 1500, int toleranceKg = 20) : WindowMs(windowMs), ToleranceKg(toleranceKg) {}

    void SetLimits(int windowMs, int toleranceKg);
    // A polled weight at a monotonic time in milliseconds.
    void Add(qint64 ms, int kilograms);
    // Forgets every sample: after a lost link or a pause in polling the old ones say nothing about now.
    void Clear();

    bool Stable() const { return IsStable; }
    // The mean of the window's samples, rounded to the kilogram; the weight a fixation stores.
    int Mean() const;
    int WindowMs, ToleranceKg;

private:
    struct Sample {
        qint64 Ms;
        int Kilograms;
    };
    void Decide();

    std::deque<Sample> Samples;
    qint64 Sum = 0;
    bool IsStable = false;
};
