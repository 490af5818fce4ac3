#pragma once

// The HQ edition's chain for one span, built as the original's is (once for
// the processor's baseline, again for AVX2 CPUs on x86-64) and chosen the
// same way; in a library of its own, so that the original's holds none of it.
#include <cstddef>
#include <cstdint>

#include "dsp/ChainPaths.h"
#include "dsp/HqPedal.h"

// One span at quality 1 or 2, or while the quality changes; `input` is the
// processor's copy (HqPedal::takeInput), with the inputs quality 2 delays
// by before it.
using HqSpanKernel = void (*)(HqPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                              bool ticking);

// At quality 0 the HQ edition runs the original's own kernel for the same
// processor (dsp/ChainPaths.h).
struct HqChainPath {
    const char* name;
    SpanKernel processSpan;
    HqSpanKernel processHqSpan;
};

struct HqChainPaths {
    const HqChainPath* paths;
    std::size_t count;
};
HqChainPaths availableHqChainPaths();
const HqChainPath& chosenHqChainPath();

void processHqSpanBaseline(HqPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                           bool ticking);
#if defined(MIRVANE_AVX2_PATH)
void processHqSpanAvx2(HqPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                       bool ticking);
#endif
