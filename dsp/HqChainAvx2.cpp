// The HQ edition's chain built for x86-64 CPUs with AVX2 (x86-64-v3), as
// ChainAvx2.cpp builds the original's; run only where the CPU has it.
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "curves/Segments.h"
#include "dsp/HqChainPaths.h"

namespace hqChainAvx2 {
#include "dsp/ChainSpan.inc"
#include "dsp/ChainSpanHq.inc"
}  // namespace hqChainAvx2

void processHqSpanAvx2(HqPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                       bool ticking) {
    hqChainAvx2::processSpanHq(pedal, input, output, driven, frames, ticking);
}
