// Compares the first channel of two WAV files:
//   wav_compare A B [TOLERANCE] [--from FRAME] [--frames N] [--late N]
// Exits 0 when they have the same length and no sample from FRAME on (0 by
// default) differs by more than the tolerance (0 by default); prints the
// largest difference. With --frames, only the first N frames count, and
// both files must have that many. With --late, B is N frames later than A (a
// plug-in's latency that one host compensated and the other did not): A's
// frame n is B's n + N, and A's last N frames, which B does not reach, are
// not compared.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Wav.h"

int main(int argc, char** argv) {
    double tolerance = 0.0;
    std::size_t from = 0;
    std::size_t frames = 0;  // 0: all, and the lengths must agree
    std::size_t late = 0;
    const char* paths[2] = {nullptr, nullptr};
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
            from = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--late") == 0 && i + 1 < argc) {
            late = std::strtoul(argv[++i], nullptr, 10);
        } else if (positional < 2) {
            paths[positional++] = argv[i];
        } else {
            tolerance = std::atof(argv[i]);
        }
    }
    if (positional < 2) {
        std::fprintf(stderr, "usage: %s A.wav B.wav [TOLERANCE] [--from FRAME] [--frames N] [--late N]\n", argv[0]);
        return 2;
    }
    MonoSignal a, b;
    if (!readWav(paths[0], a) || !readWav(paths[1], b)) {
        std::fprintf(stderr, "cannot read %s or %s\n", paths[0], paths[1]);
        return 2;
    }
    if (frames == 0 && a.samples.size() != b.samples.size()) {
        std::printf("lengths differ: %zu and %zu frames\n", a.samples.size(), b.samples.size());
        return 1;
    }
    if (frames > 0) {
        if (a.samples.size() < frames || b.samples.size() < frames) {
            std::printf("fewer than %zu frames: %zu and %zu\n", frames, a.samples.size(), b.samples.size());
            return 1;
        }
        a.samples.resize(frames);
        b.samples.resize(frames);
    }
    double largest = 0;
    std::size_t where = from;
    const std::size_t compared = a.samples.size() > late ? a.samples.size() - late : 0;
    for (std::size_t n = from; n < compared; ++n) {
        const double difference =
            std::fabs(static_cast<double>(a.samples[n]) - static_cast<double>(b.samples[n + late]));
        if (!(difference <= largest)) {
            largest = difference;
            where = n;
        }
    }
    std::printf("%zu frames, largest difference from frame %zu on: %.3g at frame %zu", a.samples.size(), from, largest,
                where);
    if (late > 0) std::printf(", the second %zu frames later", late);
    std::printf("\n");
    return largest <= tolerance ? 0 : 1;
}
