#include "dsp/HqPedal.h"

#include "dsp/HqChainPaths.h"

namespace {

void designOversampling(float sampleRate, HalfBand& toTwice, HalfBand& twiceAndFour, NyquistLowPass& fromTwice) {
    const double rate = static_cast<double>(sampleRate);
    const double passEdge = oversamplingPassEdge(rate);
    toTwice.design(rate, passEdge);
    // Twice the rate holds the band up to where toTwice stops.
    twiceAndFour.design(2.0 * rate, rate - passEdge);
    fromTwice.design(rate);
}

// In samples at twice the rate: M of toTwice, M / 2 each of the two half
// bands at four times, L of fromTwice less the sample it centres after the
// frame's own (dsp/ChainSpanHq.inc); whole frames, as both M are odd and L
// is odd.
std::uint32_t oversampledLatency(const HalfBand& toTwice, const HalfBand& twiceAndFour,
                                 const NyquistLowPass& fromTwice) {
    return static_cast<std::uint32_t>((toTwice.reach + twiceAndFour.reach + fromTwice.reach - 1) / 2);
}

}  // namespace

void HqPedal::setSampleRate(float sampleRate) {
    pedal.sampleRate = sampleRate;
    designOversampling(sampleRate, toTwice, twiceAndFour, fromTwice);
    compensation.design(compensationFrequency * sampleRate, compensationQ, compensationGainDb, sampleRate);
}

std::uint32_t HqPedal::latencyOf(Quality quality) const {
    return quality == Quality::oversampled ? oversampledLatency(toTwice, twiceAndFour, fromTwice) : 0;
}

std::uint32_t latencyAt(Quality quality, float sampleRate) {
    if (quality != Quality::oversampled) return 0;
    HalfBand toTwice, twiceAndFour;
    NyquistLowPass fromTwice;
    designOversampling(sampleRate, toTwice, twiceAndFour, fromTwice);
    return oversampledLatency(toTwice, twiceAndFour, fromTwice);
}

const float* HqPedal::takeInput(const float* input, std::uint32_t frames) {
    const std::size_t m = latencyOf(Quality::oversampled);
    // The last m inputs so far move to the front: the last span's end, or
    // the history it had when it held fewer than m.
    for (std::size_t k = 0; k < m; ++k) spanInput[k] = spanInput[keptFrames + k];
    for (std::uint32_t k = 0; k < frames; ++k) spanInput[m + k] = input[k];
    keptFrames = frames;
    return spanInput + m;
}

void HqPedal::restart(Quality quality) {
    // The integral of the lookup at 0, where the states start, so that the
    // first step after is a true one.
    const AntiAliasState rest{0.0, integrated.antiderivative(0.0)};
    switch (quality) {
        case Quality::original: break;
        case Quality::antiAliased:
            atRate = rest;
            compensation.s1 = compensation.s2 = 0.0f;
            break;
        case Quality::oversampled:
            atFourTimesTheRate = rest;
            for (float& v : toTwiceHistory) v = 0.0f;
            for (float& v : toFourHistory) v = 0.0f;
            for (float& v : fromFourHistory) v = 0.0f;
            for (float& v : fromTwiceHistory) v = 0.0f;
            break;
    }
}

namespace {

// Frames a shaper runs alone before it fades in: until the one-pole's start
// has died away, or every filter of the oversampling has filled (twice its
// latency).
std::uint32_t warmupOf(Quality quality, std::uint32_t latency) {
    switch (quality) {
        case Quality::original: return 0;
        case Quality::antiAliased: return 16;
        case Quality::oversampled: return 2 * latency + 16;
    }
    return 0;
}

}  // namespace

void HqPedal::setQuality(float portValue) {
    const auto asked = static_cast<Quality>(qualityFromPort(portValue));
    pending = asked;
    if (!started) {
        current = target = asked;
        restart(asked);
        return;
    }
    if (target != current || asked == current) return;  // one change at a time; finishChange takes the next
    target = asked;
    restart(asked);
    warmupLeft = warmupOf(asked, latencyOf(Quality::oversampled));
    faded = 0;
}

void HqPedal::finishChange() {
    if (target == current || warmupLeft > 0 || faded < fadeFrames) return;
    current = target;
    faded = 0;
    if (pending != current) {
        const Quality next = pending;
        pending = current;
        setQuality(static_cast<float>(next));
    }
}

void HqPedal::process(const float* input, float* output, float* driven, std::uint32_t frames) {
    processWith(chosenHqChainPath(), input, output, driven, frames);
}

void HqPedal::processWith(const HqChainPath& path, const float* input, float* output, float* driven,
                          std::uint32_t frames) {
    // The curve changes in the scan, before the block.
    if (integratedRender != pedal.curves.renders) {
        integrated.render(pedal.curves.shaping);
        integratedRender = pedal.curves.renders;
    }
    if (!started) {
        restart(current);
        started = true;
    }
    const bool ticking = !pedal.smoothersAtRest();
    forEachSpan(frames, [&](std::uint32_t start, std::uint32_t span) {
        // Taken before any output is written, as the output may share the
        // input's buffer; at quality 0 too, for a change later.
        const float* in = takeInput(input + start, span);
        if (current == Quality::original && target == Quality::original) {
            path.processSpan(pedal, in, output + start, driven + start, span, ticking);  // the original's own code
        } else {
            path.processHqSpan(*this, in, output + start, driven + start, span, ticking);
        }
        finishChange();
    });
}
