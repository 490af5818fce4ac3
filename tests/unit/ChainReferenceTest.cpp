// The chain as it is written for speed against the chain as the stages are
// defined, one chunk at a time and one stage after another: bit for bit, with
// parameters that change at every chunk, for blocks of any length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/ChainPaths.h"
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

// Every smoothed control set moving, each toward a target that it reaches
// within a few thousand frames, so that a run has blocks with every smoother
// moving (filter 1 redesigned at every chunk), with some, and with none.
void setSmoothersMoving(DistortionPedal& p) {
    p.setControl<controlRow(Port::drive)>(12.0f);
    p.setControl<controlRow(Port::pre_gain)>(0.0f);
    p.setControl<controlRow(Port::level)>(42.0f);
    p.setControl<controlRow(Port::mix)>(50.0f);
    p.setControl<controlRow(Port::band)>(100.0f);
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

// Runs `input` through `fast` along `path` and through `reference` stage by
// stage, in blocks; the reference ticks its smoothers before every chunk.
void expectTheSameChain(const ChainPath& path, DistortionPedal& fast, DistortionPedal& reference,
                        const std::vector<float>& input, std::uint32_t block, const char* what) {
    std::vector<float> fastOut(input.size()), fastDriven(input.size());
    std::vector<float> referenceOut(input.size()), referenceDriven(input.size());
    for (std::size_t start = 0; start < input.size(); start += block) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, input.size() - start));
        fast.processWith(path, &input[start], &fastOut[start], &fastDriven[start], frames);
        for (std::uint32_t chunk = 0; chunk < frames; chunk += 16) {
            reference.tickSmoothers();
            referenceChunk(reference, &input[start + chunk], &referenceOut[start + chunk],
                           &referenceDriven[start + chunk], std::min(16u, frames - chunk));
        }
    }
    ASSERT_EQ(std::memcmp(fastOut.data(), referenceOut.data(), input.size() * sizeof(float)), 0)
        << path.name << ": " << what << ", blocks of " << block;
    ASSERT_EQ(std::memcmp(fastDriven.data(), referenceDriven.data(), input.size() * sizeof(float)), 0)
        << path.name << ": " << what << ", blocks of " << block;
    EXPECT_EQ(std::memcmp(&fast.filter4, &reference.filter4, sizeof(PeakFilter)), 0) << path.name;
    EXPECT_EQ(fast.dcState, reference.dcState) << path.name;
}

// Every path of the chain built into the library that this CPU can run.
TEST_F(ChainReference, EveryPathMatchesTheStageByStageChainBitForBit) {
    const ChainPaths paths = availableChainPaths();
    ASSERT_GE(paths.count, 1u);
    const std::vector<float> input = testSignal(5000);
    // The log shows which paths a machine could check: AVX2 only where the CPU has it.
    std::string names;
    for (std::size_t p = 0; p < paths.count; ++p) names += std::string(p > 0 ? ", " : "") + paths.paths[p].name;
    std::printf("chain paths this CPU runs: %s\n", names.c_str());
    for (std::size_t p = 0; p < paths.count; ++p) {
        for (const std::uint64_t curve : {0u, 7u, 14u, 22u}) {
            for (const std::uint32_t block : {1u, 2u, 3u, 7u, 16u, 100u, 256u, 300u, 1024u}) {
                auto fast = makePedal(curve);
                auto reference = makePedal(curve);
                setSmoothersMoving(*fast);
                setSmoothersMoving(*reference);
                expectTheSameChain(paths.paths[p], *fast, *reference, input, block, "a signal");
                EXPECT_TRUE(fast->smoothersAtRest()) << "the run ends with every smoother at rest";
            }
        }
    }
}

// Values the shaper must take as the scalar lookup does: the table's ends
// and just inside them, beyond them, infinities and NaN. With the drive gain
// at 0 the shaper sees the bias alone, a new one every block.
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float shaperEdges[] = {-4.0f,         -3.999f, -3.992f, -3.98f, 3.98f, 3.984f,    3.99f,
                                 3.996f,        4.0f,    4.5f,    -4.5f,  1e30f, -infinity, infinity,
                                 std::nanf(""), 0.0f,    -0.0f,   1e-30f, 0.25f, -1.0f};

TEST_F(ChainReference, EveryPathShapesTheTableEdgesAsTheLookupDoes) {
    const ChainPaths paths = availableChainPaths();
    for (std::size_t p = 0; p < paths.count; ++p) {
        for (const std::uint64_t curve : {0u, 11u}) {
            for (const std::uint32_t block : {7u, 48u}) {
                auto fast = makePedal(curve);
                auto reference = makePedal(curve);
                for (DistortionPedal* pedal : {fast.get(), reference.get()}) {
                    pedal->tickSmoothers();  // now all at rest: the values set below hold
                    pedal->gain = 0.0f;
                    pedal->amount = 0.0f;
                }
                const std::vector<float> input = testSignal(block);
                for (const float edge : shaperEdges) {
                    fast->bias = reference->bias = edge;
                    expectTheSameChain(paths.paths[p], *fast, *reference, input, block, "the table's edges");
                }
            }
        }
    }
}

}  // namespace

namespace {

// A post section whose states are not finite starts again from rest at the
// end of the span, each section on its own: the one before it plays on as
// in an instance that never had it, and the stages after it restart too.
TEST_F(ChainReference, EveryPathRestartsOnlyThePostSectionThatIsNotFinite) {
    const ChainPaths paths = availableChainPaths();
    const std::vector<float> input = testSignal(300);
    for (std::size_t p = 0; p < paths.count; ++p) {
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), infinity, -infinity}) {
            for (const std::uint32_t block : {5u, 256u}) {
                auto hit = makePedal(0);
                auto spared = makePedal(0);
                hit->filter4.s2 = bad;
                std::vector<float> out(block), driven(block);
                for (DistortionPedal* pedal : {hit.get(), spared.get()}) {
                    pedal->tickSmoothers();
                    pedal->processWith(paths.paths[p], input.data(), out.data(), driven.data(), block);
                }
                for (const auto section : {&DistortionPedal::filter2, &DistortionPedal::filter3}) {
                    EXPECT_EQ(std::memcmp(&((*hit).*section), &((*spared).*section), sizeof(PeakFilter)), 0)
                        << paths.paths[p].name << ", blocks of " << block;
                }
                EXPECT_EQ(hit->filter4.s1, 0.0f) << paths.paths[p].name;
                EXPECT_EQ(hit->filter4.s2, 0.0f) << paths.paths[p].name;
                for (const float state : {hit->rolloffState, hit->bandUpperState, hit->bandLowerState, hit->dcState})
                    EXPECT_EQ(state, 0.0f) << paths.paths[p].name << ", blocks of " << block;
            }
        }
    }
}

}  // namespace
