#pragma once

// Any LV2 plug-in run as a host runs it, with lilv: one instance at a rate,
// controls set by symbol or from a preset, a mono signal through its first
// audio input and out of its first audio output, in blocks. Other audio and
// CV inputs get silence, atom inputs an empty sequence; a port of any other
// kind is refused with the port named. It offers the plug-in the URID map
// and a worker that does its work at once (an offline host may).
#include <lilv/lilv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PluginHost {
public:
    // The plug-in `uri` on LV2_PATH; error() says why when it is not usable.
    explicit PluginHost(const char* uri);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const std::string& error() const { return problem; }

    // Before start(): false when the plug-in has no such control or preset.
    bool setControl(const char* symbol, float value);
    bool applyPreset(const char* presetUri);

    // Instantiates and activates; false (see error()) when that fails.
    bool start(double sampleRate, std::uint32_t block);
    // Runs `signal` through in blocks; returns the first audio output.
    std::vector<float> process(const std::vector<float>& signal);
    // The value an output control port holds after the last run, by symbol.
    float outputControl(const char* symbol) const;

private:
    struct Buffers;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::unique_ptr<Buffers> buffers;
    std::string problem;
};
