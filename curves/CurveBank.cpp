/*
 * Loads preset curves into the control-point table of their interpolation kind and renders the
 * shaping table by sampling that table, so load() must come before evaluate() or render() for the
 * same index.
 */
#include "curves/CurveBank.h"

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

void CurveBank::load(std::size_t index) {
    const CurvePreset& preset = curvePresets[index];
    tableFor(preset.kind).load(preset);
}

void CurveBank::render(std::size_t index) {
    shaping.min = -4.0f;
    shaping.max = 4.0f;
    shaping.scale = 125.0f;
    shaping.render([this, index](float x) { return evaluate(index, x); });
    // Lets users of the shaping table notice that its content has changed.
    ++renders;
}
