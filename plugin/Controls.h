#pragma once

#include <cstdint>

// A control port that moves its value toward the port by at most `step` per
// tick, one tick every `period` chunks.
struct SmoothedControl {
    const float* port;
    std::uint64_t period;
    std::uint64_t counter;
    float target;  // also the last port value seen, after the port's transform
    float current;
    float step;

    // True when current moved; it never passes the target.
    bool tick();
};

// A control port applied at once when its value differs from the last seen.
struct WatchedControl {
    const float* port;
    float last;

    // Reads the port once; true (and remembers it) when it differs from last.
    bool changed(float& value);
};

constexpr SmoothedControl smoothedControl(float target, float current, float step) {
    return SmoothedControl{nullptr, 1, 0, target, current, step};
}

// A NaN never compares equal, so the first scan sees every port as changed.
WatchedControl unsetWatchedControl();

// 10^(dB/20) with the exponent formed in single precision and the power in double.
float decibelsToFactor(float decibels);

struct MixWeights {
    float dry;
    float wet;
};

// Equal-power weights: -100 the input only, 0 both at 0.7071, 100 processed only.
MixWeights mixWeights(float mix);

// The curve port's float as an index that always names a built-in curve.
std::uint64_t curveIndexFromPort(float value);
