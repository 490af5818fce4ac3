// The chain as it is written for speed against the chain as the stages are
// defined, one chunk at a time and one stage after another: bit for bit, with
// parameters that change at every chunk, for blocks of any length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/DistortionPedal.h"
#include "support/LogFile.h"
#include "tools/Noise.h"

namespace {

// One chunk, stage by stage over the chunk's values.
void referenceChunk(DistortionPedal& p, const float* input, float* output, float* driven, std::uint32_t frames) {
    float v[16];
    for (std::uint32_t k = 0; k < frames; ++k) v[k] = p.bias + p.gain * p.filter1.process(input[k]);
    for (std::uint32_t k = 0; k < frames; ++k) driven[k] = v[k];
    for (std::uint32_t k = 0; k < frames; ++k) v[k] = p.curves.shaping.lookup(v[k]);
    for (PeakFilter* f : {&p.filter2, &p.filter3, &p.filter4}) {
        for (std::uint32_t k = 0; k < frames; ++k) v[k] = f->process(v[k]);
    }
    float a[16], d[16];
    for (std::uint32_t k = 0; k < frames; ++k) {
        a[k] = v[k] + p.rolloffCoeff * (p.rolloffState - v[k]);
        p.rolloffState = a[k];
        p.bandUpperState = a[k] + p.bandUpperCoeff * (p.bandUpperState - a[k]);
        d[k] = p.bandLowerCoeff * (p.bandLowerState - p.bandUpperState);
        p.bandLowerState = p.bandUpperState + d[k];
    }
    const float wetLevel = p.wet * p.level;
    for (std::uint32_t k = 0; k < frames; ++k) {
        const float y = p.dry * input[k] + wetLevel * (a[k] - p.amount * d[k]);
        const float t = y + p.dcCoeff * (p.dcState - y);
        p.dcState = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
        output[k] = y - p.dcState;
    }
}

// What the smoothers might do at the start of a chunk: move every value.
void moveParameters(void* pedal) {
    auto& p = *static_cast<DistortionPedal*>(pedal);
    p.gain *= 1.01f;
    p.setFilterGain(1, p.filter1Params.gainDb - 0.16f);
    p.level *= 0.995f;
    p.dry += 0.01f;
    p.wet -= 0.005f;
    p.amount += 0.05f;
}

std::unique_ptr<DistortionPedal> makePedal(std::uint64_t curve) {
    auto p = std::make_unique<DistortionPedal>();
    p->sampleRate = 48000.0f;
    p->curveIndex = curve;
    p->reset();
    p->setFilterFrequency(1, 700.0f);
    p->setFilterGain(2, 6.0f);
    p->setFilterQ(3, 2.0f);
    p->setFilterGain(3, -9.0f);
    p->setFilterFrequency(4, 5000.0f);
    p->bias = 0.05f;
    p->gain = 2.0f;
    p->dry = 0.3f;
    p->wet = 0.9f;
    return p;
}

std::vector<float> testSignal(std::size_t frames) {
    std::vector<float> signal(frames);
    Noise source(5);
    for (std::size_t n = 0; n < frames; ++n) {
        const float noise = source.next();
        // Swells past the shaper's range now and then, so both table ends are used.
        signal[n] = (1.0f + 2.5f * std::sin(0.003f * static_cast<float>(n))) * noise;
    }
    return signal;
}

class ChainReference : public ::testing::Test {
    FreshLog log;
};

TEST_F(ChainReference, MatchesTheStageByStageChainBitForBit) {
    const std::vector<float> input = testSignal(5000);
    for (const std::uint64_t curve : {0u, 7u, 14u, 22u}) {
        for (const std::uint32_t block : {1u, 7u, 16u, 100u, 256u, 300u, 1024u}) {
            auto fast = makePedal(curve);
            auto reference = makePedal(curve);
            std::vector<float> fastOut(input.size()), fastDriven(input.size());
            std::vector<float> referenceOut(input.size()), referenceDriven(input.size());
            for (std::size_t start = 0; start < input.size(); start += block) {
                const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, input.size() - start));
                fast->process(&input[start], &fastOut[start], &fastDriven[start], frames, moveParameters, fast.get());
                for (std::uint32_t chunk = 0; chunk < frames; chunk += 16) {
                    moveParameters(reference.get());
                    referenceChunk(*reference, &input[start + chunk], &referenceOut[start + chunk],
                                   &referenceDriven[start + chunk], std::min(16u, frames - chunk));
                }
            }
            ASSERT_EQ(std::memcmp(fastOut.data(), referenceOut.data(), input.size() * sizeof(float)), 0)
                << "curve " << curve << ", blocks of " << block;
            ASSERT_EQ(std::memcmp(fastDriven.data(), referenceDriven.data(), input.size() * sizeof(float)), 0)
                << "curve " << curve << ", blocks of " << block;
            EXPECT_EQ(std::memcmp(&fast->filter4, &reference->filter4, sizeof(PeakFilter)), 0);
            EXPECT_EQ(fast->dcState, reference->dcState);
        }
    }
}

TEST_F(ChainReference, FourAtATimeLookupIsTheLookup) {
    const auto pedal = makePedal(11);
    const ShapingTable::Lookup lookup = pedal->curves.shaping.lookupParameters();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<float> inputs = {-4.0f, -3.999f, -3.992f,   -3.98f,   3.98f,         3.984f, 3.99f, 3.996f,
                                 4.0f,  4.5f,    -infinity, infinity, std::nanf(""), 0.0f,   -0.0f, 1e-30f};
    for (const float x : testSignal(2000)) inputs.push_back(3.0f * x);
    while (inputs.size() % 16 != 0) inputs.push_back(0.25f);
    for (std::size_t start = 0; start < inputs.size(); start += 16) {
        float shaped[16];
        lookup.shapeChunk(&inputs[start], shaped, 16);
        for (std::size_t k = 0; k < 16; ++k) {
            const float one = lookup(inputs[start + k]);
            ASSERT_EQ(std::memcmp(&shaped[k], &one, sizeof one), 0) << "input " << inputs[start + k];
        }
    }
}

}  // namespace
