#pragma once

#include <lilv/lilv.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ports/Ports.h"

// The plug-in as a host sees it: the built bundle loaded through lilv.
struct LoadedBundle {
    LilvWorld* world;
    const LilvPlugin* plugin;    // the original
    const LilvPlugin* hqPlugin;  // the HQ edition
    static const LoadedBundle& get();
};

// One instance with its own buffers, every control at the bundle's default:
// of the original, or of the plug-in given.
class PedalHost {
public:
    explicit PedalHost(double sampleRate = 48000.0, std::size_t capacity = 8192, const LilvPlugin* plugin = nullptr,
                       const LV2_Feature* const* features = nullptr);
    ~PedalHost();
    PedalHost(const PedalHost&) = delete;
    PedalHost& operator=(const PedalHost&) = delete;

    float& control(Port port) { return controls[static_cast<std::size_t>(port)]; }
    float& quality() { return controls[qualityPortIndex]; }
    float latency() const { return controls[latencyPortIndex]; }
    void run(std::uint32_t frames) { lilv_instance_run(instance, frames); }
    // Runs `input` through in blocks of `block` frames; returns port 1.
    std::vector<float> process(const std::vector<float>& input, std::uint32_t block);

    const LV2_Descriptor* descriptor() const { return lilv_instance_get_descriptor(instance); }
    LV2_Handle handle() const { return lilv_instance_get_handle(instance); }
    void connect(Port port, void* data) {
        lilv_instance_connect_port(instance, static_cast<std::uint32_t>(port), data);
    }
    void activate() { lilv_instance_activate(instance); }
    void deactivate() { lilv_instance_deactivate(instance); }

    std::vector<float> input;
    std::vector<float> output;
    std::vector<float> driven;
    PortValues controls{};  // by port index; the HQ edition's two more after the original's

private:
    LilvInstance* instance;
};

// The plug-in's default for every control port (audio ports hold 0).
PortValues defaultControls(const LilvPlugin* plugin);
