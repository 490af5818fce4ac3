/*
 * Turns settings into arrays ready to plot. The curve half is stateful: one bank holds one
 * rendered curve at a time, so every transfer first goes through select, and the thumbnails are
 * made by running each preset through that same bank. The drive and EQ functions keep no state
 * between calls.
 */
#include "ui/Plots.h"

#include <algorithm>
#include <cmath>

#include "dsp/Gains.h"
#include "dsp/PeakFilter.h"

CurvePlot::CurvePlot() : bank(std::make_unique<CurveBank>()) {}

void CurvePlot::select(std::size_t index) {
    // The starting value, curvePresetCount, equals no valid index, so the first call always loads
    // and renders.
    if (index == selected) return;
    bank->load(index);
    bank->render(index);
    selected = index;
}

std::vector<float> CurvePlot::transfer(std::size_t index, std::size_t points) {
    select(std::min(index, curvePresetCount - 1));
    std::vector<float> shaped(points);
    for (std::size_t k = 0; k < points; ++k) {
        const float input = -4.0f + 8.0f * static_cast<float>(k) / static_cast<float>(points - 1);
        shaped[k] = bank->shaping.lookup(input);
    }
    return shaped;
}

const std::array<std::vector<float>, curvePresetCount>& CurvePlot::allTransfers(std::size_t points) {
    if (thumbnails[0].size() != points) {
        // Filling the thumbnails leaves the last preset in the bank, so the curve selected before
        // is put back, if there was one.
        const std::size_t shown = selected;
        for (std::size_t index = 0; index < curvePresetCount; ++index) thumbnails[index] = transfer(index, points);
        if (shown < curvePresetCount) select(shown);
    }
    return thumbnails;
}

DriveSpan driveSpan(float driveDb, float bias, float preFrequency, float preQ, float preGainDb, float sampleRate) {
    const float gain = decibelsToFactor(driveDb);
    const PeakCoefficients pre = designPeak(preFrequency, preQ, preGainDb, sampleRate);
    // A cut would narrow the span, so the factor stays at least 1. With gain 1, bias 0.5 and boost
    // 2, the plain span is -0.5 to 1.5 and the boosted one -1.5 to 2.5.
    const auto boost = static_cast<float>(
        std::max(1.0, peakMagnitude(pre, static_cast<double>(preFrequency), static_cast<double>(sampleRate))));
    return DriveSpan{bias - gain, bias + gain, bias - gain * boost, bias + gain * boost};
}

std::vector<float> eqFrequencies(std::size_t points) {
    std::vector<float> frequencies(points);
    // Three points give 20, about 632 and 20000 Hz; a single point divides by 1, not 0, and gives
    // 20 Hz.
    for (std::size_t k = 0; k < points; ++k)
        frequencies[k] =
            20.0f * std::pow(1000.0f, static_cast<float>(k) / static_cast<float>(std::max<std::size_t>(points - 1, 1)));
    return frequencies;
}

std::vector<float> bandResponseDb(float frequency, float q, float gainDb, float sampleRate,
                                  const std::vector<float>& frequencies) {
    const PeakCoefficients band = designPeak(frequency, q, gainDb, sampleRate);
    std::vector<float> response(frequencies.size());
    for (std::size_t k = 0; k < frequencies.size(); ++k) {
        const double magnitude =
            peakMagnitude(band, static_cast<double>(frequencies[k]), static_cast<double>(sampleRate));
        response[k] = static_cast<float>(20.0 * std::log10(magnitude));
    }
    return response;
}
