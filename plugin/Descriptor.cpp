// The LV2 entry points. Only this file sees the LV2 types.
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "dsp/FloatMode.h"
#include "dsp/PeakFilter.h"
#include "log/Log.h"
#include "plugin/PedalInstance.h"
#include "ports/Ports.h"

#ifndef MIRVANE_PLUGIN_URI
#error "MIRVANE_PLUGIN_URI must name the plug-in"
#endif

namespace {

// Runs once when the host loads the library, on the loading thread. The curve
// presets are constant data and already in place.
const struct SwitchToFlushToZeroAtLoad {
    SwitchToFlushToZeroAtLoad() { switchToFlushToZero(); }
} switchAtLoad;

PedalInstance* asInstance(LV2_Handle handle) { return static_cast<PedalInstance*>(handle); }

// Instantiation class: may allocate and read the log file; never on the audio
// thread. A rate the filters cannot work at gives a null handle, so that the
// host knows; nothing else has happened then.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) {
    if (!usableSampleRate(sampleRate)) return nullptr;
    readLogLevel();
    auto* instance = static_cast<PedalInstance*>(std::malloc(sizeof(PedalInstance)));
    if (instance == nullptr) return nullptr;
    instance->processor = new (std::nothrow) DistortionPedal;
    if (instance->processor == nullptr) {
        std::free(instance);
        return nullptr;
    }
    instance->initPorts();
    instance->processor->sampleRate = static_cast<float>(sampleRate);
    return instance;
}

// Audio class, but only ever called while run is not: stores a pointer, reads nothing.
void connect_port(LV2_Handle handle, uint32_t port, void* data) { asInstance(handle)->connect(port, data); }

// State carries over deactivate and activate on purpose: both do nothing.
void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}

// Audio class: allocates nothing and locks nothing; a curve change appends
// two lines to the log file, the one system call made here. Computes in a
// floating-point mode of its own and gives the host's thread its mode back.
void run(LV2_Handle handle, uint32_t frames) {
    const ScopedFloatMode computingMode;
    asInstance(handle)->process(frames);
}

// Instantiation class.
void cleanup(LV2_Handle handle) {
    PedalInstance* instance = asInstance(handle);
    delete instance->processor;
    std::free(instance);
}

LiveLevels* levelsOf(void* handle) { return &asInstance(handle)->processor->levels; }
const LiveLevelsInterface liveLevelsInterface = {levelsOf};

// Discovery class: the levels for a UI in the same process.
const void* extension_data(const char* uri) {
    return std::strcmp(uri, liveLevelsUri) == 0 ? &liveLevelsInterface : nullptr;
}

const LV2_Descriptor descriptor = {
    MIRVANE_PLUGIN_URI, instantiate, connect_port, activate, run, deactivate, cleanup, extension_data,
};

}  // namespace

// Discovery class: the one plug-in of this library is index 0.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : nullptr; }
