/*
 * Holds the built-in transfer curves as compile-time data: arrays of control points, and a table
 * whose rows pair such an array with a name, an interpolation kind and a point spacing. Rows refer
 * to the arrays without copying them, so several rows can share one. A curve is chosen by its row
 * number, and code elsewhere reads the table through curvePresets and curvePresetCount.
 */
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
    // Spacing stretches or squeezes the curve along the input: five points at 0.5 cover -1 to 1,
    // at 0.1 only -0.2 to 0.2. Past the last point the end value holds.
    float delta;
    // Not owned; it points at one of the static arrays below.
    const float* points;
    std::size_t pointCount;
};

// The built-in curves, in the order of the curve port's values: constant
// data, complete before any code of the library runs, and shared read-only
// by every instance. A new curve is its points and its row here; the count
// follows.
namespace builtInCurves {

using K = InterpolationKind;

// Shared by several rows that differ in kind and delta. A smaller delta makes the same points
// steeper: the slope is 1 at 0.5 and 50 at 0.01.
inline constexpr float classicPoints[] = {-1, -0.5f, 0, 0.5f, 1};
inline constexpr float dulcifyPoints[] = {-1, -0.5f, -0.3f, -0.2f, -0.1f, 0, 0.1f, 0.2f, 0.3f, 0.5f, 1};
// Joined by straight lines at a spacing of 0.5, this is the absolute value of the input between -1
// and 1.
inline constexpr float rectifyPoints[] = {1, 0.5f, 0, 0.5f, 1};
inline constexpr float octaveNoisePoints[] = {-1, 1, -1, 0, 1, -1, 1};
inline constexpr float octaveNoiseMorePoints[] = {-1, 1, -1, 1, -1, 1, -1, 1, -1, 0, 1, -1, 1, -1, 1, -1, 1, -1, 1};
// The points at 2 and -2 do not reach the output at full height, because a B-spline only
// approximates its points: (-1 + 4 * 2 - 1) / 6 = 1.
inline constexpr float octaveNoisishPoints[] = {-1, 1, -1, 2, -1, 1, -1, 1, -1, 0, 1, -1, 1, -2, 1, -1, 1, -1, 1};
inline constexpr float octaveABitPoints[] = {-1, -0.9f, 0.3f, -1, 0, 0.3f, 0.6f, 0.9f, 1};
inline constexpr float octaveSoftPoints[] = {-1, -0.85f, 0.1f, -0.4f, 0, 0.6f, -0.1f, 0.85f, 1};
inline constexpr float octavePoints[] = {-1, -0.9f, 1, -1, 0, 1, -1, 0.9f, 1};
inline constexpr float octaveX2Points[] = {-1, -0.9f, 1, -1, 1, -1, 0, 1, -1, 1, -1, 0.9f, 1};
inline constexpr float octaveX25Points[] = {-1, -0.9f, 1, -1, 1, -1, 0, 0.7f, 0.8f, 0.9f, -1, 0.9f, 1};
// The middle point is -0.1, yet input 0 gives output 0 under the B-spline: (-0.5 + 4 * -0.1 + 0.9)
// / 6 = 0. Changing one of these three points, or the kind, would put an offset on silence.
inline constexpr float asymmMediumPoints[] = {-1, -0.86f, -0.5f, -0.1f, 0.9f, 1, 1};
// With an even count the centre lies left of the middle: for ten points it is index 4, the 0,
// leaving four points below and five above.
inline constexpr float asymmHarderPoints[] = {-1, -0.75f, -0.5f, -0.25f, 0, 0.9f, 1, 1, 1, 1};
inline constexpr float asymmLinearFuzzPoints[] = {-1, -0.9f, -0.8f, -0.7f, -0.6f, -0.5f, -0.4f, -0.3f, -0.2f, -0.1f, 0,
                                                  1,  1,     1,     1,     1,     1,     1,     1,     1,     1};
inline constexpr float brokenAmp1Points[] = {-0.25f, -0.5f, -1.4f, -0.5f, 0, 0.5f, 1.4f, 0.5f, 0.25f};
inline constexpr float brokenAmp2Points[] = {0, 0, 0, -0.5f, 0, 0.5f, 1.4f, 0.5f, 0.15f};
// The B-spline brings the peaks of 1.5 down to (0 + 4 * 1.5 + 0) / 6 = 1.
inline constexpr float brokenAmp3Points[] = {0, 0, 0, 0, -1.5f, 0, 1.5f, 0, 0, 0, 0};
inline constexpr float brokenAmp4Points[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -0.5f, 0.5f, -1, 1, -1.4f, 1.2f, -1.2f, 1};
inline constexpr float brokenAmp5Points[] = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
inline constexpr float brokenAmp6Points[] = {0, 0, -1, -1, -1, 0, 1, 1, 1, 0, 0};

template <std::size_t N>
constexpr CurvePreset preset(K kind, const char* name, float delta, const float (&points)[N]) {
    // N is deduced from the array argument, so the stored count cannot disagree with the points.
    return CurvePreset{kind, name, delta, points, N};
}

// The array's length is deduced from its rows. A row's position is its curve number, so inserting
// or reordering rows would change which curve an existing number selects; a row added at the end
// leaves the others alone.
inline constexpr std::array table = {
    preset(K::linear, "classic-linear", 0.5f, classicPoints),
    preset(K::bspline, "classic-soft", 0.4f, classicPoints),
    preset(K::bspline, "classic-medium1", 0.3f, classicPoints),
    preset(K::bspline, "classic-medium2", 0.2f, classicPoints),
    preset(K::bspline, "classic-hard1", 0.15f, classicPoints),
    preset(K::bspline, "classic-hard2", 0.1f, classicPoints),
    preset(K::bspline, "classic-dulcify", 0.2f, dulcifyPoints),
    preset(K::linear, "classic-fuzz", 0.01f, classicPoints),
    preset(K::linear, "classic-rectify", 0.5f, rectifyPoints),
    preset(K::linear, "octave-noise", 0.1f, octaveNoisePoints),
    preset(K::linear, "octave-noise-more", 0.1f, octaveNoiseMorePoints),
    preset(K::bspline, "octave-noisish", 0.1f, octaveNoisishPoints),
    preset(K::hermite, "octave-a-bit", 0.3f, octaveABitPoints),
    preset(K::hermite, "octave-soft", 0.3f, octaveSoftPoints),
    preset(K::hermite, "octave", 0.3f, octavePoints),
    preset(K::hermite, "octave-x2", 0.2f, octaveX2Points),
    preset(K::hermite, "octave-x2-5", 0.2f, octaveX25Points),
    preset(K::bspline, "asymm-medium", 0.35f, asymmMediumPoints),
    preset(K::hermite, "asymm-harder", 0.25f, asymmHarderPoints),
    preset(K::linear, "asymm-linear-fuzz", 0.1f, asymmLinearFuzzPoints),
    preset(K::bspline, "broken-amp1", 0.25f, brokenAmp1Points),
    preset(K::bspline, "broken-amp2", 0.25f, brokenAmp2Points),
    preset(K::bspline, "broken-amp3", 0.1f, brokenAmp3Points),
    preset(K::hermite, "broken-amp4", 0.1f, brokenAmp4Points),
    preset(K::bspline, "broken-amp5", 0.2f, brokenAmp5Points),
    preset(K::hermite, "broken-amp6", 0.2f, brokenAmp6Points),
};

}  // namespace builtInCurves

// A reference to the table, not a second copy of it.
inline constexpr const auto& curvePresets = builtInCurves::table;
constexpr std::size_t curvePresetCount = curvePresets.size();
static_assert(curvePresetCount >= 1, "at least one curve");

const char* interpolationName(InterpolationKind kind);
