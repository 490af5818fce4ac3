#pragma once

// Design triple of one peaking section.
struct PeakParams {
    float frequency;  // Hz
    float q;          // stored as given, even when <= 0
    float gainDb;
};

// H(z) = (b0 + a1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2): this design makes
// b1 equal a1, so one word holds both.
struct PeakCoefficients {
    float b0;
    float a1;
    float b2;
    float a2;
};

// The peaking (bell) design from frequency, Q and gain at a sample rate. Any
// input gives finite coefficients and poles inside the unit circle.
PeakCoefficients designPeak(float frequency, float q, float gainDb, float sampleRate);

// Whether designs at this rate hold: a positive, finite rate whose lowest
// design frequency (a small fraction of it) is still a normal float.
bool designableRate(float sampleRate);
// Whether the host's rate is one the filters can be designed at once it is a
// float: positive and finite, and not so small that the designs fail.
bool usableSampleRate(double sampleRate);

// |H| at `frequency`, in double precision: what a response drawing or a check
// of the design reads.
double peakMagnitude(const PeakCoefficients& coefficients, double frequency, double sampleRate);

// Second-order peaking section in transposed direct form II.
struct PeakFilter {
    // A section nobody has designed yet: numerator equals denominator, unity gain.
    float b0 = 1.0f;
    float a1 = -1.8153179f;
    float b2 = 0.8309822f;
    float a2 = 0.8309822f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    // Replaces the coefficients; the states carry on.
    void design(float frequency, float q, float gainDb, float sampleRate);

    PeakCoefficients coefficients() const { return PeakCoefficients{b0, a1, b2, a2}; }

    // Always inlined: the chain is built for more than one processor, and an
    // out-of-line copy built for one could be linked into another's code.
    inline __attribute__((always_inline)) float process(float x) {
        const float y = s1 + b0 * x;
        s1 = s2 + a1 * (x - y);
        s2 = b2 * x - a2 * y;
        return y;
    }
};
