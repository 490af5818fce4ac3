// The LV2 entry points of the HQ edition: the original's ports, then the
// quality and the latency it reports. Its log records go through the host's
// worker when it offers one, so that run makes no system call.
#include <lv2/core/lv2.h>
#include <lv2/worker/worker.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "dsp/FloatMode.h"
#include "dsp/HqPedal.h"
#include "log/Log.h"
#include "plugin/PedalInstance.h"
#include "ports/Ports.h"

#ifndef MIRVANE_HQ_PLUGIN_URI
#error "MIRVANE_HQ_PLUGIN_URI must name the plug-in"
#endif

namespace {

// Runs once when the host loads the library, on the loading thread.
const struct SwitchToFlushToZeroAtLoad {
    SwitchToFlushToZeroAtLoad() { switchToFlushToZero(); }
} switchAtLoad;

// The record behind the handle: the original's, then what the HQ edition adds.
struct HqInstance {
    PedalInstance pedal;  // ports 0 to 20; its processor is hq->pedal
    HqPedal* hq;
    ControlSlot quality;
    float* latency;
    const LV2_Worker_Schedule* schedule;  // the host's worker, when it offers one
    LogSink toWorker;
};

HqInstance* asInstance(LV2_Handle handle) { return static_cast<HqInstance*>(handle); }

void sendToWorker(void* context, const char* record, std::size_t length) {
    const auto* schedule = static_cast<const LV2_Worker_Schedule*>(context);
    // A record the host has no room for is dropped, as one the disk has no room for.
    schedule->schedule_work(schedule->handle, static_cast<std::uint32_t>(length), record);
}

const LV2_Worker_Schedule* workerOf(const LV2_Feature* const* features) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, LV2_WORKER__schedule) == 0)
            return static_cast<const LV2_Worker_Schedule*>((*f)->data);
    }
    return nullptr;
}

// Instantiation class: may allocate and read the log file; never on the audio thread.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) {
    if (!usableSampleRate(sampleRate)) return nullptr;
    const ScopedFloatMode computingMode;  // the filter designs round to nearest
    readLogLevel();
    auto* instance = static_cast<HqInstance*>(std::malloc(sizeof(HqInstance)));
    if (instance == nullptr) return nullptr;
    instance->hq = new (std::nothrow) HqPedal;
    if (instance->hq == nullptr) {
        std::free(instance);
        return nullptr;
    }
    instance->pedal.processor = &instance->hq->pedal;
    instance->pedal.initPorts();
    instance->hq->setSampleRate(static_cast<float>(sampleRate));
    instance->quality = unsetControlSlot();
    instance->latency = nullptr;
    instance->schedule = workerOf(features);
    if (instance->schedule != nullptr) {
        instance->toWorker = LogSink{sendToWorker, const_cast<LV2_Worker_Schedule*>(instance->schedule)};
        instance->hq->pedal.logSink = &instance->toWorker;
    }
    return instance;
}

// Audio class, but only ever called while run is not: stores a pointer, reads nothing.
void connect_port(LV2_Handle handle, uint32_t port, void* data) {
    HqInstance* instance = asInstance(handle);
    if (port == qualityPortIndex) {
        instance->quality.port = static_cast<const float*>(data);
    } else if (port == latencyPortIndex) {
        instance->latency = static_cast<float*>(data);
    } else {
        instance->pedal.connect(port, data);
    }
}

void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}

// Audio class: allocates nothing and locks nothing. With the host's worker a
// curve change schedules its log record; without one it appends it to the
// log file, as the original does.
void run(LV2_Handle handle, uint32_t frames) {
    const ScopedFloatMode computingMode;
    HqInstance* instance = asInstance(handle);
    instance->pedal.scanControls();
    float quality;
    if (instance->quality.port != nullptr && instance->quality.changed(quality)) instance->hq->setQuality(quality);
    const PedalInstance& pedal = instance->pedal;
    HqPedal& hq = *instance->hq;
    processNoted(hq.pedal.levels, pedal.audioIn, pedal.audioOut, pedal.drivenOut, frames, hq.pedal.amount,
                 [&] { hq.process(pedal.audioIn, pedal.audioOut, pedal.drivenOut, frames); });
    if (instance->latency != nullptr) *instance->latency = static_cast<float>(instance->hq->latency());
}

// Instantiation class.
void cleanup(LV2_Handle handle) {
    HqInstance* instance = asInstance(handle);
    delete instance->hq;
    std::free(instance);
}

// The worker's thread: writes the log records run scheduled, in order.
LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size,
                       const void* data) {
    writeLogRecord(static_cast<const char*>(data), size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

const LV2_Worker_Interface workerInterface = {work, workResponse, nullptr};

LiveLevels* levelsOf(void* handle) { return &asInstance(handle)->hq->pedal.levels; }
const LiveLevelsInterface liveLevelsInterface = {levelsOf};

// Discovery class.
const void* extension_data(const char* uri) {
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &workerInterface;
    if (std::strcmp(uri, liveLevelsUri) == 0) return &liveLevelsInterface;
    return nullptr;
}

const LV2_Descriptor descriptor = {
    MIRVANE_HQ_PLUGIN_URI, instantiate, connect_port, activate, run, deactivate, cleanup, extension_data,
};

}  // namespace

// Discovery class: the one plug-in of this library is index 0.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : nullptr; }
