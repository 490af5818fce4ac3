// The host's audio thread may round toward minus infinity, trap on floating-
// point exceptions or keep subnormal numbers: run computes in a mode of its
// own and gives the caller's back exactly, exception flags included.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "dsp/FloatMode.h"
#include "dsp/Numbers.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"

namespace {

using Mode = decltype(floatMode());

struct CallerMode {
    const char* name;
    int rounding;
    int trapped;     // exceptions unmasked
    Mode otherBits;  // set in the control register besides
};

constexpr CallerMode callerModes[] = {
    {"round down", FE_DOWNWARD, 0, 0},
    {"round up", FE_UPWARD, 0, 0},
    {"round toward zero", FE_TOWARDZERO, 0, 0},
#if defined(__x86_64__) || defined(__i386__)
    {"round down, traps on", FE_DOWNWARD, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, 0},
    {"nearest, every trap on", FE_TONEAREST, FE_ALL_EXCEPT, 0},
    {"nearest, invalid and inexact already raised", FE_TONEAREST, 0, 0x21},  // MXCSR IE, PE
#elif defined(__aarch64__)
    // Trapping is optional on ARM and most cores (and qemu) have none; the
    // default-NaN mode changes what a NaN computes to.
    {"round down, default NaN", FE_DOWNWARD, 0, Mode{1} << 25},
    {"round up, default NaN and half-precision alternative", FE_UPWARD, 0, (Mode{1} << 25) | (Mode{1} << 26)},
    // The flags live in FPSR, the high word of the mode here: none raised
    // in the other rows, invalid and inexact in this one.
    {"nearest, invalid and inexact already raised", FE_TONEAREST, 0, Mode{0x11} << 32},
#endif
};

std::vector<float> sine(double rate, double seconds) {
    std::vector<float> signal(static_cast<std::size_t>(rate * seconds));
    for (std::size_t n = 0; n < signal.size(); ++n)
        signal[n] = static_cast<float>(0.5 * std::sin(2 * pi * 110.0 * static_cast<double>(n) / rate));
    return signal;
}

// Runs `input` in blocks of 256 on a thread of its own in `mode`; each run
// must leave the thread's mode exactly as it found it.
std::vector<float> renderOnThread(PedalHost& host, const std::vector<float>& input, const CallerMode* mode) {
    std::vector<float> output;
    bool modeKept = true;
    std::thread audio([&] {
        // No flag raised yet, whatever the thread inherited: the run must not raise any.
        std::feclearexcept(FE_ALL_EXCEPT);
        if (mode != nullptr) {
            std::fesetround(mode->rounding);
            if (mode->trapped != 0) feenableexcept(mode->trapped);
            setFloatMode(floatMode() | mode->otherBits);
        }
        const auto before = floatMode();
        output = host.process(input, 256);
        modeKept = floatMode() == before;
        std::fesetenv(FE_DFL_ENV);
    });
    audio.join();
    EXPECT_TRUE(modeKept) << (mode != nullptr ? mode->name : "the default mode");
    return output;
}

class FloatMode : public ::testing::Test {
    FreshLog log;
};

// Downward rounding in the filter designs put a pole outside the unit circle
// at high rates: the output grew without bound. Now every mode gives what the
// default mode gives, bit for bit.
TEST_F(FloatMode, RunComputesTheSameWhateverTheCallersModeAndGivesItBack) {
    for (const double rate : {48000.0, 192000.0, 768000.0}) {
        const std::vector<float> input = sine(rate, 1.0);
        PedalHost reference(rate, 256);
        reference.control(Port::post1_freq) = 20.0f;
        const std::vector<float> expected = renderOnThread(reference, input, nullptr);
        for (const CallerMode& mode : callerModes) {
            PedalHost host(rate, 256);
            host.control(Port::post1_freq) = 20.0f;
            const std::vector<float> output = renderOnThread(host, input, &mode);
            EXPECT_EQ(output, expected) << mode.name << " at " << rate << " Hz";
        }
    }
}

// Loading the library switches flush-to-zero on for the loading thread, where
// a host may go on to run it. A copy at a path of its own is loaded afresh
// even when another test of this program has the library open.
TEST_F(FloatMode, LoadingTheLibraryFlushesToZeroOnTheLoadingThread) {
    const std::string copy = "/tmp/mirvane-skelt-load-" + std::to_string(getpid()) + ".so";
    {
        std::ifstream from(MIRVANE_TEST_BINARY, std::ios::binary);
        std::ofstream to(copy, std::ios::binary);
        to << from.rdbuf();
    }
    Mode before = 0, after = 0;
    std::thread loader([&] {
        setFloatMode(floatMode() & ~flushToZeroBits);
        before = floatMode();
        void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        after = floatMode();
        EXPECT_NE(library, nullptr) << dlerror();
        if (library != nullptr) dlclose(library);
        std::fesetenv(FE_DFL_ENV);
    });
    loader.join();
    std::remove(copy.c_str());
    EXPECT_EQ(before & flushToZeroBits, Mode{0});
    EXPECT_EQ(after & flushToZeroBits, flushToZeroBits);
}

}  // namespace
