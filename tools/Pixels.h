#pragma once

// Whether two 0xRRGGBB pixels differ as a person would see it: a channel
// more than a font's anti-aliasing (or a redraw's) apart.
#include <cstdint>

constexpr int pixelChannelReach = 48;

inline bool pixelsApart(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > pixelChannelReach || difference < -pixelChannelReach) return true;
    }
    return false;
}
