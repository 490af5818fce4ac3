/*
 * Loads the bundle once per process through lilv and runs single instances of its plug-ins on
 * buffers they own. The constructor takes the control defaults from the bundle, connects the ports
 * and activates, so run and process can follow at once. Ports are connected by address, so a value
 * written to controls is in place for the next run.
 */
#include "support/PedalHost.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

const LilvPlugin* pluginOf(LilvWorld* world, const char* uri) {
    LilvNode* node = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    if (plugin == nullptr) throw std::runtime_error(std::string(uri) + ": not in the bundle in " MIRVANE_TEST_LV2_PATH);
    return plugin;
}

}  // namespace

const LoadedBundle& LoadedBundle::get() {
    static const LoadedBundle bundle = [] {
        // Set before lilv loads anything, since lilv_world_load_all searches the folders LV2_PATH
        // names.
        setenv("LV2_PATH", MIRVANE_TEST_LV2_PATH, 1);
        LilvWorld* world = lilv_world_new();
        lilv_world_load_all(world);
        // The world is never freed, because both plug-in pointers belong to it.
        return LoadedBundle{world, pluginOf(world, MIRVANE_PLUGIN_URI), pluginOf(world, MIRVANE_HQ_PLUGIN_URI)};
    }();
    return bundle;
}

PortValues defaultControls(const LilvPlugin* plugin) {
    PortValues defaults{};
    std::vector<float> ranges(lilv_plugin_get_num_ports(plugin));
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, ranges.data());
    // Bounded by both sizes: a plug-in with fewer ports than PortValues leaves the remaining
    // entries at 0.
    for (std::size_t port = 0; port < ranges.size() && port < defaults.size(); ++port)
        defaults[port] = ranges[port] != ranges[port] ? 0.0f : ranges[port];  // audio ports give NaN
    return defaults;
}

PedalHost::PedalHost(double sampleRate, std::size_t capacity, const LilvPlugin* plugin,
                     const LV2_Feature* const* features)
    : input(capacity), output(capacity), driven(capacity) {
    if (plugin == nullptr) plugin = LoadedBundle::get().plugin;
    controls = defaultControls(plugin);
    instance = lilv_plugin_instantiate(plugin, sampleRate, features);
    if (instance == nullptr) throw std::runtime_error("instantiate failed");
    connect(Port::in, input.data());
    connect(Port::out, output.data());
    connect(Port::driven, driven.data());
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Counting the plug-in's own ports reaches the HQ edition's extra ones too, latency included,
    // which the instance writes into controls.
    for (std::uint32_t index = 3; index < ports; ++index) lilv_instance_connect_port(instance, index, &controls[index]);
    activate();
}

PedalHost::~PedalHost() {
    deactivate();
    lilv_instance_free(instance);
}

std::vector<float> PedalHost::process(const std::vector<float>& signal, std::uint32_t block) {
    std::vector<float> result;
    result.reserve(signal.size());
    for (std::size_t start = 0; start < signal.size(); start += block) {
        // The last block may be short: 1000 samples in blocks of 512 run as 512, then 488. A block
        // must be at least 1, or start never advances, and at most the capacity, which sizes the
        // buffers.
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, signal.size() - start));
        std::copy(signal.begin() + static_cast<std::ptrdiff_t>(start),
                  signal.begin() + static_cast<std::ptrdiff_t>(start + frames), input.begin());
        run(frames);
        result.insert(result.end(), output.begin(), output.begin() + frames);
    }
    return result;
}
