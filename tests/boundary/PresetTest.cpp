// The bundle's presets, loaded and applied through lilv's state API.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/LogFile.h"
#include "support/PedalHost.h"
#include "tools/UridMap.h"

namespace {

using PortValues = std::map<std::string, float>;

// User data that `collect` fills through the void pointer. `floatType` must come from the same
// `UridMap` the state was built with, since URIDs from another map need not agree.
struct Collected {
    LV2_URID floatType;
    PortValues values;
};

// Hosts expect control values as floats: any other type shows up as a NaN.
void collect(const char* symbol, void* collected, const void* value, std::uint32_t size, std::uint32_t type) {
    auto& into = *static_cast<Collected*>(collected);
    // The size is checked along with the type because the next line reads a whole float through
    // `value`.
    const bool isFloat = type == into.floatType && size == sizeof(float);
    // NaN equals nothing, itself included, so one wrongly typed value is enough to fail the map
    // comparison and the range checks in the test below.
    into.values[symbol] = isFloat ? *static_cast<const float*>(value) : std::nanf("");
}

// The values as the Turtle states them, read without the state API.
PortValues writtenValues(LilvWorld* world, const LilvNode* preset) {
    LilvNode* port = lilv_new_uri(world, LV2_CORE__port);
    LilvNode* symbol = lilv_new_uri(world, LV2_CORE__symbol);
    LilvNode* value = lilv_new_uri(world, LV2_PRESETS__value);
    PortValues values;
    // The preset's own resource must already be loaded into the world, or its ports are not there
    // to be found.
    LilvNodes* ports = lilv_world_find_nodes(world, preset, port, nullptr);
    LILV_FOREACH(nodes, i, ports) {
        const LilvNode* entry = lilv_nodes_get(ports, i);
        // `lilv_world_get` hands over a new node, freed below once the map has copied its text,
        // while `entry` still belongs to `ports`.
        LilvNode* name = lilv_world_get(world, entry, symbol, nullptr);
        LilvNode* number = lilv_world_get(world, entry, value, nullptr);
        // An integer literal such as 5 also reads as 5.0 this way, whereas `collect` records a
        // value of integer type as NaN, so the two maps then differ.
        values[lilv_node_as_string(name)] = lilv_node_as_float(number);
        lilv_node_free(name);
        lilv_node_free(number);
    }
    lilv_nodes_free(ports);
    for (LilvNode* node : {port, symbol, value}) lilv_node_free(node);
    return values;
}

// The same presets apply to both plug-ins; they leave the HQ edition's
// quality as it was.
class Presets : public ::testing::TestWithParam<bool> {};

TEST_P(Presets, EveryPresetSetsEveryControlAsWrittenAndPlays) {
    const FreshLog log;
    LilvWorld* world = LoadedBundle::get().world;
    const LilvPlugin* plugin = GetParam() ? LoadedBundle::get().hqPlugin : LoadedBundle::get().plugin;
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    EXPECT_EQ(lilv_nodes_size(presets), 10u);
    // lilv writes one entry per port, so both vectors need room for the larger edition. A port
    // that states no limit gets NaN, which fails the range checks.
    std::vector<float> minimum(hqPortCount), maximum(hqPortCount);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), nullptr);

    UridMap map;
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        const std::string name = lilv_node_as_uri(preset);
        // This comes before the state is built and before `writtenValues`, which both read what it
        // loads. Only a negative result is an error; zero is accepted.
        ASSERT_GE(lilv_world_load_resource(world, preset), 0) << name;
        LilvState* state = lilv_state_new_from_world(world, map.feature(), preset);
        ASSERT_NE(state, nullptr) << name;
        EXPECT_NE(std::string(lilv_state_get_label(state)), "") << name;

        Collected collected{map.id(LV2_ATOM__Float), {}};
        lilv_state_emit_port_values(state, collect, &collected);
        const PortValues& applied = collected.values;
        // The state can go already, because `collected` holds its own copies of symbols and
        // values.
        lilv_state_free(state);
        // The count is the original's for both plug-ins: a preset that also set the HQ quality
        // would have one value too many.
        EXPECT_EQ(applied.size(), portCount - 3) << name << " leaves a control unset";
        EXPECT_EQ(applied, writtenValues(world, preset)) << name;

        // A new host for each preset, so nothing carries over from the one before.
        PedalHost host(48000.0, 8192, plugin);
        for (const auto& [symbol, value] : applied) {
            LilvNode* symbolNode = lilv_new_string(world, symbol.c_str());
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbolNode);
            // The node serves only the lookup; the port found belongs to the plug-in and outlives
            // it.
            lilv_node_free(symbolNode);
            ASSERT_NE(port, nullptr) << name << ": " << symbol;
            const std::uint32_t index = lilv_port_get_index(plugin, port);
            EXPECT_GE(value, minimum[index]) << name << ": " << symbol;
            EXPECT_LE(value, maximum[index]) << name << ": " << symbol;
            host.controls[index] = value;
        }
        std::vector<float> input(8192);
        for (std::size_t n = 0; n < input.size(); ++n) input[n] = 0.3f * std::sin(0.05f * static_cast<float>(n));
        for (const float sample : host.process(input, 256)) ASSERT_TRUE(std::isfinite(sample)) << name;
    }
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
}

struct HostAndPlugin {
    PedalHost* host;
    const LilvPlugin* plugin;
};

void setControl(const char* symbol, void* target, const void* value, std::uint32_t size, std::uint32_t) {
    // A value of another size is skipped, and the port keeps what it held.
    if (size != sizeof(float)) return;
    const auto& [host, plugin] = *static_cast<HostAndPlugin*>(target);
    LilvNode* name = lilv_new_string(LoadedBundle::get().world, symbol);
    if (const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name))
        host->controls[lilv_port_get_index(plugin, port)] = *static_cast<const float*>(value);
    lilv_node_free(name);
}

// The magnitude of harmonic `k` of `frequency` over whole periods of `x`.
double harmonic(const std::vector<float>& x, std::size_t from, std::size_t frames, double frequency, int k) {
    // Correlates the signal with a cosine and a sine at the harmonic. Over whole periods the other
    // harmonics cancel out.
    double re = 0, im = 0;
    for (std::size_t n = 0; n < frames; ++n) {
        const double phase = 2.0 * 3.141592653589793 * frequency * k * static_cast<double>(n) / 48000.0;
        re += static_cast<double>(x[from + n]) * std::cos(phase);
        im += static_cast<double>(x[from + n]) * std::sin(phase);
    }
    // `hypot` removes the phase, so neither latency nor the starting frame matters, and the factor
    // 2 / frames gives the amplitude: a sine of peak 0.25 yields 0.25.
    return 2.0 * std::hypot(re, im) / static_cast<double>(frames);
}

// "Octave fuzz" says it adds an octave above: on a 220 Hz sine at -12 dBFS
// the second harmonic leads the note itself. Its curve folds alike on both
// sides, which alone gives odd harmonics only; the preset's bias makes the
// fold lopsided, and the octave comes out.
TEST_P(Presets, OctaveFuzzPlaysAnOctaveAbove) {
    const FreshLog log;
    const LilvPlugin* plugin = GetParam() ? LoadedBundle::get().hqPlugin : LoadedBundle::get().plugin;
    LilvWorld* world = LoadedBundle::get().world;
    UridMap map;
    LilvNode* uri = lilv_new_uri(world, "https://mirvane.org/plugins/mirvane-skelt#preset-octave-fuzz");
    ASSERT_GE(lilv_world_load_resource(world, uri), 0);
    LilvState* state = lilv_state_new_from_world(world, map.feature(), uri);
    lilv_node_free(uri);
    ASSERT_NE(state, nullptr);
    PedalHost host(48000.0, 8192, plugin);
    // Points at locals, which is enough because the state calls `setControl` only during the emit
    // call.
    HostAndPlugin target{&host, plugin};
    lilv_state_emit_port_values(state, setControl, &target);
    lilv_state_free(state);
    std::vector<float> input(48000);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] =
            0.25f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 220.0 * static_cast<double>(n) / 48000.0));
    const std::vector<float> output = host.process(input, 256);
    // The last 0.25 s: 55 whole periods, the smoothers long settled.
    const double fundamental = harmonic(output, 36000, 12000, 220.0, 1);
    const double octave = harmonic(output, 36000, 12000, 220.0, 2);
    // 10 dB means the octave's amplitude must exceed about 3.16 times the note's.
    EXPECT_GT(20.0 * std::log10(octave / fundamental), 10.0)
        << "the octave at " << 20.0 * std::log10(octave) << " dBFS, the note at " << 20.0 * std::log10(fundamental);
}

// False runs each test on the original plug-in and true on the HQ edition, and the suffix shows
// which one failed.
INSTANTIATE_TEST_SUITE_P(BothPlugIns, Presets, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& plugIn) { return plugIn.param ? "Hq" : "Original"; });

}  // namespace
