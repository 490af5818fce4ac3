#pragma once

// What the UI shows of the running instance, from the levels it takes at
// each idle call (dsp/LiveLevels.h): input and output meters in dBFS that
// fall back at 20 dB a second, each with its peak held for 1.5 s and a clip
// mark held for 1 s after a peak above 0 dBFS; the range the driven signal
// swept over the last 50 ms; the band term's weight in use. No display.
#include <array>
#include <cstddef>

#include "dsp/LiveLevels.h"

class LiveView {
public:
    static constexpr double spanSeconds = 0.05;
    static constexpr double holdSeconds = 1.5;
    static constexpr double clipSeconds = 1.0;
    static constexpr float fallDbPerSecond = 20.0f;
    static constexpr float floorDb = -60.0f;  // the meters' bottom: silence

    struct Meter {
        float levelDb = floorDb;
        float heldDb = floorDb;
        bool clipped = false;

        double heldAt = -1e9, clippedAt = -1e9;
    };

    // `taken` at `now` (seconds, any origin); true when what is shown changed.
    bool take(const LiveLevels::Taken& taken, double now);

    const Meter& input() const { return in; }
    const Meter& output() const { return out; }
    // The driven signal's range over the last spanSeconds; false before any
    // block was noted, or after none for that long.
    bool span(float& low, float& high) const;
    float bandWeight() const { return band; }
    bool noted() const { return anyNoted; }

private:
    struct Swept {
        double at;
        float low, high;
    };

    Meter in, out;
    std::array<Swept, 16> swept{};  // the newest last taken, round
    std::size_t sweptCount = 0, newest = 0;
    double lastTake = 0;
    float band = 1.0f;
    bool anyNoted = false;
    bool started = false;
};
