// The chunked chain on a processor, where the ports cannot isolate a stage.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/DistortionPedal.h"
#include "support/LogFileGuard.h"

namespace {

class Chain : public ::testing::Test {
protected:
    Chain() { pedal = loadedPedal(); }
    static std::unique_ptr<DistortionPedal> loadedPedal() {
        auto made = std::make_unique<DistortionPedal>();
        made->sampleRate = 48000.0f;
        made->reset();
        for (int k = 1; k <= 4; ++k) made->setFilterFrequency(k, 400.0f * static_cast<float>(k));
        return made;
    }
    // Runs `input` through in chunks; returns port 1 and fills `driven`.
    static std::vector<float> run(DistortionPedal& p, const std::vector<float>& input,
                                  std::vector<float>* driven = nullptr) {
        std::vector<float> out(input.size()), tap(input.size());
        for (std::size_t start = 0; start < input.size(); start += DistortionPedal::chunkFrames)
            p.processChunk(&input[start], &out[start], &tap[start], DistortionPedal::chunkFrames);
        if (driven) *driven = tap;
        return out;
    }
    static std::vector<float> noise(std::size_t frames) {
        std::vector<float> signal(frames);
        std::uint32_t seed = 12345;
        for (float& x : signal) {
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
        return signal;
    }

    LogFileGuard log;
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

TEST_F(Chain, DryInputPassesTheDcBlockerWhoseStateStopsAtOne) {
    pedal->wet = 0.0f;
    pedal->dry = 1.0f;
    const std::vector<float> half(64, 0.5f);
    const std::vector<float> out = run(*pedal, half);
    for (std::size_t j = 0; j < out.size(); ++j)
        ASSERT_NEAR(out[j], 0.5 * std::pow(0.99869186, static_cast<double>(j + 1)), 2e-6) << j;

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
    for (std::size_t start = 0; start < buffer.size(); start += 16)
        shared->processChunk(&buffer[start], &buffer[start], &buffer[start], 16);
    EXPECT_EQ(buffer, expected);
}

}  // namespace
