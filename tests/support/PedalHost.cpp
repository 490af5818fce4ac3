#include "support/PedalHost.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

const LoadedBundle& LoadedBundle::get() {
    static const LoadedBundle bundle = [] {
        setenv("LV2_PATH", MIRVANE_TEST_LV2_PATH, 1);
        LilvWorld* world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, MIRVANE_PLUGIN_URI);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        if (plugin == nullptr) throw std::runtime_error("the bundle in " MIRVANE_TEST_LV2_PATH " was not found");
        return LoadedBundle{world, plugin};
    }();
    return bundle;
}

std::array<float, portCount> defaultControls() {
    const LilvPlugin* plugin = LoadedBundle::get().plugin;
    std::array<float, portCount> defaults{};
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (float& value : defaults) value = value != value ? 0.0f : value;  // audio ports give NaN
    return defaults;
}

PedalHost::PedalHost(double sampleRate, std::size_t capacity)
    : input(capacity), output(capacity), driven(capacity), controls(defaultControls()) {
    instance = lilv_plugin_instantiate(LoadedBundle::get().plugin, sampleRate, nullptr);
    if (instance == nullptr) throw std::runtime_error("instantiate failed");
    connect(Port::in, input.data());
    connect(Port::out, output.data());
    connect(Port::driven, driven.data());
    for (std::uint32_t index = 3; index < portCount; ++index)
        lilv_instance_connect_port(instance, index, &controls[index]);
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
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, signal.size() - start));
        std::copy(signal.begin() + static_cast<std::ptrdiff_t>(start),
                  signal.begin() + static_cast<std::ptrdiff_t>(start + frames), input.begin());
        run(frames);
        result.insert(result.end(), output.begin(), output.begin() + frames);
    }
    return result;
}
