#include "dsp/DistortionPedal.h"

#include <algorithm>

PeakParams& DistortionPedal::filterParams(int k) {
    switch (k) {
        case 1: return filter1Params;
        case 2: return filter2Params;
        case 3: return filter3Params;
        default: return filter4Params;
    }
}

PeakFilter& DistortionPedal::filter(int k) {
    switch (k) {
        case 1: return filter1;
        case 2: return filter2;
        case 3: return filter3;
        default: return filter4;
    }
}

void DistortionPedal::redesign(int k) {
    const PeakParams& params = filterParams(k);
    filter(k).design(params.frequency, params.q, params.gainDb, sampleRate);
}

void DistortionPedal::setFilterFrequency(int k, float frequency) {
    filterParams(k).frequency = frequency;
    redesign(k);
}

void DistortionPedal::setFilterQ(int k, float q) {
    filterParams(k).q = q;
    redesign(k);
}

void DistortionPedal::setFilterGain(int k, float gainDb) {
    filterParams(k).gainDb = gainDb;
    redesign(k);
}

void DistortionPedal::processChunk(const float* input, float* output, float* driven, std::uint32_t frames) {
    // A host may connect an output to the same buffer as the input: take the
    // chunk's input first, so both the filter and the dry term see it.
    float dryInput[chunkFrames];
    std::copy(input, input + frames, dryInput);

    float v[chunkFrames];
    for (std::uint32_t k = 0; k < frames; ++k) v[k] = bias + gain * filter1.process(dryInput[k]);
    std::copy(v, v + frames, driven);

    for (std::uint32_t k = 0; k < frames; ++k) v[k] = shaping.lookup(v[k]);
    for (std::uint32_t k = 0; k < frames; ++k) v[k] = filter2.process(v[k]);
    for (std::uint32_t k = 0; k < frames; ++k) v[k] = filter3.process(v[k]);
    for (std::uint32_t k = 0; k < frames; ++k) v[k] = filter4.process(v[k]);

    // Roll-off low-pass a, then the band term d between two further low-passes.
    float rolled[chunkFrames];
    float band[chunkFrames];
    float a = rolloffState;
    float b = bandUpperState;
    float e = bandLowerState;
    for (std::uint32_t k = 0; k < frames; ++k) {
        a = v[k] + rolloffCoeff * (a - v[k]);
        b = a + bandUpperCoeff * (b - a);
        const float d = bandLowerCoeff * (e - b);
        e = b + d;
        rolled[k] = a;
        band[k] = d;
    }
    rolloffState = a;
    bandUpperState = b;
    bandLowerState = e;

    const float wetLevel = wet * level;
    for (std::uint32_t k = 0; k < frames; ++k) v[k] = dry * dryInput[k] + wetLevel * (rolled[k] - amount * band[k]);

    // The DC blocker's low-pass is clamped to [-1, 1]: larger offsets pass
    // through beyond magnitude 1. A NaN (from a level or mix control that is
    // not a number) counts as 0 here, or it would stay in the state for good.
    float s = dcState;
    for (std::uint32_t k = 0; k < frames; ++k) {
        const float t = v[k] + dcCoeff * (s - v[k]);
        s = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : (t == t ? t : 0.0f));
        output[k] = v[k] - s;
    }
    dcState = s;
}
