#pragma once

// The DPF plug-in's parameters: the HQ edition's controls (ports/Ports.h,
// hqControls) in port order, the quality last of them, then the host's
// bypass. A parameter's index is its row; its LV2 port index is that plus
// the first control port's, the quality's qualityPortIndex.
#include <cstddef>
#include <cstdint>

#include "ports/Ports.h"

constexpr std::uint32_t bypassParameter = static_cast<std::uint32_t>(mostControls);
constexpr std::uint32_t parameterCount = bypassParameter + 1;

// The LV2 port a parameter stands for, and back; bypassParameter for a port
// that has no parameter.
constexpr std::uint32_t portOfParameter(std::uint32_t index) {
    return static_cast<std::uint32_t>(hqControls[index].port);
}
constexpr std::uint32_t parameterOfPort(std::uint32_t port) {
    for (std::uint32_t row = 0; row < mostControls; ++row)
        if (static_cast<std::uint32_t>(hqControls[row].port) == port) return row;
    return bypassParameter;
}

// A stepped control's steps (each labelled as the UI reads it, valueText in
// ui/Control.h: the curve's number and name, the quality's name, as the
// Turtle's scale points read).
inline std::size_t stepCount(const ControlPort& control) {
    return static_cast<std::size_t>(control.maximum - control.minimum) + 1;
}
