#include "plugin/Controls.h"

#include <cmath>
#include <limits>

#include "curves/CurvePresets.h"

bool SmoothedControl::tick() {
    if (++counter < period) return false;
    counter = 0;
    if (current == target) return false;
    if (current < target) {
        const float next = current + step;
        current = next < target ? next : target;
    } else {
        const float next = current - step;
        current = next > target ? next : target;
    }
    return true;
}

bool WatchedControl::changed(float& value) {
    value = *port;
    if (value == last) return false;
    last = value;
    return true;
}

WatchedControl unsetWatchedControl() { return WatchedControl{nullptr, std::numeric_limits<float>::quiet_NaN()}; }

float decibelsToFactor(float decibels) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels * 0.05f)));
}

MixWeights mixWeights(float mix) {
    constexpr double quarterPi = 3.14159265358979323846 / 4.0;
    const auto theta = static_cast<float>(static_cast<double>(mix * 0.01f) * quarterPi);
    float sine;
    float cosine;
    sincosf(theta, &sine, &cosine);
    return MixWeights{(cosine - sine) * 0.70710677f, (cosine + sine) * 0.70710677f};
}

std::uint64_t curveIndexFromPort(float value) {
    constexpr auto lastCurve = static_cast<float>(curvePresetCount - 1);
    // Negative values and NaN select the first curve, anything past the list
    // (infinity included) the last; the conversion only sees 0 to 25.
    if (!(value >= 0.0f)) return 0;
    if (value >= lastCurve) return curvePresetCount - 1;
    return static_cast<std::uint64_t>(value);
}
