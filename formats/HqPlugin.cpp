// The HQ edition as a DPF plug-in: VST3, CLAP and the JACK program. It owns
// the same processor as the LV2 edition and runs it the same way (the
// controls scanned once a block, the same floating-point mode, the same
// call), so that at the same settings and blocks the output is the LV2
// edition's, bit for bit. The parameters are the port table's rows in port
// order, the quality after them, then the host's bypass.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bundle/FactoryPresets.h"
#include "dsp/ControlSlot.h"
#include "dsp/FloatMode.h"
#include "dsp/HqPedal.h"
#include "dsp/LiveLevels.h"
#include "dsp/PeakFilter.h"
#include "formats/Parameters.h"
#include "log/Log.h"
#include "ports/Ports.h"
#include "ui/Control.h"

// DPF last: it brings its namespace into the global one.
#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

namespace {

// Runs once when the host loads the library, as the LV2 libraries do.
const struct SwitchToFlushToZeroAtLoad {
    SwitchToFlushToZeroAtLoad() { switchToFlushToZero(); }
} switchAtLoad;

// The row of the port table a preset's symbol names, or controlPortCount.
std::size_t rowOfSymbol(const char* symbol) {
    for (std::size_t row = 0; row < controlPortCount; ++row)
        if (std::strcmp(controlPorts[row].symbol, symbol) == 0) return row;
    return controlPortCount;
}

// Bypass fades between the processed output and the input delayed as the
// processed one is, so that a host's bypass neither clicks nor moves the
// signal in time.
constexpr std::uint32_t bypassFadeFrames = 64;

}  // namespace

class HqPlugin : public Plugin {
public:
    HqPlugin() : Plugin(parameterCount, factoryPresetCount, 0) {
        const ScopedFloatMode computingMode;  // the filter designs round to nearest
        readLogLevel();
        for (std::size_t row = 0; row < mostControls; ++row) values[row] = hqControls[row].defaultValue;
        for (ControlSlot& slot : slots) slot = unsetControlSlot();
        for (std::size_t row = 0; row < controlPortCount; ++row) slots[row].port = &values[row];
        quality = unsetControlSlot();
        quality.port = &values[qualityParameter];
        setRate(getSampleRate());
        bufferSizeChanged(getBufferSize());
    }

    // The plug-in's own, not the processor's: a new rate makes a new
    // processor, and a UI reading the levels must not be left holding the
    // old one's.
    LiveLevels* levels() { return &liveLevels; }

protected:
    const char* getLabel() const override { return "mirvane_skelt_hq"; }
    const char* getDescription() const override {
        return "A mono distortion: peaking EQ, drive and bias into one of 26 transfer curves, three more EQ bands, "
               "an equal-power dry/wet blend and the output level; its shaper as the original, anti-aliased or "
               "oversampled.";
    }
    const char* getMaker() const override { return "The mirvane-skelt developers"; }
    const char* getHomePage() const override { return "https://mirvane.org/"; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override { return d_version(0, 2, 0); }
    int64_t getUniqueId() const override { return d_cconst('M', 's', 'k', 'H'); }

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override {
        port.groupId = kPortGroupMono;
        Plugin::initAudioPort(input, index, port);
        port.name = input ? "In" : "Out";
        port.symbol = input ? "in" : "out";
    }

    void initParameter(uint32_t index, Parameter& parameter) override {
        if (index == bypassParameter) {
            parameter.initDesignation(kParameterDesignationBypass);
            return;
        }
        const ControlPort& control = hqControls[index];
        parameter.hints = kParameterIsAutomatable;
        if (control.taper == Taper::logarithmic) parameter.hints |= kParameterIsLogarithmic;
        if (control.taper == Taper::stepped) parameter.hints |= kParameterIsInteger;
        parameter.name = control.name;
        parameter.symbol = control.symbol;
        parameter.unit = unitSymbol(control.role);
        parameter.description = control.description;
        parameter.ranges = ParameterRanges(control.defaultValue, control.minimum, control.maximum);
        parameter.groupId = static_cast<uint32_t>(control.group);
        if (control.taper == Taper::stepped) {
            const std::size_t count = stepCount(control);
            auto* steps = new ParameterEnumerationValue[count];
            for (std::size_t step = 0; step < count; ++step) {
                steps[step].value = static_cast<float>(step);
                steps[step].label = valueText(control, static_cast<float>(step)).c_str();
            }
            parameter.enumValues.count = static_cast<uint8_t>(count);
            parameter.enumValues.restrictedMode = true;
            parameter.enumValues.values = steps;
        }
    }

    void initPortGroup(uint32_t groupId, PortGroup& group) override {
        group.name = portGroupNames[groupId].label;
        group.symbol = portGroupNames[groupId].symbol;
    }

    void initProgramName(uint32_t index, String& name) override { name = factoryPresets[index].label; }

    float getParameterValue(uint32_t index) const override {
        return index == bypassParameter ? (bypassed ? 1.0f : 0.0f) : values[index];
    }

    // Stored only: run hands what changed to the processor before the block,
    // as the LV2 edition's scan does, whichever thread the host calls from.
    void setParameterValue(uint32_t index, float value) override {
        if (index == bypassParameter) {
            bypassed = value > 0.5f;
        } else if (index < mostControls) {
            values[index] = value;
        }
    }

    // Every control of the port table; the quality stays as the user set it.
    void loadProgram(uint32_t index) override {
        for (const FactoryPresetValue& preset : factoryPresets[index].values) {
            const std::size_t row = rowOfSymbol(preset.symbol);
            if (row < controlPortCount) values[row] = preset.value;
        }
    }

    void sampleRateChanged(double newSampleRate) override { setRate(newSampleRate); }

    // The driven signal goes to a buffer of the block's size, taken here
    // and never in run.
    void bufferSizeChanged(uint32_t newBufferSize) override {
        driven.assign(newBufferSize > 0 ? newBufferSize : spanFrames, 0.0f);
        delayed.assign(newBufferSize > 0 ? newBufferSize : spanFrames, 0.0f);
    }

    void run(const float** inputs, float** outputs, uint32_t frames) override {
        const ScopedFloatMode computingMode;
        const float* in = inputs[0];
        float* out = outputs[0];
        if (hq == nullptr) {  // a rate the filters cannot be designed at: silence
            std::memset(out, 0, sizeof(float) * frames);
            return;
        }
        // A host that sends more than it said it would is served in pieces.
        for (uint32_t start = 0; start < frames;) {
            const uint32_t piece = smaller(frames - start, static_cast<uint32_t>(driven.size()));
            runBlock(in + start, out + start, piece);
            start += piece;
        }
        setLatency(hq->latency());
    }

private:
    static constexpr uint32_t qualityParameter = static_cast<uint32_t>(controlPortCount);

    static uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

    void setRate(double sampleRate) {
        const ScopedFloatMode computingMode;
        hq.reset();
        if (!usableSampleRate(sampleRate)) return;
        hq.reset(new (std::nothrow) HqPedal);
        if (hq == nullptr) return;
        hq->pedal.sampleRate = static_cast<float>(sampleRate);
        hq->setSampleRate(static_cast<float>(sampleRate));
        // No host worker to write the log: run drops its records, as the
        // LV2 edition does without one.
        hq->pedal.logSink = &droppedLogRecords;
        for (ControlSlot& slot : slots) slot.last = unsetControlSlot().last;
        quality.last = unsetControlSlot().last;
        history.assign(HqPedal::longestLatency + 1, 0.0f);
        historyAt = 0;
        setLatency(
            latencyAt(static_cast<Quality>(qualityFromPort(values[qualityParameter])), static_cast<float>(sampleRate)));
    }

    // One block as the LV2 edition's run runs it (HqPedal::runBlock), then
    // the bypass.
    void runBlock(const float* in, float* out, uint32_t frames) {
        // Before the processor writes `out`, which may be `in`; always, so
        // that a bypass finds the input of the frames before it.
        delayInput(in, frames);
        hq->runBlock(slots, &quality, liveLevels, in, out, driven.data(), frames);
        if (bypassed || bypassFade > 0) blendBypass(out, frames);
    }

    // The input as late as the processed signal, into `delayed`.
    void delayInput(const float* in, uint32_t frames) {
        const auto length = static_cast<uint32_t>(history.size());
        const uint32_t latency = hq->latency();
        for (uint32_t k = 0; k < frames; ++k) {
            history[historyAt] = in[k];
            const uint32_t back = historyAt >= latency ? historyAt - latency : historyAt + length - latency;
            delayed[k] = history[back];
            historyAt = historyAt + 1 < length ? historyAt + 1 : 0;
        }
    }

    // Toward the delayed input while bypassed, back to the processed output
    // when not, linearly over bypassFadeFrames.
    void blendBypass(float* out, uint32_t frames) {
        for (uint32_t k = 0; k < frames; ++k) {
            if (bypassed && bypassFade < bypassFadeFrames) ++bypassFade;
            if (!bypassed && bypassFade > 0) --bypassFade;
            if (bypassFade == bypassFadeFrames) {
                out[k] = delayed[k];  // the input itself, to the bit
                continue;
            }
            const float weight = static_cast<float>(bypassFade) / static_cast<float>(bypassFadeFrames);
            out[k] = out[k] + weight * (delayed[k] - out[k]);
        }
    }

    std::unique_ptr<HqPedal> hq;
    LiveLevels liveLevels;
    float values[mostControls] = {};
    ControlSlot slots[controlPortCount] = {};
    ControlSlot quality = {};
    bool bypassed = false;
    uint32_t bypassFade = 0;
    std::vector<float> driven, delayed, history;
    uint32_t historyAt = 0;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HqPlugin)
};

Plugin* createPlugin() { return new HqPlugin(); }

END_NAMESPACE_DISTRHO

// The UI's way to the levels of the plug-in it shows, in the same process.
LiveLevels* liveLevelsOf(void* plugin) {
    return plugin != nullptr ? static_cast<DISTRHO_NAMESPACE::HqPlugin*>(plugin)->levels() : nullptr;
}
