// The chain built for x86-64 CPUs with AVX2 (x86-64-v3), from the same code as
// the baseline: three-operand instructions spare the register copies of SSE.
// Nothing here runs unless the CPU has what it was built for (ChainPaths.cpp).
#include <immintrin.h>

#include <cstdint>

#include "curves/Segments.h"
#include "dsp/ChainPaths.h"

namespace chainAvx2 {
#include "dsp/ChainSpan.inc"
}  // namespace chainAvx2

void processSpanAvx2(DistortionPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                     bool ticking) {
    chainAvx2::processSpan(pedal, input, output, driven, frames, ticking);
}
