// The chunked chain on a processor, where the ports cannot isolate a stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/DistortionPedal.h"
#include "support/LogFile.h"
#include "tools/Noise.h"

namespace {

class Chain : public ::testing::Test {
protected:
    Chain() { pedal = loadedPedal(); }
    static std::unique_ptr<DistortionPedal> loadedPedal() {
        auto made = std::make_unique<DistortionPedal>();
        made->sampleRate = 48000.0f;
        made->reset();
        for (int k = 1; k <= 4; ++k) made->setFilterFrequency(k, 400.0f * static_cast<float>(k));
        made->tickSmoothers();  // all at rest from here: gains and weights set by hand hold
        return made;
    }
    // Runs `input` through in one block; returns port 1 and fills `driven`.
    static std::vector<float> run(DistortionPedal& p, const std::vector<float>& input,
                                  std::vector<float>* driven = nullptr) {
        std::vector<float> out(input.size()), tap(input.size());
        p.process(input.data(), out.data(), tap.data(), static_cast<std::uint32_t>(input.size()));
        if (driven) *driven = tap;
        return out;
    }
    static std::vector<float> noise(std::size_t frames) {
        std::vector<float> signal(frames);
        Noise source(12345);
        for (float& x : signal) x = source.next();
        return signal;
    }

    FreshLog log;
    std::unique_ptr<DistortionPedal> pedal;
};

TEST_F(Chain, DrivenTapIsBiasPlusGainTimesFilterOne) {
    pedal->gain = 2.5f;
    pedal->bias = 0.3f;
    PeakFilter reference = pedal->filter1;
    std::vector<float> driven;
    const std::vector<float> input = noise(256);
    run(*pedal, input, &driven);
    for (std::size_t k = 0; k < input.size(); ++k) ASSERT_EQ(driven[k], 0.3f + 2.5f * reference.process(input[k])) << k;
}

TEST_F(Chain, AmountZeroRemovesTheBandTerm) {
    auto other = loadedPedal();
    for (DistortionPedal* p : {pedal.get(), other.get()}) p->amount = 0.0f;
    other->bandUpperCoeff = 0.5f;  // a different band changes nothing when its weight is 0
    other->bandLowerCoeff = 0.2f;
    const std::vector<float> input = noise(512);
    EXPECT_EQ(run(*pedal, input), run(*other, input));
    pedal->amount = 1.0f;
    other->amount = 1.0f;
    EXPECT_NE(run(*pedal, input), run(*other, input));
}

// A curve change is logged whatever curve was there before, the same one too.
TEST_F(Chain, EveryResetLogsTheKindAndTheControlPointsOfItsCurve) {
    removeLogFile();
    pedal->curveIndex = 1;
    pedal->reset();
    pedal->reset();
    EXPECT_EQ(readLogFile(), std::optional<std::string>("bspline:\ncontrol points: 5 delta:0.400000\n"
                                                        "bspline:\ncontrol points: 5 delta:0.400000\n"));
}

// With the processed signal weighted 0, port 1 is the input through the DC
// blocker: a one-pole high-pass whose low-pass state never leaves [-1, 1].
TEST_F(Chain, DryInputPassesTheDcBlockerWhoseStateStopsAtOne) {
    pedal->wet = 0.0f;
    pedal->dry = 1.0f;
    const std::vector<float> out = run(*pedal, std::vector<float>(4096, 0.5f));
    // A step decays geometrically, to half in about 11 ms at 48 kHz.
    const double ratio = static_cast<double>(out[1]) / out[0];
    EXPECT_LT(ratio, 1.0);
    for (std::size_t j = 1; j < 2048; ++j) ASSERT_NEAR(out[j], out[0] * std::pow(ratio, j), 2e-5) << j;
    const auto half = std::find_if(out.begin(), out.end(), [](float y) { return y < 0.25f; }) - out.begin();
    EXPECT_GT(half, 500);
    EXPECT_LT(half, 560);

    // A step of 3 is removed only up to magnitude 1.
    auto fresh = loadedPedal();
    fresh->wet = 0.0f;
    fresh->dry = 1.0f;
    const std::vector<float> settled = run(*fresh, std::vector<float>(48000, 3.0f));
    EXPECT_EQ(fresh->dcState, 1.0f);
    EXPECT_FLOAT_EQ(settled.back(), 2.0f);
}

TEST_F(Chain, OneSharedBufferForAllThreePortsGivesTheSameOutput) {
    auto shared = loadedPedal();
    const std::vector<float> input = noise(256);
    const std::vector<float> expected = run(*pedal, input);
    std::vector<float> buffer = input;
    shared->process(buffer.data(), buffer.data(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    EXPECT_EQ(buffer, expected);
}

}  // namespace
