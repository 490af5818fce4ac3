#pragma once

#include <cstddef>
#include <cstdint>

#include "curves/CurvePresets.h"
#include "curves/CurveTable.h"
#include "curves/ShapingTable.h"

// The curve tables of one shaper: the rendered shaping table and one
// control-point table per interpolation kind. A table keeps its content until
// a curve of its own kind is loaded into it.
struct CurveBank {
    ShapingTable shaping;
    CurveTable linearTable;
    CurveTable bsplineTable;
    CurveTable hermiteTable;
    std::uint64_t renders = 0;  // counts the shaping table's renders, for what is made from it

    CurveTable& tableFor(InterpolationKind kind);
    const CurveTable& tableFor(InterpolationKind kind) const;

    // Built-in curve `index` (below curvePresetCount) at input x, by its own
    // interpolation; only valid once that curve is loaded.
    float evaluate(std::size_t index, float x) const;

    // Loads curve `index` into the table of its kind; the other two keep theirs.
    void load(std::size_t index);

    // Renders the shaping table from curve `index`, which must be loaded.
    void render(std::size_t index);
};
