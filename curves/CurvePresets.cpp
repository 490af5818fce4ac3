/*
 * Gives an interpolation kind its printable name, falling back to linear for values outside the
 * enum.
 */
#include "curves/CurvePresets.h"

const char* interpolationName(InterpolationKind kind) {
    switch (kind) {
        case InterpolationKind::linear: return "linear";
        case InterpolationKind::bspline: return "bspline";
        case InterpolationKind::hermite: return "hermite";
    }
    return "linear";
}
