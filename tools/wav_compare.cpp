// Compares the first channel of two WAV files: wav_compare A B [TOLERANCE].
// Exits 0 when they have the same length and no sample differs by more than
// the tolerance (0 by default); prints the largest difference.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Wav.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s A.wav B.wav [TOLERANCE]\n", argv[0]);
        return 2;
    }
    MonoSignal a, b;
    if (!readWav(argv[1], a) || !readWav(argv[2], b)) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const double tolerance = argc > 3 ? std::atof(argv[3]) : 0.0;
    if (a.samples.size() != b.samples.size()) {
        std::printf("lengths differ: %zu and %zu frames\n", a.samples.size(), b.samples.size());
        return 1;
    }
    double largest = 0;
    std::size_t where = 0;
    for (std::size_t n = 0; n < a.samples.size(); ++n) {
        const double difference = std::fabs(static_cast<double>(a.samples[n]) - b.samples[n]);
        if (!(difference <= largest)) {
            largest = difference;
            where = n;
        }
    }
    std::printf("%zu frames, largest difference %.3g at frame %zu\n", a.samples.size(), largest, where);
    return largest <= tolerance ? 0 : 1;
}
