// The CLAP build through a small CLAP host of our own (against the CLAP
// headers DPF ships): its parameters are the port table's, it renders what
// the LV2 HQ edition renders bit for bit, also across a change mid-stream,
// its state comes back as it was saved, and a host that offers no latency
// extension gets the same output and no crash when the latency changes.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/HqPedal.h"
#include "ports/Ports.h"
#include "support/PedalHost.h"

namespace {

constexpr double rate = 48000.0;
constexpr std::uint32_t block = 256;

// Plucked-string-like decaying tones over quiet noise, loud enough to drive
// the shaper: what a guitar sends, deterministic.
std::vector<float> guitarLike(std::size_t frames) {
    std::vector<float> signal(frames);
    std::uint32_t noise = 12345;
    for (std::size_t k = 0; k < frames; ++k) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(k % 12000) / rate;
        const double tone = std::sin(2 * M_PI * 196.0 * t) + 0.5 * std::sin(2 * M_PI * 587.3 * t);
        signal[k] = static_cast<float>(0.4 * std::exp(-3.0 * t) * tone +
                                       1e-3 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
    }
    return signal;
}

// A control change the host makes before block `at`: a parameter (the row
// of the HQ edition's controls) and its value.
struct Change {
    std::size_t at;
    std::uint32_t row;
    float value;
};

// The LV2 HQ edition through lilv, the changes written to its ports.
std::vector<float> renderLv2(const std::vector<float>& signal, const std::vector<Change>& changes) {
    PedalHost host(rate, block, LoadedBundle::get().hqPlugin);
    std::vector<float> result;
    for (std::size_t start = 0, index = 0; start < signal.size(); start += block, ++index) {
        for (const Change& change : changes)
            if (change.at == index) host.controls[static_cast<std::size_t>(hqControls[change.row].port)] = change.value;
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, signal.size() - start));
        std::copy(signal.begin() + static_cast<std::ptrdiff_t>(start),
                  signal.begin() + static_cast<std::ptrdiff_t>(start + frames), host.input.begin());
        host.run(frames);
        result.insert(result.end(), host.output.begin(), host.output.begin() + frames);
    }
    return result;
}

// The host: what it offers the plug-in, and what the plug-in asked of it.
struct ClapHost {
    explicit ClapHost(bool offerLatency) : offersLatency(offerLatency) {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "mirvane-skelt tests";
        host.vendor = "mirvane";
        host.url = "https://mirvane.org/";
        host.version = "1";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<ClapHost*>(h->host_data);
            if (std::strcmp(id, CLAP_EXT_LATENCY) == 0 && self->offersLatency) return &self->latency;
            return nullptr;
        };
        host.request_restart = [](const clap_host_t* h) { static_cast<ClapHost*>(h->host_data)->restarts++; };
        host.request_process = [](const clap_host_t*) {};
        host.request_callback = [](const clap_host_t* h) { static_cast<ClapHost*>(h->host_data)->callbacks++; };
        latency.changed = [](const clap_host_t* h) { static_cast<ClapHost*>(h->host_data)->latencyChanges++; };
    }
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    clap_host_t host{};
    clap_host_latency_t latency{};
    bool offersLatency;
    int restarts = 0, callbacks = 0, latencyChanges = 0;
};

// The .clap, loaded and initialised once and kept for the test program's
// life, as hosts keep a plug-in's library: DPF's wrapper keeps data it
// allocates once in its statics, which unloading it would leave behind.
const clap_plugin_entry_t* clapEntry() {
    static const clap_plugin_entry_t* const entry = [] {
        void* library = dlopen(MIRVANE_TEST_CLAP, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return static_cast<const clap_plugin_entry_t*>(nullptr);
        const auto* found = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
        return found != nullptr && found->init(MIRVANE_TEST_CLAP) ? found : nullptr;
    }();
    return entry;
}

// One plug-in instance of the .clap.
class ClapInstance {
public:
    explicit ClapInstance(ClapHost& owner) {
        entry = clapEntry();
        if (entry == nullptr) return;
        const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr || factory->get_plugin_count(factory) != 1) return;
        descriptor = factory->get_plugin_descriptor(factory, 0);
        plugin = factory->create_plugin(factory, &owner.host, descriptor->id);
        if (plugin == nullptr || !plugin->init(plugin)) return;
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        latency = static_cast<const clap_plugin_latency_t*>(plugin->get_extension(plugin, CLAP_EXT_LATENCY));
        state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        ready = params != nullptr && latency != nullptr && state != nullptr;
    }
    ~ClapInstance() {
        if (plugin == nullptr) return;
        if (active) stop();
        plugin->destroy(plugin);
    }
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    void start() {
        ASSERT_TRUE(plugin->activate(plugin, rate, 1, 4096));
        ASSERT_TRUE(plugin->start_processing(plugin));
        active = true;
    }
    void stop() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        active = false;
    }

    // One block, the parameter values given sent as events at its start.
    void process(const float* in, float* out, std::uint32_t frames, const std::vector<Change>& now) {
        std::vector<clap_event_param_value_t> events;
        for (const Change& change : now) {
            clap_event_param_value_t event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = change.row;
            event.note_id = -1, event.port_index = -1, event.channel = -1, event.key = -1;
            event.value = change.value;
            events.push_back(event);
        }
        clap_input_events_t inEvents{
            &events,
            [](const clap_input_events_t* list) {
                return static_cast<std::uint32_t>(
                    static_cast<const std::vector<clap_event_param_value_t>*>(list->ctx)->size());
            },
            [](const clap_input_events_t* list, std::uint32_t index) {
                return &(*static_cast<const std::vector<clap_event_param_value_t>*>(list->ctx))[index].header;
            }};
        clap_output_events_t outEvents{nullptr,
                                       [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        float* inChannels[1] = {const_cast<float*>(in)};
        float* outChannels[1] = {out};
        clap_audio_buffer_t input{inChannels, nullptr, 1, 0, 0};
        clap_audio_buffer_t output{outChannels, nullptr, 1, 0, 0};
        clap_process_t process{};
        process.steady_time = -1;
        process.frames_count = frames;
        process.audio_inputs = &input;
        process.audio_outputs = &output;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &inEvents;
        process.out_events = &outEvents;
        ASSERT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE);
    }

    std::vector<float> render(const std::vector<float>& signal, const std::vector<Change>& changes) {
        std::vector<float> result(signal.size());
        for (std::size_t start = 0, index = 0; start < signal.size(); start += block, ++index) {
            std::vector<Change> now;
            for (const Change& change : changes)
                if (change.at == index) now.push_back(change);
            const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, signal.size() - start));
            process(signal.data() + start, result.data() + start, frames, now);
        }
        return result;
    }

    double value(clap_id id) const {
        double v = NAN;
        params->get_value(plugin, id, &v);
        return v;
    }

    std::string save() const {
        std::string saved;
        clap_ostream_t stream{&saved, [](const clap_ostream_t* s, const void* data, std::uint64_t size) {
                                  static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(data), size);
                                  return static_cast<std::int64_t>(size);
                              }};
        EXPECT_TRUE(state->save(plugin, &stream));
        return saved;
    }
    bool load(const std::string& saved) {
        struct Reading {
            const std::string* text;
            std::size_t at;
        } reading{&saved, 0};
        clap_istream_t stream{&reading, [](const clap_istream_t* s, void* data, std::uint64_t size) {
                                  auto* r = static_cast<Reading*>(s->ctx);
                                  const std::size_t n = std::min<std::size_t>(size, r->text->size() - r->at);
                                  std::memcpy(data, r->text->data() + r->at, n);
                                  r->at += n;
                                  return static_cast<std::int64_t>(n);
                              }};
        return state->load(plugin, &stream);
    }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_descriptor_t* descriptor = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_state_t* state = nullptr;
    bool ready = false;
    bool active = false;
};

// Frames at which the two renders first differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0) return static_cast<long>(k);
    return -1;
}

constexpr std::uint32_t qualityRow = static_cast<std::uint32_t>(controlPortCount);
constexpr auto row = [](Port port) { return static_cast<std::uint32_t>(controlRow(port)); };

TEST(Clap, ParametersAreThePortTable) {
    ClapHost host(true);
    ClapInstance clap(host);
    ASSERT_TRUE(clap.ready) << "could not load " MIRVANE_TEST_CLAP;
    EXPECT_STREQ(clap.descriptor->name, "mirvane-skelt HQ");
    ASSERT_EQ(clap.params->count(clap.plugin), mostControls + 1);  // and the bypass
    for (std::uint32_t index = 0; index < mostControls; ++index) {
        const ControlPort& control = hqControls[index];
        clap_param_info_t info{};
        ASSERT_TRUE(clap.params->get_info(clap.plugin, index, &info));
        SCOPED_TRACE(control.symbol);
        EXPECT_EQ(info.id, index);
        EXPECT_STREQ(info.name, control.name);
        EXPECT_EQ(info.min_value, static_cast<double>(control.minimum));
        EXPECT_EQ(info.max_value, static_cast<double>(control.maximum));
        EXPECT_EQ(info.default_value, static_cast<double>(control.defaultValue));
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, control.taper == Taper::stepped);
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ(clap.value(index), static_cast<double>(control.defaultValue));
    }
    clap_param_info_t bypass{};
    ASSERT_TRUE(clap.params->get_info(clap.plugin, static_cast<std::uint32_t>(mostControls), &bypass));
    EXPECT_NE(bypass.flags & CLAP_PARAM_IS_BYPASS, 0u);

    // The steps read as the Turtle's scale points.
    char text[64];
    ASSERT_TRUE(clap.params->value_to_text(clap.plugin, row(Port::curve), 7.0, text, sizeof text));
    EXPECT_STREQ(text, "7 classic-fuzz");
    ASSERT_TRUE(clap.params->value_to_text(clap.plugin, qualityRow, 2.0, text, sizeof text));
    EXPECT_STREQ(text, "oversampled");
}

// The same signal and changes through both, at each quality, with and
// without the host's latency extension.
TEST(Clap, RendersAsTheLv2EditionBitForBit) {
    const std::vector<float> signal = guitarLike(48000);
    for (const bool offerLatency : {true, false}) {
        for (const float quality : {0.0f, 1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(offerLatency ? "with" : "without") + " clap.latency, quality " +
                         std::to_string(quality));
            // Settings from the start, a drive and curve change a third of
            // the way in, the mix halfway, and quality 1 to 2 (or back) late.
            const std::vector<Change> changes = {
                {0, row(Port::drive), 12.0f},      {0, row(Port::curve), 7.0f},
                {0, qualityRow, quality},          {60, row(Port::drive), 24.0f},
                {60, row(Port::curve), 14.0f},     {90, row(Port::mix), 30.0f},
                {90, row(Port::post2_gain), 6.0f}, {150, qualityRow, quality == 2.0f ? 1.0f : 2.0f},
            };
            const std::vector<float> lv2 = renderLv2(signal, changes);
            ClapHost host(offerLatency);
            ClapInstance clap(host);
            ASSERT_TRUE(clap.ready);
            clap.start();
            const std::vector<float> output = clap.render(signal, changes);
            EXPECT_EQ(firstDifference(output, lv2), -1);
            // The quality moved late on: the latency the plug-in reports is
            // the new one's, and it asked the host to restart for it.
            EXPECT_EQ(clap.latency->get(clap.plugin),
                      latencyAt(static_cast<Quality>(quality == 2.0f ? 1 : 2), 48000.0f));
            EXPECT_GE(host.restarts, 1);
            clap.stop();  // reports the change: with the extension, through it
            EXPECT_EQ(host.latencyChanges > 0, offerLatency);
        }
    }
}

// The host's bypass: the input, as late as the output was, once the fade is
// through; then back to what the LV2 edition plays.
TEST(Clap, BypassPlaysTheInputAsLateAsTheOutput) {
    const std::vector<float> signal = guitarLike(48000);
    constexpr std::uint32_t bypassRow = static_cast<std::uint32_t>(mostControls);
    for (const float quality : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        ClapHost host(true);
        ClapInstance clap(host);
        ASSERT_TRUE(clap.ready);
        clap.start();
        const std::vector<Change> changes = {
            {0, row(Port::drive), 18.0f}, {0, qualityRow, quality}, {40, bypassRow, 1.0f}, {120, bypassRow, 0.0f}};
        const std::vector<float> output = clap.render(signal, changes);
        const std::uint32_t latency = clap.latency->get(clap.plugin);
        // From a block after the fade in, to the block the bypass ends.
        for (std::size_t k = 41 * block; k < 120 * block; ++k)
            ASSERT_EQ(output[k], k >= latency ? signal[k - latency] : 0.0f) << "frame " << k;
        // The processor ran on through the bypass: after the fade out, the
        // output is the LV2 edition's, which was never bypassed.
        const std::vector<float> lv2 = renderLv2(signal, {changes[0], changes[1]});
        for (std::size_t k = 121 * block; k < signal.size(); ++k) ASSERT_EQ(output[k], lv2[k]) << "frame " << k;
    }
}

TEST(Clap, StateComesBackAsSaved) {
    const std::vector<float> signal = guitarLike(24000);
    const std::vector<Change> settings = {
        {0, row(Port::drive), 9.5f},  {0, row(Port::curve), 17.0f}, {0, row(Port::bias), 0.12f},
        {0, row(Port::level), 28.0f}, {0, qualityRow, 2.0f},        {0, row(Port::pre_freq), 733.0f},
    };
    std::string saved;
    std::vector<float> first;
    {
        ClapHost host(true);
        ClapInstance clap(host);
        ASSERT_TRUE(clap.ready);
        clap.start();
        first = clap.render(signal, settings);
        clap.stop();
        saved = clap.save();
    }
    ClapHost host(true);
    ClapInstance restored(host);
    ASSERT_TRUE(restored.ready);
    ASSERT_TRUE(restored.load(saved));
    for (const Change& setting : settings)
        EXPECT_EQ(restored.value(setting.row), static_cast<double>(setting.value)) << hqControls[setting.row].symbol;
    restored.start();
    EXPECT_EQ(firstDifference(restored.render(signal, {}), first), -1);
}

}  // namespace
