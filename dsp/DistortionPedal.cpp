// The processor: its filter setters, the curve change, and the block loop
// that hands each span of the chain to the code built for this CPU. The chain
// itself, stage by stage, is at the head of dsp/ChainSpan.inc.
#include "dsp/DistortionPedal.h"

#include "dsp/ChainPaths.h"
#include "dsp/Gains.h"
#include "log/Log.h"

namespace {

// The chain reads the post filters' coefficients once per span: the ticks
// between its chunks may move filter 1 only.
constexpr bool onlyFilterOneIsSmoothed() {
    for (const ControlPort& control : controlPorts) {
        const bool filterSetting = control.role == ControlRole::filterFrequency ||
                                   control.role == ControlRole::filterQ || control.role == ControlRole::filterGain;
        if (filterSetting && control.smoothed() && control.filter != 1) return false;
    }
    return true;
}
static_assert(onlyFilterOneIsSmoothed(), "a smoothed post filter would change within a span");

}  // namespace

void DistortionPedal::applyNow(const ControlPort& control, float value) {
    switch (control.role) {
        case ControlRole::filterFrequency: setFilterFrequency(control.filter, value); break;
        case ControlRole::filterQ: setFilterQ(control.filter, value); break;
        case ControlRole::filterGain: setFilterGain(control.filter, value); break;
        case ControlRole::bias: bias = value; break;
        case ControlRole::curve:
            // Compared as a float: 3.0 to 3.5 reloads curve 3.
            curveIndex = curveIndexFromPort(value);
            reset();
            break;
        default: break;
    }
}

void DistortionPedal::applyStep(const ControlPort& control, float value) {
    switch (control.role) {
        case ControlRole::driveGain: gain = decibelsToFactor(value); break;
        case ControlRole::filterGain: setFilterGain(control.filter, value); break;
        case ControlRole::outputLevel: level = decibelsToFactor(value); break;
        case ControlRole::mix: {
            const MixWeights weights = mixWeights(value);
            dry = weights.dry;
            wet = weights.wet;
            break;
        }
        case ControlRole::bandAmount: amount = value; break;
        default: break;
    }
}

void DistortionPedal::tickSmoothers() {
    for (std::size_t s = 0; s < smoothedControlCount; ++s) {
        if (smoothers[s].tick()) applyStep(controlPorts[smoothedRows[s]], smoothers[s].current);
    }
}

bool DistortionPedal::smoothersAtRest() const {
    for (const Smoother& smoother : smoothers)
        if (!smoother.atRest()) return false;
    return true;
}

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
    logAlwaysTo(logSink, "%s:\ncontrol points: %d delta:%f", interpolationName(preset.kind),
                static_cast<int>(preset.pointCount), static_cast<double>(preset.delta));
    curves.render(curveIndex);
}

float DistortionPedal::evaluateCurve(float x) const { return curves.evaluate(curveIndex, x); }

void DistortionPedal::process(const float* input, float* output, float* driven, std::uint32_t frames) {
    processWith(chosenChainPath(), input, output, driven, frames);
}

void DistortionPedal::processWith(const ChainPath& path, const float* input, float* output, float* driven,
                                  std::uint32_t frames) {
    // Targets change only between blocks: smoothers all at rest now stay so
    // for the whole block, and the block runs without ticks.
    const bool ticking = !smoothersAtRest();
    forEachSpan(frames, [&](std::uint32_t start, std::uint32_t span) {
        path.processSpan(*this, input + start, output + start, driven + start, span, ticking);
    });
}
