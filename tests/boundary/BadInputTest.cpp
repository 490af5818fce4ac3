// Values no host should send, and what the plug-in does with them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/PedalInstance.h"
#include "support/LogFileGuard.h"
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

const PedalInstance& record(const PedalHost& host) { return *static_cast<const PedalInstance*>(host.handle()); }

class BadInput : public ::testing::Test {
protected:
    LogFileGuard log;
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
            EXPECT_LT(record(host).processor->curveIndex, 26u);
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
        EXPECT_LT(record(host).processor->curveIndex, 26u) << value;
    }
}

// Not a number in the audio input poisons the recursive states, which nothing
// resets: the driven output stays NaN, the shaper holds its lowest value, the
// wet path settles to silence behind the DC blocker, and the dry path carries on.
TEST_F(BadInput, NotANumberInTheInputSilencesTheWetPathUntilANewInstance) {
    PedalHost host;
    host.control(Port::mix) = 0.0f;  // both paths at equal power
    std::vector<float> input = tone(48000);
    host.process(input, 256);
    input[100] = nan;
    host.process(input, 256);
    input[100] = 0.3f * std::sin(7.0f);
    const std::vector<float> after = host.process(input, 256);
    EXPECT_TRUE(std::isnan(host.driven[0]));
    EXPECT_TRUE(allFinite(after));
    EXPECT_NEAR(after.back(), 0.70710677f * input.back(), 0.01);  // the dry term alone
}

}  // namespace
