#include "plugin/PedalInstance.h"

#include "plugin/Ports.h"

void PedalInstance::initControls() {
    gainControl = smoothedControl(0.0f, 0.0f, 1.0f / 15.0f);
    filter1GainControl = smoothedControl(15.0f, 14.9985f, 0.16f);
    levelControl = smoothedControl(0.0f, 0.0f, 0.16f);
    mixControl = smoothedControl(100.0f, 99.99f, 2.0f / 9.0f);
    amountControl = smoothedControl(0.0f, 0.0f, 1.0f / 9.0f);
    for (WatchedControl* control :
         {&filter1FrequencyControl, &filter1QControl, &biasControl, &curveControl, &filter2GainControl,
          &filter2FrequencyControl, &filter2QControl, &filter3GainControl, &filter3FrequencyControl, &filter3QControl,
          &filter4GainControl, &filter4FrequencyControl, &filter4QControl}) {
        *control = unsetWatchedControl();
    }
}

bool PedalInstance::connect(std::uint32_t index, void* data) {
    const auto control = static_cast<const float*>(data);
    switch (static_cast<Port>(index)) {
        case Port::in: audioIn = static_cast<const float*>(data); break;
        case Port::out: audioOut = static_cast<float*>(data); break;
        case Port::driven: drivenOut = static_cast<float*>(data); break;
        case Port::drive: gainControl.port = control; break;
        case Port::pre_gain: filter1GainControl.port = control; break;
        case Port::pre_freq: filter1FrequencyControl.port = control; break;
        case Port::pre_q: filter1QControl.port = control; break;
        case Port::level: levelControl.port = control; break;
        case Port::bias: biasControl.port = control; break;
        case Port::mix: mixControl.port = control; break;
        case Port::band: amountControl.port = control; break;
        case Port::curve: curveControl.port = control; break;
        case Port::post1_gain: filter2GainControl.port = control; break;
        case Port::post1_freq: filter2FrequencyControl.port = control; break;
        case Port::post1_q: filter2QControl.port = control; break;
        case Port::post2_gain: filter3GainControl.port = control; break;
        case Port::post2_freq: filter3FrequencyControl.port = control; break;
        case Port::post2_q: filter3QControl.port = control; break;
        case Port::post3_gain: filter4GainControl.port = control; break;
        case Port::post3_freq: filter4FrequencyControl.port = control; break;
        case Port::post3_q: filter4QControl.port = control; break;
        default: return false;
    }
    return true;
}

namespace {

// A smoothed port's change only sets the target; the next tick moves toward it.
void retarget(SmoothedControl& control, float value) {
    if (value != control.target) control.target = value;
}

}  // namespace

void PedalInstance::scanControls() {
    DistortionPedal& pedal = *processor;
    float value;

    retarget(gainControl, *gainControl.port);
    retarget(filter1GainControl, *filter1GainControl.port);
    if (filter1FrequencyControl.changed(value)) pedal.setFilterFrequency(1, value);
    if (filter1QControl.changed(value)) pedal.setFilterQ(1, value);
    retarget(levelControl, *levelControl.port - 36.0f);
    if (biasControl.changed(value)) pedal.bias = value;
    retarget(mixControl, *mixControl.port);
    retarget(amountControl, *amountControl.port * 0.02f);
    // Compared as a float: 3.0 to 3.5 reloads curve 3.
    if (curveControl.changed(value)) {
        pedal.curveIndex = curveIndexFromPort(value);
        pedal.reset();
    }
    if (filter2GainControl.changed(value)) pedal.setFilterGain(2, value);
    if (filter2FrequencyControl.changed(value)) pedal.setFilterFrequency(2, value);
    if (filter2QControl.changed(value)) pedal.setFilterQ(2, value);
    if (filter3GainControl.changed(value)) pedal.setFilterGain(3, value);
    if (filter3FrequencyControl.changed(value)) pedal.setFilterFrequency(3, value);
    if (filter3QControl.changed(value)) pedal.setFilterQ(3, value);
    if (filter4GainControl.changed(value)) pedal.setFilterGain(4, value);
    if (filter4FrequencyControl.changed(value)) pedal.setFilterFrequency(4, value);
    if (filter4QControl.changed(value)) pedal.setFilterQ(4, value);
}

void PedalInstance::tickSmoothers() {
    DistortionPedal& pedal = *processor;
    if (gainControl.tick()) pedal.gain = decibelsToFactor(gainControl.current);
    if (filter1GainControl.tick()) pedal.setFilterGain(1, filter1GainControl.current);
    if (levelControl.tick()) pedal.level = decibelsToFactor(levelControl.current);
    if (mixControl.tick()) {
        pedal.mix = mixControl.current;
        const MixWeights weights = mixWeights(mixControl.current);
        pedal.dry = weights.dry;
        pedal.wet = weights.wet;
    }
    if (amountControl.tick()) pedal.amount = amountControl.current;
}

void PedalInstance::process(std::uint32_t frames) {
    scanControls();
    processor->process(
        audioIn, audioOut, drivenOut, frames,
        [](void* instance) { static_cast<PedalInstance*>(instance)->tickSmoothers(); }, this);
}
