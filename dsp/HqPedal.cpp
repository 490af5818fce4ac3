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

}  // namespace

void HqPedal::setSampleRate(float sampleRate) {
    pedal.sampleRate = sampleRate;
    designOversampling(sampleRate, toTwice, twiceAndFour, fromTwice);
    live.design(static_cast<double>(sampleRate));
    liveLatency = live.latency(static_cast<double>(sampleRate));
}

std::uint32_t latencyAt(Quality quality, float sampleRate) {
    if (quality == Quality::original) return 0;
    if (quality == Quality::antiAliased) {
        LiveOversampling live;
        live.design(static_cast<double>(sampleRate));
        return live.latency(static_cast<double>(sampleRate));
    }
    HalfBand toTwice, twiceAndFour;
    NyquistLowPass fromTwice;
    designOversampling(sampleRate, toTwice, twiceAndFour, fromTwice);
    return HqPedal::oversampledLatency(toTwice, twiceAndFour, fromTwice);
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
    warmupLeft = warmupOf(asked);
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

void HqPedal::runBlock(ControlSlot (&controls)[controlPortCount], ControlSlot* quality, LiveLevels& levels,
                       const float* input, float* output, float* driven, std::uint32_t frames) {
    scanControls(pedal, controls);
    float value;
    if (quality != nullptr && quality->changed(value)) setQuality(value);
    processNoted(levels, input, output, driven, frames, pedal.amount, [&] { process(input, output, driven, frames); });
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
