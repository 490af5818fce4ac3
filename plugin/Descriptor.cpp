// The LV2 entry points of both plug-ins: one source, compiled once for each
// library, MIRVANE_HQ_EDITION choosing which one (0 the original, 1 the HQ
// edition). Only this folder sees the LV2 types. What differs between the two
// is each edition's record and the little it does beside the original's
// entry points; the entry points themselves are written once.
#include <lv2/core/lv2.h>
#include <lv2/worker/worker.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "dsp/FloatMode.h"
#include "log/Log.h"
#include "plugin/PedalInstance.h"
#include "ports/Ports.h"
#if MIRVANE_HQ_EDITION
#include "dsp/HqPedal.h"
#if MIRVANE_INLINE_DISPLAY
#include "plugin/InlineDisplay.h"
#include "plugin/InlineDisplayAbi.h"
#endif
#endif

#if !defined(MIRVANE_PLUGIN_URI) || !defined(MIRVANE_HQ_PLUGIN_URI) || !defined(MIRVANE_HQ_EDITION)
#error "MIRVANE_PLUGIN_URI, MIRVANE_HQ_PLUGIN_URI and MIRVANE_HQ_EDITION must be defined"
#endif

namespace {

// Runs once when the host loads the library, on the loading thread. The curve
// presets are constant data and already in place.
const struct SwitchToFlushToZeroAtLoad {
    SwitchToFlushToZeroAtLoad() { switchToFlushToZero(); }
} switchAtLoad;

#if !MIRVANE_HQ_EDITION
// The original: the instance record and its processor.
struct Edition {
    static constexpr const char* pluginUri = MIRVANE_PLUGIN_URI;
    using Record = PedalInstance;

    static bool create(Record& record, double sampleRate, const LV2_Feature* const*) {
        record.processor = new (std::nothrow) DistortionPedal;
        if (record.processor == nullptr) return false;
        record.initPorts();
        record.processor->sampleRate = static_cast<float>(sampleRate);
        return true;
    }
    static void destroy(Record& record) { delete record.processor; }
    static void connect(Record& record, std::uint32_t port, void* data) { record.connect(port, data); }
    // A curve change appends two lines to the log file, the one system call here.
    static void run(Record& record, std::uint32_t frames) { record.process(frames); }
    static LiveLevels& levels(Record& record) { return record.processor->levels; }
    static const void* extensionData(const char*) { return nullptr; }
};
#else
void sendToWorker(void* context, const char* record, std::size_t length) {
    const auto* schedule = static_cast<const LV2_Worker_Schedule*>(context);
    // A record the host has no room for is dropped, as one the disk has no room for.
    schedule->schedule_work(schedule->handle, static_cast<std::uint32_t>(length), record);
}

// The host's feature `uri`, when it offers one whose function can be called
// (`callable` says which): the first with that URI, as hosts list each once.
template <class Data, class Callable>
const Data* featureOf(const LV2_Feature* const* features, const char* uri, Callable callable) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, uri) != 0) continue;
        const auto* data = static_cast<const Data*>((*f)->data);
        return data != nullptr && callable(*data) ? data : nullptr;
    }
    return nullptr;
}

// The host's worker, when it offers one that can take work.
const LV2_Worker_Schedule* workerOf(const LV2_Feature* const* features) {
    return featureOf<LV2_Worker_Schedule>(features, LV2_WORKER__schedule,
                                          [](const LV2_Worker_Schedule& s) { return s.schedule_work != nullptr; });
}

// The worker's thread: writes the log records run scheduled, in order.
LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size,
                       const void* data) {
    writeLogRecord(static_cast<const char*>(data), size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

const LV2_Worker_Interface workerInterface = {work, workResponse, nullptr};

#if MIRVANE_INLINE_DISPLAY
// The host's queue_draw, when it offers one that can be called.
const LV2_Inline_Display* queueDrawOf(const LV2_Feature* const* features) {
    return featureOf<LV2_Inline_Display>(features, inlineDisplayQueueDrawUri,
                                         [](const LV2_Inline_Display& q) { return q.queue_draw != nullptr; });
}
#endif

// The HQ edition: the original's ports, then the quality and the latency it
// reports. Its log records go through the host's worker when it offers one
// and are dropped when it does not, so that run never makes a system call.
struct Edition {
    static constexpr const char* pluginUri = MIRVANE_HQ_PLUGIN_URI;
    struct Record {
        PedalInstance pedal;  // ports 0 to 20; its processor is hq->pedal
        HqPedal* hq;
        ControlSlot quality;
        float* latency;
        LogSink logRecords;
#if MIRVANE_INLINE_DISPLAY
        // The mixer strip's picture, only for a host that asks for one.
        const LV2_Inline_Display* queueDraw;
        InlineDisplay* display;
        LV2_Inline_Display_Image_Surface picture;
#endif
    };

    static bool create(Record& record, double sampleRate, const LV2_Feature* const* features) {
        record.hq = new (std::nothrow) HqPedal;
        if (record.hq == nullptr) return false;
        record.pedal.processor = &record.hq->pedal;
        record.pedal.initPorts();
        record.hq->setSampleRate(static_cast<float>(sampleRate));
        record.quality = unsetControlSlot();
        record.latency = nullptr;
        const LV2_Worker_Schedule* schedule = workerOf(features);
        // Without it a record has nowhere to go but the file, which run may
        // not write.
        record.logRecords =
            schedule != nullptr ? LogSink{sendToWorker, const_cast<LV2_Worker_Schedule*>(schedule)} : droppedLogRecords;
        record.hq->pedal.logSink = &record.logRecords;
#if MIRVANE_INLINE_DISPLAY
        record.queueDraw = queueDrawOf(features);
        record.display = nullptr;
        record.picture = LV2_Inline_Display_Image_Surface{nullptr, 0, 0, 0};
        if (record.queueDraw != nullptr) {
            record.display = new (std::nothrow) InlineDisplay(record.hq->pedal.levels, sampleRate);
            if (record.display == nullptr) {
                delete record.hq;
                return false;
            }
        }
#endif
        return true;
    }
    static void destroy(Record& record) {
#if MIRVANE_INLINE_DISPLAY
        delete record.display;
#endif
        delete record.hq;
    }
    static void connect(Record& record, std::uint32_t port, void* data) {
        if (port == qualityPortIndex) {
            record.quality.port = static_cast<const float*>(data);
        } else if (port == latencyPortIndex) {
            record.latency = static_cast<float*>(data);
        } else {
            record.pedal.connect(port, data);
        }
    }
    static void run(Record& record, std::uint32_t frames) {
        PedalInstance& pedal = record.pedal;
        HqPedal& hq = *record.hq;
        hq.runBlock(pedal.controls, record.quality.port != nullptr ? &record.quality : nullptr, hq.pedal.levels,
                    pedal.audioIn, pedal.audioOut, pedal.drivenOut, frames);
        if (record.latency != nullptr) *record.latency = static_cast<float>(hq.latency());
#if MIRVANE_INLINE_DISPLAY
        if (record.display != nullptr && record.display->afterBlock(hq.pedal.curveIndex, frames))
            record.queueDraw->queue_draw(record.queueDraw->handle);
#endif
    }
#if MIRVANE_INLINE_DISPLAY
    // The GUI thread, while run may be running.
    static LV2_Inline_Display_Image_Surface* render(LV2_Handle handle, uint32_t width, uint32_t height) {
        Record& record = *static_cast<Record*>(handle);
        if (record.display == nullptr) return nullptr;
        const ScopedFloatMode drawingMode;
        const InlineDisplay::Image image = record.display->render(width, height);
        if (image.data == nullptr) return nullptr;
        record.picture = LV2_Inline_Display_Image_Surface{image.data, image.width, image.height, image.stride};
        return &record.picture;
    }
#endif
    static LiveLevels& levels(Record& record) { return record.hq->pedal.levels; }
    static const void* extensionData(const char* uri) {
#if MIRVANE_INLINE_DISPLAY
        static const LV2_Inline_Display_Interface inlineDisplay = {render};
        if (std::strcmp(uri, inlineDisplayInterfaceUri) == 0) return &inlineDisplay;
#endif
        return std::strcmp(uri, LV2_WORKER__interface) == 0 ? &workerInterface : nullptr;
    }
};
#endif

using Record = Edition::Record;

Record* asRecord(LV2_Handle handle) { return static_cast<Record*>(handle); }

// Instantiation class: may allocate and read the log file; never on the audio
// thread. A rate the filters cannot work at gives a null handle, so that the
// host knows; nothing else has happened then.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) {
    if (!usableSampleRate(sampleRate)) return nullptr;
    const ScopedFloatMode computingMode;  // the filter designs round to nearest
    readLogLevel();
    auto* record = static_cast<Record*>(std::malloc(sizeof(Record)));
    if (record == nullptr) return nullptr;
    if (!Edition::create(*record, sampleRate, features)) {
        std::free(record);
        return nullptr;
    }
    return record;
}

// Audio class, but only ever called while run is not: stores a pointer, reads nothing.
void connect_port(LV2_Handle handle, uint32_t port, void* data) { Edition::connect(*asRecord(handle), port, data); }

// State carries over deactivate and activate on purpose: both do nothing.
void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}

// Audio class: allocates nothing and locks nothing. Computes in a
// floating-point mode of its own and gives the host's thread its mode back.
void run(LV2_Handle handle, uint32_t frames) {
    const ScopedFloatMode computingMode;
    Edition::run(*asRecord(handle), frames);
}

// Instantiation class.
void cleanup(LV2_Handle handle) {
    Record* record = asRecord(handle);
    Edition::destroy(*record);
    std::free(record);
}

LiveLevels* levelsOf(void* handle) { return &Edition::levels(*asRecord(handle)); }
const LiveLevelsInterface liveLevelsInterface = {levelsOf};

// Discovery class: the levels for a UI in the same process, and what the
// edition adds.
const void* extension_data(const char* uri) {
    if (std::strcmp(uri, liveLevelsUri) == 0) return &liveLevelsInterface;
    return Edition::extensionData(uri);
}

const LV2_Descriptor descriptor = {
    Edition::pluginUri, instantiate, connect_port, activate, run, deactivate, cleanup, extension_data,
};

}  // namespace

// Discovery class: the one plug-in of this library is index 0.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : nullptr; }
