// The shapers the chain's slot holds, each against its definition: the
// lookup four at a time as the shaping table's own lookup, for every curve,
// at its ends and at values that are no number, bit for bit; the
// anti-aliasing four at a time as its formula, the difference quotient of the lookup's integral or
// the lookup at the midpoint where a step is too small. Built here from the
// chain's own source, as each processor's build of it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "curves/Segments.h"
#include "dsp/HqChainPaths.h"
#include "support/LogFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace shaperTest {
#include "dsp/ChainSpan.inc"
#include "dsp/ChainSpanHq.inc"
}  // namespace shaperTest

namespace {

std::uint32_t bitsOf(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Inputs over and past the table's range, its ends, steps too small for the
// quotient, and values that are no number; a multiple of four.
std::vector<float> inputs() {
    std::vector<float> x;
    for (int k = 0; k < 400; ++k)
        x.push_back(-6.0f + 0.03f * static_cast<float>(k) + 1e-3f * std::sin(0.7f * static_cast<float>(k)));
    for (const float special : {-4.0f, 4.0f, 3.999f, -3.999f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        x.push_back(special);
    for (int k = 0; k < 7; ++k) x.push_back(0.25f + 1e-9f * static_cast<float>(k));  // nearly no step
    while (x.size() % 4 != 0) x.push_back(0.0f);
    return x;
}

class Shaper : public ::testing::Test {
protected:
    FreshLog log;  // each curve change logs
};

TEST_F(Shaper, TheLookupFourAtATimeIsTheTablesLookup) {
    const std::vector<float> x = inputs();
    DistortionPedal pedal;
    for (std::uint64_t curve = 0; curve < curvePresetCount; ++curve) {
        pedal.curveIndex = curve;
        pedal.reset();
        shaperTest::LookupShaper lookup{shaperTest::shaperOf(pedal.curves.shaping)};
        std::vector<float> out(x.size());
        for (std::size_t k = 0; k < x.size(); k += 4) lookup.four(&x[k], &out[k]);
        for (std::size_t k = 0; k < x.size(); ++k)
            ASSERT_EQ(bitsOf(out[k]), bitsOf(pedal.curves.shaping.lookup(x[k]))) << "curve " << curve << " at " << x[k];
    }
}

TEST_F(Shaper, TheAntiAliasingIsItsFormula) {
    const std::vector<float> x = inputs();
    HqPedal hq;
    hq.setSampleRate(48000.0f);
    for (std::uint64_t curve = 0; curve < curvePresetCount; ++curve) {
        hq.pedal.curveIndex = curve;
        hq.pedal.reset();
        hq.integrated.render(hq.pedal.curves.shaping);
        const IntegratedTable& table = hq.integrated;
        const AntiAliasState rest{0.0, table.antiderivative(0.0)};
        // Four at a time, and the rest in one call of three, on the vector
        // path and the scalar tail.
        AntiAliasState state = rest;
        std::vector<float> out(x.size());
        for (std::size_t k = 0; k + 4 <= x.size() - 4; k += 4) shaperTest::antiAlias(table, state, &x[k], &out[k], 4);
        shaperTest::antiAlias(table, state, &x[x.size() - 4], &out[x.size() - 4], 3);
        double previous = rest.previous;
        for (std::size_t k = 0; k + 1 < x.size(); ++k) {
            const double v = shaperTest::antiAliasInput(x[k], table);
            const double step = v - previous;
            const double expected = std::fabs(step) > HqPedal::smallestStep
                                        ? (table.antiderivative(v) - table.antiderivative(previous)) / step
                                        : table.value(0.5 * (v + previous));
            // The same value; a quotient of two equal integrals may be a
            // zero of either sign, as the sums fall.
            ASSERT_EQ(out[k], static_cast<float>(expected)) << "curve " << curve << " at " << x[k];
            previous = v;
        }
    }
}

}  // namespace
