#pragma once

// The chain's code for one span, built more than once: for the baseline of
// the processor and, on x86-64, again for CPUs with AVX2 (x86-64-v3), chosen
// when the library is loaded. The HQ edition's are in dsp/HqChainPaths.h. Every path computes the same output to the
// bit; the reference test holds each one that the CPU can run to it.
#include <cstddef>
#include <cstdint>

#include "dsp/DistortionPedal.h"

// One span of up to 256 frames through the whole chain, as
// DistortionPedal::process hands it over; with `ticking`, the smoothers tick
// before every chunk.
using SpanKernel = void (*)(DistortionPedal& pedal, const float* input, float* output, float* driven,
                            std::uint32_t frames, bool ticking);

struct ChainPath {
    const char* name;
    SpanKernel processSpan;
};

// The paths built into the library that this CPU can run, best first.
struct ChainPaths {
    const ChainPath* paths;
    std::size_t count;
};
ChainPaths availableChainPaths();

// The path process() takes: the first available, chosen once at load.
const ChainPath& chosenChainPath();

// The kernels themselves; the AVX2 one is not available on other CPUs.
void processSpanBaseline(DistortionPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                         bool ticking);
#if defined(MIRVANE_AVX2_PATH)
// Whether this CPU runs the AVX2 builds (x86-64-v3).
bool cpuRunsAvx2Path();
void processSpanAvx2(DistortionPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                     bool ticking);
#endif
