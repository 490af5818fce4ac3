// Many instances on many threads, while another thread keeps creating and
// freeing instances (each instantiate writes the process-wide log level).
// Every instance must compute exactly what the same instance computes alone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Workload.h"
#include "support/LogFile.h"
#include "support/PluginLibrary.h"

namespace {

TEST(Threads, InstancesOnManyThreadsComputeWhatEachComputesAlone) {
    const FreshLog log;
    writeLogFile("0\n");
    const LV2_Descriptor* descriptor = loadPluginDescriptor();
    ASSERT_NE(descriptor, nullptr);
    constexpr int workers = 6;
    constexpr int blocks = 600;
    std::vector<std::vector<float>> alone(workers);
    for (int seed = 0; seed < workers; ++seed) alone[seed] = runWorkload(descriptor, 48000.0, seed, blocks);

    std::atomic<bool> done{false};
    std::atomic<int> churned{0};
    std::thread churn([&] {
        while (!done) {
            LV2_Handle handle = descriptor->instantiate(descriptor, 44100.0, "", nullptr);
            descriptor->cleanup(handle);
            ++churned;
        }
    });
    std::vector<std::vector<float>> together(workers);
    std::vector<std::thread> threads;
    for (int seed = 0; seed < workers; ++seed)
        threads.emplace_back([&, seed] { together[seed] = runWorkload(descriptor, 48000.0, seed, blocks); });
    for (std::thread& thread : threads) thread.join();
    done = true;
    churn.join();

    EXPECT_GT(churned.load(), 0);
    for (int seed = 0; seed < workers; ++seed) {
        ASSERT_FALSE(alone[seed].empty());
        EXPECT_EQ(together[seed], alone[seed]) << "instance " << seed;
    }
}

}  // namespace
