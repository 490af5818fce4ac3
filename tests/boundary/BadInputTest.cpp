// Values no host should send, and what the plug-in does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "support/InstanceAccess.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<float> tone(std::size_t frames) {
    std::vector<float> signal(frames);
    for (std::size_t n = 0; n < frames; ++n) signal[n] = 0.3f * std::sin(0.07f * static_cast<float>(n));
    return signal;
}

bool allFinite(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); });
}

const PedalInstance& record(const PedalHost& host) { return instanceBehind(host.handle()); }

class BadInput : public ::testing::Test {
protected:
    FreshLog log;
};

TEST_F(BadInput, AControlThatIsNotFiniteLeavesNoTraceOnceItIsBack) {
    const float badValues[] = {nan, infinity, -infinity, 1e30f, -1e30f};
    const std::vector<float> input = tone(4096);
    for (std::uint32_t index = 3; index < portCount; ++index) {
        for (const float bad : badValues) {
            PedalHost host;
            const float good = host.controls[index];
            host.process(input, 256);
            host.controls[index] = bad;
            host.process(input, 256);
            EXPECT_LT(record(host).processor->curveIndex, curvePresetCount);
            host.controls[index] = good;
            host.process(input, 256);  // smoothers land back on the good value
            const std::vector<float> after = host.process(input, 256);
            EXPECT_TRUE(allFinite(after)) << "port " << index << " held " << bad;
            for (const PeakFilter* f : {&record(host).processor->filter1, &record(host).processor->filter2,
                                        &record(host).processor->filter3, &record(host).processor->filter4}) {
                EXPECT_TRUE(std::isfinite(f->s1) && std::isfinite(f->s2)) << "port " << index << " held " << bad;
            }
            EXPECT_LE(std::fabs(record(host).processor->dcState), 1.0f) << "port " << index << " held " << bad;
        }
    }
}

TEST_F(BadInput, CurveIndexStaysAmongTheBuiltInCurves) {
    PedalHost host;
    for (const float value : {-1.0f, -1e30f, 26.0f, 1000.0f, 1e30f, infinity, -infinity, nan, 25.99f}) {
        host.control(Port::curve) = value;
        host.run(16);
        EXPECT_LT(record(host).processor->curveIndex, curvePresetCount) << value;
    }
}

// A smoothed control held at a value that is not a finite number (a
// careless automation curve) leaves its smoother where it was: the output is
// what it would have been without it, bit for bit, while it lasts and after.
// Walking toward +inf, the level came back through +480 dB a second later.
TEST_F(BadInput, ASmoothedControlThatIsNotFiniteLeavesItsSmootherWhereItWas) {
    const std::vector<float> second = tone(188 * 256);
    for (const ControlPort& control : controlPorts) {
        if (!control.smoothed()) continue;
        for (const float bad : {infinity, -infinity, nan}) {
            PedalHost held, spared;
            std::vector<float> heldOutput, sparedOutput;
            for (const bool holding : {false, true, false}) {
                held.control(control.port) = holding ? bad : control.defaultValue;
                const std::vector<float> a = held.process(second, 256), b = spared.process(second, 256);
                heldOutput.insert(heldOutput.end(), a.begin(), a.end());
                sparedOutput.insert(sparedOutput.end(), b.begin(), b.end());
            }
            EXPECT_EQ(heldOutput, sparedOutput) << control.symbol << " held at " << bad;
        }
    }
}

// One sample that is not a number or infinite costs at most the 256-frame
// span it falls in (the driven output: its 16-frame chunk); after that the
// instance plays on as one that never saw it, at any mix.
TEST_F(BadInput, ANonFiniteInputSampleCostsAtMostItsSpan) {
    const std::vector<float> clean = tone(188 * 256);  // a second, in whole blocks
    for (const float bad : {nan, infinity, -infinity}) {
        for (const float mix : {-100.0f, 0.0f, 100.0f}) {
            PedalHost hit, spared;
            for (PedalHost* host : {&hit, &spared}) {
                host->control(Port::mix) = mix;
                host->process(clean, 256);
            }
            std::vector<float> input = clean;
            input[300] = bad;  // in the second span, the third chunk's frame 12
            std::vector<float> drivenAfterChunk;
            std::vector<float> after;
            for (std::size_t start = 0; start < input.size(); start += 256) {
                std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), 256, hit.input.begin());
                hit.run(256);
                after.insert(after.end(), hit.output.begin(), hit.output.begin() + 256);
                drivenAfterChunk.insert(drivenAfterChunk.end(), hit.driven.begin(), hit.driven.begin() + 256);
            }
            input[300] = clean[300];
            const std::vector<float> expected = spared.process(input, 256);
            for (std::size_t n = 512; n < after.size(); ++n) ASSERT_TRUE(std::isfinite(after[n])) << bad << " " << n;
            for (std::size_t n = 304; n < after.size(); ++n)
                ASSERT_TRUE(std::isfinite(drivenAfterChunk[n])) << bad << " " << n;
            // The states the bad sample touched start again from 0; a second later nothing of that is left.
            for (std::size_t n = after.size() - 4800; n < after.size(); ++n)
                ASSERT_NEAR(after[n], expected[n], 1e-5) << bad << ", mix " << mix << ", frame " << n;
        }
    }
}

}  // namespace

namespace {

// A value past either end of a control's range plays as that end, bit for
// bit, in both plug-ins: a host that passes a typo through unchecked (level
// 240 for 24) cannot blast the output. A Q of 0 or less keeps its own
// meaning, the widest band, so below the range a Q is tried between 0 and
// its minimum.
class OutOfRange : public ::testing::TestWithParam<bool> {
protected:
    const LilvPlugin* plugin() const { return GetParam() ? LoadedBundle::get().hqPlugin : LoadedBundle::get().plugin; }
    FreshLog log;
};

std::vector<float> renderHolding(const LilvPlugin* plugin, Port port, float value, const std::vector<float>& input) {
    PedalHost host(48000.0, 8192, plugin);
    host.control(port) = value;
    std::vector<float> output = host.process(input, 256);
    const std::vector<float> driven(host.driven.begin(), host.driven.begin() + 256);
    output.insert(output.end(), driven.begin(), driven.end());  // the driven signal's last block too
    return output;
}

TEST_P(OutOfRange, AControlPastEitherEndPlaysAsThatEnd) {
    // Loud enough, and long enough for every smoother to land.
    std::vector<float> input = tone(188 * 256);
    for (float& x : input) x *= 2.0f;
    for (const ControlPort& control : controlPorts) {
        const bool q = control.role == ControlRole::filterQ;
        const float farBelow =
            q ? control.minimum * 0.01f : control.minimum - 1000.0f * (control.maximum - control.minimum);
        const float farAbove = control.maximum + 1000.0f * (control.maximum - control.minimum);
        for (const auto& [outside, end] : {std::pair{farBelow, control.minimum}, std::pair{farAbove, control.maximum},
                                           std::pair{1e30f, control.maximum}}) {
            EXPECT_EQ(renderHolding(plugin(), control.port, outside, input),
                      renderHolding(plugin(), control.port, end, input))
                << control.symbol << " at " << outside;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothPlugins, OutOfRange, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Hq" : "Original"; });

}  // namespace
