#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "curves/Segments.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// Shapes four consecutive table values at a fraction t between the middle two.
using SegmentEvaluator = float (*)(const float* taps, float t);

// The selected curve rendered over [min, max), shaped per sample by a cubic
// segment over four neighbouring values.
struct ShapingTable {
    static constexpr std::size_t size = 1000;

    float values[size] = {};
    float min = -1.0f;
    float max = 1.0f;
    float scale = 0.1f;  // entries per unit of input
    SegmentEvaluator segment = nullptr;
    std::int32_t tapOffset = 0;

    // `values` again with its end values repeated, one before and three after:
    // the four taps of any clamped input are then one unaligned load.
    float edgePadded[size + 4] = {};

    template <class Curve>
    void render(const Curve& curve);

    // Only valid once reset has rendered a curve.
    float lookup(float x) const { return lookupParameters()(x); }

    // The lookup with the table's parameters taken once, for a loop over many
    // samples. It shapes with bsplineSegment directly, the one segment that
    // reset ever installs, so the call can be inlined.
    struct Lookup {
        const float* values;
        const float* edgePadded;
        float min;
        float max;
        float scale;
        std::int32_t tapOffset;

        float operator()(float x) const;

        // Shapes `frames` values (at most 16) of `in`, four at a time: `in` is a
        // 16-value array whose unused tail holds finite values, and `out` has
        // room for 16. Only for the tapOffset of -1 that reset installs.
        void shapeChunk(const float* in, float* out, std::uint32_t frames) const;

        // Shapes four values at once; only for a tapOffset of -1.
        void shapeFour(const float* in, float* out) const;
    };
    Lookup lookupParameters() const { return Lookup{values, edgePadded, min, max, scale, tapOffset}; }
};

template <class Curve>
void ShapingTable::render(const Curve& curve) {
    const float span = max - min;
    for (std::size_t k = 0; k < size; ++k) {
        // One rounding for span * fraction + min: x_0 is -4 and x_500 is 0 exactly.
        const float x = std::fma(span, static_cast<float>(k) * 0.001f, min);
        values[k] = curve(x);
        edgePadded[k + 1] = values[k];
    }
    edgePadded[0] = values[0];
    for (std::size_t k = size + 1; k < size + 4; ++k) edgePadded[k] = values[size - 1];
}

inline float ShapingTable::Lookup::operator()(float x) const {
    // Written so that a NaN fails the first test and takes the lower end: a NaN
    // is shaped as the most negative input and never forms a position.
    const float v = !(x >= min) ? min : (x > max ? max : x);
    const float position = (v - min) * scale;                // 0 <= position <= size
    const auto whole = static_cast<std::int32_t>(position);  // truncation is floor here
    const float t = position - static_cast<float>(whole);
    // Taps past either end read the end value, which every curve holds there.
    const std::int32_t first = whole + tapOffset;
    auto inside = [](std::int32_t index) {
        return index < 0 ? 0 : (index > std::int32_t{size - 1} ? std::int32_t{size - 1} : index);
    };
    const float taps[4] = {values[inside(first)], values[inside(first + 1)], values[inside(first + 2)],
                           values[inside(first + 3)]};
    return bsplineSegment(taps, t);
}

#if defined(__SSE2__)
// Four samples, each through the operations of operator(). With the taps
// starting one entry before the position (the only offset reset installs), a
// clamped position is also the start of its four taps in edgePadded, taps past
// either end included.
inline void ShapingTable::Lookup::shapeFour(const float* in, float* out) const {
    const __m128 lowest = _mm_set1_ps(min), highest = _mm_set1_ps(max);
    const __m128 x = _mm_loadu_ps(in);
    const __m128 notBelow = _mm_cmpge_ps(x, lowest);  // false for a NaN
    __m128 v = _mm_or_ps(_mm_and_ps(notBelow, x), _mm_andnot_ps(notBelow, lowest));
    const __m128 above = _mm_cmpgt_ps(v, highest);
    v = _mm_or_ps(_mm_and_ps(above, highest), _mm_andnot_ps(above, v));
    const __m128 position = _mm_mul_ps(_mm_sub_ps(v, lowest), _mm_set1_ps(scale));
    const __m128i whole = _mm_cvttps_epi32(position);
    const __m128 t = _mm_sub_ps(position, _mm_cvtepi32_ps(whole));
    // One frame's four taps per load, then one vector per tap.
    __m128 q0 = _mm_loadu_ps(edgePadded + _mm_cvtsi128_si32(whole));
    __m128 q1 = _mm_loadu_ps(edgePadded + _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
    __m128 q2 = _mm_loadu_ps(edgePadded + _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 2)));
    __m128 q3 = _mm_loadu_ps(edgePadded + _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 3)));
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    _mm_storeu_ps(out,
                  bsplineCubic(q0, q1, q2, q3, t, _mm_set1_ps(oneSixth), _mm_set1_ps(twoThirds), _mm_set1_ps(0.5f)));
}
#else
inline void ShapingTable::Lookup::shapeFour(const float* in, float* out) const {
    for (int k = 0; k < 4; ++k) out[k] = (*this)(in[k]);
}
#endif

inline void ShapingTable::Lookup::shapeChunk(const float* in, float* out, std::uint32_t frames) const {
    for (std::uint32_t k = 0; k < frames; k += 4) shapeFour(in + k, out + k);
}
