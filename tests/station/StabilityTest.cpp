// When the weight on the scales counts as settled, and what the stand-in's swinging platform does to it.
#include "VehicleSimulator.h"
#include "WeightStability.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

struct TSeries {
    const char* Name;
    std::vector<int> Weights; // polled every 150 ms
    bool Stable;
    int Mean; // of the samples of the window, when stable
};

std::vector<int> Repeated(int weight, int count) { return std::vector<int>(size_t(count), weight); }

std::vector<int> Swinging(int weight, int amplitude, int count) {
    std::vector<int> weights;
    for (int i = 0; i < count; ++i)
        weights.push_back(weight + int(std::lround(amplitude * std::cos(i * 150 * 2 * M_PI / 600.0))));
    return weights;
}

std::vector<int> Joined(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

// The defaults: 1,500 ms, ±20 kg of the mean.
TEST(Stability, SeriesOfPolledWeights) {
    std::vector<int> drifting, creeping, noisy;
    for (int i = 0; i < 14; ++i) {
        drifting.push_back(40800 + 20 * i); // 20 kg a poll: 200 kg over the window
        creeping.push_back(41000 + 3 * i);  // 3 kg a poll: ±15 kg over the window
        noisy.push_back(41000 + (i % 2 ? 15 : -15));
    }
    std::vector<int> spike = Repeated(41000, 14);
    spike[8] = 41500;
    const std::vector<TSeries> cases = {
        {"still", Repeated(41000, 14), true, 41000},
        {"empty scales", Repeated(0, 14), true, 0},
        {"noise within the tolerance", noisy, true, 41001},
        {"creeping within the tolerance", creeping, true, 41000 + 3 * (3 + 13) / 2},
        {"drifting", drifting, false, 0},
        {"swinging", Swinging(41000, 300, 14), false, 0},
        {"swinging a little, inside the tolerance", Swinging(41000, 15, 14), true, 41001},
        {"one spike inside the window", spike, false, 0},
        {"a spike that has left the window", Joined({41500}, Repeated(41000, 12)), true, 41000},
        {"not watched for the whole window yet", Repeated(41000, 10), false, 0},
        {"just watched for the whole window", Repeated(41000, 11), true, 41000},
        {"a lorry rolled on", Joined(Repeated(0, 12), {41000}), false, 0},
    };
    for (const TSeries& series : cases) {
        TWeightStability stability;
        qint64 ms = 1000;
        for (const int weight : series.Weights) {
            stability.Add(ms, weight);
            ms += 150;
        }
        EXPECT_EQ(stability.Stable(), series.Stable) << series.Name;
        if (series.Stable) {
            EXPECT_EQ(stability.Mean(), series.Mean) << series.Name;
        }
    }
}

TEST(Stability, ForgetsOnClearAndOnAClockThatWentBack) {
    TWeightStability stability(300, 20);
    stability.Add(0, 5000);
    stability.Add(300, 5000);
    ASSERT_TRUE(stability.Stable());
    stability.Clear();
    EXPECT_FALSE(stability.Stable());
    stability.Add(400, 5000);
    stability.Add(700, 5000);
    ASSERT_TRUE(stability.Stable());
    stability.Add(100, 5000); // the clock went back: nothing before it counts
    EXPECT_FALSE(stability.Stable());
    // a mean of halves is rounded to the kilogram
    TWeightStability halves(150, 20);
    halves.Add(0, 41000);
    halves.Add(150, 41001);
    EXPECT_TRUE(halves.Stable());
    EXPECT_EQ(halves.Mean(), 41001);
}

// Each axle that rolls on sets the platform swinging; the weight polled every 150 ms is unsettled while it swings
// and settled within the standing time, at the vehicle's true weight.
TEST(Stability, TheStandInsSwingSettlesWithinTheStandingTime) {
    EXPECT_EQ(TVehicleSimulator::SwingAt(300, 1.5, 0), 300);
    EXPECT_EQ(TVehicleSimulator::SwingAt(300, 1.5, 1.5), 0);
    EXPECT_EQ(TVehicleSimulator::SwingAt(0, 1.5, 0.3), 0);
    for (double t = 0; t < 1.5; t += 0.05)
        EXPECT_LE(std::abs(TVehicleSimulator::SwingAt(300, 1.5, t)), 300 * std::exp(-4 * t / 1.5) + 1) << t;

    TWeightStability stability;
    int firstStableMs = -1;
    for (int ms = 0; ms <= 6000; ms += 150) {
        stability.Add(ms, 41000 + TVehicleSimulator::SwingAt(300, 1.5, ms / 1000.0));
        if (stability.Stable() && firstStableMs < 0) {
            firstStableMs = ms;
            EXPECT_NEAR(stability.Mean(), 41000, 20);
        }
    }
    EXPECT_GE(firstStableMs, 1500); // never while it swings visibly
    EXPECT_LE(firstStableMs, 3000); // and well within the 6 s the vehicle stands
}

namespace {

// A reading of the scales at a time in ms.
using TReading = int (*)(qint64 ms, unsigned seed);

// The scales' own noise: a value in ±amplitude that a poll reads anew, the same for a seed on every machine.
int Noise(qint64 ms, unsigned seed, int amplitude) {
    unsigned x = unsigned(ms) * 2654435761u ^ (seed + 1) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return int(x % unsigned(2 * amplitude + 1)) - amplitude;
}

int Swing(qint64 ms, int amplitude, int periodMs) {
    return int(std::lround(amplitude * std::sin(2 * M_PI * double(ms) / periodMs + 0.4)));
}

struct TTimedSeries {
    const char* Name;
    TReading Reading;
    bool IrregularPolls; // answers that come 100 to 250 ms apart instead of every 150 ms
    bool Settles;        // stable from stable_ms + 1 s after the weight came on, at nearly every poll
};

} // namespace

// The defaults, 1,500 ms and ±20 kg: a still weight read with noise of up to ±30 kg (1.5 tolerances) settles within
// 2.5 s of coming on; a platform swinging by 600 kg or more does not in 20 s, however fast it swings.
TEST(Stability, NoiseSettlesWithinASecondMoreAndASwingNever) {
    const std::vector<TTimedSeries> cases = {
        {"noise of ±30 kg", [](qint64 ms, unsigned seed) { return 8000 + Noise(ms, seed, 30); }, false, true},
        {"noise of ±30 kg, polls out of step", [](qint64 ms, unsigned seed) { return 8000 + Noise(ms, seed, 30); },
         true, true},
        {"±30 kg at every other poll", [](qint64 ms, unsigned) { return 8000 + (ms / 150 % 2 ? 30 : -30); }, false,
         true},
        {"±30 kg two polls each", [](qint64 ms, unsigned) { return 8000 + (ms / 300 % 2 ? 30 : -30); }, false, true},
        {"±30 kg of noise on a lorry of 41 t", [](qint64 ms, unsigned seed) { return 41000 + Noise(ms, seed, 30); },
         false, true},
        {"swinging ±300 kg every 0.5 s", [](qint64 ms, unsigned) { return 8000 + Swing(ms, 300, 500); }, false, false},
        {"swinging ±300 kg every 1 s", [](qint64 ms, unsigned) { return 8000 + Swing(ms, 300, 1000); }, false, false},
        {"swinging ±300 kg every 2 s", [](qint64 ms, unsigned) { return 8000 + Swing(ms, 300, 2000); }, false, false},
        {"swinging ±300 kg every 4 s", [](qint64 ms, unsigned) { return 8000 + Swing(ms, 300, 4000); }, false, false},
        {"swinging ±600 kg every 1.3 s", [](qint64 ms, unsigned) { return 8000 + Swing(ms, 600, 1300); }, false,
         false},
        {"swinging ±300 kg every 1.5 s with ±30 kg of noise",
         [](qint64 ms, unsigned seed) { return 8000 + Swing(ms, 300, 1500) + Noise(ms, seed, 30); }, true, false},
    };
    for (const TTimedSeries& series : cases)
        for (unsigned seed = 0; seed < 20; ++seed) {
            SCOPED_TRACE(std::string(series.Name) + ", seed " + std::to_string(seed));
            TWeightStability stability;
            // the empty scales first, then the weight comes on at 3 s
            qint64 ms = 0;
            int polls = 0, stablePolls = 0, everStable = 0;
            qint64 firstStable = -1;
            unsigned step = seed;
            while (ms < 23000) {
                stability.Add(ms, ms < 3000 ? 0 : series.Reading(ms, seed));
                if (ms >= 3000) {
                    if (stability.Stable() && firstStable < 0)
                        firstStable = ms - 3000;
                    everStable += stability.Stable();
                    if (ms >= 3000 + 1500 + 1000) {
                        ++polls;
                        stablePolls += stability.Stable();
                    }
                }
                step = step * 1103515245u + 12345u;
                ms += series.IrregularPolls ? 100 + qint64(step >> 16) % 151 : 150;
            }
            if (series.Settles) {
                EXPECT_GE(firstStable, 0);
                EXPECT_LE(firstStable, 1500 + 1000);
                EXPECT_GE(stablePolls * 100, polls * 95) << stablePolls << " of " << polls << " polls";
                EXPECT_NEAR(stability.Mean(), series.Reading(0, 0) < 20000 ? 8000 : 41000, 15);
            } else {
                EXPECT_EQ(everStable, 0) << "first stable " << firstStable << " ms after the weight came on";
            }
        }
}

// Why Space is refused, in the operator's words: the smoothed weight's swing against the tolerance.
TEST(Stability, TheRefusalSaysTheSwingAndTheTolerance) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<qint64, int>> Samples;
        int ToleranceKg;
        QString Text;
    };
    const std::vector<TCase> cases = {
        {"nothing polled", {}, 20, QString()},
        {"settled", {{0, 8000}, {1500, 8000}}, 20, QString()},
        {"still, not watched long enough", {{0, 8000}, {150, 8000}}, 20,
         QStringLiteral("вес успокаивается: колебания ±0 кг, допуск ±20 кг")},
        {"a jump of 60 kg", {{0, 8000}, {1500, 8060}}, 10,
         QStringLiteral("вес не успокоился: колебания ±30 кг, допуск ±10 кг")},
        {"swinging", {{0, 8000}, {150, 8300}, {300, 7700}, {450, 8000}}, 20,
         QStringLiteral("вес не успокоился: колебания ±300 кг, допуск ±20 кг")},
    };
    for (const TCase& c : cases) {
        TWeightStability stability(1500, c.ToleranceKg);
        for (const auto& [ms, kg] : c.Samples)
            stability.Add(ms, kg);
        EXPECT_EQ(stability.RefusalText(), c.Text) << c.Name;
    }
}

// A fixation stores what the indicator shows: the mean rounded to the scale's division, halves away from zero.
TEST(Stability, WeightsAreRoundedToTheDivision) {
    struct TCase {
        double Kilograms;
        int Division, Rounded;
    };
    for (const TCase& c : {TCase{6201, 10, 6200}, {15298, 10, 15300}, {6205, 10, 6210}, {6204.6, 10, 6200},
                           {6209, 20, 6200}, {6210, 20, 6220}, {6229, 20, 6220}, {6224, 50, 6200}, {6225, 50, 6250},
                           {41037, 100, 41000}, {0, 10, 0}, {4, 10, 0}, {-4, 10, 0}, {-6201, 10, -6200},
                           {-6205, 10, -6210}, {-35, 50, -50}, {6201, 0, 6201}, {2147483647.0, 100, 2147483600}})
        EXPECT_EQ(RoundToDivision(c.Kilograms, c.Division), c.Rounded) << c.Kilograms << " kg to " << c.Division;
    // the exact mean is rounded once: 6 204.5 kg is not taken to 6 205 and then to 6 210
    TWeightStability stability(150, 20);
    stability.Add(0, 6204);
    stability.Add(150, 6205);
    ASSERT_TRUE(stability.Stable());
    EXPECT_EQ(stability.Fixed(10), 6200);
    EXPECT_EQ(stability.Fixed(50), 6200);
}
