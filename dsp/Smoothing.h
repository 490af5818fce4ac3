#pragma once

// The smoothed controls' side in the processor: one Smoother per smoothed
// row of the port table, in port order, with the steps and start values the
// table gives.
#include <array>
#include <cstddef>

#include "ports/Ports.h"

// Moves `current` toward `target` by at most `step` per tick, one tick per
// 16-frame chunk. It never passes the target, and its last step lands on it.
struct Smoother {
    float target;  // also the last port value seen, after the port's transform
    float current;
    float step;

    // True when current moved.
    bool tick() {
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

    bool atRest() const { return current == target; }
};

constexpr std::size_t countSmoothedRows() {
    std::size_t count = 0;
    for (const ControlPort& control : controlPorts) count += control.smoothed() ? 1 : 0;
    return count;
}
constexpr std::size_t smoothedControlCount = countSmoothedRows();

// The row of the port table that each smoother serves.
constexpr std::array<std::size_t, smoothedControlCount> smoothedRows = [] {
    std::array<std::size_t, smoothedControlCount> rows{};
    std::size_t next = 0;
    for (std::size_t row = 0; row < controlPortCount; ++row)
        if (controlPorts[row].smoothed()) rows[next++] = row;
    return rows;
}();

// The smoother of a row of the port table; smoothedControlCount for an
// immediate row.
constexpr std::size_t smootherOf(std::size_t row) {
    for (std::size_t smoother = 0; smoother < smoothedControlCount; ++smoother)
        if (smoothedRows[smoother] == row) return smoother;
    return smoothedControlCount;
}

using Smoothers = std::array<Smoother, smoothedControlCount>;

// A new processor's smoothers: the start values of the table.
constexpr Smoothers startingSmoothers() {
    Smoothers smoothers{};
    for (std::size_t s = 0; s < smoothedControlCount; ++s) {
        const Smoothing& start = controlPorts[smoothedRows[s]].smoothing;
        smoothers[s] = Smoother{start.startTarget, start.startCurrent, start.step};
    }
    return smoothers;
}
