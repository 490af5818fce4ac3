// The processor's curve operations: load the selected preset, log it, render.
#include "curves/Segments.h"
#include "dsp/DistortionPedal.h"
#include "plugin/Log.h"

CurveTable& DistortionPedal::tableFor(InterpolationKind kind) {
    switch (kind) {
        case InterpolationKind::linear: return linearTable;
        case InterpolationKind::bspline: return bsplineTable;
        case InterpolationKind::hermite: return hermiteTable;
    }
    return linearTable;
}

const CurveTable& DistortionPedal::tableFor(InterpolationKind kind) const {
    // The cast lets both overloads share one switch; the other overload only picks a member and
    // changes nothing.
    return const_cast<DistortionPedal*>(this)->tableFor(kind);
}

float DistortionPedal::evaluateCurve(float x) const {
    const InterpolationKind kind = curvePresets[curveIndex].kind;
    return tableFor(kind).sample(kind, x);
}

void DistortionPedal::reset() {
    const CurvePreset& preset = curvePresets[curveIndex];
    // Must come before the render below, which samples this table through evaluateCurve().
    // curveIndex has to be below curvePresetCount, as it is not checked here.
    tableFor(preset.kind).load(preset);
    logAlways("%s:", interpolationName(preset.kind));
    logAlways("control points: %d delta:%f", static_cast<int>(preset.pointCount), static_cast<double>(preset.delta));

    shaping.tapOffset = -1;
    shaping.segment = bsplineSegment;
    shaping.min = -4.0f;
    shaping.max = 4.0f;
    // Entries per unit of input: the range from -4 to 4 makes 8 * 125 = 1000 steps.
    shaping.scale = 125.0f;
    shaping.render([this](float x) { return evaluateCurve(x); });
}
