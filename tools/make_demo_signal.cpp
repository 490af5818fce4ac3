// Writes the project's own demo signal (tools/DemoSignal.h) as a WAV file.
// With --sine HZ it writes two seconds of a -12 dBFS sine instead, for
// measuring harmonics.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DemoSignal.h"
#include "Wav.h"

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--sine")) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav [--sine HZ]\n", argv[0]);
        return 2;
    }
    MonoSignal signal;
    signal.sampleRate = demoRate;
    if (argc == 4) {
        const double frequency = std::atof(argv[3]);
        signal.samples.resize(static_cast<std::size_t>(2 * demoRate));
        for (std::size_t n = 0; n < signal.samples.size(); ++n)
            signal.samples[n] =
                static_cast<float>(0.25 * std::sin(2 * pi * frequency * static_cast<double>(n) / demoRate));
        return writeWav(argv[1], signal) ? 0 : 1;
    }
    signal.samples = demoSignal();
    if (!writeWav(argv[1], signal)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
