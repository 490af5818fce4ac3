#pragma once

#include <cstddef>
#include <cstdint>

#include "curves/CurveBank.h"
#include "dsp/LiveLevels.h"
#include "dsp/PeakFilter.h"
#include "dsp/Smoothing.h"
#include "log/Log.h"
#include "ports/Ports.h"

// The processor of one instance. Every table is a fixed array inside the
// object, so after construction neither a curve change nor audio allocates.
//
// Its names are its own and fixed; the ports (ports/Ports.h) name the same
// things as a person sees them:
//   port drive          gain, the linear drive gain
//   port pre_*          filter 1 (filter1Params, filter1), before the drive
//   ports post1_* to post3_*   filters 2 to 4, after the shaper
//   port level          level, the linear output level (port value - 36, in dB)
//   port mix            dry and wet, the equal-power weights
//   port band           amount, the band term's weight (port value x 0.02)
//   port curve          curveIndex; reset() loads that curve and renders the
//                       shaping table from it: it resets no other state
// The most frames the chain takes at once; a block is cut into spans.
constexpr std::uint32_t spanFrames = 256;

// `span(start, frames)` for each span of a block of `frames`, in order;
// nothing for a block of none.
template <class Span>
inline void forEachSpan(std::uint32_t frames, Span span) {
    for (std::uint32_t start = 0; start < frames; start += spanFrames)
        span(start, frames - start < spanFrames ? frames - start : spanFrames);
}

class DistortionPedal {
public:
    static constexpr std::uint32_t chunkFrames = 16;

    float gain = 1.0f;    // linear drive gain
    float level = 1.0f;   // linear output level
    float dry = 0.0f;     // weight of the input in the output sum
    float wet = 1.0f;     // weight of the processed signal
    float amount = 1.0f;  // scale of the band term
    float bias = 0.0f;    // offset added to the driven signal
    float sampleRate = 0.0f;
    std::uint64_t curveIndex = 0;

    PeakParams filter1Params{1200.0f, 0.1f, 10.0f};
    PeakParams filter2Params{80.0f, 0.25f, 10.0f};
    PeakParams filter3Params{1500.0f, 0.707f, 5.0f};
    PeakParams filter4Params{3000.0f, 0.15f, 12.0f};
    PeakFilter filter1;
    PeakFilter filter2;
    PeakFilter filter3;
    PeakFilter filter4;

    // Fixed poles: they do not follow the sample rate.
    float rolloffCoeff = 0.39999712f;
    float rolloffState = 0.0f;
    float bandUpperCoeff = 0.9489873f;
    float bandUpperState = 0.0f;
    float bandLowerCoeff = 0.98699534f;
    float bandLowerState = 0.0f;
    float dcCoeff = 0.99869186f;
    float dcState = 0.0f;  // held within [-1, 1]

    // The shaping table, then the linear, B-spline and Hermite curve tables.
    CurveBank curves;

    // One per smoothed control port, in port order (smootherOf gives a row's).
    Smoothers smoothers = startingSmoothers();

    // Where curve changes are logged: the log file itself when none is given.
    const LogSink* logSink = nullptr;

    // For a UI in the same process; noted around each block by the plug-in.
    LiveLevels levels;

    // A control port's new value, by its row of the port table, held to the
    // port's range first (ports/Ports.h, heldToRange): an immediate control
    // takes effect at once, a smoothed one becomes its smoother's target
    // (after the port's transform), approached one step per chunk. A
    // smoothed control that is not a finite number leaves its target where
    // it was: walking toward infinity, the smoother would need as long again
    // to come back once the control does.
    template <std::size_t Row>
    void setControl(float value) {
        constexpr const ControlPort& control = controlPorts[Row];
        if constexpr (control.smoothed()) {
            constexpr std::size_t smoother = smootherOf(Row);
            if (!__builtin_isfinite(value)) return;
            smoothers[smoother].retarget(portToProcessor(control.role, heldToRange(control, value)));
        } else {
            applyNow(control, heldToRange(control, value));
        }
    }

    // Moves each smoother one step and applies the values that moved. The
    // chain calls it before every chunk, unless all were at rest when the
    // block began (a tick then moves nothing).
    void tickSmoothers();
    bool smoothersAtRest() const;

    // Filter k is 1 to 4. Each call stores one parameter and redesigns filter k.
    void setFilterFrequency(int k, float frequency);
    void setFilterQ(int k, float q);
    void setFilterGain(int k, float gainDb);

    // Loads the curve at curveIndex and renders the shaping table from it.
    void reset();

    // The selected curve at input x, by its own interpolation.
    float evaluateCurve(float x) const;

    // Runs a block through the whole chain in chunks of chunkFrames, the
    // smoothers ticking before each. Any of the three buffers may be one and
    // the same; nothing past frame `frames - 1` is touched. The chain's code
    // is the fastest this CPU runs (dsp/ChainPaths.h); processWith takes the
    // one given.
    void process(const float* input, float* output, float* driven, std::uint32_t frames);
    void processWith(const struct ChainPath& path, const float* input, float* output, float* driven,
                     std::uint32_t frames);

    // The output-sum weights of one chunk, as the smoothers left them.
    struct ChunkWeights {
        float dry;
        float wetLevel;
        float amount;
    };
    // Always inlined: the chain built for each processor computes it itself.
    inline __attribute__((always_inline)) ChunkWeights chunkWeights() const {
        return ChunkWeights{dry, wet * level, amount};
    }

private:
    // An immediate control's value, and a smoothed control's moved one.
    void applyNow(const ControlPort& control, float value);
    void applyStep(const ControlPort& control, float value);

    PeakParams& filterParams(int k);
    PeakFilter& filter(int k);
    void redesign(int k);
};
