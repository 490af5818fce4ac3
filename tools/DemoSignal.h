#pragma once

// The project's own demo signal: a plucked-string riff (Karplus-Strong) then a
// slow sine sweep, mono, 48 kHz, peaks near -6 dBFS. Nothing is downloaded.
#include <cmath>
#include <cstddef>
#include <vector>

#include "Noise.h"
#include "dsp/Numbers.h"

constexpr double demoRate = 48000.0;

inline void pluckInto(std::vector<float>& out, std::size_t start, double frequency, double seconds, Noise& noise) {
    const auto period = static_cast<std::size_t>(demoRate / frequency);
    std::vector<double> line(period);
    for (double& v : line) v = noise.next();
    const auto frames = static_cast<std::size_t>(seconds * demoRate);
    if (out.size() < start + frames) out.resize(start + frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const std::size_t i = n % period;
        const double next = line[(i + 1) % period];
        out[start + n] += static_cast<float>(0.5 * line[i]);
        line[i] = 0.996 * 0.5 * (line[i] + next);
    }
}

inline std::vector<float> demoSignal() {
    std::vector<float> samples;
    Noise noise(2026);
    // E2 A2 D3 G3 B3 E4 as a riff, then a power chord.
    const double notes[] = {82.41, 110.0, 146.83, 110.0, 82.41, 98.0, 110.0, 146.83};
    double at = 0.0;
    for (const double note : notes) {
        pluckInto(samples, static_cast<std::size_t>(at * demoRate), note, 1.2, noise);
        at += 0.3;
    }
    for (const double note : {82.41, 123.47, 164.81})
        pluckInto(samples, static_cast<std::size_t>(at * demoRate), note, 2.0, noise);
    at += 2.2;

    // A sine sweep from 40 Hz to 8 kHz over 4 seconds, at -12 dBFS.
    const auto start = static_cast<std::size_t>(at * demoRate);
    const double seconds = 4.0, low = 40.0, high = 8000.0, k = std::log(high / low);
    samples.resize(start + static_cast<std::size_t>(seconds * demoRate));
    for (std::size_t n = start; n < samples.size(); ++n) {
        const double t = static_cast<double>(n - start) / demoRate;
        const double phase = 2 * pi * low * seconds / k * (std::exp(t / seconds * k) - 1);
        samples[n] = static_cast<float>(0.25 * std::sin(phase));
    }
    return samples;
}
