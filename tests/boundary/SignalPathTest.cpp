// The signal path as a host drives it: blocks, smoothing, curve changes, buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "dsp/FloatMode.h"
#include "dsp/Numbers.h"
#include "support/InstanceAccess.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"

namespace {

std::vector<float> pluck(std::size_t frames) {
    std::vector<float> signal(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / 48000.0;
        signal[n] = static_cast<float>(0.4 * std::exp(-3.0 * t) * std::sin(2 * pi * 110.0 * t) +
                                       0.1 * std::sin(2 * pi * 1234.5 * t));
    }
    return signal;
}

class SignalPath : public ::testing::Test {
protected:
    // Constructed before the test body and so before any host in it, and destroyed after those
    // hosts are gone.
    FreshLog log;
};

TEST_F(SignalPath, OutputDoesNotDependOnHowBlocksOfSixteenSplitTheSignal) {
    const std::vector<float> input = pluck(4096);
    PedalHost whole, split;
    for (PedalHost* host : {&whole, &split}) host->control(Port::curve) = 14;
    std::vector<float> wholeDriven, splitDriven;
    std::vector<float> wholeOut, splitOut;
    for (std::size_t start = 0; start < input.size(); start += 64) {
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), 64, whole.input.begin());
        whole.run(64);
        wholeOut.insert(wholeOut.end(), whole.output.begin(), whole.output.begin() + 64);
        wholeDriven.insert(wholeDriven.end(), whole.driven.begin(), whole.driven.begin() + 64);
        // Each part is one whole 16-frame chunk, so both hosts meet their chunk boundaries at the
        // same frames: one run of 64 covers the same four chunks as four runs of 16. That is why
        // the results can be compared exactly, without a tolerance.
        for (std::size_t part = 0; part < 64; part += 16) {
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start + part), 16, split.input.begin());
            split.run(16);
            splitOut.insert(splitOut.end(), split.output.begin(), split.output.begin() + 16);
            splitDriven.insert(splitDriven.end(), split.driven.begin(), split.driven.begin() + 16);
        }
    }
    EXPECT_EQ(wholeOut, splitOut);
    EXPECT_EQ(wholeDriven, splitDriven);
}

TEST_F(SignalPath, DrivenOutputIgnoresEverythingAfterTheDriveStage) {
    const std::vector<float> input = pluck(2048);
    PedalHost plain, changed;
    // From here on, each control set belongs to a stage behind the drive. Only these differ
    // between the hosts, so the driven streams must match sample for sample.
    changed.control(Port::curve) = 9;
    changed.control(Port::post2_gain) = 12;
    changed.control(Port::level) = 20;
    changed.control(Port::mix) = -30;
    changed.control(Port::band) = 70;
    std::vector<float> plainDriven, changedDriven;
    for (std::size_t start = 0; start < input.size(); start += 128) {
        for (PedalHost* host : {&plain, &changed}) {
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), 128, host->input.begin());
            host->run(128);
        }
        plainDriven.insert(plainDriven.end(), plain.driven.begin(), plain.driven.begin() + 128);
        changedDriven.insert(changedDriven.end(), changed.driven.begin(), changed.driven.begin() + 128);
    }
    EXPECT_EQ(plainDriven, changedDriven);
    // Shows that the changed controls did take effect, without which the equality above would
    // prove little. The output buffers hold just the latest run, so this looks at the last block,
    // frames 1920 to 2047, not the whole signal.
    EXPECT_NE(plain.output, changed.output);
}

TEST_F(SignalPath, DriveChangeMovesOneStepPerChunkAndNeverWithinOne) {
    PedalHost host;
    host.control(Port::pre_gain) = 14.9985f;  // no smoothing of the pre-EQ in the way
    host.control(Port::bias) = 0.0f;
    std::fill(host.input.begin(), host.input.end(), 1.0f);  // a bell passes DC unchanged
    for (int block = 0; block < 48; ++block) host.run(1024);
    // The last frame of the last settling block. The expected values are scaled by it, so a small
    // offset left from settling does not count against the tolerance below.
    const float settled = host.driven[1023];  // 1 within the section's rounding
    ASSERT_NEAR(settled, 1.0f, 1e-4);

    host.control(Port::drive) = 1.0f;  // 15 steps of 1/15 dB
    host.run(320);
    for (int chunk = 0; chunk < 20; ++chunk) {
        // Chunk 0 is already one step up, at 10^(1/300) or about 1.0077 times the settled level.
        // Chunk 14 reaches the full 1 dB, about 1.1220, and chunks 15 to 19 hold it. Neighbouring
        // steps differ by more than 0.007, so a step taken even one frame early or late falls far
        // outside the 2e-5 tolerance.
        const float expected = settled * std::pow(10.0f, std::min(static_cast<float>(chunk + 1) / 15.0f, 1.0f) / 20.0f);
        for (int k = 0; k < 16; ++k)
            ASSERT_NEAR(host.driven[static_cast<std::size_t>(chunk * 16 + k)], expected, 2e-5)
                << "chunk " << chunk << " frame " << k;
    }
}

TEST_F(SignalPath, ZeroFrameRunAppliesImmediateChangesButTicksNothing) {
    PedalHost host, reference;
    const std::vector<float> input = pluck(64);
    // Gives both hosts the same history, so that any later difference can come only from the
    // zero-frame runs.
    for (PedalHost* h : {&host, &reference}) h->process(input, 64);
    // A marker value: if the zero-frame run wrote to either output, the 7 would be gone.
    std::fill(host.output.begin(), host.output.end(), 7.0f);
    std::fill(host.driven.begin(), host.driven.end(), 7.0f);
    for (PedalHost* h : {&host, &reference}) {
        h->control(Port::curve) = 5;
        h->control(Port::drive) = 6;
    }
    // Empties the log after the first blocks, so that what is read back comes from the zero-frame
    // run alone.
    writeLogFile("");
    host.run(0);
    EXPECT_EQ(readLogFile(), std::optional<std::string>("bspline:\ncontrol points: 5 delta:0.100000\n"));
    EXPECT_EQ(host.output[0], 7.0f);
    EXPECT_EQ(host.driven[0], 7.0f);
    // The reference gets two empty runs against the host's one. If an empty run advanced the
    // drive's smoothing, the reference would be a step ahead and the final blocks would differ.
    reference.run(0);
    reference.run(0);
    EXPECT_EQ(host.process(input, 64), reference.process(input, 64));
}

TEST_F(SignalPath, CurvePortComparedAsAFloatReloadsTheSameCurve) {
    PedalHost host;
    host.control(Port::curve) = 3.0f;
    host.run(16);
    // Drops what loading curve 3 wrote, leaving only the reloads to be counted.
    writeLogFile("");
    const char* lines = "bspline:\ncontrol points: 5 delta:0.200000\n";
    host.control(Port::curve) = 3.5f;
    host.run(16);
    EXPECT_EQ(readLogFile(), std::optional<std::string>(lines));
    host.control(Port::curve) = 3.0f;
    host.run(16);
    host.run(16);  // unchanged: nothing more
    // Reading does not empty the log, so the text holds both reloads: 3 to 3.5, then 3.5 back to
    // 3. A third copy would mean that the unchanged value had reloaded the curve.
    EXPECT_EQ(readLogFile(), std::optional<std::string>(std::string(lines) + lines));
}

TEST_F(SignalPath, DeactivateAndActivateChangeNothing) {
    const std::vector<float> input = pluck(1024);
    PedalHost plain, cycled;
    std::vector<float> first = plain.process({input.begin(), input.begin() + 512}, 128);
    std::vector<float> second = cycled.process({input.begin(), input.begin() + 512}, 128);
    cycled.deactivate();
    cycled.activate();
    // Overwrites the first half's results, so the comparison covers frames 512 to 1023. Those
    // depend on the state built up before the cycle: if deactivate or activate reset it, the
    // cycled host would drift from the plain one.
    first = plain.process({input.begin() + 512, input.end()}, 128);
    second = cycled.process({input.begin() + 512, input.end()}, 128);
    EXPECT_EQ(first, second);
}

TEST_F(SignalPath, InputSharedWithEitherOutputGivesTheSameResult) {
    const std::vector<float> input = pluck(1024);
    PedalHost separate;
    const std::vector<float> expected = separate.process(input, 256);
    for (const Port sharedOutput : {Port::out, Port::driven}) {
        PedalHost host;
        std::vector<float> result;
        for (std::size_t start = 0; start < input.size(); start += 256) {
            // A new copy of the input for each block, since the run overwrites it with output. The
            // previous block's buffer is already freed, so both ports must be moved here before
            // the next run.
            std::vector<float> buffer(input.begin() + static_cast<std::ptrdiff_t>(start),
                                      input.begin() + static_cast<std::ptrdiff_t>(start + 256));
            host.connect(Port::in, buffer.data());
            host.connect(sharedOutput, buffer.data());
            host.run(256);
            // With the driven port sharing the input, the main output still lands in the host's
            // own buffer. Either way it is the main output that is compared.
            const std::vector<float>& out = sharedOutput == Port::out ? buffer : host.output;
            result.insert(result.end(), out.begin(), out.begin() + 256);
        }
        EXPECT_EQ(result, expected) << "shared with port " << static_cast<int>(sharedOutput);
    }
}

TEST_F(SignalPath, BlocksOfAnyLengthTouchNothingPastTheirEnd) {
    for (const std::uint32_t frames : {1u, 7u, 15u, 17u, 100u}) {
        PedalHost host;
        // Exactly-sized buffers: a sanitizer build catches any access past them.
        auto in = std::make_unique<float[]>(frames);
        // One element more than the block, to hold a guard value. With 15 frames the guard is
        // element 15, which a run rounded up to a full chunk of 16 would overwrite, so the test
        // notices even without a sanitizer.
        auto out = std::make_unique<float[]>(frames + 1);
        auto driven = std::make_unique<float[]>(frames + 1);
        std::fill_n(in.get(), frames, 0.25f);
        out[frames] = driven[frames] = 9.0f;
        host.connect(Port::in, in.get());
        host.connect(Port::out, out.get());
        host.connect(Port::driven, driven.get());
        for (int block = 0; block < 20; ++block) host.run(frames);
        EXPECT_EQ(out[frames], 9.0f) << frames;
        EXPECT_EQ(driven[frames], 9.0f) << frames;
        EXPECT_TRUE(std::isfinite(out[frames - 1])) << frames;
    }
}

#if defined(__x86_64__) || defined(__aarch64__)
// The host's audio thread did not load the library, so flush-to-zero is off
// there unless run sets it: without it the decaying states of an impulse
// turn subnormal (and some stay so for good).
TEST_F(SignalPath, RunFlushesSubnormalsOnTheCallersThreadAndRestoresItsMode) {
    PedalHost host;
    // One impulse followed by silence, 750 blocks of 256 in all, which leaves the filter states a
    // long time to decay.
    std::vector<float> impulse(48000 * 4, 0.0f);
    impulse[0] = 1.0f;
    std::thread audio([&] {
        // Clears the bits explicitly, so the test does not depend on the mode the new thread
        // starts with.
        setFloatMode(floatMode() & ~flushToZeroBits);
        const auto before = floatMode();
        host.process(impulse, 256);
        EXPECT_EQ(floatMode(), before);
    });
    // The states below are read from this thread, so the audio thread must have finished first.
    audio.join();
    const DistortionPedal& pedal = processorBehind(host.handle());
    const float states[] = {pedal.filter1.s1,   pedal.filter1.s2,     pedal.filter2.s1,     pedal.filter2.s2,
                            pedal.filter3.s1,   pedal.filter3.s2,     pedal.filter4.s1,     pedal.filter4.s2,
                            pedal.rolloffState, pedal.bandUpperState, pedal.bandLowerState, pedal.dcState};
    // Zero passes as well as a normal number: a state may die out completely, but must not linger
    // in between.
    for (const float state : states) EXPECT_NE(std::fpclassify(state), FP_SUBNORMAL) << state;
    for (const float sample : host.output) EXPECT_NE(std::fpclassify(sample), FP_SUBNORMAL) << sample;
}
#endif

}  // namespace
