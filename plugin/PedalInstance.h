#pragma once

#include <cstdint>

#include "dsp/DistortionPedal.h"
#include "plugin/Controls.h"

// The record behind the plug-in handle: plain data, taken with malloc and
// filled field by field. Control slots in port order; the table in
// ports/Ports.h says which ports are smoothed and how.
struct PedalInstance {
    DistortionPedal* processor;
    double sampleRate;
    const float* audioIn;
    float* audioOut;
    float* drivenOut;
    SmoothedControl gainControl;
    SmoothedControl filter1GainControl;
    WatchedControl filter1FrequencyControl;
    WatchedControl filter1QControl;
    SmoothedControl levelControl;
    WatchedControl biasControl;
    SmoothedControl mixControl;
    SmoothedControl amountControl;
    WatchedControl curveControl;
    WatchedControl filter2GainControl;
    WatchedControl filter2FrequencyControl;
    WatchedControl filter2QControl;
    WatchedControl filter3GainControl;
    WatchedControl filter3FrequencyControl;
    WatchedControl filter3QControl;
    WatchedControl filter4GainControl;
    WatchedControl filter4FrequencyControl;
    WatchedControl filter4QControl;

    // Creation values of every control slot; ports stay unconnected.
    void initControls();

    // Stores the buffer of port `index`; an index past the last port changes nothing.
    void connect(std::uint32_t index, void* data);

    // Applies every immediate control that changed and retargets the smoothers.
    void scanControls();

    // Moves each smoother one step and applies the values that moved.
    void tickSmoothers();

    // scanControls, then the block in chunks of 16 frames.
    void process(std::uint32_t frames);
};
