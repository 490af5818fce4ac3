// What a host reads from the bundle: ports, ranges, the curve list.
#include <gtest/gtest.h>

#include <string>

#include "curves/CurvePresets.h"
#include "support/PedalHost.h"

namespace {

struct ExpectedPort {
    Port index;
    const char* symbol;
    bool audio;
    bool input;
};

constexpr ExpectedPort expectedPorts[] = {
    {Port::in, "in", true, true},
    {Port::out, "out", true, false},
    {Port::driven, "driven", true, false},
    {Port::drive, "drive", false, true},
    {Port::pre_gain, "pre_gain", false, true},
    {Port::pre_freq, "pre_freq", false, true},
    {Port::pre_q, "pre_q", false, true},
    {Port::level, "level", false, true},
    {Port::bias, "bias", false, true},
    {Port::mix, "mix", false, true},
    {Port::band, "band", false, true},
    {Port::curve, "curve", false, true},
    {Port::post1_gain, "post1_gain", false, true},
    {Port::post1_freq, "post1_freq", false, true},
    {Port::post1_q, "post1_q", false, true},
    {Port::post2_gain, "post2_gain", false, true},
    {Port::post2_freq, "post2_freq", false, true},
    {Port::post2_q, "post2_q", false, true},
    {Port::post3_gain, "post3_gain", false, true},
    {Port::post3_freq, "post3_freq", false, true},
    {Port::post3_q, "post3_q", false, true},
};

class Bundle : public ::testing::Test {
protected:
    LilvNode* uri(const char* text) { return nodes.emplace_back(lilv_new_uri(world, text)); }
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
    for (const ExpectedPort& expected : expectedPorts) {
        const auto index = static_cast<std::uint32_t>(expected.index);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        ASSERT_NE(port, nullptr);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), expected.symbol);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, expected.audio ? audio : control)) << expected.symbol;
        EXPECT_TRUE(lilv_port_is_a(plugin, port, expected.input ? input : output)) << expected.symbol;
    }
}

TEST_F(Bundle, RequiresNoHostFeature) {
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
}

TEST_F(Bundle, EveryControlDefaultLiesWithinItsRange) {
    std::vector<float> minimum(portCount), maximum(portCount), standard(portCount);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), standard.data());
    for (std::uint32_t index = 3; index < portCount; ++index) {
        EXPECT_LE(minimum[index], standard[index]) << "port " << index;
        EXPECT_LE(standard[index], maximum[index]) << "port " << index;
        EXPECT_LT(minimum[index], maximum[index]) << "port " << index;
    }
}

TEST_F(Bundle, CurvePortListsEveryBuiltInCurveByName) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<std::uint32_t>(Port::curve));
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    ASSERT_EQ(lilv_scale_points_size(points), curvePresetCount);
    std::vector<std::string> labels(curvePresetCount);
    LILV_FOREACH(scale_points, i, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, i);
        const int index = lilv_node_as_int(lilv_scale_point_get_value(point));
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<int>(curvePresetCount));
        labels[static_cast<std::size_t>(index)] = lilv_node_as_string(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(points);
    for (std::size_t index = 0; index < curvePresetCount; ++index) EXPECT_EQ(labels[index], curvePresets[index].name);

    EXPECT_TRUE(lilv_port_has_property(plugin, port, uri(LV2_CORE__integer)));
    EXPECT_TRUE(lilv_port_has_property(plugin, port, uri(LV2_CORE__enumeration)));
}

}  // namespace
