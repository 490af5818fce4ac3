// The HQ edition's chain built for the processor's baseline, as
// ChainBaseline.cpp builds the original's.
#include <cstdint>
#include <type_traits>

#include "curves/Segments.h"
#include "dsp/HqChainPaths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace hqChainBaseline {
#include "dsp/ChainSpan.inc"
#include "dsp/ChainSpanHq.inc"
}  // namespace hqChainBaseline

void processHqSpanBaseline(HqPedal& pedal, const float* input, float* output, float* driven, std::uint32_t frames,
                           bool ticking) {
    hqChainBaseline::processSpanHq(pedal, input, output, driven, frames, ticking);
}
