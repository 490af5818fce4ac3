// The HQ edition as a host sees it: quality 0 is the original bit for bit,
// qualities 1 and 2 shape hard inputs and nothing at all alike, a change of
// quality never jumps, and the latency port tells the delay there is.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/LogFile.h"
#include "support/PedalHost.h"
#include "tools/DemoSignal.h"
#include "tools/UridMap.h"

namespace {

const LilvPlugin* original() { return LoadedBundle::get().plugin; }
const LilvPlugin* hq() { return LoadedBundle::get().hqPlugin; }

void setValue(const char* symbol, void* host, const void* value, std::uint32_t size, std::uint32_t) {
    if (size != sizeof(float)) return;
    auto& controls = static_cast<PedalHost*>(host)->controls;
    LilvNode* name = lilv_new_string(LoadedBundle::get().world, symbol);
    if (const LilvPort* port = lilv_plugin_get_port_by_symbol(original(), name))
        controls[lilv_port_get_index(original(), port)] = *static_cast<const float*>(value);
    lilv_node_free(name);
}

// The factory presets, by URI.
std::vector<std::string> presets() {
    LilvNode* presetClass = lilv_new_uri(LoadedBundle::get().world, LV2_PRESETS__Preset);
    LilvNodes* related = lilv_plugin_get_related(original(), presetClass);
    std::vector<std::string> uris;
    LILV_FOREACH(nodes, i, related) uris.emplace_back(lilv_node_as_uri(lilv_nodes_get(related, i)));
    lilv_nodes_free(related);
    lilv_node_free(presetClass);
    return uris;
}

void applyPreset(PedalHost& host, const std::string& uri) {
    LilvWorld* world = LoadedBundle::get().world;
    UridMap map;
    LilvNode* preset = lilv_new_uri(world, uri.c_str());
    lilv_world_load_resource(world, preset);
    LilvState* state = lilv_state_new_from_world(world, map.feature(), preset);
    lilv_node_free(preset);
    ASSERT_NE(state, nullptr) << uri;
    lilv_state_emit_port_values(state, setValue, &host);
    lilv_state_free(state);
}

class Hq : public ::testing::Test {
protected:
    FreshLog log;
};

// With the host's worker, a curve change hands its log record to the
// worker and run writes no file. Without one the record is dropped, so that
// run makes no system call; a worker that offers no schedule_work (a
// careless host) counts as none, and nothing crashes.
struct Scheduled {
    std::vector<std::string> records;
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
        static_cast<Scheduled*>(handle)->records.emplace_back(static_cast<const char*>(data), size);
        return LV2_WORKER_SUCCESS;
    }
};

TEST_F(Hq, ACurveChangeIsLoggedThroughTheHostsWorkerOrNotAtAll) {
    Scheduled scheduled;
    enum Worker { working, withoutScheduleWork, none };
    for (const Worker offered : {working, withoutScheduleWork, none}) {
        removeLogFile();
        LV2_Worker_Schedule schedule{&scheduled, offered == working ? &Scheduled::schedule : nullptr};
        const LV2_Feature worker{LV2_WORKER__schedule, &schedule};
        const LV2_Feature* features[] = {offered == none ? nullptr : &worker, nullptr};
        PedalHost host(48000.0, 256, hq(), features);
        host.control(Port::curve) = 14.0f;
        host.run(64);
        const char* record = "hermite:\ncontrol points: 9 delta:0.300000\n";
        ASSERT_EQ(scheduled.records.size(), 1u) << "a worker without schedule_work was given work";
        EXPECT_EQ(scheduled.records[0], record);
        EXPECT_EQ(readLogFile(), std::nullopt) << "run wrote the file itself";
    }
}

TEST_F(Hq, QualityZeroIsTheOriginalBitForBit) {
    const std::vector<float> demo = demoSignal();
    std::vector<std::string> settings = presets();
    ASSERT_EQ(settings.size(), 10u);
    settings.insert(settings.begin(), "");  // every control at its default
    for (const std::uint32_t block : {1u, 17u, 256u}) {
        for (const std::string& preset : settings) {
            PedalHost plain(48000.0, 256, original()), edition(48000.0, 256, hq());
            if (!preset.empty()) {
                applyPreset(plain, preset);
                applyPreset(edition, preset);
            }
            edition.quality() = 0.0f;
            std::vector<float> plainDriven, editionDriven;
            std::vector<float> plainOut, editionOut;
            for (std::size_t start = 0; start < demo.size(); start += block) {
                const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, demo.size() - start));
                for (PedalHost* host : {&plain, &edition}) {
                    std::copy_n(demo.begin() + static_cast<std::ptrdiff_t>(start), frames, host->input.begin());
                    host->run(frames);
                }
                plainOut.insert(plainOut.end(), plain.output.begin(), plain.output.begin() + frames);
                editionOut.insert(editionOut.end(), edition.output.begin(), edition.output.begin() + frames);
                plainDriven.insert(plainDriven.end(), plain.driven.begin(), plain.driven.begin() + frames);
                editionDriven.insert(editionDriven.end(), edition.driven.begin(), edition.driven.begin() + frames);
            }
            const std::string what =
                (preset.empty() ? std::string("defaults") : preset) + ", blocks of " + std::to_string(block);
            ASSERT_EQ(std::memcmp(plainOut.data(), editionOut.data(), plainOut.size() * sizeof(float)), 0) << what;
            ASSERT_EQ(std::memcmp(plainDriven.data(), editionDriven.data(), plainDriven.size() * sizeof(float)), 0)
                << what;
            EXPECT_EQ(edition.latency(), 0.0f) << what;
        }
    }
}

std::vector<float> sineOf(double frequency, double amplitude, std::size_t frames, double rate = 48000.0) {
    std::vector<float> signal(frames);
    for (std::size_t n = 0; n < frames; ++n)
        signal[n] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(n) / rate));
    return signal;
}

// Where the anti-aliasing divides by the step between inputs, a step that is
// nearly nothing must not make noise: silence, DC, a sine at -120 dBFS,
// subnormal samples and a step give what the lookup gives, within a hair.
// Each comes after a quarter second of silence, once the smoothers rest.
TEST_F(Hq, InputsWithNearlyNoStepShapeAsTheLookupDoes) {
    constexpr std::size_t settle = 12000, frames = settle + 16384;
    struct InputCase {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<InputCase> inputs = {{"silence", std::vector<float>(frames, 0.0f)},
                                     {"DC", std::vector<float>(frames, 0.3f)},
                                     {"-120 dBFS sine", sineOf(1000.0, 1e-6, frames)},
                                     {"subnormal samples", std::vector<float>(frames, 1e-40f)},
                                     {"a step", std::vector<float>(frames, 0.0f)}};
    std::fill(inputs.back().samples.begin() + settle + 4000, inputs.back().samples.end(), 0.5f);
    for (InputCase& input : inputs) std::fill_n(input.samples.begin(), settle, 0.0f);
    for (const InputCase& input : inputs) {
        for (const float quality : {1.0f, 2.0f}) {
            PedalHost lookup(48000.0, 256, hq()), antiAliased(48000.0, 256, hq());
            lookup.quality() = 0.0f;
            antiAliased.quality() = quality;
            for (PedalHost* host : {&lookup, &antiAliased}) host->control(Port::curve) = 4;  // classic-hard1
            const std::vector<float> expected = lookup.process(input.samples, 256);
            const std::vector<float> got = antiAliased.process(input.samples, 256);
            const auto late = static_cast<std::size_t>(antiAliased.latency());
            for (std::size_t n = 0; n + late < frames; ++n) ASSERT_TRUE(std::isfinite(got[n + late])) << input.name;
            // Away from the moments the input starts and steps: for 2048
            // frames after each, the DC blocker still carries what the
            // oversampling's ringing at the step did through the curve.
            for (std::size_t n = settle + 2048; n + late < frames; ++n) {
                if (n > settle + 3900 && n < settle + 4000 + 2048) continue;
                ASSERT_NEAR(got[n + late], expected[n], 2e-4)
                    << input.name << " at quality " << quality << ", frame " << n;
            }
        }
    }
}

// As in the original, a sample that is not a number costs a short moment;
// after that the instance plays on as one that never saw it.
TEST_F(Hq, ANonFiniteInputSampleLeavesNoTrace) {
    const std::vector<float> clean = sineOf(220.0, 0.3, 188 * 256);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (const float quality : {1.0f, 2.0f}) {
            PedalHost hit(48000.0, 256, hq()), spared(48000.0, 256, hq());
            hit.quality() = spared.quality() = quality;
            std::vector<float> input = clean;
            input[300] = bad;
            const std::vector<float> after = hit.process(input, 256);
            input[300] = clean[300];
            const std::vector<float> expected = spared.process(input, 256);
            for (std::size_t n = 1024; n < after.size(); ++n) ASSERT_TRUE(std::isfinite(after[n])) << n;
            for (std::size_t n = after.size() - 4800; n < after.size(); ++n)
                ASSERT_NEAR(after[n], expected[n], 1e-5) << bad << " at quality " << quality << ", frame " << n;
        }
    }
}

// A change of quality crossfades: no sample steps further from the one
// before than the signal itself does, and the fade's own slope.
TEST_F(Hq, ChangingQualityWhilePlayingNeverJumps) {
    constexpr std::size_t blocks = 48;
    const std::vector<float> sine = sineOf(220.0, 0.25, blocks * 256);
    auto largestStep = [](const std::vector<float>& v, std::size_t from) {
        float step = 0.0f;
        for (std::size_t n = from + 1; n < v.size(); ++n) step = std::max(step, std::fabs(v[n] - v[n - 1]));
        return step;
    };
    float steady = 0.0f, peak = 0.0f;
    for (const float quality : {0.0f, 1.0f, 2.0f}) {
        PedalHost host(48000.0, 256, hq());
        host.quality() = quality;
        const std::vector<float> out = host.process(sine, 256);
        steady = std::max(steady, largestStep(out, 4096));
        for (std::size_t n = 4096; n < out.size(); ++n) peak = std::max(peak, std::fabs(out[n]));
    }
    PedalHost host(48000.0, 256, hq());
    std::vector<float> out;
    const float order[] = {0, 1, 2, 0, 2, 1, 0, 1, 2, 2, 0, 0};
    for (std::size_t block = 0; block < blocks; ++block) {
        host.quality() = order[block / 4];
        std::copy_n(sine.begin() + static_cast<std::ptrdiff_t>(block * 256), 256, host.input.begin());
        host.run(256);
        out.insert(out.end(), host.output.begin(), host.output.begin() + 256);
    }
    EXPECT_LE(largestStep(out, 4096), steady + 2.0f * peak / 64.0f + 1e-3f);
}

// Between qualities 0 and 1 the level does not dip: through a change either
// way, a guitar's notes (110 Hz to 1.3 kHz, each alone) keep their level
// over every window of whole periods (at least 64 frames) to within 0.5 dB,
// though the change moves the signal by quality 1's four frames.
TEST_F(Hq, ChangingBetweenTheOriginalAndTheLiveQualityNeverDips) {
    constexpr std::size_t blocks = 64, window = 64;
    for (const double frequency : {110.0, 440.0, 1318.5}) {
        const std::vector<float> sine = sineOf(frequency, 0.1, blocks * 256);
        PedalHost host(48000.0, 256, hq());
        host.control(Port::drive) = -12.0f;  // classic-linear, far from its corners
        std::vector<float> out;
        for (std::size_t block = 0; block < blocks; ++block) {
            host.quality() = block / 16 % 2 == 0 ? 0.0f : 1.0f;
            std::copy_n(sine.begin() + static_cast<std::ptrdiff_t>(block * 256), 256, host.input.begin());
            host.run(256);
            out.insert(out.end(), host.output.begin(), host.output.begin() + 256);
        }
        double lowest = 1e9, highest = -1e9;
        const auto period = static_cast<std::size_t>(48000.0 / frequency);
        for (std::size_t from = 8192; from + window + period < out.size(); from += 16) {
            // Over a window of whole periods, the sine's level does not move.
            double sum = 0;
            const std::size_t span = (window / period + 1) * period;
            for (std::size_t n = from; n < from + span; ++n) sum += static_cast<double>(out[n]) * out[n];
            const double level = 10 * std::log10(sum / static_cast<double>(span));
            lowest = std::min(lowest, level), highest = std::max(highest, level);
        }
        EXPECT_LT(highest - lowest, 0.5) << frequency << " Hz";
    }
}

// Where the original does not alias, the other qualities sound like it: at
// drive 0 through classic-soft, -30 dBFS sines from 20 Hz to 18 kHz come
// out of quality 1 within 0.5 dB of quality 0's at 44.1 and 48 kHz, the
// processed signal alone (mix 100) and half and half (mix 0), where the dry
// signal must line up in phase with the processed one, or the two comb.
// Quality 2's processed signal alone does too; half and half it comes within
// 1 dB (its anti-aliasing's half value at four times the rate, which its
// dry signal, delayed by whole frames, does not have).
TEST_F(Hq, TheToneStaysTheTone) {
    std::uint64_t soft = 0;
    while (std::string(curvePresets[soft].name) != "classic-soft") ++soft;
    for (const double rate : {44100.0, 48000.0}) {
        for (const float mix : {100.0f, 0.0f}) {
            for (const double frequency : {20.0, 100.0, 1000.0, 4000.0, 7000.0, 10000.0, 15000.0, 18000.0}) {
                const auto frames = static_cast<std::size_t>(rate);  // a second; the last half measured
                const std::vector<float> sine = sineOf(frequency, 0.0316, frames, rate);
                double level[qualityCount];
                for (std::uint32_t quality = 0; quality < qualityCount; ++quality) {
                    PedalHost host(rate, 256, hq());
                    host.quality() = static_cast<float>(quality);
                    host.control(Port::curve) = static_cast<float>(soft);
                    host.control(Port::mix) = mix;
                    const std::vector<float> out = host.process(sine, 256);
                    double sum = 0;
                    for (std::size_t n = frames / 2; n < frames; ++n) sum += static_cast<double>(out[n]) * out[n];
                    level[quality] = 10 * std::log10(sum);
                }
                for (std::uint32_t quality = 1; quality < qualityCount; ++quality) {
                    const bool combs = quality == static_cast<std::uint32_t>(Quality::oversampled) && mix < 100.0f;
                    EXPECT_NEAR(level[quality], level[0], combs ? 1.0 : 0.5)
                        << "quality " << quality << ", " << frequency << " Hz at " << rate << ", mix " << mix;
                }
            }
        }
    }
}

// The latency port gives the whole frames the processed signal comes late,
// measured on an impulse through the linear curve against quality 0.
TEST_F(Hq, TheLatencyPortIsTheImpulsesDelay) {
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        std::vector<float> impulse(8192, 0.0f);
        impulse[4000] = 0.05f;
        std::vector<std::vector<float>> outputs;
        std::vector<float> latencies;
        for (std::uint32_t quality = 0; quality < qualityCount; ++quality) {
            PedalHost host(rate, 256, hq());
            host.quality() = static_cast<float>(quality);
            host.control(Port::drive) = -12.0f;
            outputs.push_back(host.process(impulse, 256));
            latencies.push_back(host.latency());
        }
        for (std::size_t q = 0; q < qualityCount; ++q) {
            // The lag that lines the output up best with quality 0's.
            long best = -1;
            double bestMatch = -1e30;
            for (long lag = 0; lag < 200; ++lag) {
                double match = 0;
                for (std::size_t n = 3500; n + static_cast<std::size_t>(lag) < outputs[q].size(); ++n)
                    match += static_cast<double>(outputs[0][n]) * outputs[q][n + static_cast<std::size_t>(lag)];
                if (match > bestMatch) bestMatch = match, best = lag;
            }
            EXPECT_EQ(static_cast<float>(best), latencies[q]) << "quality " << q << " at " << rate << " Hz";
        }
        EXPECT_EQ(latencies[0], 0.0f);
        EXPECT_GT(latencies[1], 0.0f);
        if (rate <= 48000.0) {
            EXPECT_LE(latencies[1], 4.0f) << "quality 1 is the live one: a few frames at most";
        }
        EXPECT_GT(latencies[2], latencies[1]);
    }
}

}  // namespace
