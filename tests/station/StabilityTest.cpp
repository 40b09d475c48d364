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
