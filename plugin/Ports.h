#pragma once

#include <cstdint>

// Port indices; the names are the port symbols of the plug-in description.
enum class Port : std::uint32_t {
    in,
    out,
    driven,
    drive,
    pre_gain,
    pre_freq,
    pre_q,
    level,
    bias,
    mix,
    band,
    curve,
    post1_gain,
    post1_freq,
    post1_q,
    post2_gain,
    post2_freq,
    post2_q,
    post3_gain,
    post3_freq,
    post3_q,
    count,
};

constexpr std::uint32_t portCount = static_cast<std::uint32_t>(Port::count);
static_assert(portCount == 21, "the plug-in description declares 21 ports");
