// The descriptor and the life of an instance, as a host drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/InstanceAccess.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"
#include "support/PluginLibrary.h"

namespace {

const PedalInstance& record(const PedalHost& host) { return instanceBehind(host.handle()); }

class Lifecycle : public ::testing::Test {
    FreshLog log;
};

TEST_F(Lifecycle, DescriptorZeroIsTheSameRecordEveryTimeAndOtherIndicesAreNull) {
    const LV2_Descriptor_Function lv2Descriptor = loadDescriptorFunction();
    ASSERT_NE(lv2Descriptor, nullptr);
    const LV2_Descriptor* first = lv2Descriptor(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lv2Descriptor(0), first);
    EXPECT_STREQ(first->URI, MIRVANE_PLUGIN_URI);
    EXPECT_EQ(lv2Descriptor(1), nullptr);
    EXPECT_EQ(lv2Descriptor(0xffffffffu), nullptr);
    EXPECT_EQ(first->extension_data(LV2_CORE__isLive), nullptr);
}

TEST_F(Lifecycle, KeepsTheHostRateInSinglePrecision) {
    for (const double rate : {44100.0, 48000.0, 96000.0, 44100.3}) {
        PedalHost host(rate);
        EXPECT_EQ(record(host).processor->sampleRate, static_cast<float>(rate));
    }
}

// With every EQ band flat, what is left after the shaper is the roll-off, the
// band term and the DC blocker, whose poles are fixed: the same input comes
// out the same at any rate (up to the flat bands' rounding), once the pre-EQ
// gain has glided down from its start value.
TEST_F(Lifecycle, OnlyTheEqBandsFollowTheSampleRate) {
    std::vector<float> input(8192);
    for (std::size_t n = 0; n < input.size(); ++n) input[n] = 0.5f * std::sin(0.03f * static_cast<float>(n));
    std::vector<std::vector<float>> outputs;
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        PedalHost host(rate);
        for (const Port gain : {Port::pre_gain, Port::post1_gain, Port::post2_gain, Port::post3_gain})
            host.control(gain) = 0.0f;
        host.control(Port::band) = 40.0f;
        outputs.push_back(host.process(input, 256));
    }
    for (std::size_t n = 4096; n < input.size(); ++n) {
        ASSERT_NEAR(outputs[1][n], outputs[0][n], 1e-4) << n;
        ASSERT_NEAR(outputs[2][n], outputs[0][n], 1e-4) << n;
    }
}

// A rate that is not a positive, finite float cannot be processed at (every
// filter design divides by it): instantiate refuses it, so a host can tell.
// So does a rate so small that the filters' lowest frequency, 1e-4 of it, is
// no longer a normal float.
TEST_F(Lifecycle, InstantiateRefusesASampleRateItCannotProcessAt) {
    const LV2_Descriptor* descriptor = loadPluginDescriptor();
    ASSERT_NE(descriptor, nullptr);
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (const double rate : {0.0, -0.0, -48000.0, std::nan(""), infinity, -infinity, 1e-50, 1e-40, 1e-35, 1e300}) {
        LV2_Handle handle = descriptor->instantiate(descriptor, rate, "", nullptr);
        EXPECT_EQ(handle, nullptr) << rate;
        if (handle != nullptr) descriptor->cleanup(handle);
    }
    // Odd but usable rates play finite audio.
    std::vector<float> input(4096);
    for (std::size_t n = 0; n < input.size(); ++n) input[n] = 0.5f * std::sin(0.02f * static_cast<float>(n));
    for (const double rate : {1.0, 1e7, 2e-34, 3e38}) {
        PedalHost host(rate);
        for (const float sample : host.process(input, 256)) ASSERT_TRUE(std::isfinite(sample)) << rate;
    }
}

TEST_F(Lifecycle, PortIndexPastTheLastChangesNothing) {
    PedalHost host;
    PedalInstance before;
    std::memcpy(&before, &record(host), sizeof before);
    float stray = 1.0f;
    host.descriptor()->connect_port(host.handle(), portCount, &stray);
    host.descriptor()->connect_port(host.handle(), 1000, &stray);
    EXPECT_EQ(std::memcmp(&before, &record(host), sizeof before), 0);
}

TEST_F(Lifecycle, CleanupRightAfterInstantiateReleasesEverything) {
    // Leaks would show under the sanitizer and valgrind runs.
    const LV2_Descriptor* descriptor = loadPluginDescriptor();
    ASSERT_NE(descriptor, nullptr);
    LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, MIRVANE_TEST_LV2_PATH, nullptr);
    ASSERT_NE(handle, nullptr);
    descriptor->cleanup(handle);
}

}  // namespace
