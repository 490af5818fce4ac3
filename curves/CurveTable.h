#pragma once

#include <cstddef>

#include "curves/CurvePresets.h"

// A curve's control points padded with copies of its end points, so that the
// interpolation finds neighbours anywhere in [-4, 4] without a bounds test.
struct CurveTable {
    static constexpr std::size_t size = 809;
    static constexpr std::size_t firstPoint = 400;

    float entries[size] = {};
    float offset = -1.0f;  // input at entry 0
    float scale = 1.0f;    // entries per unit of input

    void load(const CurvePreset& preset);

    // The loaded curve at input x, joined as kind says.
    float sample(InterpolationKind kind, float x) const;
};
