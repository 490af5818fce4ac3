#pragma once

// Cubic segments over four consecutive values q[0..3], running from q[1]
// (t = 0) to q[2] (t = 1), in Horner form and single precision.

constexpr float oneSixth = 1.0f / 6.0f;
constexpr float twoThirds = 2.0f / 3.0f;

inline float linearSegment(const float* q, float t) { return q[1] + t * (q[2] - q[1]); }

// Uniform cubic B-spline: approximates its points, (q0 + 4 q1 + q2) / 6 at t = 0.
// Its coefficients, k0 + t (k1 + t (k2 + t k3)), are written once for every
// precision that uses them: `sixthOf` and `halfOf` take a sixth and a half of
// a value as that precision does (a product in single precision, a quotient
// in the integral's double, curves/IntegratedTable.cpp).
// Always inlined, for the reason given at PeakFilter::process.
template <class V>
struct CubicCoefficients {
    V k0, k1, k2, k3;
};

template <class V, class SixthOf, class HalfOf>
inline __attribute__((always_inline)) CubicCoefficients<V> bsplineCoefficients(V q0, V q1, V q2, V q3, V two3,
                                                                               SixthOf sixthOf, HalfOf halfOf) {
    return {sixthOf(q0 + q2) + two3 * q1, halfOf(q2 - q0), halfOf(q0 + q2) - q1, halfOf(q1 - q2) + sixthOf(q3 - q0)};
}

// The segment at t, for a float and for a vector of floats (GCC vector
// extensions) alike, so both shape every value through the same operations.
template <class V>
inline __attribute__((always_inline)) V bsplineCubic(V q0, V q1, V q2, V q3, V t, V sixth, V two3, V half) {
    const CubicCoefficients<V> k = bsplineCoefficients(
        q0, q1, q2, q3, two3, [sixth](V v) { return v * sixth; }, [half](V v) { return v * half; });
    return k.k0 + t * (k.k1 + t * (k.k2 + t * k.k3));
}

inline float bsplineSegment(const float* q, float t) {
    return bsplineCubic(q[0], q[1], q[2], q[3], t, oneSixth, twoThirds, 0.5f);
}

// Cubic Hermite with Catmull-Rom tangents: passes through q1 and q2.
inline float hermiteSegment(const float* q, float t) {
    const float k1 = (q[2] - q[0]) * 0.5f;
    const float k2 = q[0] - 2.5f * q[1] + 2.0f * q[2] - 0.5f * q[3];
    const float k3 = (q[3] - q[0]) * 0.5f + 1.5f * (q[1] - q[2]);
    return q[1] + t * (k1 + t * (k2 + t * k3));
}
