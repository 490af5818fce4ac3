#pragma once

#include <cstdint>

#include "dsp/ControlSlot.h"
#include "dsp/DistortionPedal.h"
#include "ports/Ports.h"

// The record behind the plug-in handle: plain data, taken with malloc and
// filled field by field. One control slot per row of the port table
// (ports/Ports.h), in port order; the processor keeps the smoothers.
struct PedalInstance {
    DistortionPedal* processor;
    const float* audioIn;
    float* audioOut;
    float* drivenOut;
    ControlSlot controls[controlPortCount];

    // Every port unconnected, every control slot unset.
    void initPorts();

    // Stores the buffer of port `index`; an index past the last port changes nothing.
    void connect(std::uint32_t index, void* data);

    // Hands every control that changed to the processor: an immediate one
    // takes effect at once, a smoothed one gets a new target.
    void scanControls();

    // scanControls, then the block in chunks of 16 frames.
    void process(std::uint32_t frames);
};
