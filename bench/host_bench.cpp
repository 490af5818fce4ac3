// Runs LV2 plug-ins as a real host does and times them: lilv loads every
// plug-in on the main thread, each instance runs on an audio thread of its own
// whose floating-point mode no plug-in has set, at 48 kHz in blocks of 256 (or
// the sizes given).
// Reports ns per sample and the real-time factor for three signals, with 1, 2
// and 4 instances on as many threads, measured interleaved over several rounds
// (the median is shown), and each figure's ratio to the first plug-in named:
// the median of the rounds' ratios, each of two measurements taken moments
// apart, so that the machine's speed drifting between rounds cancels out.
//
//   host_bench [--frames N] [--rounds R] [--blocks B,B...] [--instances N,N...]
//              [--signals signal,impulse,loud] URI [symbol=value...] [URI...]
// A symbol=value after a URI sets that control of that plug-in (the same URI
// may come again with other settings).
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tools/Noise.h"
#include "tools/UridMap.h"

namespace {

// Serves both as the rate plug-ins are instantiated at and as the base of the real-time factor:
// one sample lasts 1e9 / 48000, about 20833 ns.
constexpr double rate = 48000.0;

// The name is printed in the table and also compared by prefix with the --signals words, so
// "impulse, silence" has to go on beginning with "impulse".
struct Signal {
    const char* name;
    std::vector<float> samples;
};

// Ten seconds of each: plucked strings over noise at about -12 dBFS, an
// impulse followed by silence, and the first signal at amplitude 4.
std::vector<Signal> makeSignals() {
    const auto frames = static_cast<std::size_t>(10 * rate);
    std::vector<float> music(frames);
    // Music and hiss draw from one generator, so a change to the number or order of draws changes
    // the rest of the signal.
    Noise source(7);
    auto noise = [&] { return source.next(); };
    const double notes[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    // A new note starts every half second and rings for up to one second, so neighbouring notes
    // overlap and add up in the buffer.
    for (std::size_t start = 0, note = 0; start < frames; start += 24000, ++note) {
        // A plucked string is a delay line filled with noise and read round and round; its length
        // sets the pitch: 48000 / 110 gives 436 samples.
        const auto period = static_cast<std::size_t>(rate / notes[note % 6]);
        std::vector<float> line(period);
        for (float& v : line) v = noise();
        for (std::size_t n = 0; n < 48000 && start + n < frames; ++n) {
            const std::size_t i = n % period;
            music[start + n] += 0.35f * line[i];
            // Averaging two neighbours damps the high partials first, and 0.498 instead of 0.5
            // takes off a further 0.4 % per pass, so the note dies away.
            line[i] = 0.498f * (line[i] + line[(i + 1) % period]);
        }
    }
    for (float& v : music) v += 0.01f * noise();
    std::vector<float> impulse(frames, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> loud = music;
    // A gain of 8, which brings a peak of 0.5 to 4.
    for (float& v : loud) v *= 4.0f / 0.5f;
    return {{"signal", music}, {"impulse, silence", impulse}, {"loud", loud}};
}

// The feature list points at a member of the same object, so a copied or moved Host would still
// refer to the old one; main keeps a single Host and passes it by reference. urids stands before
// mapFeature because members are initialised in that order. The null ends the list, as LV2
// requires.
struct Host {
    LilvWorld* world;
    UridMap urids;
    LV2_Feature mapFeature{LV2_URID__map, urids.feature()};
    const LV2_Feature* features[2] = {&mapFeature, nullptr};
};

// One instance with its own buffers: every audio input gets the signal.
struct Runner {
    // Stays null when instantiation failed. The plug-in holds addresses inside the vectors below:
    // moving a Runner keeps them valid because a moved vector hands over its storage, but a copy
    // would have buffers the plug-in is not connected to.
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<std::vector<std::uint8_t>> atoms;
    std::vector<float*> inputs;
};

using Settings = std::vector<std::pair<std::string, float>>;

// Instantiates the plug-in, gives its ports buffers of one block and activates it. The order
// matters: defaults come first, then the settings over them, then the connections, and activation
// last. On failure the Runner comes back with a null instance and no buffers.
Runner makeRunner(Host& host, const LilvPlugin* plugin, const Settings& settings, std::uint32_t block) {
    Runner runner;
    runner.instance = lilv_plugin_instantiate(plugin, rate, host.features);
    if (runner.instance == nullptr) return runner;
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized for all ports at once and indexed by port number, since ports keep the addresses of
    // single elements and a later resize could move them.
    runner.controls.resize(ports);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, runner.controls.data());
    for (const auto& [symbol, value] : settings) {
        LilvNode* name = lilv_new_string(host.world, symbol.c_str());
        // A symbol the plug-in does not have yields no port, and the setting is passed over
        // silently.
        if (const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name))
            runner.controls[lilv_port_get_index(plugin, port)] = value;
        lilv_node_free(name);
    }
    // No port takes more than one buffer, so neither outer vector has to grow inside the loop.
    runner.audio.reserve(ports);
    runner.atoms.reserve(ports);
    LilvNode* audioClass = lilv_new_uri(host.world, LILV_URI_AUDIO_PORT);
    LilvNode* controlClass = lilv_new_uri(host.world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri(host.world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(host.world, LILV_URI_INPUT_PORT);
    const LV2_URID sequence = host.urids.id(LV2_ATOM__Sequence);
    for (std::uint32_t index = 0; index < ports; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        const bool input = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, audioClass)) {
            runner.audio.emplace_back(block, 0.0f);
            if (input) runner.inputs.push_back(runner.audio.back().data());
            lilv_instance_connect_port(runner.instance, index, runner.audio.back().data());
        } else if (lilv_port_is_a(plugin, port, controlClass)) {
            // lilv reports NaN for a port without a default value; such a control starts at 0.
            if (std::isnan(runner.controls[index])) runner.controls[index] = 0.0f;
            lilv_instance_connect_port(runner.instance, index, &runner.controls[index]);
        } else if (lilv_port_is_a(plugin, port, atomClass)) {
            runner.atoms.emplace_back(8192, 0);
            auto* atom = reinterpret_cast<LV2_Atom_Sequence*>(runner.atoms.back().data());
            atom->atom.type = sequence;
            // An atom's size leaves out its own 8-byte header. An input therefore carries just the
            // sequence body, which means no events, while an output states the room it offers:
            // 8192 - 8 = 8184 bytes.
            atom->atom.size = input ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
            lilv_instance_connect_port(runner.instance, index, atom);
        } else {
            lilv_instance_connect_port(runner.instance, index, nullptr);
        }
    }
    for (LilvNode* node : {audioClass, controlClass, atomClass, inputClass}) lilv_node_free(node);
    lilv_instance_activate(runner.instance);
    return runner;
}

// Runs `frames` frames of the signal (looped) and returns ns per sample.
double timeRunner(Runner& runner, const std::vector<float>& signal, std::size_t frames, std::uint32_t block) {
#if defined(__x86_64__) || defined(__i386__)
    // The control register belongs to the thread, so this has to run on the audio thread itself.
    // Bit 15 (0x8000) is flush-to-zero and bit 6 (0x0040) is denormals-are-zero; the remaining
    // bits keep their values.
    _mm_setcsr(_mm_getcsr() & ~0x8040u);  // an audio thread nobody set up for subnormals
#endif
    std::size_t position = 0;
    auto runBlock = [&] {
        // Only whole blocks are taken before starting over: 480000 frames hold exactly 1875 blocks
        // of 256. The position carries on from the untimed first block, so the impulse first
        // sounds there and comes back with each later loop.
        if (position + block > signal.size()) position = 0;
        for (float* input : runner.inputs) std::copy_n(signal.data() + position, block, input);
        lilv_instance_run(runner.instance, block);
        position += block;
    };
    runBlock();  // the first block of an instance may set itself up
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < frames; done += block) runBlock();
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return elapsed / static_cast<double>(frames);
}

// Slowest thread's ns per sample with `count` instances on as many threads.
double measure(Host& host, const LilvPlugin* plugin, const Settings& settings, const Signal& signal, int count,
               std::size_t frames, std::uint32_t block) {
    // Each measurement builds fresh instances, on the calling thread, so no filter state or
    // settled smoothing from an earlier case carries over; the new threads only run them.
    std::vector<Runner> runners;
    for (int i = 0; i < count; ++i) runners.push_back(makeRunner(host, plugin, settings, block));
    if (std::any_of(runners.begin(), runners.end(), [](const Runner& r) { return r.instance == nullptr; })) return NAN;
    std::vector<double> results(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // i is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below. Each thread writes its own
        // element of a vector already at full size, so no lock is needed.
        threads.emplace_back([&, i] {
            results[static_cast<std::size_t>(i)] =
                timeRunner(runners[static_cast<std::size_t>(i)], signal.samples, frames, block);
        });
    }
    // All threads must have finished before the results are read and the instances are taken down.
    for (std::thread& thread : threads) thread.join();
    for (Runner& runner : runners) {
        lilv_instance_deactivate(runner.instance);
        lilv_instance_free(runner.instance);
    }
    return *std::max_element(results.begin(), results.end());
}

// Takes a copy because sorting would destroy the round order that main needs to pair measurements.
// With an even count the upper of the two middle values is returned: of four values, the third
// smallest. An empty list gives NAN.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

// "32,64,256" as numbers.
std::vector<std::uint32_t> numbers(const char* list) {
    std::vector<std::uint32_t> parsed;
    for (const char* at = list; *at != '\0';) {
        char* end = nullptr;
        // strtoul leaves end at the first character it did not use. In "32,64" that is the comma,
        // and reading resumes at 64; in "32x" it is the x, and the loop stops after 32. Text
        // without digits is stored as 0.
        parsed.push_back(static_cast<std::uint32_t>(std::strtoul(at, &end, 10)));
        at = *end == ',' ? end + 1 : end;
        if (end == at && *at != '\0') break;
    }
    return parsed;
}

}  // namespace

// Reads the arguments, looks up the plug-ins, measures all rounds and only then prints the table.
// Returns 2 for unusable arguments and 1 when none of the plug-ins was found.
int main(int argc, char** argv) {
    // 2097152 frames, about 43.7 seconds of audio, or 8192 blocks of 256.
    std::size_t frames = 1 << 21;
    int rounds = 5;
    std::vector<std::uint32_t> blocks = {256};
    std::vector<std::uint32_t> counts = {1, 2, 4};
    std::vector<std::string> signalNames;
    std::vector<std::string> uris;
    std::vector<Settings> settingsOf;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if ((std::strcmp(argv[i], "--block") == 0 || std::strcmp(argv[i], "--blocks") == 0) && i + 1 < argc) {
            blocks = numbers(argv[++i]);
        } else if (std::strcmp(argv[i], "--instances") == 0 && i + 1 < argc) {
            counts = numbers(argv[++i]);
        } else if (std::strcmp(argv[i], "--signals") == 0 && i + 1 < argc) {
            for (const std::string& name : {std::string("signal"), std::string("impulse"), std::string("loud")}) {
                // Looks for each known name within the whole argument, so "loud,signal" selects
                // the same as "signal,loud" and unknown words have no effect. If nothing matches,
                // the list stays empty and all signals run.
                if (std::strstr(argv[i + 1], name.c_str()) != nullptr) signalNames.push_back(name);
            }
            ++i;
        } else if (const char* equals = std::strchr(argv[i], '=');
                   equals != nullptr && !uris.empty() && std::strstr(argv[i], "://") == nullptr) {
            settingsOf.back().emplace_back(std::string(argv[i], static_cast<std::size_t>(equals - argv[i])),
                                           std::strtof(equals + 1, nullptr));
        } else {
            // Both lists grow together, so settingsOf[u] belongs to uris[u] even when the same URI
            // is given twice.
            uris.emplace_back(argv[i]);
            settingsOf.emplace_back();
        }
    }
    // A block of 0 would never advance the timing loop. As unreadable numbers are parsed as 0,
    // this test turns them away too.
    const bool blocksValid = !blocks.empty() && std::find(blocks.begin(), blocks.end(), 0u) == blocks.end();
    if (uris.empty() || !blocksValid || counts.empty() || rounds < 1) {
        std::fprintf(stderr,
                     "usage: %s [--frames N] [--rounds R] [--blocks B,B...] [--instances N,N...] "
                     "[--signals signal,impulse,loud] URI [URI...]\n",
                     argv[0]);
        return 2;
    }

    Host host;
    host.world = lilv_world_new();
    lilv_world_load_all(host.world);
    // These three lists run in parallel and hold only plug-ins that were found. If the first URI
    // is missing, the next one found becomes entry 0 and with it the reference for the ratios.
    std::vector<const LilvPlugin*> plugins;
    std::vector<std::string> names;
    std::vector<Settings> settings;
    for (std::size_t u = 0; u < uris.size(); ++u) {
        const std::string& uri = uris[u];
        LilvNode* node = lilv_new_uri(host.world, uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(host.world), node);
        lilv_node_free(node);
        if (plugin == nullptr) {
            std::fprintf(stderr, "%s: not found on LV2_PATH, skipped\n", uri.c_str());
            continue;
        }
        LilvNode* name = lilv_plugin_get_name(plugin);
        std::string shown = lilv_node_as_string(name);
        // The settings become part of the row's name, which tells apart two entries of one URI.
        // Values are cut to four characters: 0.5 shows as 0.50.
        for (const auto& [symbol, value] : settingsOf[u])
            shown += " " + symbol + "=" + std::to_string(value).substr(0, 4);
        names.push_back(shown);
        lilv_node_free(name);
        plugins.push_back(plugin);
        settings.push_back(settingsOf[u]);
    }
    if (plugins.empty()) return 1;

    std::vector<Signal> signals = makeSignals();
    if (!signalNames.empty()) {
        std::vector<Signal> chosen;
        for (Signal& signal : signals) {
            for (const std::string& name : signalNames) {
                if (std::strncmp(signal.name, name.c_str(), name.size()) == 0) chosen.push_back(signal);
            }
        }
        signals = chosen;
    }
    // Every round measures every case once, the plug-ins one after another,
    // so that a slow moment of the machine spreads over all of them.
    std::map<std::tuple<std::size_t, std::uint32_t, std::size_t, std::uint32_t>, std::vector<double>> samples;
    for (int round = 0; round < rounds; ++round) {
        for (const std::uint32_t block : blocks) {
            for (std::size_t s = 0; s < signals.size(); ++s) {
                for (const std::uint32_t count : counts) {
                    for (std::size_t p = 0; p < plugins.size(); ++p) {
                        // One value is added per round, so element r of every case comes from
                        // round r; the ratios below depend on that.
                        samples[{p, block, s, count}].push_back(
                            measure(host, plugins[p], settings[p], signals[s], static_cast<int>(count), frames, block));
                    }
                }
            }
        }
    }

    std::printf("| plug-in | block | signal | instances | ns/sample | real-time factor | ratio to %s |\n",
                names[0].c_str());
    std::printf("|---|---|---|---|---|---|---|\n");
    for (std::size_t p = 0; p < plugins.size(); ++p) {
        for (const std::uint32_t block : blocks) {
            for (std::size_t s = 0; s < signals.size(); ++s) {
                for (const std::uint32_t count : counts) {
                    const std::vector<double>& theirs = samples[{p, block, s, count}];
                    const std::vector<double>& ours = samples[{0, block, s, count}];
                    std::vector<double> ratios(theirs.size());
                    // Pairs measurements of the same round: rounds of 10 and 30 ns against 5 and
                    // 15 ns both give 2, although the speed changed threefold. The first plug-in's
                    // own ratio is 1.
                    for (std::size_t r = 0; r < theirs.size(); ++r) ratios[r] = theirs[r] / ours[r];
                    const double ns = median(theirs);
                    // The real-time factor is a sample's duration over its cost: at 100 ns per
                    // sample, 1e9 / (100 * 48000) is about 208.
                    std::printf("| %s | %u | %s | %u | %.2f | %.0f | %.3f |\n", names[p].c_str(), block,
                                signals[s].name, count, ns, 1e9 / (ns * rate), median(ratios));
                }
            }
        }
    }
    // The plug-in pointers belong to the world, so it goes last, after measure has freed its
    // instances.
    lilv_world_free(host.world);
    return 0;
}
