#pragma once

// The HQ edition's processor: the original's, with the shaper made one of
// three qualities. Quality 0 runs the original's own code, bit for bit.
// Qualities 1 and 2 shape with first-order antiderivative anti-aliasing of
// the table lookup (curves/IntegratedTable.h) at four times the host's rate
// (dsp/OversamplingFilters.h): 1 between allpass half bands, about four
// frames of delay in all, with the dry signal through the same filters so
// that the blend lines up in phase at every frequency; 2 between
// linear-phase filters, cleaner, with the dry signal delayed by their
// length. Everything else, the EQs, roll-off, band, mix, level and DC
// blocker, runs at the host's rate as in the original, and the driven
// output is the original's. latency() reports the delay in whole frames. A
// change of quality warms the new shaper up, then crossfades to it over 64
// frames: no click.
#include <cstdint>
#include <type_traits>

#include "curves/IntegratedTable.h"
#include "dsp/ControlSlot.h"
#include "dsp/DistortionPedal.h"
#include "dsp/LiveLevels.h"
#include "dsp/OversamplingFilters.h"
#include "ports/Ports.h"

// What the anti-aliasing keeps of the last input: the input and its integral.
struct AntiAliasState {
    double previous = 0.0;
    double previousIntegral = 0.0;
};

class HqPedal {
public:
    static constexpr std::uint32_t fadeFrames = 64;
    // Below this step between inputs the difference quotient of the integral
    // would divide rounding: the lookup at the midpoint stands in.
    static constexpr double smallestStep = 1e-6;
    // The most frames quality 2 can delay by, at the lowest rates.
    static constexpr std::uint32_t longestLatency = (NyquistLowPass::largestReach + 2 * HalfBand::largestReach - 1) / 2;

    DistortionPedal pedal;

    // Designs the oversampling's filters for the rate; at instantiate, with the
    // processor's own rate set.
    void setSampleRate(float sampleRate);

    // The quality port's value: the first one is taken at once, a change
    // later crossfades.
    void setQuality(float portValue);
    Quality quality() const { return current; }
    // The frames the current quality delays the processed signal by.
    std::uint32_t latency() const { return latencyOf(current); }

    void process(const float* input, float* output, float* driven, std::uint32_t frames);
    // A block as every boundary of the HQ edition runs it: the controls that
    // changed, the quality when its slot is given and changed, then process
    // with the block's levels noted into `levels`.
    void runBlock(ControlSlot (&controls)[controlPortCount], ControlSlot* quality, LiveLevels& levels,
                  const float* input, float* output, float* driven, std::uint32_t frames);
    void processWith(const struct HqChainPath& path, const float* input, float* output, float* driven,
                     std::uint32_t frames);

    // The states of the HQ shapers and the transition between qualities;
    // the chain reads and writes them (dsp/ChainSpanHq.inc).
    IntegratedTable integrated;
    std::uint64_t integratedRender = 0;  // the shaping table's render it follows
    HalfBand toTwice;                    // from the host's rate to twice it
    HalfBand twiceAndFour;               // from twice to four times, and back
    NyquistLowPass fromTwice;            // from twice back to the host's rate
    AntiAliasState atFourTimesTheRate;
    // Quality 1's: its filters, what each of their sections keeps, the last
    // dry value at four times the rate (for its average) and the last two
    // pairs before the lift.
    LiveOversampling live;
    std::uint32_t liveLatency = 0;
    AllpassLanes liveToTwice, liveToFour, liveFromFour;
    BiquadLanes liveLowPass;
    AntiAliasState liveAtFour;
    float liveLastDry = 0.0f;
    float liveBeforeLift[4] = {};                                 // wet and dry two values back, then one
    float liveWaiting[2 * LiveOversampling::mostAlignment] = {};  // the pairs the alignment holds
    // The values each filter of quality 2 keeps: the last M or L of its input.
    float toTwiceHistory[HalfBand::largestReach] = {};
    float toFourHistory[HalfBand::largestReach] = {};
    float fromFourHistory[2 * HalfBand::largestReach] = {};         // the even ones, then the odd ones
    float fromTwiceHistory[2 * NyquistLowPass::largestReach] = {};  // the same
    // A span's input after as many inputs before it as quality 2 delays:
    // what the dry term reads at any latency. takeInput fills it, the one
    // place the dry history moves on.
    float spanInput[longestLatency + spanFrames] = {};
    std::uint32_t keptFrames = 0;  // the last span's, after the history
    Quality current = Quality::antiAliased;
    Quality target = Quality::antiAliased;   // differs from current while a change runs
    Quality pending = Quality::antiAliased;  // a change asked for while one runs
    std::uint32_t warmupLeft = 0;
    std::uint32_t faded = 0;
    bool started = false;

    // What each quality is, but for its shaper's running code
    // (dsp/HqShapers.inc): its states (above), the frames it delays the
    // processed signal by, the frames it runs alone before it fades in, and
    // its start.

    // In samples at twice the rate: M of toTwice, M / 2 each of the two half
    // bands at four times, L of fromTwice less the sample it centres after
    // the frame's own (dsp/OversamplingFilters.inc); whole frames, as both M
    // are odd and L is odd.
    static std::uint32_t oversampledLatency(const HalfBand& twice, const HalfBand& four, const NyquistLowPass& back) {
        return static_cast<std::uint32_t>((twice.reach + four.reach + back.reach - 1) / 2);
    }

    std::uint32_t latencyOf(Quality quality) const {
        switch (quality) {
            case Quality::original: return 0;
            case Quality::antiAliased: return liveLatency;
            case Quality::oversampled: return oversampledLatency(toTwice, twiceAndFour, fromTwice);
        }
        return 0;
    }

    // Until the allpass sections' start has died away (their slowest pole,
    // at 44.1 kHz, is 80 dB down after 92 frames), or every filter of the
    // oversampling has filled (twice its latency).
    std::uint32_t warmupOf(Quality quality) const {
        switch (quality) {
            case Quality::original: return 0;
            case Quality::antiAliased: return 128;
            case Quality::oversampled: return 2 * latencyOf(Quality::oversampled) + 16;
        }
        return 0;
    }

    // Clears the states of `quality`'s shaper, before it starts: the
    // anti-aliasing at the integral of the lookup at 0, where the states
    // start, so that the first step after is a true one.
    void restart(Quality quality) {
        const AntiAliasState rest{0.0, integrated.antiderivative(0.0)};
        switch (quality) {
            case Quality::original: break;
            case Quality::antiAliased:
                liveAtFour = rest;
                for (AllpassLanes* lanes : {&liveToTwice, &liveToFour, &liveFromFour}) *lanes = {};
                liveLowPass = {};
                liveLastDry = 0.0f;
                for (float& v : liveBeforeLift) v = 0.0f;
                for (float& v : liveWaiting) v = 0.0f;
                break;
            case Quality::oversampled:
                atFourTimesTheRate = rest;
                for (float& v : toTwiceHistory) v = 0.0f;
                for (float& v : toFourHistory) v = 0.0f;
                for (float& v : fromFourHistory) v = 0.0f;
                for (float& v : fromTwiceHistory) v = 0.0f;
                break;
        }
    }

    // The span's input into spanInput, after the history, whatever the
    // quality (for a change later); returns where the span starts there.
    const float* takeInput(const float* input, std::uint32_t frames);
    // After a span: a change that has faded in is done.
    void finishChange();
};

// The frames `quality` delays by at `sampleRate`, as an instance at that
// rate reports them; for a UI, without an instance.
std::uint32_t latencyAt(Quality quality, float sampleRate);
