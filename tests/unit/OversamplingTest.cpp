// The oversampling's filters as designed for each rate: flat through the
// audible band, and far enough down where what they let through would fold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "dsp/HqPedal.h"

namespace {

double decibels(double magnitude) { return 20.0 * std::log10(magnitude); }

TEST(Oversampling, FlatTo20kHzAndDeepWhereItWouldFold) {
    for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        auto h = std::make_unique<HqPedal>();
        h->setSampleRate(static_cast<float>(rate));
        const double passEdge = oversamplingPassEdge(rate);
        double deviation = 0.0;
        for (double f = 10.0; f <= 20000.0; f += 10.0) {
            // Up twice, down twice: the same half band at four times, both ways.
            const double twice = h->twiceAndFour.magnitude(f, 2.0 * rate);
            const double through = h->toTwice.magnitude(f, rate) * twice * twice * h->fromTwice.magnitude(f, rate);
            deviation = std::max(deviation, std::fabs(decibels(through)));
        }
        EXPECT_LE(deviation, 0.1) << rate;
        double lowPassLeak = -1e9, toTwiceLeak = -1e9, toFourLeak = -1e9;
        for (double f = rate / 2; f <= rate; f += 5.0)
            lowPassLeak = std::max(lowPassLeak, decibels(h->fromTwice.magnitude(f, rate)));
        for (double f = rate - passEdge; f <= rate; f += 5.0)
            toTwiceLeak = std::max(toTwiceLeak, decibels(h->toTwice.magnitude(f, rate)));
        for (double f = rate + passEdge; f <= 2.0 * rate; f += 10.0)
            toFourLeak = std::max(toFourLeak, decibels(h->twiceAndFour.magnitude(f, 2.0 * rate)));
        EXPECT_LE(lowPassLeak, -90.0) << rate;
        EXPECT_LE(toTwiceLeak, -95.0) << rate;
        EXPECT_LE(toFourLeak, -95.0) << rate;
        // Whole frames: the half bands' M are odd, and so is the low-pass's L.
        EXPECT_EQ(h->toTwice.reach % 2, 1u);
        EXPECT_EQ(h->twiceAndFour.reach % 2, 1u);
        EXPECT_EQ(h->fromTwice.reach % 2, 1u);
        EXPECT_LE(h->latencyOf(Quality::oversampled), HqPedal::longestLatency);
    }
}

// Any rate a host may give, up to the largest float, designs filters of odd
// lengths within their bounds; where the transition rounds to nothing, the
// longest. Quality 1's allpass sections are stable at every rate, where the
// band to keep is a vanishing part of it too.
TEST(Oversampling, EveryRateDesignsWholeFilters) {
    for (const float rate : {1.0f, 8000.0f, 1e7f, 1e20f, std::numeric_limits<float>::max()}) {
        auto h = std::make_unique<HqPedal>();
        h->setSampleRate(rate);
        for (const std::size_t reach : {h->toTwice.reach, h->twiceAndFour.reach, h->fromTwice.reach}) {
            EXPECT_EQ(reach % 2, 1u) << rate;
            EXPECT_LE(reach, HalfBand::largestReach) << rate;
        }
        EXPECT_LE(h->latencyOf(Quality::oversampled), HqPedal::longestLatency) << rate;
        for (const AllpassHalfBand* band : {&h->live.twice, &h->live.four})
            for (std::size_t index = 0; index < 2 * band->sections; ++index)
                EXPECT_LT(std::fabs(band->coefficient(index)), 1.0f) << rate << ", coefficient " << index;
        EXPECT_LE(h->latencyOf(Quality::antiAliased), HqPedal::longestLatency) << rate;
    }
}

}  // namespace
