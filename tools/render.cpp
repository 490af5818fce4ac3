// Renders a mono WAV file through any LV2 plug-in with lilv, in blocks, as a
// host would: render URI IN.wav OUT.wav [--block N] [--preset URI] [symbol=value ...]
// Controls keep the plug-in's defaults unless a preset or symbol=value sets
// them, applied in the order given. The signal goes to the first audio input;
// other audio and CV inputs get silence, atom inputs an empty sequence, and
// every output other than the first audio output is discarded. A port of any
// other kind is an error that names it. Prints the output's peak and RMS level.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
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

// The buffers behind every port, by the port's kind. Audio and CV buffers
// hold one block; an atom buffer holds a sequence.
class PortBuffers {
public:
    // `problem` names the first port of a kind nothing here can feed.
    PortBuffers(LilvWorld* world, const LilvPlugin* plugin, std::uint32_t frames, UridMap& uridMap,
                std::vector<float>& controls)
        : block(frames), map(uridMap), silence(frames, 0.0f), discard(frames) {
        const auto is = [&](const LilvPort* port, const char* uri) {
            LilvNode* kind = lilv_new_uri(world, uri);
            const bool result = lilv_port_is_a(plugin, port, kind);
            lilv_node_free(kind);
            return result;
        };
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
        atoms.reserve(ports);
        for (std::uint32_t index = 0; index < ports; ++index) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
            const bool input = is(port, LILV_URI_INPUT_PORT);
            const bool audio = is(port, LILV_URI_AUDIO_PORT);
            if (is(port, LILV_URI_CONTROL_PORT)) {
                data.push_back(&controls[index]);
            } else if (audio && input && in.empty()) {
                in.resize(block);
                data.push_back(in.data());
            } else if (audio && !input && out.empty()) {
                out.resize(block);
                data.push_back(out.data());
            } else if (audio || is(port, LILV_URI_CV_PORT)) {
                data.push_back(input ? silence.data() : discard.data());
            } else if (is(port, LILV_URI_ATOM_PORT)) {
                atoms.push_back(Atoms{std::vector<std::uint64_t>(atomCapacity / sizeof(std::uint64_t)), input});
                data.push_back(atoms.back().buffer.data());
            } else {
                problem = "port " + std::to_string(index) + " (" +
                          lilv_node_as_string(lilv_port_get_symbol(plugin, port)) +
                          "): neither audio, CV, control nor atom, which this host cannot feed";
                return;
            }
        }
    }

    void connect(LilvInstance* instance) const {
        for (std::uint32_t index = 0; index < data.size(); ++index)
            lilv_instance_connect_port(instance, index, data[index]);
    }

    // Before every run: each atom input an empty sequence, each atom output
    // room for the plug-in to write one.
    void prepareAtoms() {
        for (Atoms& port : atoms) {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(port.buffer.data());
            if (port.input) {
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                sequence->atom.type = map.id(LV2_ATOM__Sequence);
                sequence->body.unit = 0;
                sequence->body.pad = 0;
            } else {
                sequence->atom.size = atomCapacity - sizeof(LV2_Atom);
                sequence->atom.type = map.id(LV2_ATOM__Chunk);
            }
        }
    }

    std::string problem;
    std::vector<float> in;   // the first audio input
    std::vector<float> out;  // the first audio output

private:
    static constexpr std::size_t atomCapacity = 8192;
    struct Atoms {
        std::vector<std::uint64_t> buffer;  // 64-bit aligned, as atoms must be
        bool input;
    };

    std::uint32_t block;
    UridMap& map;
    std::vector<float> silence, discard;
    std::vector<Atoms> atoms;
    std::vector<void*> data;  // by port index
};

// The features the plug-in requires, for the message when it refuses to start.
std::string requiredFeatures(const LilvPlugin* plugin) {
    std::string names;
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    LILV_FOREACH(nodes, i, required) names += std::string(" ") + lilv_node_as_uri(lilv_nodes_get(required, i));
    lilv_nodes_free(required);
    return names.empty() ? "" : " (it requires" + names + ")";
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
    std::vector<float> controls(ports), minimum(ports);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), nullptr, controls.data());
    // A control without a default starts at its minimum, or at 0.
    for (std::uint32_t index = 0; index < ports; ++index) {
        if (std::isnan(controls[index])) controls[index] = std::isnan(minimum[index]) ? 0.0f : minimum[index];
    }
    UridMap map;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
            block = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            continue;
        }
        if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc) {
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

    PortBuffers buffers(world, plugin, block, map, controls);
    if (!buffers.problem.empty() || buffers.in.empty() || buffers.out.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     buffers.problem.empty() ? "no audio input or no audio output" : buffers.problem.c_str());
        return 1;
    }
    const LV2_Feature mapFeature{LV2_URID__map, map.feature()};
    const LV2_Feature* const features[] = {&mapFeature, nullptr};
    LilvInstance* instance = lilv_plugin_instantiate(plugin, signal.sampleRate, features);
    if (instance == nullptr) {
        std::fprintf(stderr, "%s: instantiate failed%s\n", argv[1], requiredFeatures(plugin).c_str());
        return 1;
    }
    buffers.connect(instance);
    lilv_instance_activate(instance);
    MonoSignal rendered{signal.sampleRate, {}};
    rendered.samples.reserve(signal.samples.size());
    for (std::size_t start = 0; start < signal.samples.size(); start += block) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, signal.samples.size() - start));
        std::copy_n(signal.samples.begin() + static_cast<std::ptrdiff_t>(start), frames, buffers.in.begin());
        buffers.prepareAtoms();
        lilv_instance_run(instance, frames);
        rendered.samples.insert(rendered.samples.end(), buffers.out.begin(), buffers.out.begin() + frames);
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
    lilv_node_free(uri);
    lilv_world_free(world);
    return 0;
}
