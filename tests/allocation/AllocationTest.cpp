// Heap use of the plug-in, seen through a replaced malloc.
#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "plugin/InlineDisplayAbi.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"
#include "support/PluginLibrary.h"

namespace {

class Allocation : public ::testing::Test {
protected:
    FreshLog log;  // with no log file, instantiate opens nothing
};

TEST_F(Allocation, InstantiateReturnsNullAndLeaksNothingWhenMemoryRunsOut) {
    // Loaded before the probe is reset, so what loading allocates is neither counted nor refused.
    const LV2_Descriptor* descriptor = loadPluginDescriptor();
    ASSERT_NE(descriptor, nullptr);
    // 0: the instance record itself fails; 1: the record succeeds, the processor fails.
    for (const std::size_t successes : {0u, 1u}) {
        allocationProbe::resetCount();
        allocationProbe::failAfter(successes);
        LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, "", nullptr);
        // Disarmed before the expectations, because a failing one builds its message on this
        // thread and needs memory for it.
        allocationProbe::disarm();
        EXPECT_EQ(handle, nullptr) << successes << " allocations allowed";
        // With one allocation allowed, the record's block has raised the figure to 1, so 0 here
        // means instantiate freed it on its way out.
        EXPECT_EQ(allocationProbe::outstanding(), 0) << successes << " allocations allowed";
    }
}

TEST_F(Allocation, InstantiateAllocatesNothingForARateItRefuses) {
    const LV2_Descriptor* descriptor = loadPluginDescriptor();
    ASSERT_NE(descriptor, nullptr);
    allocationProbe::resetCount();
    EXPECT_EQ(descriptor->instantiate(descriptor, 0.0, "", nullptr), nullptr);
    // The count of allocations, not of blocks outstanding: a block taken and freed again before
    // the refusal would show up here too.
    EXPECT_EQ(allocationProbe::count(), 0u);
}

// Anyone may write the shared log file: a long run of digits in it must cost
// instantiate no more than a short number does.
TEST_F(Allocation, ALongNumberInTheLogFileCostsInstantiateNothingMore) {
    const LV2_Descriptor* descriptor = loadPluginDescriptor();
    ASSERT_NE(descriptor, nullptr);
    // Resets the probe at each call, so that the two figures compared below each cover a single
    // instantiate, and reads the count before cleanup runs.
    auto allocationsOfInstantiate = [&] {
        allocationProbe::resetCount();
        LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, "", nullptr);
        const std::size_t count = allocationProbe::count();
        descriptor->cleanup(handle);
        return count;
    };
    writeLogFile("-12\n");
    const std::size_t plain = allocationsOfInstantiate();
    // A minus sign and ten million nines with no newline. The string's own allocation comes before
    // the lambda's reset and stays out of the figure.
    writeLogFile("-" + std::string(10'000'000, '9'));
    EXPECT_EQ(allocationsOfInstantiate(), plain);
}

TEST_F(Allocation, CleanupGivesBackEverythingInstantiateTook) {
    const LV2_Descriptor* descriptor = loadPluginDescriptor();
    ASSERT_NE(descriptor, nullptr);
    allocationProbe::resetCount();
    LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, "", nullptr);
    ASSERT_NE(handle, nullptr);
    // Shows that the probe sees the instance's blocks; without this, the 0 after cleanup would
    // prove nothing.
    EXPECT_GT(allocationProbe::outstanding(), 0);
    descriptor->cleanup(handle);
    EXPECT_EQ(allocationProbe::outstanding(), 0);
}

TEST_F(Allocation, RunAllocatesNothingEvenWhenTheControlsChange) {
    PedalHost host;
    writeLogFile("2\n");  // an existing log file as well
    // One block before the reset, so the count covers repeated running and leaves out whatever the
    // first run may do.
    host.run(256);
    allocationProbe::resetCount();
    for (int block = 0; block < 200; ++block) host.run(256);
    EXPECT_EQ(allocationProbe::count(), 0u) << "with steady controls";

    allocationProbe::resetCount();
    for (int block = 0; block < 200; ++block) {
        // The curve moves on at each block while drive steps through 0 to 12, mix climbs from -100
        // to 99 and post2_freq from 100 to 2090, so the changes overlap in many combinations.
        host.control(Port::curve) = static_cast<float>(block % curvePresetCount);
        host.control(Port::drive) = static_cast<float>(block % 13);
        host.control(Port::mix) = static_cast<float>(block % 200 - 100);
        host.control(Port::post2_freq) = 100.0f + 10.0f * static_cast<float>(block);
        // Even blocks have 100 frames and odd ones 256, so the length differs from one call to the
        // next.
        host.run(block % 2 ? 256 : 100);
    }
    EXPECT_EQ(allocationProbe::count(), 0u) << "with curve, smoothed and filter changes";
}

// The HQ edition at every quality, and through changes of quality; also in
// a host that asks for its mixer-strip picture, which run then asks to have
// drawn.
TEST_F(Allocation, TheHqEditionsRunAllocatesNothingAtAnyQuality) {
    int asked = 0;
    LV2_Inline_Display queueDraw{&asked, [](void* count) { ++*static_cast<int*>(count); }};
    const LV2_Feature feature{inlineDisplayQueueDrawUri, &queueDraw};
    const LV2_Feature* features[] = {&feature, nullptr};
    for (const bool picture : {false, true}) {
        PedalHost host(48000.0, 8192, LoadedBundle::get().hqPlugin, picture ? features : nullptr);
        host.run(256);
        allocationProbe::resetCount();
        for (int block = 0; block < 300; ++block) {
            host.quality() = static_cast<float>(block / 20 % qualityCount);
            host.control(Port::curve) = static_cast<float>(block % curvePresetCount);
            host.control(Port::drive) = static_cast<float>(block % 13);
            for (std::size_t k = 0; k < host.input.size(); ++k)
                host.input[k] = 0.3f * static_cast<float>((k * 7 + static_cast<std::size_t>(block)) % 11) - 1.5f;
            host.run(block % 2 ? 256 : 100);
        }
        EXPECT_EQ(allocationProbe::count(), 0u) << (picture ? "with" : "without") << " the picture";
    }
    if (MIRVANE_INLINE_DISPLAY) {
        EXPECT_GT(asked, 0);
    }
}

}  // namespace
