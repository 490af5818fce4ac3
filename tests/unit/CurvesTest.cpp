// The curve library: presets, padded tables, interpolation, the shaping table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "curves/CurveBank.h"
#include "curves/Segments.h"
#include "support/LogFile.h"

namespace {

// Checks the curve library in the order its data flows: the preset points, the padded tables that
// load fills from them, and the shaping table that render samples from the curve. Most fixture
// tests go through loaded(), which loads and then renders one index, so evaluate and lookup both
// see that curve. One bank serves a whole test, and entries of an earlier curve can stay in its
// tables, which the padding test relies on. The constants are positions in curvePresets.
constexpr std::size_t classicLinear = 0, classicSoft = 1, classicFuzz = 7, classicRectify = 8, octave = 14,
                      octaveX2 = 15, octaveX25 = 16, asymmMedium = 17, asymmLinearFuzz = 19;

// The curve library alone: one bank, a curve loaded and rendered as a curve change does.
class Curves : public ::testing::Test {
protected:
    // Returns the one shared bank, so a reference taken to its tables shows the next curve after
    // another call; a test that compares two states has to copy the first.
    CurveBank& loaded(std::size_t index) {
        bank->load(index);
        bank->render(index);
        return *bank;
    }

    FreshLog log;
    std::unique_ptr<CurveBank> bank = std::make_unique<CurveBank>();
};

TEST(CurvePresets, HoldTheTwentySixCurvesWithTheirMiddlePointAtZero) {
    ASSERT_EQ(curvePresets.size(), 26u);
    EXPECT_STREQ(curvePresets[0].name, "classic-linear");
    EXPECT_STREQ(curvePresets[curvePresetCount - 1].name, "broken-amp6");
    const std::size_t pointCounts[] = {5, 5, 5,  5,  5, 5,  11, 5, 5, 7,  19, 19, 9,
                                       9, 9, 13, 13, 7, 10, 21, 9, 9, 11, 18, 11, 11};
    for (std::size_t index = 0; index < curvePresets.size(); ++index) {
        const CurvePreset& preset = curvePresets[index];
        EXPECT_EQ(preset.pointCount, pointCounts[index]) << preset.name;
        EXPECT_GT(preset.delta, 0.0f) << preset.name;
        // For an even count the division picks the lower of the two middle points: 10 points give
        // index 4, 18 give index 8. Curve 17 is the one exception to a middle of 0.
        const float middle = preset.points[(preset.pointCount - 1) / 2];
        EXPECT_EQ(middle, index == asymmMedium ? -0.1f : 0.0f) << preset.name;
    }
}

struct CurveValue {
    std::size_t curve;
    float input;
    float expected;
};

TEST_F(Curves, EachInterpolationGivesTheCurvesOwnValues) {
    // Inputs past the outer points check that the end value holds. In the fuzz curve the line
    // reaches 1 at 0.02, so 0.005 gives 0.005 / 0.02 = 0.25. For the soft curve, 5.5/6 is what the
    // B-spline weights 1-4-1 give for neighbours 0.5, 1 and 1: (0.5 + 4 + 1) / 6.
    const CurveValue cases[] = {
        {classicLinear, 0.0f, 0.0f},
        {classicLinear, 0.25f, 0.25f},
        {classicLinear, -0.75f, -0.75f},
        {classicLinear, 1.0f, 1.0f},
        {classicLinear, 1.5f, 1.0f},
        {classicLinear, -3.0f, -1.0f},
        {classicRectify, -0.25f, 0.25f},
        {classicRectify, 0.25f, 0.25f},
        {classicRectify, 0.0f, 0.0f},
        {classicRectify, 2.0f, 1.0f},
        {classicFuzz, 0.005f, 0.25f},
        {classicFuzz, 0.02f, 1.0f},
        {classicFuzz, 0.5f, 1.0f},
        {classicFuzz, -0.02f, -1.0f},
        {classicFuzz, -2.0f, -1.0f},
        {classicSoft, 0.0f, 0.0f},
        {classicSoft, 0.4f, 0.5f},
        {classicSoft, -0.4f, -0.5f},
        {classicSoft, 0.8f, 5.5f / 6},
        {classicSoft, 1.2f, 1.0f},
        {classicSoft, 3.0f, 1.0f},
        {octave, 0.0f, 0.0f},
        {octave, 0.3f, 1.0f},
        {octave, -0.3f, -1.0f},
        {octave, 0.15f, 11.0f / 16},
        {octave, 1.2f, 1.0f},
        {octave, 3.9f, 1.0f},
    };
    for (const CurveValue& c : cases) {
        EXPECT_NEAR(loaded(c.curve).evaluate(c.curve, c.input), c.expected, 5e-5)
            << curvePresets[c.curve].name << " at " << c.input;
    }
}

TEST_F(Curves, EveryCurveGivesZeroAtZero) {
    for (std::size_t index = 0; index < curvePresetCount; ++index) {
        const float value = loaded(index).evaluate(index, 0.0f);
        // These three may miss 0 by rounding; the others must hit it exactly. Curve 17 has to come
        // out near 0 too, although its middle point is -0.1.
        if (index == octaveX2 || index == octaveX25 || index == asymmMedium) {
            EXPECT_NEAR(value, 0.0f, 3.1e-5) << curvePresets[index].name;
        } else {
            EXPECT_EQ(value, 0.0f) << curvePresets[index].name;
        }
    }
}

TEST_F(Curves, LoadPadsThePointsWithCopiesOfTheirEnds) {
    const CurveTable& table = loaded(asymmLinearFuzz).linearTable;
    for (std::size_t k = 0; k < 400; ++k) ASSERT_EQ(table.entries[k], -1.0f) << k;
    // The points start at entry 400 whatever their count, so 21 of them fill 400 to 420 and the
    // copies of the last begin at 421.
    for (std::size_t j = 0; j < 21; ++j) ASSERT_EQ(table.entries[400 + j], curvePresets[asymmLinearFuzz].points[j]);
    for (std::size_t k = 421; k < CurveTable::size; ++k) ASSERT_EQ(table.entries[k], 1.0f) << k;

    // A five-point curve writes its last point up to entry 804 and leaves the
    // rest as they were: here the 1s of the longer curve before it.
    loaded(classicLinear);
    for (std::size_t k = 405; k <= 804; ++k) ASSERT_EQ(table.entries[k], 1.0f) << k;
    for (std::size_t k = 805; k < CurveTable::size; ++k) EXPECT_EQ(table.entries[k], 1.0f) << k;
    // Entry k stands for the input offset + k / scale: entry 400 is -201 + 200 = -1, entry 402 is
    // 0 and entry 404 is 1.
    EXPECT_FLOAT_EQ(table.offset, -201.0f);
    EXPECT_EQ(table.scale, 2.0f);

    // In new tables the entries past 804 are still 0, which tells entries left alone from entries
    // written with 1.
    CurveBank fresh;
    fresh.load(classicLinear);  // into new tables
    for (std::size_t k = 805; k < CurveTable::size; ++k) EXPECT_EQ(fresh.linearTable.entries[k], 0.0f) << k;
}

TEST_F(Curves, LoadingOneKindLeavesTheOtherTablesAlone) {
    loaded(classicLinear);
    loaded(classicSoft);
    // Whole-table copies, so the byte comparison covers offset and scale as well as the entries.
    const auto linear = std::make_unique<CurveTable>(bank->linearTable);
    const auto bspline = std::make_unique<CurveTable>(bank->bsplineTable);
    loaded(octave);
    EXPECT_EQ(std::memcmp(linear.get(), &bank->linearTable, sizeof(CurveTable)), 0);
    EXPECT_EQ(std::memcmp(bspline.get(), &bank->bsplineTable, sizeof(CurveTable)), 0);
}

// The bank alone writes no log: the UI draws curves with it freely.
TEST_F(Curves, LoadingTheSameCurveAgainGivesTheSameTableAndNoLog) {
    loaded(classicSoft);
    // Copied because the second render writes into the same table.
    const auto first = std::make_unique<ShapingTable>(bank->shaping);
    loaded(classicSoft);
    EXPECT_EQ(std::memcmp(first->values, bank->shaping.values, sizeof first->values), 0);
    EXPECT_EQ(readLogFile(), std::nullopt);
}

TEST(ShapingTableRender, GridRunsFromMinusFourInStepsOfOneOver125) {
    ShapingTable table;
    table.min = -4.0f;
    table.max = 4.0f;
    // With the identity as the curve, each entry holds its own input: entry 500 is -4 + 500 *
    // 0.008 = 0. The last entry is 3.992, so max itself is not sampled.
    table.render([](float x) { return x; });
    EXPECT_EQ(table.values[0], -4.0f);
    EXPECT_EQ(table.values[500], 0.0f);
    EXPECT_NEAR(table.values[999], 4.0f - 1.0f / 125, 1e-6);
    for (std::size_t k = 1; k < ShapingTable::size; ++k)
        ASSERT_NEAR(table.values[k] - table.values[k - 1], 0.008f, 1e-6);
}

TEST_F(Curves, RenderedTableHoldsTheCurveOverTheGrid) {
    const ShapingTable& table = loaded(classicLinear).shaping;
    EXPECT_NEAR(table.values[0], -1.0f, 1e-6);
    EXPECT_NEAR(table.values[500], 0.0f, 1e-6);
    EXPECT_NEAR(table.values[999], 1.0f, 1e-6);
    // Subtracting the offset of -201 costs the last bits: a little short of a step.
    for (const float neighbour : {-table.values[499], table.values[501]}) {
        // Near 201 neighbouring floats are about 1.5e-5 apart, hence the 2e-5 allowed below the
        // step.
        EXPECT_LT(neighbour, 1.0f / 125);
        EXPECT_GT(neighbour, 1.0f / 125 - 2e-5f);
    }
}

TEST_F(Curves, LookupSmoothsTheTableWithTheSplineSegment) {
    const ShapingTable& linear = loaded(classicLinear).shaping;
    EXPECT_NEAR(linear.lookup(0.0f), 0.0f, 1e-6);
    EXPECT_NEAR(linear.lookup(0.5f), 0.5f, 1e-5);
    // On a straight stretch the smoothing changes nothing, but at the corner at 1, where the curve
    // turns flat, it averages in lower neighbours and falls short. The octave peak at 0.3 is
    // rounded off in the same way.
    EXPECT_LT(linear.lookup(1.0f), 1.0f);
    EXPECT_GT(linear.lookup(1.0f), 0.98f);
    EXPECT_GT(linear.lookup(-1.0f), -1.0f);

    const ShapingTable& octaveTable = loaded(octave).shaping;
    EXPECT_LT(octaveTable.lookup(0.15f), 11.0f / 16);
    EXPECT_LT(octaveTable.lookup(0.3f), 1.0f);
    EXPECT_GT(octaveTable.lookup(0.3f), 0.9f);

    const ShapingTable& fuzz = loaded(classicFuzz).shaping;
    // One grid step of 0.008 covers 0.008 / 0.02 = 0.4 of the fuzz curve's rise, so only a few
    // entries describe it.
    EXPECT_NEAR(fuzz.values[499], -0.4f, 3e-5);
    EXPECT_NEAR(fuzz.values[500], 0.0f, 3e-5);
    EXPECT_NEAR(fuzz.values[501], 0.4f, 3e-5);
    EXPECT_NEAR(fuzz.lookup(0.005f), 0.25f, 0.02);
    EXPECT_NEAR(fuzz.lookup(0.01f), 0.5f, 0.02);
}

TEST_F(Curves, LookupAtAndPastTheEndsKeepsTheEndValues) {
    const ShapingTable& table = loaded(classicLinear).shaping;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // Not a number has to land on the low end. The values a few thousandths inside either end put
    // the segment's neighbours at or beyond the first or last entry.
    const float below[] = {-4.0f, -4.0f + 0.004f, -4.5f, -1e30f, -infinity, std::nanf("")};
    const float above[] = {4.0f, 4.0f - 0.004f, 4.0f - 0.012f, 4.0f - 0.02f, 7.0f, 1e30f, infinity};
    for (const float x : below) EXPECT_NEAR(table.lookup(x), -1.0f, 1e-6) << x;
    for (const float x : above) EXPECT_NEAR(table.lookup(x), 1.0f, 1e-6) << x;
}

}  // namespace
