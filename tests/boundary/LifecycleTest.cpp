// The descriptor and the life of an instance, as a host drives them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/PedalInstance.h"
#include "support/LogFileGuard.h"
#include "support/PedalHost.h"

namespace {

using DescriptorFunction = const LV2_Descriptor* (*)(std::uint32_t);

DescriptorFunction descriptorFunction() {
    void* library = dlopen(MIRVANE_TEST_BINARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    return reinterpret_cast<DescriptorFunction>(dlsym(library, "lv2_descriptor"));
}

// The record behind the handle, read with the layout the library was built with.
const PedalInstance& record(const PedalHost& host) { return *static_cast<const PedalInstance*>(host.handle()); }

class Lifecycle : public ::testing::Test {
    LogFileGuard log;
};

TEST_F(Lifecycle, DescriptorZeroIsTheSameRecordEveryTimeAndOtherIndicesAreNull) {
    const DescriptorFunction lv2Descriptor = descriptorFunction();
    ASSERT_NE(lv2Descriptor, nullptr);
    const LV2_Descriptor* first = lv2Descriptor(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lv2Descriptor(0), first);
    EXPECT_STREQ(first->URI, MIRVANE_PLUGIN_URI);
    EXPECT_EQ(lv2Descriptor(1), nullptr);
    EXPECT_EQ(lv2Descriptor(0xffffffffu), nullptr);
    EXPECT_EQ(first->extension_data(LV2_CORE__isLive), nullptr);
}

TEST_F(Lifecycle, KeepsTheHostRateInDoubleAndSinglePrecision) {
    for (const double rate : {44100.0, 48000.0, 96000.0, 44100.3}) {
        PedalHost host(rate);
        EXPECT_EQ(record(host).sampleRate, rate);
        EXPECT_EQ(record(host).processor->sampleRate, static_cast<float>(rate));
        // The one-pole poles are constants whatever the rate.
        EXPECT_EQ(record(host).processor->rolloffCoeff, 0.39999712f);
        EXPECT_EQ(record(host).processor->dcCoeff, 0.99869186f);
    }
}

TEST_F(Lifecycle, NewInstanceHasNoCurveLoadedUntilItsFirstRun) {
    PedalHost host;
    const DistortionPedal& pedal = *record(host).processor;
    EXPECT_EQ(pedal.curveIndex, 0u);
    EXPECT_EQ(pedal.shaping.segment, nullptr);
    EXPECT_EQ(pedal.gain, 1.0f);
    EXPECT_EQ(pedal.dry, 0.0f);
    EXPECT_EQ(pedal.wet, 1.0f);
    EXPECT_EQ(pedal.amount, 1.0f);
    EXPECT_EQ(pedal.filter2Params.frequency, 80.0f);
    EXPECT_EQ(pedal.filter4Params.gainDb, 12.0f);
    host.run(16);
    EXPECT_NE(pedal.shaping.segment, nullptr);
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
    const LV2_Descriptor* descriptor = descriptorFunction()(0);
    LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, MIRVANE_TEST_LV2_PATH, nullptr);
    ASSERT_NE(handle, nullptr);
    descriptor->cleanup(handle);
}

}  // namespace
