// The levels a UI in the same process reads: found through the descriptor's
// extension data, noted only while a reader is attached, and what the signal
// is: the peaks of input and output, the driven signal's range, the band
// term's weight in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/LiveLevels.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"

namespace {

class Live : public ::testing::Test {
    FreshLog log;
};

LiveLevels* levelsOf(const PedalHost& host) {
    const auto* access = static_cast<const LiveLevelsInterface*>(host.descriptor()->extension_data(liveLevelsUri));
    return access == nullptr ? nullptr : access->levels(host.handle());
}

struct Seen {
    float inputPeak = 0, outputPeak = 0;
    float drivenLowest = INFINITY, drivenHighest = -INFINITY;
};

// `blocks` blocks of 256 frames of a 1 kHz sine at `amplitude`; what the
// buffers held, block by block.
Seen run(PedalHost& host, float amplitude, int blocks) {
    Seen seen;
    static std::size_t n = 0;
    for (int b = 0; b < blocks; ++b) {
        for (std::size_t k = 0; k < 256; ++k, ++n)
            host.input[k] = amplitude * std::sin(2.0f * 3.14159265f * static_cast<float>(n % 48) / 48.0f);
        for (std::size_t k = 0; k < 256; ++k) seen.inputPeak = std::max(seen.inputPeak, std::fabs(host.input[k]));
        host.run(256);
        for (std::size_t k = 0; k < 256; ++k) {
            seen.outputPeak = std::max(seen.outputPeak, std::fabs(host.output[k]));
            seen.drivenLowest = std::min(seen.drivenLowest, host.driven[k]);
            seen.drivenHighest = std::max(seen.drivenHighest, host.driven[k]);
        }
    }
    return seen;
}

TEST_F(Live, BothPluginsNoteTheirLevelsForEveryAttachedReader) {
    for (const LilvPlugin* plugin : {LoadedBundle::get().plugin, LoadedBundle::get().hqPlugin}) {
        PedalHost host(48000.0, 256, plugin);
        LiveLevels* levels = levelsOf(host);
        ASSERT_NE(levels, nullptr);
        // Louder than anything after, which no reader may see.
        run(host, 0.9f, 4);
        LiveLevels::Reader first = levels->attach();
        LiveLevels::Reader second = levels->attach();
        const Seen seen = run(host, std::pow(10.0f, -6.0f / 20.0f), 20);
        // Two readers (two UIs on one instance) each see all of it: reading consumes nothing.
        for (LiveLevels::Reader* reader : {&first, &second}) {
            const LiveLevels::Taken taken = levels->read(*reader);
            EXPECT_EQ(taken.records, 20u);
            EXPECT_NEAR(20.0f * std::log10(taken.inputPeak), -6.0f, 0.5f);
            EXPECT_EQ(taken.inputPeak, seen.inputPeak);
            EXPECT_EQ(taken.outputPeak, seen.outputPeak);
            EXPECT_EQ(taken.drivenLowest, seen.drivenLowest);
            EXPECT_EQ(taken.drivenHighest, seen.drivenHighest);
            // The band term weighs 1 until the band control first moves.
            EXPECT_EQ(taken.bandWeight, 1.0f);
        }

        // Read means read by this reader: silence after it reads silence.
        run(host, 0.0f, 200);
        levels->read(first);
        run(host, 0.0f, 2);
        const LiveLevels::Taken quiet = levels->read(first);
        EXPECT_EQ(quiet.records, 2u);
        EXPECT_EQ(quiet.inputPeak, 0.0f);
        EXPECT_LT(quiet.outputPeak, 1e-6f);
        // The other reader, behind by more than the ring, reads the newest ring's worth.
        EXPECT_EQ(levels->read(second).records, LiveLevels::ringRecords);

        host.control(Port::band) = 25.0f;
        run(host, 0.5f, 40);
        EXPECT_NEAR(levels->read(first).bandWeight, 0.5f, 1e-6f);

        levels->detach();
        levels->detach();
        run(host, 0.5f, 2);
        EXPECT_EQ(levels->read(first).records, 0u) << "noted after the readers left";
    }
}

// Blocks shorter than a record are gathered into one: a host at 16 frames a
// block publishes a record every 16 blocks, with the peak of all of them.
TEST_F(Live, ShortBlocksAreGatheredIntoWholeRecords) {
    PedalHost host(48000.0, 256);
    LiveLevels* levels = levelsOf(host);
    LiveLevels::Reader reader = levels->attach();
    for (int block = 0; block < 31; ++block) {
        std::fill_n(host.input.begin(), 16, block == 3 ? 0.75f : 0.25f);
        host.run(16);
    }
    const LiveLevels::Taken taken = levels->read(reader);
    EXPECT_EQ(taken.records, 1u);
    EXPECT_EQ(taken.inputPeak, 0.75f);
    levels->detach();
}

}  // namespace
