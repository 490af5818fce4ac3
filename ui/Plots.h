#pragma once

// What the views draw, computed by the plug-in's own code: the shaper's
// transfer through the curve bank and the shaping table's lookup, the EQ
// bands through the peaking design. A picture cannot disagree with the sound.
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "curves/CurveBank.h"
#include "curves/CurvePresets.h"

class CurvePlot {
public:
    CurvePlot();

    // The shaper's output for curve `index` at `points` inputs spread evenly
    // over [-4, 4], exactly as the shaper applies it.
    std::vector<float> transfer(std::size_t index, std::size_t points);

    // The same for every built-in curve, for the picker; made once.
    const std::array<std::vector<float>, curvePresetCount>& allTransfers(std::size_t points);

private:
    void select(std::size_t index);

    std::unique_ptr<CurveBank> bank;
    std::size_t selected = curvePresetCount;  // none yet
    std::array<std::vector<float>, curvePresetCount> thumbnails;
};

// The shaper's input at the ends of a full-scale input: bias ± the drive
// gain; and with the pre-EQ's boost where it is largest, at its centre.
struct DriveSpan {
    float low, high;
    float boostedLow, boostedHigh;
};

DriveSpan driveSpan(float driveDb, float bias, float preFrequency, float preQ, float preGainDb, float sampleRate);

// `points` frequencies from 20 Hz to 20 kHz, evenly on a log scale.
std::vector<float> eqFrequencies(std::size_t points);

// The magnitude in dB of a peaking band, designed as the plug-in designs it,
// at each frequency.
std::vector<float> bandResponseDb(float frequency, float q, float gainDb, float sampleRate,
                                  const std::vector<float>& frequencies);
