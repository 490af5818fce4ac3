#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class InterpolationKind : std::int32_t {
    linear = 0,
    bspline = 1,
    hermite = 2,
};

// One built-in transfer curve: control points spaced delta apart on the input
// axis, the point at floor((N - 1) / 2) standing at input 0.
struct CurvePreset {
    InterpolationKind kind;
    const char* name;
    float delta;
    const float* points;
    std::size_t pointCount;
};

constexpr std::size_t curvePresetCount = 26;

// Constant data: complete before any code of the library runs, and shared
// read-only by every instance.
extern const std::array<CurvePreset, curvePresetCount> curvePresets;

const char* interpolationName(InterpolationKind kind);
