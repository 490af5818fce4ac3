/*
 * Turns the levels taken at each call into what the meters and the swept range show. take moves
 * both meters, notes the driven range in a ring of 16 and reports whether anything changed; span
 * then reads the ring back. Ages in span count from the last take, not from the moment of asking,
 * so take has to keep being called.
 */
#include "ui/LiveView.h"

#include <algorithm>
#include <cmath>

namespace {

float decibels(float peak) { return peak > 0.0f ? 20.0f * std::log10(peak) : -1e9f; }

// One meter at `now`, `elapsed` after the take before; true when it moved.
bool update(LiveView::Meter& m, float peak, double now, double elapsed) {
    const LiveView::Meter before = m;
    const float peakDb = std::max(decibels(peak), LiveView::floorDb);
    const float fallen = m.levelDb - LiveView::fallDbPerSecond * static_cast<float>(elapsed);
    m.levelDb = std::max({peakDb, fallen, LiveView::floorDb});
    if (peakDb >= m.heldDb || now - m.heldAt > LiveView::holdSeconds) {
        // An expired hold drops to the falling bar, not below it.
        m.heldDb = std::max(peakDb, m.levelDb);
        m.heldAt = now;
    }
    if (peak > 1.0f) m.clippedAt = now;
    m.clipped = now - m.clippedAt < LiveView::clipSeconds;
    return m.levelDb != before.levelDb || m.heldDb != before.heldDb || m.clipped != before.clipped;
}

}  // namespace

bool LiveView::take(const LiveLevels::Taken& taken, double now) {
    const double elapsed = started ? std::max(0.0, now - lastTake) : 0.0;
    started = true;
    lastTake = now;
    bool changed = update(in, taken.inputPeak, now, elapsed);
    // update stands first so that the output's meter moves even when the input's has already
    // changed.
    changed = update(out, taken.outputPeak, now, elapsed) || changed;
    if (taken.records > 0 && taken.drivenLowest <= taken.drivenHighest) {
        newest = (newest + 1) % swept.size();
        swept[newest] = Swept{now, taken.drivenLowest, taken.drivenHighest};
        sweptCount = std::min(sweptCount + 1, swept.size());
        anyNoted = true;
        changed = true;
    }
    if (taken.records > 0 && taken.bandWeight != band) {
        band = taken.bandWeight;
        changed = true;
    }
    return changed;
}

bool LiveView::span(float& low, float& high) const {
    if (sweptCount == 0 || lastTake - swept[newest].at > spanSeconds) return false;
    low = swept[newest].low;
    high = swept[newest].high;
    // From newest to oldest, so the first entry older than 50 ms ends the search.
    for (std::size_t k = 1; k < sweptCount; ++k) {
        const Swept& s = swept[(newest + swept.size() - k) % swept.size()];
        if (lastTake - s.at > spanSeconds) break;
        low = std::min(low, s.low);
        high = std::max(high, s.high);
    }
    return true;
}
