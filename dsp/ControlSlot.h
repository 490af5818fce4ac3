#pragma once

// What every boundary (the LV2 instance record, the other formats) hands the
// processor its controls through: one slot per row of the port table, read
// once per block before the audio, so that a value the host changes while a
// block runs waits for the next one, in every format alike.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "dsp/DistortionPedal.h"
#include "ports/Ports.h"

// One control: the host's value (a port buffer, or a boundary's own copy)
// and the last value the scan saw there.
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

namespace controlScan {
// One row of the scan; the rows are unrolled at compile time, in port order,
// so each control costs one comparison when nothing changed.
template <std::size_t... Row>
inline void scanRows(DistortionPedal& processor, ControlSlot* slots, std::index_sequence<Row...>) {
    float value;
    ((slots[Row].changed(value) ? processor.setControl<Row>(value) : void()), ...);
}
}  // namespace controlScan

// Hands every control that changed to the processor: an immediate one takes
// effect at once, a smoothed one gets a new target.
inline void scanControls(DistortionPedal& processor, ControlSlot (&slots)[controlPortCount]) {
    controlScan::scanRows(processor, slots, std::make_index_sequence<controlPortCount>{});
}
