#include "dsp/HalfBand.h"

#include <algorithm>
#include <cmath>

#include "dsp/Numbers.h"

namespace {

constexpr double stopBandDb = 100.0;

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

}  // namespace

void HalfBand::design(double sampleRate) {
    const double passEdge = std::min(20000.0, 0.45 * sampleRate);
    // Transition width as a fraction of the doubled rate; the band mirrors
    // about a quarter of it.
    const double transition = (sampleRate - 2.0 * passEdge) / (2.0 * sampleRate);
    const double taps = (stopBandDb - 7.95) / (14.36 * transition) + 1.0;
    auto m = static_cast<std::size_t>(std::ceil((taps - 1.0) / 2.0));
    if (m % 2 == 0) ++m;
    reach = std::clamp<std::size_t>(m, 3, largestReach);
    const double beta = 0.1102 * (stopBandDb - 8.7);
    const double length = static_cast<double>(reach);
    double sum = 0.0;
    double designed[(largestReach + 1) / 2];
    for (std::size_t i = 0; i < sideTaps(); ++i) {
        const double n = static_cast<double>(2 * i + 1);  // distance from the centre
        const double sinc = (i % 2 == 0 ? 1.0 : -1.0) / (pi * n);
        const double ratio = n / length;
        const double kaiser = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / besselI0(beta);
        designed[i] = sinc * kaiser;
        sum += 2.0 * designed[i];
    }
    // Unity at DC exactly: the side taps sum to a half, as the centre does.
    for (std::size_t i = 0; i < sideTaps(); ++i) {
        side[i] = static_cast<float>(designed[i] * 0.5 / sum);
        doubledSide[i] = 2.0f * side[i];
    }
    for (std::size_t i = sideTaps(); i < (largestReach + 1) / 2; ++i) side[i] = doubledSide[i] = 0.0f;
}

double HalfBand::magnitude(double frequency, double sampleRate) const {
    const double omega = 2.0 * pi * frequency / (2.0 * sampleRate);
    double response = 0.5;
    for (std::size_t i = 0; i < sideTaps(); ++i)
        response += 2.0 * static_cast<double>(side[i]) * std::cos(omega * static_cast<double>(2 * i + 1));
    return std::fabs(response);
}
