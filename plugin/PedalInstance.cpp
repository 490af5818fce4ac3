#include "plugin/PedalInstance.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

// One row of the scan; the rows are unrolled at compile time, in port order,
// so each port costs one comparison when nothing changed.
template <std::size_t... Row>
inline void scanRows(PedalInstance& instance, std::index_sequence<Row...>) {
    float value;
    ((instance.controls[Row].changed(value) ? instance.processor->setControl<Row>(value) : void()), ...);
}

}  // namespace

bool usableSampleRate(double sampleRate) {
    // Compared in double first, so that a nonsense rate is refused before any
    // conversion (which would overflow) is made.
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0 &&
          sampleRate <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;
    return designableRate(static_cast<float>(sampleRate));
}

void PedalInstance::initPorts() {
    audioIn = nullptr;
    audioOut = nullptr;
    drivenOut = nullptr;
    for (ControlSlot& slot : controls) slot = unsetControlSlot();
}

void PedalInstance::connect(std::uint32_t index, void* data) {
    switch (static_cast<Port>(index)) {
        case Port::in: audioIn = static_cast<const float*>(data); return;
        case Port::out: audioOut = static_cast<float*>(data); return;
        case Port::driven: drivenOut = static_cast<float*>(data); return;
        default: break;
    }
    if (index < portCount) controls[index - firstControlPort].port = static_cast<const float*>(data);
}

void PedalInstance::scanControls() { scanRows(*this, std::make_index_sequence<controlPortCount>{}); }

void PedalInstance::process(std::uint32_t frames) {
    scanControls();
    processNoted(processor->levels, audioIn, audioOut, drivenOut, frames, processor->amount,
                 [&] { processor->process(audioIn, audioOut, drivenOut, frames); });
}
