// Compares the first channel of two WAV files:
//   wav_compare A B [TOLERANCE] [--from FRAME]
// Exits 0 when they have the same length and no sample from FRAME on (0 by
// default) differs by more than the tolerance (0 by default); prints the
// largest difference.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Wav.h"

int main(int argc, char** argv) {
    double tolerance = 0.0;
    std::size_t from = 0;
    const char* paths[2] = {nullptr, nullptr};
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
            from = std::strtoul(argv[++i], nullptr, 10);
        } else if (positional < 2) {
            paths[positional++] = argv[i];
        } else {
            tolerance = std::atof(argv[i]);
        }
    }
    if (positional < 2) {
        std::fprintf(stderr, "usage: %s A.wav B.wav [TOLERANCE] [--from FRAME]\n", argv[0]);
        return 2;
    }
    MonoSignal a, b;
    if (!readWav(paths[0], a) || !readWav(paths[1], b)) {
        std::fprintf(stderr, "cannot read %s or %s\n", paths[0], paths[1]);
        return 2;
    }
    if (a.samples.size() != b.samples.size()) {
        std::printf("lengths differ: %zu and %zu frames\n", a.samples.size(), b.samples.size());
        return 1;
    }
    double largest = 0;
    std::size_t where = from;
    for (std::size_t n = from; n < a.samples.size(); ++n) {
        const double difference = std::fabs(static_cast<double>(a.samples[n]) - static_cast<double>(b.samples[n]));
        if (!(difference <= largest)) {
            largest = difference;
            where = n;
        }
    }
    std::printf("%zu frames, largest difference from frame %zu on: %.3g at frame %zu\n", a.samples.size(), from,
                largest, where);
    return largest <= tolerance ? 0 : 1;
}
