#include "plugin/Controls.h"

#include <cstring>
#include <limits>

#include "curves/CurvePresets.h"

namespace {

// A quiet NaN with a payload of its own.
constexpr std::uint32_t unsetBits = 0x7FC0'0001u;

}  // namespace

WatchedControl unsetWatchedControl() {
    float unset;
    std::memcpy(&unset, &unsetBits, sizeof unset);
    return WatchedControl{nullptr, unset};
}

bool WatchedControl::isUnset() const {
    std::uint32_t bits;
    std::memcpy(&bits, &last, sizeof bits);
    return bits == unsetBits;
}

std::uint64_t curveIndexFromPort(float value) {
    constexpr auto lastCurve = static_cast<float>(curvePresetCount - 1);
    // Negative values and NaN select the first curve, anything past the list
    // (infinity included) the last; the conversion only sees 0 to 25.
    if (!(value >= 0.0f)) return 0;
    if (value >= lastCurve) return curvePresetCount - 1;
    return static_cast<std::uint64_t>(value);
}
