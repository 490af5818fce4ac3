/*
 * Runs one LV2 plug-in offline, from finding it through lilv to rendering a signal block by block.
 * The constructor looks it up and fills controls with one value per port, setControl and
 * applyPreset change those values, start builds the port buffers, instantiates and connects, and
 * process then runs the blocks. Control ports are connected straight to the elements of controls,
 * so a value set between two calls of process reaches the plug-in, and outputControl reads what
 * the plug-in wrote. process needs a start that returned true; failures of the constructor and of
 * start leave their reason in problem.
 */
#include "PluginHost.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UridMap.h"

namespace {

// Bundles what setFromPreset needs, because lilv passes its callback a single untyped pointer. It
// lives on the stack of applyPreset for the length of that one call.
struct PresetTarget {
    const LilvPlugin* plugin;
    LilvWorld* world;
    std::vector<float>* controls;
    LV2_URID floatType;
};

void setFromPreset(const char* symbol, void* target, const void* value, std::uint32_t size, std::uint32_t type) {
    const auto& into = *static_cast<PresetTarget*>(target);
    // The value is read as a float below, so one of any other type or size is skipped and the port
    // keeps what it had.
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
        // No port adds more than one entry, so the vector never reallocates and the buffers stay
        // where data points.
        atoms.reserve(ports);
        for (std::uint32_t index = 0; index < ports; ++index) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
            const bool input = is(port, LILV_URI_INPUT_PORT);
            const bool audio = is(port, LILV_URI_AUDIO_PORT);
            if (is(port, LILV_URI_CONTROL_PORT)) {
                // The plug-in keeps this address, so controls must not be resized once the ports
                // are connected.
                data.push_back(&controls[index]);
            } else if (audio && input && in.empty()) {
                in.resize(block);
                data.push_back(in.data());
            } else if (audio && !input && out.empty()) {
                out.resize(block);
                data.push_back(out.data());
            } else if (audio || is(port, LILV_URI_CV_PORT)) {
                // Further audio ports and all CV ports share two buffers: inputs read zeros, and
                // outputs overwrite each other in a buffer that is never read.
                data.push_back(input ? silence.data() : discard.data());
            } else if (is(port, LILV_URI_ATOM_PORT)) {
                atoms.push_back(Atoms{std::vector<std::uint64_t>(atomCapacity / sizeof(std::uint64_t)), input});
                data.push_back(atoms.back().buffer.data());
            } else {
                problem = "port " + std::to_string(index) + " (" +
                          lilv_node_as_string(lilv_port_get_symbol(plugin, port)) +
                          "): neither audio, CV, control nor atom, which this host cannot feed";
                // Leaves data shorter than the number of ports; start checks problem before it
                // connects anything.
                return;
            }
        }
    }

    // Works by position: each port handled by the constructor added exactly one entry to data, in
    // index order.
    void connect(LilvInstance* instance) const {
        for (std::uint32_t index = 0; index < data.size(); ++index)
            lilv_instance_connect_port(instance, index, data[index]);
    }

    // Before every run: each atom input an empty sequence, each atom output
    // room for the plug-in to write one.
    void prepareAtoms() {
        // Repeated for each run, because the plug-in replaces the header of an output with that of
        // what it wrote, and the room must be announced anew.
        for (Atoms& port : atoms) {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(port.buffer.data());
            if (port.input) {
                // An atom's size leaves out its own header, so an empty sequence counts just its
                // 8-byte body and no events.
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                sequence->atom.type = map.id(LV2_ATOM__Sequence);
                sequence->body.unit = 0;
                sequence->body.pad = 0;
            } else {
                // The room left after the header: 8192 - 8 = 8184 bytes.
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
    // Each name brings its own leading space, which also separates the first from "requires".
    LILV_FOREACH(nodes, i, required) names += std::string(" ") + lilv_node_as_uri(lilv_nodes_get(required, i));
    lilv_nodes_free(required);
    return names.empty() ? "" : " (it requires" + names + ")";
}

// A worker that does the work at once, in run: as an offline host may.
struct ImmediateWorker {
    // Both stay null until start has instantiated the plug-in, as they come from the instance.
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* interface = nullptr;

    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
        auto* worker = static_cast<ImmediateWorker*>(handle);
        // A plug-in may leave work_response out; its answer is then dropped and counts as
        // delivered.
        if (worker->interface->work_response == nullptr) return LV2_WORKER_SUCCESS;
        return worker->interface->work_response(lilv_instance_get_handle(worker->instance), size, data);
    }
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
        auto* worker = static_cast<ImmediateWorker*>(handle);
        // True for a plug-in without the worker interface, and for one that schedules work while
        // it is still being instantiated.
        if (worker->interface == nullptr) return LV2_WORKER_ERR_UNKNOWN;
        // The plug-in's work gets respond with this worker as its handle, so its answers come back
        // before schedule returns, all in the calling thread.
        return worker->interface->work(lilv_instance_get_handle(worker->instance), respond, worker, size, data);
    }
};

}  // namespace

// Held on the heap by the host and not moved, because the schedule feature points to worker and
// the plug-in is given pointers to map and schedule. map is declared before ports, which keeps a
// reference to it, and so is destroyed after it.
struct PluginHost::Buffers {
    UridMap map;
    ImmediateWorker worker;
    LV2_Worker_Schedule schedule{&worker, ImmediateWorker::schedule};
    std::unique_ptr<PortBuffers> ports;
};

namespace {

// LV2_PATH with every relative folder made absolute from the current one:
// lilv 0.24 crashes while loading a bundle found through a relative folder.
std::string absoluteSearchPath(const char* path) {
    char here[4096];
    const std::string current = getcwd(here, sizeof here) != nullptr ? here : ".";
    std::string absolute;
    const std::string all = path;
    // Takes one folder at a time up to the next colon or the end; the step past the end stops the
    // loop. Empty entries vanish: from /work, "build::/opt/lv2" becomes "/work/build:/opt/lv2".
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::string folder = all.substr(start, end - start);
        if (!folder.empty()) {
            if (!absolute.empty()) absolute += ':';
            absolute += folder[0] == '/' ? folder : current + "/" + folder;
        }
        start = end + 1;
    }
    return absolute;
}

}  // namespace

PluginHost::PluginHost(const char* uri) : buffers(std::make_unique<Buffers>()) {
    world = lilv_world_new();
    // The option has to be set before the world is loaded, which is when the path is searched.
    // Without the variable lilv uses its own default path.
    if (const char* path = std::getenv("LV2_PATH")) {
        LilvNode* searched = lilv_new_string(world, absoluteSearchPath(path).c_str());
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, searched);
        lilv_node_free(searched);
    }
    lilv_world_load_all(world);
    LilvNode* node = lilv_new_uri(world, uri);
    // The plug-in belongs to the world and is not freed on its own; only the node used for the
    // search is.
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    if (plugin == nullptr) {
        problem = std::string(uri) + ": no such plug-in on LV2_PATH";
        // plugin stays null, which makes setControl, applyPreset and start return false.
        return;
    }
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(ports);
    controls.resize(ports);
    // Fills in the defaults, with NaN for a port that has none; the maximum is not asked for.
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), nullptr, controls.data());
    // A control without a default starts at its minimum, or at 0.
    for (std::uint32_t index = 0; index < ports; ++index) {
        if (std::isnan(controls[index])) controls[index] = std::isnan(minimum[index]) ? 0.0f : minimum[index];
    }
}

PluginHost::~PluginHost() {
    // The instance goes before the world its plug-in belongs to. The buffers, a member, are
    // destroyed after this body, so the ports stay valid while the plug-in is deactivated.
    if (instance != nullptr) {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    lilv_world_free(world);
}

bool PluginHost::setControl(const char* symbol, float value) {
    if (plugin == nullptr) return false;
    LilvNode* name = lilv_new_string(world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
    lilv_node_free(name);
    if (port == nullptr) return false;
    // Works before and after start, since a running plug-in reads this same element in its next
    // run.
    controls[lilv_port_get_index(plugin, port)] = value;
    return true;
}

bool PluginHost::applyPreset(const char* presetUri) {
    if (plugin == nullptr) return false;
    LilvNode* preset = lilv_new_uri(world, presetUri);
    // Loads the preset's own data into the world, from which the state is then built.
    lilv_world_load_resource(world, preset);
    LilvState* state = lilv_state_new_from_world(world, buffers->map.feature(), preset);
    lilv_node_free(preset);
    if (state == nullptr) return false;
    // The type must come from the same map the state was built with, or the comparison in
    // setFromPreset would not match.
    PresetTarget target{plugin, world, &controls, buffers->map.id(LV2_ATOM__Float)};
    // Only ports named in the preset change; the others keep their present values.
    lilv_state_emit_port_values(state, setFromPreset, &target);
    lilv_state_free(state);
    return true;
}

bool PluginHost::start(double sampleRate, std::uint32_t block) {
    if (plugin == nullptr) return false;
    buffers->ports = std::make_unique<PortBuffers>(world, plugin, block, buffers->map, controls);
    PortBuffers& ports = *buffers->ports;
    // A block of 0 frames also ends here, as it leaves in and out empty; process, which advances
    // by the block length, therefore never steps by 0.
    if (!ports.problem.empty() || ports.in.empty() || ports.out.empty()) {
        problem = ports.problem.empty() ? "no audio input or no audio output" : ports.problem;
        return false;
    }
    const LV2_Feature mapFeature{LV2_URID__map, buffers->map.feature()};
    const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &buffers->schedule};
    // The list ends with a null pointer, as LV2 requires. The map and the schedule behind it live
    // in buffers, so they remain valid during later runs.
    const LV2_Feature* const features[] = {&mapFeature, &scheduleFeature, nullptr};
    instance = lilv_plugin_instantiate(plugin, sampleRate, features);
    if (instance == nullptr) {
        problem = "instantiate failed" + requiredFeatures(plugin);
        return false;
    }
    buffers->worker.instance = instance;
    // Null for a plug-in that offers no worker, which schedule and process both check.
    buffers->worker.interface =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
    ports.connect(instance);
    lilv_instance_activate(instance);
    return true;
}

std::vector<float> PluginHost::process(const std::vector<float>& signal) {
    PortBuffers& ports = *buffers->ports;
    const std::size_t block = ports.in.size();
    std::vector<float> rendered;
    rendered.reserve(signal.size());
    for (std::size_t start = 0; start < signal.size(); start += block) {
        // The last block may be shorter: 1000 frames in blocks of 512 run as 512 and 488.
        const auto frames = static_cast<std::uint32_t>(std::min(block, signal.size() - start));
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(start), frames, ports.in.begin());
        ports.prepareAtoms();
        lilv_instance_run(instance, frames);
        const auto* worker = buffers->worker.interface;
        // Called after the run, when the work and its answers are already done; it is optional in
        // the interface.
        if (worker != nullptr && worker->end_run != nullptr) worker->end_run(lilv_instance_get_handle(instance));
        // Only the frames of this run are taken, so the result is as long as the signal. A delay
        // in the plug-in stays in it, and whatever would come after the end is not rendered.
        rendered.insert(rendered.end(), ports.out.begin(), ports.out.begin() + frames);
    }
    return rendered;
}

float PluginHost::outputControl(const char* symbol) const {
    LilvNode* name = lilv_new_string(world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
    lilv_node_free(name);
    // NaN marks an unknown symbol. Before the first run an output still shows its starting value
    // from the constructor.
    return port == nullptr ? NAN : controls[lilv_port_get_index(plugin, port)];
}
