// The chain built for the processor's baseline: SSE2 on x86-64, the portable
// code on other processors (and with MIRVANE_SCALAR).
#include <cstdint>

#include "curves/Segments.h"
#include "dsp/ChainPaths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace chainBaseline {
#include "dsp/ChainSpan.inc"
}  // namespace chainBaseline

void processSpanBaseline(DistortionPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                         bool ticking) {
    chainBaseline::processSpan(pedal, input, output, driven, frames, ticking);
}
