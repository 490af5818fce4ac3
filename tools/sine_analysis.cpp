// Measures a sine rendered through a plug-in: sine_analysis IN.wav OUT.wav HZ PREFIX
// writes PREFIX.wave (two periods of input and output, time in ms) and
// PREFIX.harmonics (the level of harmonics 1 to 16 in dBFS), both for gnuplot,
// from the last second of the files, where every control has settled.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Wav.h"
#include "dsp/Numbers.h"

namespace {

// Amplitude of one frequency over a whole number of its periods, Hann-windowed.
double amplitudeAt(const std::vector<float>& x, std::size_t start, std::size_t length, double frequency, double rate) {
    double re = 0, im = 0, windowSum = 0;
    for (std::size_t n = 0; n < length; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(n) / static_cast<double>(length));
        const double phase = 2 * pi * frequency * static_cast<double>(n) / rate;
        re += window * x[start + n] * std::cos(phase);
        im -= window * x[start + n] * std::sin(phase);
        windowSum += window;
    }
    return 2 * std::sqrt(re * re + im * im) / windowSum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IN.wav OUT.wav HZ PREFIX\n", argv[0]);
        return 2;
    }
    MonoSignal in, out;
    if (!readWav(argv[1], in) || !readWav(argv[2], out) || in.samples.size() != out.samples.size()) {
        std::fprintf(stderr, "cannot read two WAV files of one length\n");
        return 1;
    }
    const double frequency = std::atof(argv[3]);
    const double rate = in.sampleRate;
    const auto second = static_cast<std::size_t>(rate);
    if (in.samples.size() < 2 * second || frequency <= 0) return 1;
    const std::size_t start = in.samples.size() - second;
    const std::string prefix = argv[4];

    std::FILE* wave = std::fopen((prefix + ".wave").c_str(), "w");
    const auto twoPeriods = static_cast<std::size_t>(2 * rate / frequency);
    for (std::size_t n = 0; n < twoPeriods; ++n)
        std::fprintf(wave, "%.4f %.6f %.6f\n", 1000.0 * static_cast<double>(n) / rate, in.samples[start + n],
                     out.samples[start + n]);
    std::fclose(wave);

    std::FILE* harmonics = std::fopen((prefix + ".harmonics").c_str(), "w");
    for (int k = 1; k <= 16; ++k) {
        const double amplitude = amplitudeAt(out.samples, start, second, k * frequency, rate);
        std::fprintf(harmonics, "%d %.2f\n", k, 20 * std::log10(std::max(amplitude, 1e-7)));
    }
    std::fclose(harmonics);
    return 0;
}
