#include "dsp/OversamplingFilters.h"

#include <algorithm>
#include <cmath>

#include "dsp/Numbers.h"

namespace {

constexpr double halfBandStopDb = 106.0;
// Kaiser's estimate falls a few tenths short at some lengths: 90 dB measured.
constexpr double nyquistStopDb = 92.0;

// The zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

// Kaiser's estimates: the beta for `stopDb`, and the reach (half the length
// less one, made odd) for a transition `width` of the filter's rate wide.
double kaiserBeta(double stopDb) { return 0.1102 * (stopDb - 8.7); }

std::size_t oddReach(double stopDb, double width, std::size_t largest) {
    const double taps = (stopDb - 7.95) / (14.36 * width) + 1.0;
    const double wanted = std::ceil((taps - 1.0) / 2.0);
    // At rates so high that the transition rounds to nothing, the longest.
    if (!(wanted < static_cast<double>(largest))) return largest;
    auto reach = static_cast<std::size_t>(std::max(wanted, 3.0));
    if (reach % 2 == 0) ++reach;
    return std::min(reach, largest);
}

double kaiser(double distance, double reach, double beta) {
    const double ratio = distance / reach;
    return besselI0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / besselI0(beta);
}

}  // namespace

double oversamplingPassEdge(double sampleRate) { return std::min(20000.0, 0.45 * sampleRate); }

void HalfBand::design(double inputRate, double passEdge) {
    // The transition as a fraction of the doubled rate; the band mirrors
    // about a quarter of it.
    const double transition = (inputRate - 2.0 * passEdge) / (2.0 * inputRate);
    reach = oddReach(halfBandStopDb, transition, largestReach);
    const double beta = kaiserBeta(halfBandStopDb);
    double sum = 0.0;
    double designed[(largestReach + 1) / 2];
    for (std::size_t i = 0; i < sideTaps(); ++i) {
        const double n = static_cast<double>(2 * i + 1);  // distance from the centre
        const double sinc = (i % 2 == 0 ? 1.0 : -1.0) / (pi * n);
        designed[i] = sinc * kaiser(n, static_cast<double>(reach), beta);
        sum += 2.0 * designed[i];
    }
    // Unity at DC exactly: the side taps sum to a half, as the centre does.
    for (std::size_t i = 0; i < sideTaps(); ++i) {
        side[i] = static_cast<float>(designed[i] * 0.5 / sum);
        doubledSide[i] = 2.0f * side[i];
    }
    for (std::size_t i = sideTaps(); i < (largestReach + 1) / 2; ++i) side[i] = doubledSide[i] = 0.0f;
}

double HalfBand::magnitude(double frequency, double inputRate) const {
    const double omega = 2.0 * pi * frequency / (2.0 * inputRate);
    double response = 0.5;
    for (std::size_t i = 0; i < sideTaps(); ++i)
        response += 2.0 * static_cast<double>(side[i]) * std::cos(omega * static_cast<double>(2 * i + 1));
    return std::fabs(response);
}

void NyquistLowPass::design(double sampleRate) {
    const double passEdge = oversamplingPassEdge(sampleRate);
    const double doubled = 2.0 * sampleRate;
    reach = oddReach(nyquistStopDb, (0.5 * sampleRate - passEdge) / doubled, largestReach);
    const double beta = kaiserBeta(nyquistStopDb);
    // The ideal low-pass cut midway through the transition.
    const double cut = 0.5 * (passEdge + 0.5 * sampleRate) / doubled;  // of the doubled rate
    double designed[largestReach + 1];
    double sum = 0.0;
    for (std::size_t k = 0; k <= reach; ++k) {
        const double n = static_cast<double>(k);
        const double ideal = k == 0 ? 2.0 * cut : std::sin(2.0 * pi * cut * n) / (pi * n);
        designed[k] = ideal * kaiser(n, static_cast<double>(reach), beta);
        sum += k == 0 ? designed[k] : 2.0 * designed[k];
    }
    for (std::size_t k = 0; k <= reach; ++k) taps[k] = static_cast<float>(designed[k] / sum);
    for (std::size_t k = reach + 1; k <= largestReach; ++k) taps[k] = 0.0f;
}

double NyquistLowPass::magnitude(double frequency, double sampleRate) const {
    const double omega = 2.0 * pi * frequency / (2.0 * sampleRate);
    double response = static_cast<double>(taps[0]);
    for (std::size_t k = 1; k <= reach; ++k)
        response += 2.0 * static_cast<double>(taps[k]) * std::cos(omega * static_cast<double>(k));
    return std::fabs(response);
}
