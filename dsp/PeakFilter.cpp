#include "dsp/PeakFilter.h"

#include <cmath>
#include <complex>
#include <limits>

#include "dsp/Numbers.h"

namespace {

// The bilinear transform maps 0 and half the sample rate onto the unit circle:
// a design at or beyond either end has a pole on or outside it. Near 0 the
// single-precision coefficients lose the margin that keeps the low pole inside
// (it goes below about 0.8e-4 of the rate), so the floor sits just above that:
// 4.8 Hz at 48 kHz. 0.49 of the rate keeps the prewarped tangent finite.
constexpr float lowestFraction = 1e-4f;
constexpr float highestFraction = 0.49f;

// The ports declare +/-24 dB and Q 0.05 to 10. Past these much wider bounds
// (values no host should send) the section's coefficients stop being finite or
// its poles reach the unit circle in single precision, and a non-finite
// coefficient would poison the states for good.
constexpr float largestGainDb = 30.0f;
constexpr float smallestQ = 0.01f;
constexpr float largestQ = 50.0f;

float boundedGain(float gainDb) {
    if (gainDb != gainDb) return 0.0f;
    return gainDb < -largestGainDb ? -largestGainDb : (gainDb > largestGainDb ? largestGainDb : gainDb);
}

float stableFrequency(float frequency, float sampleRate) {
    const float lowest = lowestFraction * sampleRate;
    const float highest = highestFraction * sampleRate;
    if (!(frequency > lowest)) return lowest;  // NaN included
    if (frequency > highest) return highest;
    return frequency;
}

}  // namespace

bool designableRate(float sampleRate) {
    // Below that the frequency clamp's lower end flushes to 0 and a design
    // there puts its poles on the unit circle.
    return std::isfinite(sampleRate) && sampleRate > 0.0f && std::isnormal(lowestFraction * sampleRate);
}

bool usableSampleRate(double sampleRate) {
    // Compared in double first, so that a nonsense rate is refused before any
    // conversion (which would overflow) is made.
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0 &&
          sampleRate <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;
    return designableRate(static_cast<float>(sampleRate));
}

PeakCoefficients designPeak(float frequency, float q, float gainDb, float sampleRate) {
    gainDb = boundedGain(gainDb);
    const float magnitude = std::pow(10.0f, static_cast<float>(static_cast<double>(std::fabs(gainDb)) * 0.05));
    const float ratioToRate = stableFrequency(frequency, sampleRate) / sampleRate;
    const float k = std::tan(static_cast<float>(static_cast<double>(ratioToRate) * pi));

    // A Q of 0 or less (or not a number) is a very wide band.
    float reciprocalQ = 100.0f;
    if (!(q > 0.0f)) {
        q = 0.01f;
    } else {
        q = q < smallestQ ? smallestQ : (q > largestQ ? largestQ : q);
        reciprocalQ = 1.0f / q;
    }
    const float magnitudeOverQ = magnitude / q;

    const float kk = k * k;
    const float s = kk + 1.0f;
    const float d = (kk - 1.0f) + (kk - 1.0f);
    const float p1 = s + k * reciprocalQ;
    const float m1 = s - k * reciprocalQ;
    const float pv = s + k * magnitudeOverQ;
    const float mv = s - k * magnitudeOverQ;

    if (gainDb >= 0.0f) {
        const float n = 1.0f / p1;
        return PeakCoefficients{n * pv, n * d, n * mv, n * m1};
    }
    const float n = 1.0f / pv;
    return PeakCoefficients{n * p1, n * d, n * m1, n * mv};
}

double peakMagnitude(const PeakCoefficients& c, double frequency, double sampleRate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * frequency / sampleRate);
    const auto b0 = static_cast<double>(c.b0), a1 = static_cast<double>(c.a1);
    const auto b2 = static_cast<double>(c.b2), a2 = static_cast<double>(c.a2);
    return std::abs((b0 + a1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1));
}

void PeakFilter::design(float frequency, float q, float gainDb, float sampleRate) {
    const PeakCoefficients c = designPeak(frequency, q, gainDb, sampleRate);
    b0 = c.b0;
    a1 = c.a1;
    b2 = c.b2;
    a2 = c.a2;
}
