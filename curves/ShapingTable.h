#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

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

    template <class Curve>
    void render(const Curve& curve);

    // Only valid once a curve has been rendered and a segment installed.
    float lookup(float x) const;

private:
    // Taps past either end read the end value, which every curve holds there.
    static std::int32_t insideTable(std::int32_t index) {
        return index < 0 ? 0 : (index > std::int32_t{size - 1} ? std::int32_t{size - 1} : index);
    }
};

template <class Curve>
void ShapingTable::render(const Curve& curve) {
    const float span = max - min;
    for (std::size_t k = 0; k < size; ++k) {
        // One rounding for span * fraction + min: x_0 is -4 and x_500 is 0 exactly.
        const float x = std::fma(span, static_cast<float>(k) * 0.001f, min);
        values[k] = curve(x);
    }
}

inline float ShapingTable::lookup(float x) const {
    // Written so that a NaN fails the first test and takes the lower end: a NaN
    // is shaped as the most negative input and never forms a position.
    const float v = !(x >= min) ? min : (x > max ? max : x);
    const float position = (v - min) * scale;                // 0 <= position <= size
    const auto whole = static_cast<std::int32_t>(position);  // truncation is floor here
    const float t = position - static_cast<float>(whole);
    const std::int32_t first = whole + tapOffset;
    const float taps[4] = {values[insideTable(first)], values[insideTable(first + 1)], values[insideTable(first + 2)],
                           values[insideTable(first + 3)]};
    return segment(taps, t);
}
