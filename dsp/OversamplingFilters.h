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
//
// Quality 1's twofold and fourfold steps are allpass half bands instead,
// short in delay (about four frames in all, AllpassHalfBand).
#include <complex>
#include <cstddef>
#include <cstdint>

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

// A half band of two chains of first-order allpass sections in z^2, the
// elliptic polyphase design (Valenzuela and Constantinides):
//   H(z) = (A0(z^2) + z^-1 A1(z^2)) / 2,  each section (a + z^-2) / (1 + a z^-2),
// A0 of the coefficients a0, a2, ..., A1 of a1, a3, .... As steep as a
// linear-phase half band many times its delay, but its phase is not linear:
// whatever must line up with its output goes through the same sections.
// An interpolator runs the two chains on each input, the first giving the
// even output, the second the odd one; a decimator runs the first on the
// later value of each pair and the second on the earlier one (the odd phase
// of the filtered signal: a sample less delay than the even one).
struct AllpassHalfBand {
    static constexpr std::size_t mostSections = 4;  // per chain

    std::size_t sections = 1;  // per chain: the coefficients are twice as many
    // Section i of both chains, as the four lanes run it: a(2i) twice, then
    // a(2i + 1) twice (a signal and its dry companion in each chain).
    float lanes[mostSections][4] = {};

    // For a signal at `inputRate` flat to `passEdge`, at least `stopDb` down
    // from the rate less that edge on (at twice `inputRate`), with the fewest
    // sections that reach it; at most `most`.
    void design(double inputRate, double passEdge, double stopDb, std::size_t most = mostSections);
    float coefficient(std::size_t index) const { return lanes[index / 2][index % 2 == 0 ? 0 : 2]; }

    // H at `frequency`, the filter running at twice `inputRate`.
    std::complex<double> response(double frequency, double inputRate) const;
};

// What a half band's sections keep in each of the four lanes: the last
// input and output of each.
struct AllpassLanes {
    float in[AllpassHalfBand::mostSections][4] = {};
    float out[AllpassHalfBand::mostSections][4] = {};
};

// An elliptic low-pass at twice the host's rate, for quality 1's last step
// down: a half band there would be only 3 dB down at half the host's rate,
// and let the harmonics just above it fold back into the top of the band.
// Flat within 0.05 dB to 0.43 of the host's rate, 37 dB down at half of it
// and 80 dB from 0.57 on; the same filter at every rate. Four biquads, each
//   y = b0 x + s1,  s1 = (b1 x + s2) - a1 y,  s2 = b2 x - a2 y,
// unity at DC, in the order they run (b1 x + s2 first: the recurrence from
// one output to the next then waits on one product and two sums).
struct EllipticLowPass {
    static constexpr std::size_t sections = 4;
    static constexpr double passEdge = 0.43;  // of the host's rate

    float b0[sections] = {}, b1[sections] = {}, b2[sections] = {}, a1[sections] = {}, a2[sections] = {};

    void design();
    // H at `frequency`, running at twice `sampleRate`.
    std::complex<double> response(double frequency, double sampleRate) const;
};

// What the low-pass's sections keep in each of two lanes.
struct BiquadLanes {
    float s1[EllipticLowPass::sections][2] = {};
    float s2[EllipticLowPass::sections][2] = {};
};

// Quality 1's oversampling at `sampleRate`: to twice the rate and on to four
// times through allpass half bands, flat to the pass edge below, and back
// through the half band at four times and the elliptic low-pass.
struct LiveOversampling {
    static constexpr double passEdge = 19000.0;  // or 0.43 of a lower rate
    // The anti-aliasing at four times the rate averages two values, 0.45 dB
    // off 18 kHz at 44.1 kHz; (-c, 1 + 2 c, -c) after it gives that back to
    // within 0.04 dB (c = 1/8 cancels the droop's second-order term).
    static constexpr float liftSide = 0.125f;
    static constexpr float liftCentre = 1.0f + 2.0f * liftSide;

    AllpassHalfBand twice;  // host's rate -> twice
    AllpassHalfBand four;   // twice <-> four times
    EllipticLowPass down;   // twice -> host's rate
    // Values of four times the rate the pairs wait after the lift, 0 to 3,
    // so that the whole way takes a whole number of frames to within an
    // eighth: then its impulse peaks, and a signal lines up with the
    // original's, at the latency it reports, whatever the measure.
    static constexpr std::uint32_t mostAlignment = 3;
    // The half band at four times needs one section at any rate: its band is
    // at least 0.285 of its rate wide, 69 dB down with two coefficients.
    static constexpr std::size_t mostFourSections = 1;
    std::uint32_t alignment = 0;

    void design(double sampleRate);
    // The response of the whole way there and back for a linear shaper,
    // with the anti-aliasing's average, the lift and the alignment, at
    // `frequency`.
    std::complex<double> response(double frequency, double sampleRate) const;
    // Its delay at 1 kHz, in frames of the host's rate, and that to the
    // nearest whole frame, the latency it reports.
    double delay(double sampleRate) const;
    std::uint32_t latency(double sampleRate) const;
};
