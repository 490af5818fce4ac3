// What a host reads from the bundle: ports, ranges, the curve list.
#include <gtest/gtest.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "curves/CurvePresets.h"
#include "plugin/InlineDisplayAbi.h"
#include "support/PedalHost.h"

namespace {

// What the first test expects of an audio port. These are listed here because controlPorts
// describes controls only; that test walks both tables.
struct AudioPort {
    Port index;
    const char* symbol;
    bool input;
};

constexpr AudioPort audioPorts[] = {{Port::in, "in", true}, {Port::out, "out", false}, {Port::driven, "driven", false}};

// Reads the world and the plug-in that LoadedBundle holds, and frees neither. The fixture owns
// just the nodes made through uri.
class Bundle : public ::testing::Test {
protected:
    // Keeps the new node in the list, so a test can pass uri(...) straight into a call and need
    // not free it. The caller gets a copy of the pointer, which stays good when the vector grows.
    LilvNode* uri(const char* text) { return nodes.emplace_back(lilv_new_uri(world, text)); }
    // GoogleTest runs this even when a fatal assertion has ended the test body early, so the nodes
    // are freed in that case too.
    void TearDown() override {
        for (LilvNode* node : nodes) lilv_node_free(node);
    }
    LilvWorld* world = LoadedBundle::get().world;
    const LilvPlugin* plugin = LoadedBundle::get().plugin;
    std::vector<LilvNode*> nodes;
};

TEST_F(Bundle, DeclaresEveryPortWithItsIndexSymbolDirectionAndClass) {
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), portCount);
    LilvNode* audio = uri(LILV_URI_AUDIO_PORT);
    LilvNode* control = uri(LILV_URI_CONTROL_PORT);
    LilvNode* input = uri(LILV_URI_INPUT_PORT);
    LilvNode* output = uri(LILV_URI_OUTPUT_PORT);
    // A failed ASSERT_NE returns from this lambda only: a missing port ends its own check, and the
    // loops below go on to the next port.
    auto check = [&](Port index, const char* symbol, bool isAudio, bool isInput) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<std::uint32_t>(index));
        ASSERT_NE(port, nullptr) << symbol;
        // The symbol node belongs to the port and is not freed, unlike the node from
        // lilv_port_get_name in the next test.
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), symbol);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, isAudio ? audio : control)) << symbol;
        EXPECT_TRUE(lilv_port_is_a(plugin, port, isInput ? input : output)) << symbol;
    };
    for (const AudioPort& port : audioPorts) check(port.index, port.symbol, true, port.input);
    for (const ControlPort& port : controlPorts) check(port.port, port.symbol, false, true);
}

// The port table that the instance record, the UI and the tests read states
// what the plug-in description states.
TEST_F(Bundle, DescriptionMatchesThePortTable) {
    // lilv writes one value per port, audio ports included, so each array needs portCount elements
    // and is indexed by port number.
    std::vector<float> minimum(portCount), maximum(portCount), standard(portCount);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), standard.data());
    LilvNode* logarithmic = uri(LV2_PORT_PROPS__logarithmic);
    LilvNode* integer = uri(LV2_CORE__integer);
    LilvNode* groupProperty = uri(LV2_PORT_GROUPS__group);
    LilvNode* symbolProperty = uri(LV2_CORE__symbol);
    LilvNode* labelProperty = uri(LILV_NS_RDFS "label");
    for (const ControlPort& control : controlPorts) {
        const auto index = static_cast<std::uint32_t>(control.port);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_STREQ(lilv_node_as_string(name), control.name);
        lilv_node_free(name);
        // Compared exactly, with no tolerance. lilv reports a value the description leaves out as
        // NaN, which equals nothing, so a missing range or default fails here as well.
        EXPECT_EQ(minimum[index], control.minimum) << control.symbol;
        EXPECT_EQ(maximum[index], control.maximum) << control.symbol;
        EXPECT_EQ(standard[index], control.defaultValue) << control.symbol;
        // Checked in both directions: the property must be present for this taper and absent for
        // any other. The integer property below is held to stepped controls in the same way.
        EXPECT_EQ(lilv_port_has_property(plugin, port, logarithmic), control.taper == Taper::logarithmic)
            << control.symbol;
        EXPECT_EQ(lilv_port_has_property(plugin, port, integer), control.taper == Taper::stepped) << control.symbol;

        LilvNodes* groups = lilv_port_get_value(plugin, port, groupProperty);
        // Must hold before the first group is taken; it also rules out a control that is placed in
        // two groups.
        ASSERT_EQ(lilv_nodes_size(groups), 1u) << control.symbol;
        const LilvNode* group = lilv_nodes_get_first(groups);
        // The port names its group only by address, so the symbol and label are looked up as
        // properties of the group itself. The null leaves the object open, and each lookup returns
        // a new node for the test to free.
        LilvNode* symbol = lilv_world_get(world, group, symbolProperty, nullptr);
        LilvNode* label = lilv_world_get(world, group, labelProperty, nullptr);
        EXPECT_STREQ(lilv_node_as_string(symbol), portGroupName(control.group).symbol) << control.symbol;
        EXPECT_STREQ(lilv_node_as_string(label), portGroupName(control.group).label) << control.symbol;
        for (LilvNode* node : {symbol, label}) lilv_node_free(node);
        // Frees the group node along with the set, so it has to come after the lookups that use
        // it.
        lilv_nodes_free(groups);
    }
}

// Neither plug-in requires a feature of its host. Both are live; the HQ
// edition's run also never makes a system call (its log goes through the
// host's worker, or nowhere), and it says so; it offers a host a picture for
// its mixer strip.
TEST_F(Bundle, RequiresNoHostFeatureAndSaysWhatItIs) {
    std::vector<std::string> hqOptional{LV2_WORKER__schedule, LV2_CORE__hardRTCapable, LV2_CORE__isLive};
    // The URI the plug-in looks the feature up by, first in sorted order.
    if (MIRVANE_INLINE_DISPLAY) hqOptional.insert(hqOptional.begin(), inlineDisplayQueueDrawUri);
    const struct {
        const LilvPlugin* plugin;
        std::vector<std::string> optional;  // sorted
    } editions[] = {{plugin, {LV2_CORE__isLive}}, {LoadedBundle::get().hqPlugin, hqOptional}};
    for (const auto& edition : editions) {
        const std::string name = lilv_node_as_uri(lilv_plugin_get_uri(edition.plugin));
        LilvNodes* required = lilv_plugin_get_required_features(edition.plugin);
        EXPECT_EQ(lilv_nodes_size(required), 0u) << name;
        lilv_nodes_free(required);
        LilvNodes* optional = lilv_plugin_get_optional_features(edition.plugin);
        std::vector<std::string> declared;
        LILV_FOREACH(nodes, i, optional) declared.emplace_back(lilv_node_as_uri(lilv_nodes_get(optional, i)));
        lilv_nodes_free(optional);
        std::sort(declared.begin(), declared.end());
        EXPECT_EQ(declared, edition.optional) << name;
    }
}

TEST_F(Bundle, EveryControlDefaultLiesWithinItsRange) {
    std::vector<float> minimum(portCount), maximum(portCount), standard(portCount);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), standard.data());
    // Starts at 3 to pass over the audio ports, which have no range: lilv gives NaN for them, and
    // any comparison with NaN would fail.
    for (std::uint32_t index = 3; index < portCount; ++index) {
        EXPECT_LE(minimum[index], standard[index]) << "port " << index;
        EXPECT_LE(standard[index], maximum[index]) << "port " << index;
        EXPECT_LT(minimum[index], maximum[index]) << "port " << index;
    }
}

// A stepped port's scale point labels by their values 0, 1, ...; a value
// that is not one of those, or one given twice, leaves the list short.
std::vector<std::string> scalePointLabels(const LilvPlugin* plugin, const LilvPort* port) {
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    const std::size_t count = lilv_scale_points_size(points);
    std::vector<std::string> labels(count);
    std::size_t placed = 0;
    LILV_FOREACH(scale_points, i, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, i);
        const int index = lilv_node_as_int(lilv_scale_point_get_value(point));
        if (index < 0 || static_cast<std::size_t>(index) >= count || !labels[static_cast<std::size_t>(index)].empty())
            continue;
        labels[static_cast<std::size_t>(index)] = lilv_node_as_string(lilv_scale_point_get_label(point));
        ++placed;
    }
    lilv_scale_points_free(points);
    if (placed != count) labels.resize(placed);
    return labels;
}

// Each label is the curve's number and its name: Ardour keys scale points by
// label with a comparison under which "octave-x2" and "octave-x2-5" are one,
// and listed 25 curves; with the numbers in front every label is its own.
TEST_F(Bundle, CurvePortListsEveryBuiltInCurveByNumberAndName) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<std::uint32_t>(Port::curve));
    const std::vector<std::string> labels = scalePointLabels(plugin, port);
    ASSERT_EQ(labels.size(), curvePresetCount);
    for (std::size_t index = 0; index < curvePresetCount; ++index)
        EXPECT_EQ(labels[index], std::to_string(index) + " " + curvePresets[index].name);

    EXPECT_TRUE(lilv_port_has_property(plugin, port, uri(LV2_CORE__integer)));
    EXPECT_TRUE(lilv_port_has_property(plugin, port, uri(LV2_CORE__enumeration)));
}

// The HQ edition's quality lists its qualities by the names the UI shows.
TEST_F(Bundle, QualityPortListsEveryQualityByName) {
    const LilvPlugin* hq = LoadedBundle::get().hqPlugin;
    const std::vector<std::string> labels = scalePointLabels(hq, lilv_plugin_get_port_by_index(hq, qualityPortIndex));
    ASSERT_EQ(labels.size(), qualityCount);
    for (std::size_t index = 0; index < qualityCount; ++index) EXPECT_EQ(labels[index], qualityLabels[index]);
}

// Audacity labels a control with its unit's lv2:symbol, and without one with
// the last part of the unit's address ("db", "levelUnit"): every unit a port
// of either edition uses has a valid symbol that reads as the unit.
TEST_F(Bundle, EveryUnitHasASymbolThatReadsAsTheUnit) {
    // Keyed by the unit's full address; the plug-in's own units are its address with a fragment
    // added. A unit missing from this map fails the test, so one newly used by a port needs an
    // entry here.
    const std::map<std::string, std::string> symbols = {
        {LV2_UNITS__db, "dB"},
        {LV2_UNITS__hz, "Hz"},
        {LV2_UNITS__pc, "percent"},
        {LV2_UNITS__coef, "coef"},
        {LV2_UNITS__frame, "frames"},
        {MIRVANE_PLUGIN_URI "#levelUnit", "dB_plus_36"},
        {MIRVANE_PLUGIN_URI "#fullScale", "FS"},
        {MIRVANE_PLUGIN_URI "#bandWeight", "unity_at_50"},
    };
    // The LV2 rule for symbols: letters, digits and underscores, with no digit in front.
    // "dB_plus_36" passes, while "36_dB" or "dB+36" would not. The casts to unsigned char are
    // needed because the character tests are undefined for negative values.
    auto isSymbol = [](const std::string& text) {
        return !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])) &&
               std::all_of(text.begin(), text.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    };
    LilvNode* unitProperty = uri(LV2_UNITS__unit);
    for (const LilvPlugin* edition : {plugin, LoadedBundle::get().hqPlugin}) {
        for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports(edition); ++index) {
            const LilvPort* port = lilv_plugin_get_port_by_index(edition, index);
            LilvNodes* units = lilv_port_get_value(edition, port, unitProperty);
            // A port without a unit gives an empty set and passes, as the loop body never runs.
            LILV_FOREACH(nodes, i, units) {
                const LilvNode* unit = lilv_nodes_get(units, i);
                const auto expected = symbols.find(lilv_node_as_uri(unit));
                // Fatal, because expected is dereferenced below. The message gives the address to
                // look for.
                ASSERT_NE(expected, symbols.end()) << "port " << index << ": " << lilv_node_as_uri(unit);
                // Returns the explicit lv2:symbol if there is one and otherwise derives a name
                // from the address, so a unit that lacks its symbol shows up as a mismatch with
                // the table and not as null.
                LilvNode* symbol = lilv_world_get_symbol(world, unit);
                ASSERT_NE(symbol, nullptr) << "port " << index;
                EXPECT_EQ(lilv_node_as_string(symbol), expected->second) << "port " << index;
                EXPECT_TRUE(isSymbol(lilv_node_as_string(symbol))) << "port " << index;
                lilv_node_free(symbol);
            }
            lilv_nodes_free(units);
        }
    }
}

// The unit the other formats show for each control (unitSymbol, read by
// formats/) is the unit its port declares: for the project's own units their
// units:symbol, for LV2's the symbol a host prints for them.
TEST_F(Bundle, TheOtherFormatsShowEachPortsUnit) {
    const std::map<std::string, std::string> shown = {
        {LV2_UNITS__db, "dB"}, {LV2_UNITS__hz, "Hz"}, {LV2_UNITS__pc, "%"}, {LV2_UNITS__coef, ""}};
    LilvNode* unitProperty = uri(LV2_UNITS__unit);
    LilvNode* unitSymbolProperty = uri(LV2_UNITS__symbol);
    const LilvPlugin* hq = LoadedBundle::get().hqPlugin;
    for (const ControlPort& control : hqControls) {
        const LilvPort* port = lilv_plugin_get_port_by_index(hq, static_cast<std::uint32_t>(control.port));
        LilvNodes* units = lilv_port_get_value(hq, port, unitProperty);
        std::string declared;
        if (units != nullptr && lilv_nodes_size(units) == 1) {
            const LilvNode* unit = lilv_nodes_get(units, lilv_nodes_begin(units));
            const auto standard = shown.find(lilv_node_as_uri(unit));
            if (standard != shown.end()) {
                declared = standard->second;
            } else {
                LilvNode* symbol = lilv_world_get(world, unit, unitSymbolProperty, nullptr);
                ASSERT_NE(symbol, nullptr) << control.symbol << ": " << lilv_node_as_uri(unit);
                declared = lilv_node_as_string(symbol);
                lilv_node_free(symbol);
            }
        }
        lilv_nodes_free(units);
        EXPECT_EQ(unitSymbol(control.role), declared) << control.symbol;
    }
}

// The plug-in's own UI: an X11 UI in the bundle, needing the parent window
// and the idle calls, and nothing that ties it to a toolkit.
TEST_F(Bundle, DeclaresItsX11Ui) {
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    // Borrowed from uis, which is therefore freed only at the end of the test.
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), MIRVANE_PLUGIN_URI "#ui");
    EXPECT_TRUE(lilv_ui_is_a(ui, uri(LV2_UI__X11UI)));
    // Turns the file address into a plain path that can be compared with the expected one. The
    // string is allocated by lilv, hence lilv_free and not free.
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    EXPECT_EQ(std::string(binary), MIRVANE_TEST_LV2_PATH "/mirvane-skelt.lv2/libmirvane-skelt-ui.so");
    lilv_free(binary);
    lilv_world_load_resource(world, lilv_ui_get_uri(ui));  // its own file, as hosts read it when they show it
    // The null object matches any value, so this collects every feature the UI requires.
    LilvNodes* required = lilv_world_find_nodes(world, lilv_ui_get_uri(ui), uri(LV2_CORE__requiredFeature), nullptr);
    std::vector<std::string> features;
    LILV_FOREACH(nodes, i, required) features.emplace_back(lilv_node_as_uri(lilv_nodes_get(required, i)));
    // The order of the matches is not fixed, so they are sorted; the expected list is alphabetical
    // for that reason, with idleInterface ahead of parent. Comparing whole lists makes an
    // additional required feature fail too.
    std::sort(features.begin(), features.end());
    EXPECT_EQ(features, (std::vector<std::string>{LV2_UI__idleInterface, LV2_UI__parent}));
    lilv_nodes_free(required);
    lilv_uis_free(uis);
}

// Every port says what it is for; hosts show the comment as a tooltip.
// Every port has its comment, and a control's is the text the UI shows on
// hover: the port table's description, in both plug-ins.
TEST_F(Bundle, EveryPortHasACommentAndAControlsIsThePortTables) {
    LilvNode* comment = uri(LILV_NS_RDFS "comment");
    // Runs over the audio ports as well. They have no entry in the port table, so for them only
    // the presence of a single comment is checked.
    for (std::uint32_t index = 0; index < portCount; ++index) {
        LilvNodes* comments = lilv_port_get_value(plugin, lilv_plugin_get_port_by_index(plugin, index), comment);
        EXPECT_EQ(lilv_nodes_size(comments), 1u) << "port " << index;
        lilv_nodes_free(comments);
    }
    for (const LilvPlugin* edition : {plugin, LoadedBundle::get().hqPlugin}) {
        // Each edition is held to its own set of controls, picked by comparing plug-in pointers.
        const ControlSet controls = edition == plugin ? originalControls : hqControls;
        for (const ControlPort& control : controls) {
            const auto index = static_cast<std::uint32_t>(control.port);
            LilvNodes* comments = lilv_port_get_value(edition, lilv_plugin_get_port_by_index(edition, index), comment);
            // With exactly one comment, taking the first below cannot depend on the order in which
            // lilv returns them.
            ASSERT_EQ(lilv_nodes_size(comments), 1u) << control.symbol;
            EXPECT_STREQ(lilv_node_as_string(lilv_nodes_get_first(comments)), control.description) << control.symbol;
            lilv_nodes_free(comments);
        }
    }
}

}  // namespace
