// Renders a mono WAV file through any LV2 plug-in with lilv, in blocks, as a
// host would: render URI IN.wav OUT.wav [--block N] [--preset URI] [symbol=value ...]
// Controls keep the plug-in's defaults unless a preset or symbol=value sets
// them, applied in the order given; extra audio outputs are discarded. Prints
// the output's peak and RMS level.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UridMap.h"
#include "Wav.h"

namespace {

double decibels(double value) { return value > 0 ? 20 * std::log10(value) : -INFINITY; }

struct PresetTarget {
    const LilvPlugin* plugin;
    LilvWorld* world;
    std::vector<float>* controls;
    LV2_URID floatType;
};

void setFromPreset(const char* symbol, void* target, const void* value, std::uint32_t size, std::uint32_t type) {
    const auto& into = *static_cast<PresetTarget*>(target);
    if (type != into.floatType || size != sizeof(float)) return;
    LilvNode* name = lilv_new_string(into.world, symbol);
    if (const LilvPort* port = lilv_plugin_get_port_by_symbol(into.plugin, name))
        (*into.controls)[lilv_port_get_index(into.plugin, port)] = *static_cast<const float*>(value);
    lilv_node_free(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s URI IN.wav OUT.wav [--block N] [--preset URI] [symbol=value ...]\n", argv[0]);
        return 2;
    }
    MonoSignal signal;
    if (!readWav(argv[2], signal)) {
        std::fprintf(stderr, "%s: not a mono-readable WAV file\n", argv[2]);
        return 1;
    }
    std::uint32_t block = 256;

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (plugin == nullptr) {
        std::fprintf(stderr, "%s: no such plug-in on LV2_PATH\n", argv[1]);
        return 1;
    }
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> controls(ports);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
            block = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            continue;
        }
        if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc) {
            UridMap map;
            LilvNode* preset = lilv_new_uri(world, argv[++i]);
            lilv_world_load_resource(world, preset);
            LilvState* state = lilv_state_new_from_world(world, map.feature(), preset);
            lilv_node_free(preset);
            if (state == nullptr) {
                std::fprintf(stderr, "%s: no such preset\n", argv[i]);
                return 2;
            }
            PresetTarget target{plugin, world, &controls, map.id(LV2_ATOM__Float)};
            lilv_state_emit_port_values(state, setFromPreset, &target);
            lilv_state_free(state);
            continue;
        }
        const char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr) {
            std::fprintf(stderr, "%s: expected symbol=value\n", argv[i]);
            return 2;
        }
        LilvNode* symbol =
            lilv_new_string(world, std::string(argv[i], static_cast<std::size_t>(equals - argv[i])).c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        if (port == nullptr) {
            std::fprintf(stderr, "%s: no such port\n", argv[i]);
            return 2;
        }
        controls[lilv_port_get_index(plugin, port)] = std::strtof(equals + 1, nullptr);
    }
    if (block == 0) block = 256;

    LilvInstance* instance = lilv_plugin_instantiate(plugin, signal.sampleRate, nullptr);
    if (instance == nullptr) {
        std::fprintf(stderr, "%s: instantiate failed\n", argv[1]);
        return 1;
    }
    LilvNode* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
    LilvNode* inputClass = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    std::vector<float> in(block), out(block), discard(block);
    bool inputConnected = false, outputConnected = false;
    for (std::uint32_t index = 0; index < ports; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        if (!lilv_port_is_a(plugin, port, audioClass)) {
            lilv_instance_connect_port(instance, index, &controls[index]);
        } else if (lilv_port_is_a(plugin, port, inputClass)) {
            lilv_instance_connect_port(instance, index, inputConnected ? discard.data() : in.data());
            inputConnected = true;
        } else {
            lilv_instance_connect_port(instance, index, outputConnected ? discard.data() : out.data());
            outputConnected = true;
        }
    }
    lilv_instance_activate(instance);
    MonoSignal rendered{signal.sampleRate, {}};
    rendered.samples.reserve(signal.samples.size());
    for (std::size_t start = 0; start < signal.samples.size(); start += block) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, signal.samples.size() - start));
        std::copy_n(signal.samples.begin() + static_cast<std::ptrdiff_t>(start), frames, in.begin());
        lilv_instance_run(instance, frames);
        rendered.samples.insert(rendered.samples.end(), out.begin(), out.begin() + frames);
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);

    double peak = 0, sum = 0;
    for (const float v : rendered.samples) {
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
        sum += static_cast<double>(v) * v;
    }
    const double rms = rendered.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(rendered.samples.size()));
    if (!writeWav(argv[3], rendered)) {
        std::perror(argv[3]);
        return 1;
    }
    std::printf("%s: %zu frames, peak %.1f dBFS, RMS %.1f dBFS\n", argv[3], rendered.samples.size(), decibels(peak),
                decibels(rms));
    lilv_node_free(audioClass);
    lilv_node_free(inputClass);
    lilv_node_free(uri);
    lilv_world_free(world);
    return 0;
}
