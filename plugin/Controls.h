#pragma once

#include <cstdint>
#include <limits>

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
    bool tick() {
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

    // A change only sets the target; the next tick moves toward it.
    void retarget(float value) {
        if (value != target) target = value;
    }
};

// A control port applied at once when its value differs from the last seen.
struct WatchedControl {
    const float* port;
    float last;

    // Reads the port once; true (and remembers it) when it differs from last.
    // A NaN differs from itself, but a port held at NaN has not changed: a NaN
    // is remembered as the one quiet NaN, which the unset mark is not.
    bool changed(float& value) {
        value = *port;
        if (value == last) return false;
        if (value != value) {
            if (last != last && !isUnset()) return false;
            last = std::numeric_limits<float>::quiet_NaN();
            return true;
        }
        last = value;
        return true;
    }

    bool isUnset() const;
};

constexpr SmoothedControl smoothedControl(float target, float current, float step) {
    return SmoothedControl{nullptr, 1, 0, target, current, step};
}

// `last` before the first scan: a NaN that no scan stores, so that the first
// scan sees every port as changed, even one that holds a NaN.
WatchedControl unsetWatchedControl();

// The curve port's float as an index that always names a built-in curve.
std::uint64_t curveIndexFromPort(float value);
