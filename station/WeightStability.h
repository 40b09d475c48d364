#pragma once

#include <QString>
#include <QtGlobal>
#include <deque>

// Whether the weight on the scales has settled. A platform swings for a moment after an axle rolls on; a weight
// fixed then is a guess. The scales' own noise, on the other hand, is no swing: a still lorry read every 150 ms
// jumps by a few divisions from reading to reading. So the polled weights go through a low-pass filter first
// (an exponential one: it smooths noise of any rhythm and, unlike a running mean, has no rhythm of swinging that it
// cancels out), and the weight counts as stable when every filtered weight of the last WindowMs milliseconds lies
// within ±ToleranceKg of their mean, and the samples reach back over the whole window.
class TWeightStability {
public:
    // How fast the filter follows the weight. Half a second takes the scales' noise down to a third and has
    // forgotten a noisy first reading a second later.
    static constexpr int kFilterMs = 500;
    // A change of more tolerances than this at once is a new load (an axle rolled on, a swing), not noise: the
    // filter takes it at once instead of creeping towards it for seconds.
    static constexpr int kJumpTolerances = 4;

    TWeightStability(int windowMs = 1500, int toleranceKg = 20) : WindowMs(windowMs), ToleranceKg(toleranceKg) {}

    void SetLimits(int windowMs, int toleranceKg);
    // A polled weight at a monotonic time in milliseconds.
    void Add(qint64 ms, int kilograms);
    // Forgets every sample: after a lost link or a pause in polling the old ones say nothing about now.
    void Clear();

    bool Stable() const { return IsStable; }
    // The mean of the window's polled weights, rounded to the kilogram.
    int Mean() const;
    // That mean rounded to the scale's division: the weight a fixation stores and the indicator shows.
    int Fixed(int divisionKg) const;
    // How far the filtered weights of the window stray from their mean, rounded up to the kilogram.
    int SwingKg() const;
    // Why the weight may not be fixed now, for the operator ("вес не успокоился: колебания ±30 кг, допуск
    // ±20 кг"); empty when it is stable or nothing was polled.
    QString RefusalText() const;
    int WindowMs, ToleranceKg;

private:
    struct Sample {
        qint64 Ms;
        int Kilograms;
        double Filtered;
    };
    void Decide();
    bool Covered() const;

    std::deque<Sample> Samples;
    qint64 Sum = 0;
    bool IsStable = false;
    int Swing = 0;
};

// A weight rounded to the nearest multiple of the division, halves away from zero (as a weighing indicator
// rounds, alike for a weight above and below zero). A division below 1 kg rounds to the kilogram.
int RoundToDivision(double kilograms, int divisionKg);
