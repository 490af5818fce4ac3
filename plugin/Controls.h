#pragma once

#include <cstdint>
#include <limits>

// One control port of the instance record: the host's buffer and the last
// value the scan saw there.
struct ControlSlot {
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

// A slot before the first scan: unconnected, and `last` a NaN that no scan
// stores, so that the first scan sees every port as changed, even one that
// holds a NaN.
ControlSlot unsetControlSlot();
