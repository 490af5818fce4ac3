// Renders a mono WAV file through any LV2 plug-in with lilv, in blocks, as a
// host would: render URI IN.wav OUT.wav [--block N] [--lead-in N] [--preset URI] [symbol=value ...]
// --lead-in puts N frames of silence before the signal, as a host that runs
// the plug-in before the signal arrives (PipeWire plays one quantum first).
// Controls keep the plug-in's defaults unless a preset or symbol=value sets
// them, applied in the order given. The signal goes to the first audio input;
// other audio and CV inputs get silence, atom inputs an empty sequence, and
// every output other than the first audio output is discarded. A port of any
// other kind is an error that names it. Prints the output's peak and RMS
// level, and the latency the plug-in reports, if it has a port "latency".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "Wav.h"

namespace {

double decibels(double value) { return value > 0 ? 20 * std::log10(value) : -INFINITY; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s URI IN.wav OUT.wav [--block N] [--lead-in N] [--preset URI] [symbol=value ...]\n",
                     argv[0]);
        return 2;
    }
    MonoSignal signal;
    if (!readWav(argv[2], signal)) {
        std::fprintf(stderr, "%s: not a mono-readable WAV file\n", argv[2]);
        return 1;
    }
    std::uint32_t block = 256;
    PluginHost host(argv[1]);
    if (!host.error().empty()) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
            block = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            continue;
        }
        if (std::strcmp(argv[i], "--lead-in") == 0 && i + 1 < argc) {
            signal.samples.insert(signal.samples.begin(), std::strtoul(argv[++i], nullptr, 10), 0.0f);
            continue;
        }
        if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc) {
            if (!host.applyPreset(argv[++i])) {
                std::fprintf(stderr, "%s: no such preset\n", argv[i]);
                return 2;
            }
            continue;
        }
        const char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr) {
            std::fprintf(stderr, "%s: expected symbol=value\n", argv[i]);
            return 2;
        }
        const std::string symbol(argv[i], static_cast<std::size_t>(equals - argv[i]));
        if (!host.setControl(symbol.c_str(), std::strtof(equals + 1, nullptr))) {
            std::fprintf(stderr, "%s: no such port\n", argv[i]);
            return 2;
        }
    }
    if (block == 0) block = 256;
    if (!host.start(signal.sampleRate, block)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], host.error().c_str());
        return 1;
    }
    const MonoSignal rendered{signal.sampleRate, host.process(signal.samples)};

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
    const float latency = host.outputControl("latency");
    if (!std::isnan(latency)) std::printf("latency: %.0f frames\n", static_cast<double>(latency));
    return 0;
}
