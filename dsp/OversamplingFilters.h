#pragma once

// The filters of the HQ edition's fourfold oversampling, linear-phase FIRs
// designed with a Kaiser window when the rate is set:
//
//   host's rate -> twice    HalfBand, flat to the pass edge (20 kHz, or 0.45
//                           of the rate below 44.4 kHz), 100 dB down from the
//                           rate less that edge on
//   twice <-> four times    HalfBand, flat to that stop edge, 100 dB down
//                           from twice the rate less it: short, as the band
//                           above the signal is wide there
//   twice -> host's rate    NyquistLowPass, flat to the pass edge and 90 dB
//                           down from half the host's rate on. A half band
//                           would be only 6 dB down at half the rate and fold
//                           the shaper's harmonics just above it back into
//                           the top of the band.
#include <cstddef>

// A half band: 2 M + 1 taps (M odd) at twice its input's rate, every other
// tap 0 but the centre one, 1/2. One filter interpolates up and decimates
// down; each delays by M samples of the doubled rate.
struct HalfBand {
    static constexpr std::size_t largestReach = 127;  // M; the rate sets it

    std::size_t reach = 1;  // M, odd
    // The taps beside the centre, h[M - (2 i + 1)] = h[M + 2 i + 1] for i from
    // 0; doubled for the interpolator, whose zeros halve the signal.
    float side[(largestReach + 1) / 2] = {};
    float doubledSide[(largestReach + 1) / 2] = {};

    std::size_t sideTaps() const { return (reach + 1) / 2; }

    // For a signal at `inputRate` flat to `passEdge`, interpolated to twice
    // that rate or decimated from it.
    void design(double inputRate, double passEdge);

    // |H| at `frequency`, the filter running at twice `inputRate`: for tests.
    double magnitude(double frequency, double inputRate) const;
};

// 2 L + 1 taps (L odd) at twice the host's rate, all of them in use; delays
// by L samples of the doubled rate.
struct NyquistLowPass {
    static constexpr std::size_t largestReach = 127;  // L; the rate sets it

    std::size_t reach = 1;              // L, odd
    float taps[largestReach + 1] = {};  // h[L - k] = h[L + k] = taps[k]

    void design(double sampleRate);  // the host's

    // |H| at `frequency`, the filter running at twice `sampleRate`: for tests.
    double magnitude(double frequency, double sampleRate) const;
};

// The band the oversampling keeps flat at the host's rate.
double oversamplingPassEdge(double sampleRate);
