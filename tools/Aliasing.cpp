/*
 * Measures how much of a distorted sine's power lies away from its harmonics. aliasingSignal picks
 * the FFT bin of the fundamental, sine renders it, and analyseAliasing takes the processed
 * samples, transforms their last frames and sorts the power of the bins by distance to the nearest
 * multiple of that bin. The same AliasingSignal has to go through all of these steps, because the
 * sorting relies on the sine sitting exactly on its bin. Positions are kept as whole bins, so
 * folding and distances are exact.
 */
#include "Aliasing.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;
// Half the window's main lobe, in bins, and the room kept around each harmonic.
constexpr std::size_t harmonicReach = 8;
// Twice the reach: the lobes of a harmonic and of an alias, 8 bins each, do not overlap at this
// distance.
constexpr std::size_t clearance = 16;

// 7-term Blackman-Harris: side lobes near -180 dB, main lobe 8 bins each side.
double window(std::size_t n, std::size_t size) {
    static const double a[] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                               0.01081174209837, 0.00077658482522, 0.00001388721735};
    // Divided by size, not size - 1, which makes the window periodic as the transform expects. In
    // the middle x is pi, all terms add up and the window peaks at 1.
    const double x = 2 * pi * static_cast<double>(n) / static_cast<double>(size);
    double w = 0;
    for (int k = 0; k < 7; ++k) w += (k % 2 == 0 ? 1 : -1) * a[k] * std::cos(k * x);
    return w;
}

// Where harmonic m of the fundamental lands after folding, as a bin up to size / 2.
std::size_t folded(std::size_t m, std::size_t bin, std::size_t size) {
    // With a size of 65536 and bin 3001, harmonic 11 is at 33011, past the half, and lands on
    // 32525.
    const std::size_t at = (m * bin) % size;
    return at <= size / 2 ? at : size - at;
}

// Distance from bin b to the nearest harmonic (or DC).
std::size_t toHarmonic(std::size_t b, std::size_t bin) {
    const std::size_t below = b % bin;
    return std::min(below, bin - below);
}

}  // namespace

AliasingSignal aliasingSignal(double frequency, double sampleRate, std::size_t size) {
    const auto nearest = static_cast<long>(std::lround(frequency / sampleRate * static_cast<double>(size)));
    // The search moves outwards on both sides, so the first clear bin is also the closest. For
    // 1000 Hz at 48 kHz and size 65536 it starts at 1365 and stops there: 48 * 1365 is 16 short of
    // the size, so the first aliases fall 16 bins from a harmonic, just enough.
    for (long offset = 0; offset < 2000; ++offset) {
        for (const long sign : {1L, -1L}) {
            const long candidate = nearest + sign * offset;
            // This also turns away negative candidates before the cast to unsigned.
            if (candidate < 3 || candidate % 2 == 0) continue;
            const auto bin = static_cast<std::size_t>(candidate);
            bool clear = true;
            for (std::size_t m = 2; clear && m * bin < 40 * size / 2; ++m) {
                if (m * bin < size / 2) continue;  // a harmonic, not an alias
                clear = toHarmonic(folded(m, bin, size), bin) >= clearance;
            }
            if (clear) return AliasingSignal{sampleRate, size, bin};
        }
    }
    // No clear bin in reach: the nearest one, made odd.
    return AliasingSignal{sampleRate, size, static_cast<std::size_t>(nearest | 1)};
}

std::vector<float> sine(const AliasingSignal& signal, double amplitude, std::size_t frames) {
    std::vector<float> samples(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        // The phase reduced exactly, n * bin modulo the size, so that it never drifts.
        const auto phase = static_cast<double>((n * signal.bin) % signal.size);
        samples[n] = static_cast<float>(amplitude * std::sin(2 * pi * phase / static_cast<double>(signal.size)));
    }
    return samples;
}

AliasingFigures analyseAliasing(const AliasingSignal& signal, const std::vector<float>& output) {
    const std::size_t size = signal.size;
    double* in = fftw_alloc_real(size);
    fftw_complex* out = fftw_alloc_complex(size / 2 + 1);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE);
    // The output must hold at least size frames, as the subtraction is unsigned. Taking the last
    // ones leaves the start-up out.
    const std::size_t first = output.size() - size;
    for (std::size_t n = 0; n < size; ++n) in[n] = static_cast<double>(output[first + n]) * window(n, size);
    fftw_execute(plan);

    std::vector<double> power(size / 2 + 1);
    // Left unscaled, since only ratios of powers are reported.
    for (std::size_t b = 0; b <= size / 2; ++b) power[b] = out[b][0] * out[b][0] + out[b][1] * out[b][1];
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);

    const double binHz = signal.sampleRate / static_cast<double>(size);
    double harmonics = 0, aliases = 0, harmonics16 = 0, aliases16 = 0;
    double strongest = 0, strongestBelow = 0;
    std::size_t strongestBin = 0;
    for (std::size_t b = harmonicReach + 1; b <= size / 2; ++b) {  // DC and its lobe left out
        const bool harmonic = toHarmonic(b, signal.bin) <= harmonicReach;
        const bool below16k = static_cast<double>(b) * binHz < 16000.0;
        (harmonic ? harmonics : aliases) += power[b];
        if (below16k) (harmonic ? harmonics16 : aliases16) += power[b];
        if (!harmonic && power[b] > strongest) {
            strongest = power[b];
            strongestBin = b;
        }
        if (!harmonic && b + harmonicReach < signal.bin) strongestBelow = std::max(strongestBelow, power[b]);
    }
    const auto db = [](double ratio) {
        // Ratios of powers, hence 10 and not 20. A silent output gives 0 / 0, a NaN, which fails
        // the comparison and also becomes minus infinity.
        return ratio > 0 ? 10 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
    };
    AliasingFigures figures{db(aliases / harmonics),        db(harmonics16 / aliases16),
                            db(strongest / harmonics),      static_cast<double>(strongestBin) * binHz,
                            db(strongestBelow / harmonics), {}};
    figures.lines.reserve(size / 2);
    // Bins 1 to 8, left out of the sums, are listed here and marked as harmonic because they are
    // near DC.
    for (std::size_t b = 1; b <= size / 2; ++b)
        figures.lines.push_back(SpectrumLine{static_cast<double>(b) * binHz, db(power[b] / harmonics),
                                             toHarmonic(b, signal.bin) <= harmonicReach});
    return figures;
}
