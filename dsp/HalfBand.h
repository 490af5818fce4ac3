#pragma once

// The half-band filters of the HQ edition's oversampling: a linear-phase FIR
// of 2 M + 1 taps (M odd) at twice the host's rate, every other tap 0 but the
// centre one, 1/2. Designed for the host's rate with a Kaiser window: flat to
// 20 kHz (or 0.45 of the rate, below 44.4 kHz) within a few thousandths of a
// dB, and at least 100 dB down from the rate less that edge on, so that
// nothing the shaper makes above the host's band folds back into it. One
// filter interpolates up and decimates down; each delays by M samples at the
// doubled rate, so the two by M frames at the host's.
#include <cstddef>

struct HalfBand {
    static constexpr std::size_t largestReach = 127;  // M; the host's rate sets it

    std::size_t reach = 1;  // M, odd
    // The taps beside the centre, h[M - (2 i + 1)] = h[M + 2 i + 1] for i from
    // 0; doubled for the interpolator, whose zeros halve the signal.
    float side[(largestReach + 1) / 2] = {};
    float doubledSide[(largestReach + 1) / 2] = {};

    std::size_t sideTaps() const { return (reach + 1) / 2; }

    void design(double sampleRate);

    // |H| of the prototype at `frequency`, at twice `sampleRate`: for tests.
    double magnitude(double frequency, double sampleRate) const;
};
