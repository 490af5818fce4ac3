/*
 * Stateless conversions from control values to linear gains; neither clamps its input.
 */
#include "dsp/Gains.h"

#include <cmath>

#include "dsp/Numbers.h"

float decibelsToFactor(float decibels) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels * 0.05f)));
}

MixWeights mixWeights(float mix) {
    const auto theta = static_cast<float>(static_cast<double>(mix * 0.01f) * (pi / 4.0));
    float sine;
    float cosine;
    sincosf(theta, &sine, &cosine);
    // The angle-sum identities add the π/4: mix -100 gives sine -0.7071 and cosine 0.7071, so dry
    // is about 1 and wet about 0.
    return MixWeights{(cosine - sine) * 0.70710677f, (cosine + sine) * 0.70710677f};
}
