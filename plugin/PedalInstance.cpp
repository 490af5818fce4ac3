/*
 * Connecting a port only stores the host's pointer; process passes the control slots to the
 * processor before the block's audio. initPorts must come first, as malloc leaves the fields
 * indeterminate.
 */
#include "plugin/PedalInstance.h"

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
    // The audio ports have returned above, so the subtraction cannot wrap: index 3 is slot 0,
    // index 20 slot 17.
    if (index < portCount) controls[index - firstControlPort].port = static_cast<const float*>(data);
}

// The leading :: reaches the free function, which the member's own name would otherwise hide.
void PedalInstance::scanControls() { ::scanControls(*processor, controls); }

void PedalInstance::process(std::uint32_t frames) {
    scanControls();
    processNoted(processor->levels, audioIn, audioOut, drivenOut, frames, processor->amount,
                 [&] { processor->process(audioIn, audioOut, drivenOut, frames); });
}
