#include "curves/CurveBank.h"

#include "curves/Segments.h"
#include "log/Log.h"

CurveTable& CurveBank::tableFor(InterpolationKind kind) {
    switch (kind) {
        case InterpolationKind::linear: return linearTable;
        case InterpolationKind::bspline: return bsplineTable;
        case InterpolationKind::hermite: return hermiteTable;
    }
    return linearTable;
}

const CurveTable& CurveBank::tableFor(InterpolationKind kind) const {
    return const_cast<CurveBank*>(this)->tableFor(kind);
}

float CurveBank::evaluate(std::size_t index, float x) const {
    const InterpolationKind kind = curvePresets[index].kind;
    return tableFor(kind).sample(kind, x);
}

void CurveBank::select(std::size_t index) {
    const CurvePreset& preset = curvePresets[index];
    tableFor(preset.kind).load(preset);
    // The two lines in one append: a record stays whole however many
    // instances log at once.
    logAlways("%s:\ncontrol points: %d delta:%f", interpolationName(preset.kind), static_cast<int>(preset.pointCount),
              static_cast<double>(preset.delta));

    shaping.tapOffset = -1;
    shaping.segment = bsplineSegment;
    shaping.min = -4.0f;
    shaping.max = 4.0f;
    shaping.scale = 125.0f;
    shaping.render([this, index](float x) { return evaluate(index, x); });
}
