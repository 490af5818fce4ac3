#pragma once

// The gain laws of the smoothed controls.

// 10^(dB/20) with the exponent formed in single precision and the power in double.
float decibelsToFactor(float decibels);

struct MixWeights {
    float dry;
    float wet;
};

// Equal-power weights cos(θ + π/4) and sin(θ + π/4), θ = mix/100 · π/4:
// -100 the input only, 0 both at 0.7071, 100 processed only.
MixWeights mixWeights(float mix);
