#include "curves/IntegratedTable.h"

#include <algorithm>
#include <cmath>

namespace {

// The table value at index, ends repeated past either end, as the lookup reads it.
double at(const ShapingTable& table, long index) {
    const long last = static_cast<long>(ShapingTable::size) - 1;
    return static_cast<double>(table.values[std::clamp(index, 0L, last)]);
}

}  // namespace

void IntegratedTable::render(const ShapingTable& table) {
    min = static_cast<double>(table.min);
    max = static_cast<double>(table.max);
    scale = static_cast<double>(table.scale);
    start[0] = 0.0;
    for (std::size_t i = 0; i < segments; ++i) {
        const auto index = static_cast<long>(i);
        const double q0 = at(table, index - 1), q1 = at(table, index), q2 = at(table, index + 1),
                     q3 = at(table, index + 2);
        // The B-spline segment of the lookup, in double.
        const CubicCoefficients<double> segment = bsplineCoefficients(
            q0, q1, q2, q3, 2.0 / 3.0, [](double v) { return v / 6.0; }, [](double v) { return v / 2.0; });
        double* k = cubic[i];
        k[0] = segment.k0;
        k[1] = segment.k1;
        k[2] = segment.k2;
        k[3] = segment.k3;
        // In input units: a step of the table is 1 / scale wide.
        double* a = quartic[i];
        for (int j = 0; j < 4; ++j) a[j] = k[j] / (static_cast<double>(j + 1) * scale);
        start[i + 1] = start[i] + (a[0] + a[1] + a[2] + a[3]);
    }
    low = cubic[0][0];
    high = cubic[segments - 1][0] + cubic[segments - 1][1] + cubic[segments - 1][2] + cubic[segments - 1][3];
}
