// The processor: its filter setters, the curve change, and the block loop
// that hands each span of the chain to the code built for this CPU. The chain
// itself, stage by stage, is at the head of dsp/ChainSpan.inc.
#include "dsp/DistortionPedal.h"

#include "dsp/ChainPaths.h"
#include "log/Log.h"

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

void DistortionPedal::reset() {
    const CurvePreset& preset = curvePresets[curveIndex];
    curves.load(curveIndex);
    // The two lines in one append: a record stays whole however many
    // instances log at once.
    logAlways("%s:\ncontrol points: %d delta:%f", interpolationName(preset.kind), static_cast<int>(preset.pointCount),
              static_cast<double>(preset.delta));
    curves.render(curveIndex);
}

float DistortionPedal::evaluateCurve(float x) const { return curves.evaluate(curveIndex, x); }

void DistortionPedal::process(const float* input, float* output, float* driven, std::uint32_t frames,
                              ChunkStart chunkStart, void* context) {
    processWith(chosenChainPath(), input, output, driven, frames, chunkStart, context);
}

void DistortionPedal::processWith(const ChainPath& path, const float* input, float* output, float* driven,
                                  std::uint32_t frames, ChunkStart chunkStart, void* context) {
    for (std::uint32_t start = 0; start < frames; start += spanFrames) {
        const std::uint32_t span = frames - start < spanFrames ? frames - start : spanFrames;
        path.processSpan(*this, input + start, output + start, driven + start, span, chunkStart, context);
    }
}
