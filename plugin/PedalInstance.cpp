#include "plugin/PedalInstance.h"

#include <cstddef>
#include <utility>

#include "dsp/Gains.h"
#include "ports/Ports.h"

namespace {

// Each control port's slot in the record, in port order: a SmoothedControl
// for a smoothed port, a WatchedControl for any other.
struct Slot {
    SmoothedControl PedalInstance::*smoothed;
    WatchedControl PedalInstance::*watched;
};

constexpr Slot slots[controlPortCount] = {
    {&PedalInstance::gainControl, nullptr},
    {&PedalInstance::filter1GainControl, nullptr},
    {nullptr, &PedalInstance::filter1FrequencyControl},
    {nullptr, &PedalInstance::filter1QControl},
    {&PedalInstance::levelControl, nullptr},
    {nullptr, &PedalInstance::biasControl},
    {&PedalInstance::mixControl, nullptr},
    {&PedalInstance::amountControl, nullptr},
    {nullptr, &PedalInstance::curveControl},
    {nullptr, &PedalInstance::filter2GainControl},
    {nullptr, &PedalInstance::filter2FrequencyControl},
    {nullptr, &PedalInstance::filter2QControl},
    {nullptr, &PedalInstance::filter3GainControl},
    {nullptr, &PedalInstance::filter3FrequencyControl},
    {nullptr, &PedalInstance::filter3QControl},
    {nullptr, &PedalInstance::filter4GainControl},
    {nullptr, &PedalInstance::filter4FrequencyControl},
    {nullptr, &PedalInstance::filter4QControl},
};

constexpr bool slotsMatchTheTable() {
    for (std::size_t row = 0; row < controlPortCount; ++row) {
        const bool smoothed = slots[row].smoothed != nullptr;
        if (smoothed == (slots[row].watched != nullptr) || smoothed != controlPorts[row].smoothed()) return false;
    }
    return true;
}
static_assert(slotsMatchTheTable(), "one slot per control port, of the kind the table gives");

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

using Rows = std::make_index_sequence<controlPortCount>;

// A watched port's new value, applied at once.
inline void applyNow(DistortionPedal& pedal, const ControlPort& control, float value) {
    switch (control.role) {
        case ControlRole::filterFrequency: pedal.setFilterFrequency(control.filter, value); break;
        case ControlRole::filterQ: pedal.setFilterQ(control.filter, value); break;
        case ControlRole::filterGain: pedal.setFilterGain(control.filter, value); break;
        case ControlRole::bias: pedal.bias = value; break;
        case ControlRole::curve:
            // Compared as a float: 3.0 to 3.5 reloads curve 3.
            pedal.curveIndex = curveIndexFromPort(value);
            pedal.reset();
            break;
        default: break;
    }
}

// A smoother's new current value, applied when a tick moved it.
inline void applyStep(DistortionPedal& pedal, const ControlPort& control, float x) {
    switch (control.role) {
        case ControlRole::driveGain: pedal.gain = decibelsToFactor(x); break;
        case ControlRole::filterGain: pedal.setFilterGain(control.filter, x); break;
        case ControlRole::outputLevel: pedal.level = decibelsToFactor(x); break;
        case ControlRole::mix: {
            pedal.mix = x;
            const MixWeights weights = mixWeights(x);
            pedal.dry = weights.dry;
            pedal.wet = weights.wet;
            break;
        }
        case ControlRole::bandAmount: pedal.amount = x; break;
        default: break;
    }
}

// One row of the scan; the rows are unrolled at compile time, in port order,
// so each port costs one comparison when nothing changed.
template <std::size_t Row>
inline void scanRow(PedalInstance& instance) {
    constexpr const ControlPort& control = controlPorts[Row];
    if constexpr (control.smoothed()) {
        SmoothedControl& smoother = instance.*slots[Row].smoothed;
        smoother.retarget(portToProcessor(control.role, *smoother.port));
    } else {
        float value;
        if ((instance.*slots[Row].watched).changed(value)) applyNow(*instance.processor, control, value);
    }
}

template <std::size_t Row>
inline void tickRow(PedalInstance& instance) {
    constexpr const ControlPort& control = controlPorts[Row];
    if constexpr (control.smoothed()) {
        SmoothedControl& smoother = instance.*slots[Row].smoothed;
        if (smoother.tick()) applyStep(*instance.processor, control, smoother.current);
    }
}

template <std::size_t... Row>
inline void scanAll(PedalInstance& instance, std::index_sequence<Row...>) {
    (scanRow<Row>(instance), ...);
}

template <std::size_t... Row>
inline void tickAll(PedalInstance& instance, std::index_sequence<Row...>) {
    (tickRow<Row>(instance), ...);
}

}  // namespace

void PedalInstance::initControls() {
    for (std::size_t row = 0; row < controlPortCount; ++row) {
        const ControlPort& control = controlPorts[row];
        if (control.smoothed()) {
            this->*slots[row].smoothed =
                smoothedControl(control.smoothing.startTarget, control.smoothing.startCurrent, control.smoothing.step);
        } else {
            this->*slots[row].watched = unsetWatchedControl();
        }
    }
}

void PedalInstance::connect(std::uint32_t index, void* data) {
    switch (static_cast<Port>(index)) {
        case Port::in: audioIn = static_cast<const float*>(data); return;
        case Port::out: audioOut = static_cast<float*>(data); return;
        case Port::driven: drivenOut = static_cast<float*>(data); return;
        default: break;
    }
    if (index >= portCount) return;
    const Slot& slot = slots[index - firstControlPort];
    const auto* value = static_cast<const float*>(data);
    if (slot.smoothed != nullptr) {
        (this->*slot.smoothed).port = value;
    } else {
        (this->*slot.watched).port = value;
    }
}

void PedalInstance::scanControls() { scanAll(*this, Rows{}); }

void PedalInstance::tickSmoothers() { tickAll(*this, Rows{}); }

namespace {

template <std::size_t Row>
inline bool rowAtRest(const PedalInstance& instance) {
    constexpr const ControlPort& control = controlPorts[Row];
    if constexpr (control.smoothed()) {
        const SmoothedControl& smoother = instance.*slots[Row].smoothed;
        return smoother.current == smoother.target && smoother.period == 1 && smoother.counter == 0;
    } else {
        return true;
    }
}

template <std::size_t... Row>
inline bool allAtRest(const PedalInstance& instance, std::index_sequence<Row...>) {
    return (rowAtRest<Row>(instance) && ...);
}

}  // namespace

void PedalInstance::process(std::uint32_t frames) {
    scanControls();
    // A smoother at rest ticks once a chunk to no effect: its counter goes to
    // 1 and back to 0 and nothing moves. Targets change only in the scan, so
    // when all are at rest before the block none moves within it, and the
    // block runs without ticks.
    DistortionPedal::ChunkStart tick = nullptr;
    if (!allAtRest(*this, Rows{}))
        tick = [](void* instance) { static_cast<PedalInstance*>(instance)->tickSmoothers(); };
    processor->process(audioIn, audioOut, drivenOut, frames, tick, this);
}
