// The peaking section: its design measured as a response, and its states.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "dsp/DistortionPedal.h"
#include "dsp/Numbers.h"

namespace {
// Measures the peaking filter in two ways: from its coefficients, as a complex response at chosen
// frequencies, and by running samples through process. The designs go through designed(), which
// starts from a new filter at a fixed rate, except where a test varies the rate or redesigns a
// filter in use. Later tests push each parameter out of range and require a section that is still
// finite and stable, and the last one requires that a redesign leaves the running states
// untouched.
constexpr float rate = 48000.0f;

// Evaluates the transfer function on the unit circle, with z1 as a delay of one frame. The middle
// coefficient of numerator and denominator is the same in this section, so a1 stands in both.
// Doubles keep the measurement's own rounding below the tolerances.
std::complex<double> response(const PeakFilter& f, double frequency) {
    const std::complex<double> z1 = std::polar(1.0, -2 * pi * frequency / rate);
    const double b0 = f.b0, a1 = f.a1, b2 = f.b2, a2 = f.a2;
    return (b0 + a1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
}

PeakFilter designed(float frequency, float q, float gainDb) {
    PeakFilter f;
    f.design(frequency, q, gainDb, rate);
    return f;
}

// The stability triangle of a second-order section: both conditions together put the two poles
// inside the unit circle. Comparisons with a value that is not a number are false, so such
// coefficients count as unstable.
bool stable(const PeakFilter& f) { return std::fabs(f.a2) < 1.0f && std::fabs(f.a1) < 1.0f + f.a2; }

struct Band {
    float frequency;
    float q;
};
constexpr Band bands[] = {{80, 0.25f}, {1200, 0.1f}, {1500, 0.707f}, {3000, 0.15f}, {9000, 4.0f}, {20000, 1.0f}};

TEST(PeakFilterDesign, ZeroGainIsFlat) {
    for (const Band& band : bands) {
        const PeakFilter f = designed(band.frequency, band.q, 0.0f);
        // At 0 dB the numerator must equal the denominator, so the two cancel at every frequency;
        // b0 may be off by one float step at 1.
        EXPECT_EQ(f.b2, f.a2);
        EXPECT_NEAR(f.b0, 1.0f, 1.2e-7f);
        for (const double probe : {20.0, 1000.0, 15000.0}) EXPECT_NEAR(std::abs(response(f, probe)), 1.0, 1e-5);
    }
    PeakFilter undesigned;
    for (const double probe : {20.0, 1000.0, 15000.0}) EXPECT_NEAR(std::abs(response(undesigned, probe)), 1.0, 1e-6);
}

TEST(PeakFilterDesign, CentreGainIsTheGainAndCutUndoesBoost) {
    for (const Band& band : bands) {
        for (const float gainDb : {3.0f, 10.0f, 24.0f}) {
            const PeakFilter boost = designed(band.frequency, band.q, gainDb);
            const PeakFilter cut = designed(band.frequency, band.q, -gainDb);
            // Decibels to amplitude: 24 dB is 10^1.2, about 15.85, and the matching cut gives
            // about 0.063.
            const double expected = std::pow(10.0, gainDb / 20.0);
            EXPECT_NEAR(std::abs(response(boost, band.frequency)), expected, expected * 1e-4) << band.frequency;
            // What the UI draws is the same response.
            EXPECT_NEAR(peakMagnitude(boost.coefficients(), band.frequency, rate),
                        std::abs(response(boost, band.frequency)), 1e-9);
            EXPECT_NEAR(std::abs(response(cut, band.frequency)), 1 / expected, 1e-4) << band.frequency;
            // Away from the centre too, a cut of the same size has to be the inverse of the boost,
            // so the two responses multiply to magnitude 1.
            for (const double probe : {50.0, 700.0, 2500.0, 11000.0})
                EXPECT_NEAR(std::abs(response(boost, probe) * response(cut, probe)), 1.0, 2e-4) << probe;
        }
    }
}

TEST(PeakFilterDesign, SteadySineAtTheCentreComesOutAtTheGain) {
    PeakFilter f = designed(1000.0f, 2.0f, 12.0f);
    double in = 0, out = 0;
    for (int n = 0; n < 48000; ++n) {
        const auto x = static_cast<float>(std::sin(2 * pi * 1000.0 * n / rate));
        const float y = f.process(x);
        // The first half second lets the start-up transient die out. The remaining 24000 frames
        // are 500 whole periods of 48 frames, so the ratio of the sums is not skewed by a partial
        // cycle.
        if (n >= 24000) {
            in += double{x} * x;
            out += double{y} * y;
        }
    }
    EXPECT_NEAR(std::sqrt(out / in), std::pow(10.0, 12.0 / 20), 1e-3);
}

TEST(PeakFilterDesign, QOfZeroOrLessActsAsOneHundredth) {
    const PeakFilter reference = designed(1200.0f, 0.01f, 6.0f);
    // Exact equality below, since these values are replaced before the design and not merely
    // limited to something close.
    for (const float q : {0.0f, -1.0f, -0.0f}) {
        const PeakFilter f = designed(1200.0f, q, 6.0f);
        EXPECT_EQ(f.b0, reference.b0);
        EXPECT_EQ(f.a1, reference.a1);
        EXPECT_EQ(f.b2, reference.b2);
        EXPECT_EQ(f.a2, reference.a2);
    }
}

TEST(PeakFilterDesign, FrequenciesOutsideTheAudioBandStillGiveAStableSection) {
    for (const float frequency : {0.0f, -100.0f, -1e9f, 0.5f, 2.0f, 24000.0f, 30000.0f, 1e9f, std::nanf("")}) {
        for (const float gainDb : {-24.0f, 0.0f, 24.0f}) {
            const PeakFilter f = designed(frequency, 0.7f, gainDb);
            EXPECT_TRUE(stable(f)) << frequency << " Hz, " << gainDb << " dB";
        }
    }
    // Past the top the section is the one at 0.49 of the rate.
    EXPECT_EQ(designed(24000.0f, 0.7f, 6.0f).a1, designed(0.49f * rate, 0.7f, 6.0f).a1);
    // 0.49 of 48000 is 23520 Hz, so both 24000 and 1e9 have to be pulled down to it.
    const PeakFilter top = designed(0.49f * rate, 0.7f, 6.0f);
    EXPECT_EQ(designed(1e9f, 0.7f, 6.0f).a1, top.a1);
}

TEST(PeakFilterDesign, NoParametersMakeASectionUnstableOrNotFinite) {
    constexpr float infinity = INFINITY;
    const float nan = std::nanf("");
    // The entry of 188160 Hz is the upper limit at the highest rate and lies above half the rate
    // at all the lower ones.
    const float frequencies[] = {-infinity,         -5.0f,    0.0f, 1.0f, 20.0f, 1000.0f, 20000.0f,
                                 0.49f * 384000.0f, infinity, nan};
    const float qs[] = {-infinity, -1.0f, 0.0f, 1e-30f, 1e-6f, 1e-3f, 0.05f, 0.7f, 10.0f, 50.0f, 1e30f, infinity, nan};
    const float gains[] = {-infinity, -1e6f, -60.0f, -30.0f, -24.0f, 0.0f, 24.0f, 30.0f, 60.0f, 1e6f, infinity, nan};
    for (const float sampleRate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f}) {
        for (const float frequency : frequencies) {
            for (const float q : qs) {
                for (const float gainDb : gains) {
                    PeakFilter f;
                    f.design(frequency, q, gainDb, sampleRate);
                    // a2 needs no check of its own here, as stable() already fails for an infinite
                    // a2 or one that is not a number.
                    const bool finite = std::isfinite(f.b0) && std::isfinite(f.a1) && std::isfinite(f.b2);
                    ASSERT_TRUE(finite && stable(f))
                        << frequency << " Hz, Q " << q << ", " << gainDb << " dB at " << sampleRate;
                }
            }
        }
    }
    // A Q that is not a number is treated as one of 0 or less.
    EXPECT_EQ(designed(1200.0f, std::nanf(""), 6.0f).a2, designed(1200.0f, 0.0f, 6.0f).a2);
}

TEST(PeakFilterDesign, RedesignKeepsTheStates) {
    DistortionPedal pedal;
    pedal.sampleRate = rate;
    pedal.setFilterGain(1, 9.0f);
    // Uneven input, so that the states hold a signal's history before the redesign. Clearing them
    // when a control moves during playback would put a jump in the sound.
    for (int n = 0; n < 100; ++n) pedal.filter1.process(n % 7 == 0 ? 1.0f : -0.2f);
    const float s1 = pedal.filter1.s1, s2 = pedal.filter1.s2;
    pedal.setFilterFrequency(1, 300.0f);
    EXPECT_EQ(pedal.filter1.s1, s1);
    EXPECT_EQ(pedal.filter1.s2, s2);
    EXPECT_EQ(pedal.filter1Params.frequency, 300.0f);
    EXPECT_EQ(pedal.filter1Params.q, 0.1f);  // the default, used by this design
}

}  // namespace
