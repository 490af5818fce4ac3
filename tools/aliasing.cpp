// How much a plug-in aliases a sine: renders one, on an FFT bin whose aliases
// fall between the harmonics, through any LV2 plug-in once its smoothers have
// settled, and prints the aliased power against the harmonics', the
// signal-to-aliasing ratio below 16 kHz and the strongest aliased line.
//   aliasing URI [--rate HZ] [--frequency HZ] [--level DBFS] [--block N]
//                [--spectrum FILE] [symbol=value ...]
// Defaults: 48000 Hz, 1000 Hz, -6 dBFS, blocks of 256. --spectrum writes
// "frequency dB harmonic|alias" lines, for a plot.
#include "Aliasing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PluginHost.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s URI [--rate HZ] [--frequency HZ] [--level DBFS] [--block N] [--spectrum FILE] "
                     "[symbol=value ...]\n",
                     argv[0]);
        return 2;
    }
    double rate = 48000, frequency = 1000, level = -6;
    std::uint32_t block = 256;
    const char* spectrum = nullptr;
    PluginHost host(argv[1]);
    if (!host.error().empty()) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (valued && std::strcmp(argv[i], "--rate") == 0) {
            rate = std::atof(argv[++i]);
        } else if (valued && std::strcmp(argv[i], "--frequency") == 0) {
            frequency = std::atof(argv[++i]);
        } else if (valued && std::strcmp(argv[i], "--level") == 0) {
            level = std::atof(argv[++i]);
        } else if (valued && std::strcmp(argv[i], "--block") == 0) {
            block = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        } else if (valued && std::strcmp(argv[i], "--spectrum") == 0) {
            spectrum = argv[++i];
        } else if (const char* equals = std::strchr(argv[i], '=')) {
            const std::string symbol(argv[i], static_cast<std::size_t>(equals - argv[i]));
            if (!host.setControl(symbol.c_str(), std::strtof(equals + 1, nullptr))) {
                std::fprintf(stderr, "%s: no such port\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "%s: not understood\n", argv[i]);
            return 2;
        }
    }
    if (block == 0 || !host.start(rate, block)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], host.error().c_str());
        return 1;
    }
    const AliasingSignal signal = aliasingSignal(frequency, rate);
    // A second for the smoothers to settle, then the analysed frames.
    const auto settle = static_cast<std::size_t>(rate);
    const std::vector<float> output = host.process(sine(signal, std::pow(10.0, level / 20), settle + signal.size));
    const AliasingFigures figures = analyseAliasing(signal, output);
    std::printf(
        "%.2f Hz (bin %zu of %zu) at %.0f Hz: aliased power %.1f dB under the harmonics; "
        "signal-to-aliasing below 16 kHz %.1f dB; strongest alias %.1f dB at %.0f Hz; "
        "strongest below the fundamental %.1f dB\n",
        signal.frequency(), signal.bin, signal.size, rate, -figures.aliasedToHarmonicDb, figures.signalToAliasingDb16k,
        figures.strongestAliasDb, figures.strongestAliasFrequency, figures.strongestAliasBelowFundamentalDb);
    if (spectrum != nullptr) {
        std::FILE* file = std::fopen(spectrum, "w");
        if (file == nullptr) {
            std::perror(spectrum);
            return 1;
        }
        for (const SpectrumLine& line : figures.lines)
            std::fprintf(file, "%.3f %.2f %s\n", line.frequency, line.decibels, line.harmonic ? "harmonic" : "alias");
        std::fclose(file);
    }
    return 0;
}
