#include "plugin/Controls.h"

#include <limits>

#include "curves/CurvePresets.h"

WatchedControl unsetWatchedControl() { return WatchedControl{nullptr, std::numeric_limits<float>::quiet_NaN()}; }

std::uint64_t curveIndexFromPort(float value) {
    constexpr auto lastCurve = static_cast<float>(curvePresetCount - 1);
    // Negative values and NaN select the first curve, anything past the list
    // (infinity included) the last; the conversion only sees 0 to 25.
    if (!(value >= 0.0f)) return 0;
    if (value >= lastCurve) return curvePresetCount - 1;
    return static_cast<std::uint64_t>(value);
}
