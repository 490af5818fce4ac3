/*
 * Pads a preset's points with its end values and interpolates among four neighbouring entries.
 */
#include "curves/CurveTable.h"

#include <cmath>

#include "curves/Segments.h"

void CurveTable::load(const CurvePreset& preset) {
    const std::size_t count = preset.pointCount;
    const float first = preset.points[0];
    const float last = preset.points[count - 1];
    for (std::size_t j = 0; j < firstPoint; ++j) {
        entries[j] = first;
        // A short curve leaves the last few entries as they were.
        if (count + firstPoint + j < size) entries[count + firstPoint + j] = last;
    }
    for (std::size_t j = 0; j < count && firstPoint + j < size; ++j) entries[firstPoint + j] = preset.points[j];

    const std::size_t middle = (count - 1) / 2;
    // Places the middle point at input 0. For five points and a delta of 0.5 the offset is -(0.5 *
    // 402) = -201 and the scale 2, so input 0 lands on entry 402.
    offset = -(preset.delta * static_cast<float>(middle + firstPoint));
    scale = 1.0f / preset.delta;
}

float CurveTable::sample(InterpolationKind kind, float x) const {
    const float position = (x - offset) * scale;
    const float whole = std::floor(position);
    const float t = position - whole;
    // taps[1] is the entry at or just below x. Nothing is clamped, so x must stay within [-4, 4].
    const float* taps = entries + static_cast<std::ptrdiff_t>(whole) - 1;
    switch (kind) {
        case InterpolationKind::linear: return linearSegment(taps, t);
        case InterpolationKind::bspline: return bsplineSegment(taps, t);
        case InterpolationKind::hermite: return hermiteSegment(taps, t);
    }
    return 0.0f;
}
