#pragma once

// Design triple of one peaking section.
struct PeakParams {
    float frequency;  // Hz
    float q;          // stored as given, even when <= 0
    float gainDb;
};

// Second-order peaking (bell) section in transposed direct form II.
// b1 always equals a1 for this design, so one word holds both.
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

    float process(float x) {
        const float y = s1 + b0 * x;
        s1 = s2 + a1 * (x - y);
        s2 = b2 * x - a2 * y;
        return y;
    }
};
