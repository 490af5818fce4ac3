#include "dsp/HqPedal.h"

#include "dsp/ChainPaths.h"

void HqPedal::setSampleRate(float sampleRate) {
    pedal.sampleRate = sampleRate;
    halfBand.design(static_cast<double>(sampleRate));
    compensation.design(compensationFrequency * sampleRate, compensationQ, compensationGainDb, sampleRate);
}

std::uint32_t HqPedal::latencyOf(Quality quality) const {
    return quality == Quality::oversampled ? static_cast<std::uint32_t>(halfBand.reach) : 0;
}

void HqPedal::rememberInput(const float* input, std::uint32_t frames) {
    const std::size_t m = halfBand.reach;
    if (frames >= m) {
        for (std::size_t k = 0; k < m; ++k) dryHistory[k] = input[frames - m + k];
    } else {
        for (std::size_t k = 0; k + frames < m; ++k) dryHistory[k] = dryHistory[k + frames];
        for (std::size_t k = 0; k < frames; ++k) dryHistory[m - frames + k] = input[k];
    }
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
            atTwiceTheRate = rest;
            for (float& v : upHistory) v = 0.0f;
            for (float& v : downHistory) v = 0.0f;
            break;
    }
}

namespace {

// Frames a shaper runs alone before it fades in: until the one-pole's start
// has died away, or both half-band filters have filled.
std::uint32_t warmupOf(Quality quality, std::size_t reach) {
    switch (quality) {
        case Quality::original: return 0;
        case Quality::antiAliased: return 16;
        case Quality::oversampled: return static_cast<std::uint32_t>(2 * reach + 16);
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
    warmupLeft = warmupOf(asked, halfBand.reach);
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
    processWith(chosenChainPath(), input, output, driven, frames);
}

void HqPedal::processWith(const ChainPath& path, const float* input, float* output, float* driven,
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
    for (std::uint32_t start = 0; start < frames; start += spanFrames) {
        const std::uint32_t span = frames - start < spanFrames ? frames - start : spanFrames;
        if (current == Quality::original && target == Quality::original) {
            // The original's own code; the dry history goes on following the
            // input for a change later. Read first: the output may share its buffer.
            rememberInput(input + start, span);
            path.processSpan(pedal, input + start, output + start, driven + start, span, ticking);
        } else {
            path.processHqSpan(*this, input + start, output + start, driven + start, span, ticking);
        }
        finishChange();
    }
}
