#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "curves/Segments.h"

// The selected curve rendered over [min, max), shaped per sample by the
// B-spline segment (bsplineSegment) over four neighbouring values, the first
// one entry before the sample's position.
struct ShapingTable {
    static constexpr std::size_t size = 1000;

    float values[size] = {};
    float min = -1.0f;
    float max = 1.0f;
    float scale = 0.1f;  // entries per unit of input

    // `values` again with its end values repeated, one before and three after:
    // the four taps of any clamped input are then one unaligned load, for the
    // chain's four-at-a-time lookup.
    float edgePadded[size + 4] = {};

    template <class Curve>
    void render(const Curve& curve);

    // Only valid once reset has rendered a curve.
    float lookup(float x) const { return lookupParameters()(x); }

    // The lookup with the table's parameters taken once, for a loop over many
    // samples. The chain shapes four samples at a time the same way
    // (dsp/ChainSpan.inc).
    struct Lookup {
        const float* values;
        float min;
        float max;
        float scale;

        float operator()(float x) const;
    };
    Lookup lookupParameters() const { return Lookup{values, min, max, scale}; }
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
    const std::int32_t first = whole - 1;
    auto inside = [](std::int32_t index) {
        return index < 0 ? 0 : (index > std::int32_t{size - 1} ? std::int32_t{size - 1} : index);
    };
    const float taps[4] = {values[inside(first)], values[inside(first + 1)], values[inside(first + 2)],
                           values[inside(first + 3)]};
    return bsplineSegment(taps, t);
}
