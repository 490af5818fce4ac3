// What the HQ edition's qualities do to aliasing, measured on the built
// bundle through lilv: a sine on an FFT bin through every curve, at two
// drives, three frequencies and two rates, and the top note of a guitar on
// the fuzz. The DSP's output is deterministic, so the figures are asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Aliasing.h"
#include "PluginHost.h"
#include "ports/Ports.h"
#include "support/LogFile.h"

namespace {

struct Measured {
    AliasingFigures figures;
    bool ok;
};

// The sine at -6 dBFS through the HQ edition at `quality`, after a quarter
// second for the smoothers to settle.
Measured measure(double frequency, double rate, int curve, float drive, int quality) {
    PluginHost host(MIRVANE_HQ_PLUGIN_URI);
    const bool set = host.setControl("curve", static_cast<float>(curve)) && host.setControl("drive", drive) &&
                     host.setControl("quality", static_cast<float>(quality));
    if (!set || !host.start(rate, 256)) return {{}, false};
    const AliasingSignal signal = aliasingSignal(frequency, rate, 32768);
    const auto settle = static_cast<std::size_t>(rate / 4);
    const std::vector<float> output = host.process(sine(signal, std::pow(10.0, -6.0 / 20), settle + signal.size));
    return {analyseAliasing(signal, output), true};
}

class Aliasing : public ::testing::Test {
protected:
    void SetUp() override { setenv("LV2_PATH", MIRVANE_TEST_LV2_PATH, 1); }
    FreshLog log;
};

// E6 (1318.5 Hz), the top note of a guitar, on classic-fuzz at 44.1 kHz with
// +12 dB of drive: quality 0 puts an inharmonic tone at 598 Hz, 33 dB under
// the harmonics; the anti-aliasing at four times the rate takes it, and
// nearly all of the rest, away, live (quality 1) as well as oversampled.
TEST_F(Aliasing, TheTopNoteOfAGuitarOnTheFuzz) {
    struct QualityCase {
        int quality;
        double mostAliasedPower;  // dB against the harmonics
        double mostBelowFundamental;
    };
    for (const QualityCase& c :
         {QualityCase{0, -19.0, -30.0}, QualityCase{1, -57.0, -80.0}, QualityCase{2, -57.0, -80.0}}) {
        const Measured m = measure(1318.5, 44100.0, 7, 12.0f, c.quality);
        ASSERT_TRUE(m.ok);
        EXPECT_LE(m.figures.aliasedToHarmonicDb, c.mostAliasedPower) << "quality " << c.quality;
        EXPECT_LE(m.figures.strongestAliasBelowFundamentalDb, c.mostBelowFundamental) << "quality " << c.quality;
    }
}

// Every curve at +12 and +24 dB, sines near 1, 2.5 and 5 kHz at 44.1 and
// 48 kHz: the signal-to-aliasing ratio below 16 kHz gains at least 40 dB at
// the median with qualities 1 and 2, and no case loses. Over the clippers
// and the octave curves (classic-* and octave-*) quality 1 gains at least
// 25 dB near 1 kHz, 20 dB near 2.5 kHz and 15 dB near 5 kHz in every case.
TEST_F(Aliasing, EveryCurveAliasesLessAtEveryDriveFrequencyAndRate) {
    struct Least {
        double frequency, gain;
    };
    const Least leastForClippersAndOctaves[] = {{1000.0, 25.0}, {2500.0, 20.0}, {5000.0, 15.0}};
    std::vector<double> gains[qualityCount];
    for (const double rate : {44100.0, 48000.0}) {
        for (const double frequency : {1000.0, 2500.0, 5000.0}) {
            for (const float drive : {12.0f, 24.0f}) {
                for (int curve = 0; curve < static_cast<int>(curvePresetCount); ++curve) {
                    double original = 0;
                    for (int quality = 0; quality < static_cast<int>(qualityCount); ++quality) {
                        const Measured m = measure(frequency, rate, curve, drive, quality);
                        ASSERT_TRUE(m.ok);
                        const double ratio = m.figures.signalToAliasingDb16k;
                        if (quality == 0) original = ratio;
                        gains[quality].push_back(ratio - original);
                        const std::string name = curvePresets[curve].name;
                        const bool clipperOrOctave = name.rfind("classic-", 0) == 0 || name.rfind("octave", 0) == 0;
                        double least = 0.0;
                        if (quality == static_cast<int>(Quality::antiAliased) && clipperOrOctave)
                            for (const Least& l : leastForClippersAndOctaves)
                                if (l.frequency == frequency) least = l.gain;
                        EXPECT_GE(ratio - original, least) << "quality " << quality << ", curve " << name << ", "
                                                           << drive << " dB, " << frequency << " Hz at " << rate;
                    }
                }
            }
        }
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    EXPECT_GE(median(gains[1]), 40.0);
    EXPECT_GE(median(gains[2]), 40.0);
    std::printf("gain below 16 kHz, median and least: quality 1 %.1f and %.1f dB, quality 2 %.1f and %.1f dB\n",
                median(gains[1]), *std::min_element(gains[1].begin(), gains[1].end()), median(gains[2]),
                *std::min_element(gains[2].begin(), gains[2].end()));
}

}  // namespace
