// The control scan and the stepped smoothers, on an instance record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "dsp/Gains.h"
#include "dsp/Numbers.h"
#include "support/InstanceRecord.h"
#include "support/LogFile.h"

namespace {

class Smoothing : public ::testing::Test {
protected:
    float& port(Port p) { return record.control(p); }

    FreshLog log;
    // Declared before the two members below, which are initialised from it in declaration order
    // and point into it.
    InstanceRecord record;
    DistortionPedal* pedal = record.processor.get();
    PedalInstance& instance = record.instance;
};

TEST_F(Smoothing, FilterOneGainFallsFromItsStartToZeroInNinetyFourChunks) {
    port(Port::pre_gain) = 0.0f;
    instance.scanControls();
    // The gain before the first tick. At 0.16 a tick, 93 ticks take off 14.88 and leave about
    // 0.1185, so the 94th is cut short at 0.
    float previous = 14.9985f;
    int chunks = 0;
    // The limit of 200 ends the loop if the gain never reaches 0, and the count below then fails.
    while (pedal->filter1Params.gainDb != 0.0f && chunks < 200) {
        // A copy, not a reference: comparing b0 before and after the tick shows that the filter
        // was designed again for the new gain.
        const PeakFilter before = pedal->filter1;
        pedal->tickSmoothers();
        ++chunks;
        const float now = pedal->filter1Params.gainDb;
        ASSERT_EQ(now, std::max(previous - 0.16f, 0.0f)) << "chunk " << chunks;
        ASSERT_NE(before.b0, pedal->filter1.b0) << "chunk " << chunks << " designed no filter";
        previous = now;
    }
    EXPECT_EQ(chunks, 94);
    // A tick after the landing must not carry the gain below 0.
    pedal->tickSmoothers();
    EXPECT_EQ(pedal->filter1Params.gainDb, 0.0f);
}

TEST_F(Smoothing, FilterOneGainHeldAtFifteenLandsThereInOneTick) {
    instance.scanControls();
    Smoother& preGain = record.smoother(Port::pre_gain);
    // Only 0.0015 is left between 14.9985 and 15, less than one step of 0.16, so the first tick
    // lands exactly on the target. It returns true because the value moved; once at rest, further
    // ticks return false.
    EXPECT_TRUE(preGain.tick());
    EXPECT_EQ(preGain.current, 15.0f);
    for (int chunk = 0; chunk < 5; ++chunk) EXPECT_FALSE(preGain.tick());
}

TEST_F(Smoothing, PortTransformsGiveTheTargets) {
    port(Port::level) = 36.0f;
    port(Port::band) = 50.0f;
    instance.scanControls();
    // The level port is offset by 36: 36 gives a target of 0, and 42 below gives 6.
    EXPECT_EQ(record.smoother(Port::level).target, 0.0f);
    EXPECT_EQ(record.smoother(Port::band).target, 1.0f);
    port(Port::level) = 42.0f;
    instance.scanControls();
    EXPECT_EQ(record.smoother(Port::level).target, 6.0f);
}

TEST_F(Smoothing, TargetThatTurnsMidwayIsApproachedFromWhereCurrentStands) {
    port(Port::drive) = 1.0f;
    instance.scanControls();
    // A reference, so that current follows the later ticks, while reached below keeps the value at
    // the turn.
    const Smoother& drive = record.smoother(Port::drive);
    for (int chunk = 0; chunk < 3; ++chunk) pedal->tickSmoothers();
    const float reached = drive.current;
    // Three steps of 1/15 from 0. The comparison has a tolerance because rounding gathers over the
    // additions.
    EXPECT_NEAR(reached, 0.2f, 1e-6);
    port(Port::drive) = -1.0f;
    instance.scanControls();
    EXPECT_EQ(drive.current, reached);  // the scan only retargets
    pedal->tickSmoothers();
    // One step back from 0.2 gives about 0.1333; the gain is that value taken as decibels, a
    // factor of about 1.0155.
    EXPECT_EQ(drive.current, reached - 1.0f / 15.0f);
    EXPECT_EQ(pedal->gain, decibelsToFactor(reached - 1.0f / 15.0f));
}

TEST_F(Smoothing, AmountKeepsItsInitialValueWhileTheBandPortHoldsZero) {
    instance.scanControls();
    for (int chunk = 0; chunk < 10; ++chunk) pedal->tickSmoothers();
    EXPECT_EQ(pedal->amount, 1.0f);
    port(Port::band) = 50.0f;
    instance.scanControls();
    pedal->tickSmoothers();
    // The first tick towards the new target puts amount at 1/9, so it falls from its initial 1 to
    // the first small step instead of moving on from 1.
    EXPECT_EQ(pedal->amount, 1.0f / 9.0f);
}

TEST_F(Smoothing, FirstScanAppliesEveryImmediatePortAndLaterScansOnlyChanges) {
    instance.scanControls();
    EXPECT_NEAR(pedal->curves.shaping.lookup(0.5f), 0.5f, 1e-5);  // classic-linear, rendered
    EXPECT_EQ(pedal->filter2Params.gainDb, 0.0f);
    EXPECT_EQ(pedal->filter3Params.frequency, 1500.0f);
    const PeakFilter designedOnce = pedal->filter4;
    // 42 is a marker: any redesign would overwrite it. The last check of this test confirms that
    // the real design does not give 42 itself, without which the marker would prove nothing.
    pedal->filter4.b0 = 42.0f;  // a later scan with nothing changed must not redesign
    instance.scanControls();
    EXPECT_EQ(pedal->filter4.b0, 42.0f);
    EXPECT_NE(designedOnce.b0, 42.0f);
}

// A NaN never equals the last value seen; a port that held a NaN and still
// does has not changed, whatever NaN it holds, but the first scan applies it.
TEST_F(Smoothing, PortHeldAtNotANumberIsAppliedOnce) {
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    float unsetLookalike;  // a NaN with the payload that marks an unset slot
    const std::uint32_t bits = 0x7FC00001u;
    // The bits are copied, since converting the integer would give a large ordinary number instead
    // of this NaN.
    std::memcpy(&unsetLookalike, &bits, sizeof bits);
    for (const float held : {quiet, -quiet, unsetLookalike}) {
        // A new record for each NaN, because the rule differs between the first scan of an
        // instance and later ones.
        InstanceRecord fresh;
        fresh.control(Port::post2_q) = held;
        fresh.instance.scanControls();
        fresh.processor->filter3.b0 = 42.0f;
        fresh.instance.scanControls();
        EXPECT_EQ(fresh.processor->filter3.b0, 42.0f) << "redesigned for a NaN it had seen";
        fresh.control(Port::post2_q) = 0.7f;
        fresh.instance.scanControls();
        EXPECT_NE(fresh.processor->filter3.b0, 42.0f) << "a number after the NaN is a change";
    }
}

struct DecibelCase {
    float decibels;
    float factor;
};

TEST(Conversions, DecibelsToFactor) {
    // The factor is 10 to the power of decibels / 20: -36 gives 10^-1.8, about 0.01585.
    for (const DecibelCase& c : {DecibelCase{0, 1}, {20, 10}, {-20, 0.1f}, {-36, 0.015848932f}, {6, 1.9952623f}})
        EXPECT_FLOAT_EQ(decibelsToFactor(c.decibels), c.factor) << c.decibels;
}

TEST(Conversions, MixWeightsAreEqualPower) {
    struct MixCase {
        float mix;
        double dry, wet;
    };
    // The mix from -100 to 100 runs over a quarter circle, dry as the cosine and wet as the sine:
    // 50 is three quarters of the way, 3 pi / 8, so dry is about 0.383 and wet about 0.924.
    for (const MixCase& c : {MixCase{-100, 1, 0},
                             {0, 0.70710677, 0.70710677},
                             {50, std::cos(3 * pi / 8), std::sin(3 * pi / 8)},
                             {100, 0, 1}}) {
        const MixWeights weights = mixWeights(c.mix);
        EXPECT_NEAR(weights.dry, c.dry, 1e-6) << c.mix;
        EXPECT_NEAR(weights.wet, c.wet, 1e-6) << c.mix;
    }
    // 12.5 is exact in binary, so the sum does not drift and the 17th value is exactly 100.
    for (float mix = -100; mix <= 100; mix += 12.5f) {
        const MixWeights weights = mixWeights(mix);
        EXPECT_NEAR(weights.dry * weights.dry + weights.wet * weights.wet, 1.0f, 1e-6) << mix;
    }
}

}  // namespace
