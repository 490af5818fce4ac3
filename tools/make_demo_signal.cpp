// The project's own demo signal: a plucked-string riff (Karplus-Strong) then a
// slow sine sweep, mono, 48 kHz, peaks near -6 dBFS. Nothing is downloaded.
// With --sine HZ it writes two seconds of a -12 dBFS sine instead, for
// measuring harmonics.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Noise.h"
#include "Wav.h"
#include "dsp/Numbers.h"

namespace {

constexpr double rate = 48000.0;

void pluck(std::vector<float>& out, std::size_t start, double frequency, double seconds, Noise& noise) {
    const auto period = static_cast<std::size_t>(rate / frequency);
    std::vector<double> line(period);
    for (double& v : line) v = noise.next();
    const auto frames = static_cast<std::size_t>(seconds * rate);
    if (out.size() < start + frames) out.resize(start + frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const std::size_t i = n % period;
        const double next = line[(i + 1) % period];
        out[start + n] += static_cast<float>(0.5 * line[i]);
        line[i] = 0.996 * 0.5 * (line[i] + next);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--sine")) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav [--sine HZ]\n", argv[0]);
        return 2;
    }
    MonoSignal signal;
    if (argc == 4) {
        const double frequency = std::atof(argv[3]);
        signal.samples.resize(static_cast<std::size_t>(2 * rate));
        for (std::size_t n = 0; n < signal.samples.size(); ++n)
            signal.samples[n] = static_cast<float>(0.25 * std::sin(2 * pi * frequency * static_cast<double>(n) / rate));
        return writeWav(argv[1], signal) ? 0 : 1;
    }
    Noise noise(2026);
    // E2 A2 D3 G3 B3 E4 as a riff, then a power chord.
    const double notes[] = {82.41, 110.0, 146.83, 110.0, 82.41, 98.0, 110.0, 146.83};
    double at = 0.0;
    for (const double note : notes) {
        pluck(signal.samples, static_cast<std::size_t>(at * rate), note, 1.2, noise);
        at += 0.3;
    }
    for (const double note : {82.41, 123.47, 164.81})
        pluck(signal.samples, static_cast<std::size_t>(at * rate), note, 2.0, noise);
    at += 2.2;

    // A sine sweep from 40 Hz to 8 kHz over 4 seconds, at -12 dBFS.
    const auto start = static_cast<std::size_t>(at * rate);
    const double seconds = 4.0, low = 40.0, high = 8000.0, k = std::log(high / low);
    signal.samples.resize(start + static_cast<std::size_t>(seconds * rate));
    for (std::size_t n = start; n < signal.samples.size(); ++n) {
        const double t = static_cast<double>(n - start) / rate;
        const double phase = 2 * pi * low * seconds / k * (std::exp(t / seconds * k) - 1);
        signal.samples[n] = static_cast<float>(0.25 * std::sin(phase));
    }
    if (!writeWav(argv[1], signal)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
