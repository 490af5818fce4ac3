#pragma once

// The antiderivative of the shaping table's lookup, for first-order
// antiderivative anti-aliasing: the lookup is a cubic B-spline segment per
// table step, so its integral is a quartic per step, with the running sum
// of the whole steps before. Beyond the table the lookup holds its end
// values, and the integral runs on as a straight line. Everything is in
// double precision: differences of the integral between close inputs are
// what the anti-aliasing divides.
#include <cstddef>

#include "curves/ShapingTable.h"

struct IntegratedTable {
    static constexpr std::size_t segments = ShapingTable::size;  // segment i: positions i to i + 1

    double min = -4.0, max = 4.0, scale = 125.0;
    double low = 0.0, high = 0.0;   // the lookup below min and above max
    double start[segments + 1]{};   // the integral from min to each segment's start
    double cubic[segments][4]{};    // the lookup in segment i: k0 + t (k1 + t (k2 + t k3))
    double quartic[segments][4]{};  // its integral from the segment's start: t (a0 + t (a1 + t (a2 + t a3)))

    // From the table as it is now rendered; allocates nothing.
    void render(const ShapingTable& table);

    // The integral of the lookup from min to x; x finite. Always inlined,
    // for the reason given at PeakFilter::process.
    inline __attribute__((always_inline)) double antiderivative(double x) const {
        if (x <= min) return low * (x - min);
        if (x >= max) return start[segments] + high * (x - max);
        const double position = (x - min) * scale;
        const std::size_t i = segmentOf(position);
        const double t = position - static_cast<double>(i);
        const double* a = quartic[i];
        return start[i] + t * (a[0] + t * (a[1] + t * (a[2] + t * a[3])));
    }

    // The lookup itself, in double precision; x finite.
    inline __attribute__((always_inline)) double value(double x) const {
        if (x <= min) return low;
        if (x >= max) return high;
        const double position = (x - min) * scale;
        const std::size_t i = segmentOf(position);
        const double t = position - static_cast<double>(i);
        const double* k = cubic[i];
        return k[0] + t * (k[1] + t * (k[2] + t * k[3]));
    }

private:
    static inline __attribute__((always_inline)) std::size_t segmentOf(double position) {
        const auto i = static_cast<std::size_t>(position);
        return i < segments ? i : segments - 1;
    }
};
