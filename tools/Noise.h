#pragma once

#include <cstdint>

// A fixed pseudo-random sequence, uniform in [-0.5, 0.5): a linear
// congruential generator, so the same seed gives the same noise on every
// machine. Its values have 24 significant bits and are exact as floats.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}

    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }

private:
    std::uint32_t state;
};
