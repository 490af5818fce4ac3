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

namespace {

// The elliptic half band's design, by its nome q: the coefficients of 2 n + 1
// poles for a transition `width` of the doubled rate wide.
double nomeOf(double width, double& k) {
    k = std::tan((1.0 - 2.0 * width) * pi / 4.0);
    k *= k;
    const double root = std::pow(1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - root) / (1.0 + root);
    const double e4 = e * e * e * e;
    return e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
}

// The stop band's depth with `count` coefficients, from the nome.
double stopDbOf(std::size_t count, double q) {
    const double a = 4.0 * std::pow(q, static_cast<double>(2 * count + 1) / 2.0);
    return -10.0 * std::log10(a / (1.0 + a));
}

double ellipticCoefficient(std::size_t index, std::size_t count, double k, double q) {
    const auto order = static_cast<double>(2 * count + 1);
    const auto c = static_cast<double>(index + 1);
    double numerator = 0.0, denominator = 0.0;
    for (int i = 0; i < 40; ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        numerator += sign * std::pow(q, static_cast<double>(i * (i + 1))) * std::sin((2 * i + 1) * c * pi / order);
        if (i > 0) denominator += sign * std::pow(q, static_cast<double>(i * i)) * std::cos(2 * i * c * pi / order);
    }
    const double w = numerator * std::pow(q, 0.25) / (denominator + 0.5);
    const double w2 = w * w;
    const double x = std::sqrt((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
    return (1.0 - x) / (1.0 + x);
}

}  // namespace

// The widest transition the design takes, of the doubled rate: at half of
// it the pass band would be nothing and the design divide by zero. Only
// rates above 950 kHz ask for more.
constexpr double widestTransition = 0.49;

void AllpassHalfBand::design(double inputRate, double passEdge, double stopDb, std::size_t most) {
    const double width = std::min(widestTransition, (inputRate - 2.0 * passEdge) / (2.0 * inputRate));
    double k = 0.0;
    const double q = nomeOf(width, k);
    sections = 1;
    while (sections < most && stopDbOf(2 * sections, q) < stopDb) ++sections;
    const std::size_t count = 2 * sections;
    for (std::size_t i = 0; i < mostSections; ++i)
        for (float& lane : lanes[i]) lane = 0.0f;
    for (std::size_t index = 0; index < count; ++index) {
        const auto a = static_cast<float>(ellipticCoefficient(index, count, k, q));
        float* lane = lanes[index / 2] + (index % 2 == 0 ? 0 : 2);
        lane[0] = lane[1] = a;
    }
}

std::complex<double> AllpassHalfBand::response(double frequency, double inputRate) const {
    const std::complex<double> z = std::polar(1.0, 2.0 * pi * frequency / (2.0 * inputRate));
    const std::complex<double> z2 = 1.0 / (z * z);
    std::complex<double> chain[2] = {1.0, 1.0};
    for (std::size_t index = 0; index < 2 * sections; ++index) {
        const auto a = static_cast<double>(coefficient(index));
        chain[index % 2] *= (a + z2) / (1.0 + a * z2);
    }
    return 0.5 * (chain[0] + chain[1] / z);
}

namespace {

// The elliptic low-pass's analogue prototype, by Jacobi's elliptic functions
// through descending Landen transformations (Orfanidis, "Lecture notes on
// elliptic filter design"): an order, the pass band's ripple and the stop
// band's depth give zeros on the imaginary axis and poles, for a pass edge
// of 1 rad/s.
using Complex = std::complex<double>;

std::size_t landen(double k, double (&moduli)[16]) {
    std::size_t count = 0;
    while (count < 16 && k > 1e-16) {
        k = std::pow(k / (1.0 + std::sqrt(1.0 - k * k)), 2.0);
        moduli[count++] = k;
    }
    return count;
}

double completeEllipticIntegral(double k) {
    double moduli[16];
    const std::size_t count = landen(k, moduli);
    double integral = pi / 2.0;
    for (std::size_t n = 0; n < count; ++n) integral *= 1.0 + moduli[n];
    return integral;
}

// cd(u K, k) and sn(u K, k), from cos and sin by ascending Landen steps.
Complex landenAscent(Complex w, double k) {
    double moduli[16];
    const std::size_t count = landen(k, moduli);
    for (std::size_t n = count; n-- > 0;) w = (1.0 + moduli[n]) * w / (1.0 + moduli[n] * w * w);
    return w;
}
Complex cd(Complex u, double k) { return landenAscent(std::cos(u * pi / 2.0), k); }
Complex sn(Complex u, double k) { return landenAscent(std::sin(u * pi / 2.0), k); }

double symmetricRemainder(double x, double y) { return x - y * std::round(x / y); }

// The inverse of sn, in units of K, reduced to its fundamental periods.
Complex inverseSn(Complex w, double k) {
    double moduli[16];
    const std::size_t count = landen(k, moduli);
    for (std::size_t n = 0; n < count; ++n) {
        const double before = n == 0 ? k : moduli[n - 1];
        w = w / (1.0 + std::sqrt(1.0 - w * w * (before * before))) * (2.0 / (1.0 + moduli[n]));
    }
    const Complex u = 2.0 / pi * std::acos(w);
    const double ratio = completeEllipticIntegral(std::sqrt(1.0 - k * k)) / completeEllipticIntegral(k);
    return 1.0 - Complex(symmetricRemainder(u.real(), 4.0), symmetricRemainder(u.imag(), 2.0 * ratio));
}

// The selectivity that order `order` reaches with discrimination `k1`.
double selectivity(std::size_t order, double k1) {
    const double k1Complement = std::sqrt(1.0 - k1 * k1);
    double complement = std::pow(k1Complement, static_cast<double>(order));
    for (std::size_t i = 1; i <= order / 2; ++i) {
        const double u = static_cast<double>(2 * i - 1) / static_cast<double>(order);
        complement *= std::pow(sn(u, k1Complement).real(), 4.0);
    }
    return std::sqrt(1.0 - complement * complement);
}

}  // namespace

void EllipticLowPass::design() {
    constexpr std::size_t order = 2 * sections;
    constexpr double rippleDb = 0.05, stopDb = 80.0;
    const double passRipple = std::sqrt(std::pow(10.0, rippleDb / 10.0) - 1.0);
    const double stopRipple = std::sqrt(std::pow(10.0, stopDb / 10.0) - 1.0);
    const double k1 = passRipple / stopRipple;
    const double k = selectivity(order, k1);
    const Complex j(0.0, 1.0);
    const Complex v0 = -j * inverseSn(j / passRipple, k1) / static_cast<double>(order);
    // At twice the rate, the edge prewarped for the bilinear transform, in
    // units of twice the rate's 2 fs.
    const double edge = std::tan(pi * passEdge / 2.0);
    for (std::size_t i = 0; i < sections; ++i) {
        const double u = static_cast<double>(2 * i + 1) / static_cast<double>(order);
        const double zero = edge / (k * cd(u, k).real());   // on the imaginary axis
        const Complex pole = edge * j * cd(u - j * v0, k);  // its conjugate too
        // Bilinear: the zero pair on the unit circle, the pole pair inside it.
        const double theta = 2.0 * std::atan(zero);
        const Complex z = (1.0 + pole) / (1.0 - pole);
        const double c1 = -2.0 * z.real(), c2 = std::norm(z);
        const double gain = (1.0 + c1 + c2) / (2.0 - 2.0 * std::cos(theta));
        b0[i] = static_cast<float>(gain);
        b1[i] = static_cast<float>(-2.0 * std::cos(theta) * gain);
        b2[i] = static_cast<float>(gain);
        a1[i] = static_cast<float>(c1);
        a2[i] = static_cast<float>(c2);
    }
}

std::complex<double> EllipticLowPass::response(double frequency, double sampleRate) const {
    const Complex z1 = std::polar(1.0, -2.0 * pi * frequency / (2.0 * sampleRate));
    Complex h = 1.0;
    for (std::size_t i = 0; i < sections; ++i) {
        const Complex numerator =
            static_cast<double>(b0[i]) + static_cast<double>(b1[i]) * z1 + static_cast<double>(b2[i]) * z1 * z1;
        const Complex denominator = 1.0 + static_cast<double>(a1[i]) * z1 + static_cast<double>(a2[i]) * z1 * z1;
        h *= numerator / denominator;
    }
    return h;
}

void LiveOversampling::design(double sampleRate) {
    const double edge = std::min(passEdge, 0.43 * sampleRate);
    twice.design(sampleRate, edge, 90.0);
    // Twice the rate keeps the band below the edge: what lands above it
    // when it comes back folds above the edge at the host's rate. The
    // shaper's harmonics up there are already far down.
    four.design(2.0 * sampleRate, edge, 65.0, mostFourSections);
    down.design();
    alignment = 0;
    const double unaligned = delay(sampleRate);
    const double wanted = std::ceil(unaligned - 0.125);
    alignment = static_cast<std::uint32_t>(std::lround(std::max(0.0, 4.0 * (wanted - unaligned))));
    if (alignment > mostAlignment) alignment = mostAlignment;
}

std::complex<double> LiveOversampling::response(double frequency, double sampleRate) const {
    const double atTwice = 2.0 * pi * frequency / (2.0 * sampleRate), atFour = atTwice / 2.0;
    const std::complex<double> h = twice.response(frequency, sampleRate),
                               g = four.response(frequency, 2.0 * sampleRate);
    // Both steps down keep the later value of each two: a sample of their
    // rate earlier than the earlier one would be.
    const std::complex<double> earlier = std::polar(1.0, atTwice + atFour);
    // The average of two values at four times the rate, and the lift after
    // it, (-c, 1 + 2 c, -c) a sample later.
    const std::complex<double> average = 0.5 * (1.0 + std::polar(1.0, -atFour));
    const auto c = static_cast<double>(liftSide);
    const std::complex<double> lift = std::polar(1.0 + 2.0 * c - 2.0 * c * std::cos(atFour), -atFour);
    const std::complex<double> aligned = std::polar(1.0, -atFour * static_cast<double>(alignment));
    return h * g * g * down.response(frequency, sampleRate) * earlier * average * lift * aligned;
}

double LiveOversampling::delay(double sampleRate) const {
    const double f = 1000.0, step = 1.0;
    const double turn = std::arg(response(f + step, sampleRate) / response(f - step, sampleRate));
    return -turn / (2.0 * pi * 2.0 * step) * sampleRate;
}

std::uint32_t LiveOversampling::latency(double sampleRate) const {
    return static_cast<std::uint32_t>(std::lround(delay(sampleRate)));
}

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
