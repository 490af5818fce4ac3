// The signal chain, in the order a sample passes it. x is the input, the
// state of each stage is the field named on its right:
//
//   1. filter 1      f = filter1.process(x)                     filter1.s1, filter1.s2
//   2. drive         v = bias + gain * f
//   3. tap           port 2 receives v
//   4. shaper        v = curves.shaping.lookup(v)
//   5. filters 2-4   w = filter4(filter3(filter2(v)))           filterN.s1, filterN.s2
//   6. roll-off      a = w + rolloffCoeff * (a - w)             rolloffState
//      band term     b = a + bandUpperCoeff * (b - a)           bandUpperState
//                    d = bandLowerCoeff * (e - b); e = b + d    bandLowerState
//   7. output sum    y = dry * x + (wet * level) * (a - amount * d)
//   8. DC blocker    s = clamp(y + dcCoeff * (s - y), -1, 1)    dcState
//                    port 1 receives y - s
//
// Blocks are cut into chunks of 16 frames; the smoothers tick before each
// chunk, so gain, filter 1, dry, wet, level and amount hold for a whole chunk.
//
// A state that is not finite after a NaN or infinite input sample would stay
// so for good, and take the wet path with it: filter 1 starts again from rest
// at the end of its chunk, the stages after the shaper at the end of the
// span. For finite input nothing changes.
//
// The code below computes exactly that, bit for bit, but not in that order:
// stages 1-3 run chunk by chunk, interleaved with the previous chunk's stage
// 4, and stages 5-8 run over whole spans of up to 256 frames. The same chain
// written stage by stage, one chunk at a time, is referenceChunk in
// tests/unit/ChainReferenceTest.cpp; that test holds this file to it.
#include "dsp/DistortionPedal.h"

#include <algorithm>
#include <cmath>

#include "log/Log.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

float finiteOrZero(float state) { return std::isfinite(state) ? state : 0.0f; }

void restartIfNotFinite(PeakFilter& section) {
    if (!(std::isfinite(section.s1) && std::isfinite(section.s2))) section.s1 = section.s2 = 0.0f;
}

}  // namespace

PeakParams& DistortionPedal::filterParams(int k) {
    switch (k) {
        case 1: return filter1Params;
        case 2: return filter2Params;
        case 3: return filter3Params;
        default: return filter4Params;
    }
}

PeakFilter& DistortionPedal::filter(int k) {
    switch (k) {
        case 1: return filter1;
        case 2: return filter2;
        case 3: return filter3;
        default: return filter4;
    }
}

void DistortionPedal::redesign(int k) {
    const PeakParams& params = filterParams(k);
    filter(k).design(params.frequency, params.q, params.gainDb, sampleRate);
}

void DistortionPedal::setFilterFrequency(int k, float frequency) {
    filterParams(k).frequency = frequency;
    redesign(k);
}

void DistortionPedal::setFilterQ(int k, float q) {
    filterParams(k).q = q;
    redesign(k);
}

void DistortionPedal::setFilterGain(int k, float gainDb) {
    filterParams(k).gainDb = gainDb;
    redesign(k);
}

void DistortionPedal::reset() {
    const CurvePreset& preset = curvePresets[curveIndex];
    curves.load(curveIndex);
    // The two lines in one append: a record stays whole however many
    // instances log at once.
    logAlways("%s:\ncontrol points: %d delta:%f", interpolationName(preset.kind), static_cast<int>(preset.pointCount),
              static_cast<double>(preset.delta));
    curves.render(curveIndex);
}

float DistortionPedal::evaluateCurve(float x) const { return curves.evaluate(curveIndex, x); }

void DistortionPedal::process(const float* input, float* output, float* driven, std::uint32_t frames,
                              ChunkStart chunkStart, void* context) {
    for (std::uint32_t start = 0; start < frames; start += spanFrames) {
        const std::uint32_t span = std::min(spanFrames, frames - start);
        processSpan(input + start, output + start, driven + start, span, chunkStart, context);
    }
}

// Stages 1 to 3 for one chunk: filter 1, drive and bias, the tap. afterFour(k)
// runs once frames k to k + 3 are done, for independent work to fill the
// time filter 1 spends waiting on its own previous frame.
template <class AfterFour>
void DistortionPedal::driveChunk(const float* x, float* v, float* driven, std::uint32_t frames, AfterFour afterFour) {
    // Locals, since a store to a host buffer could alias any field.
    PeakFilter pre = filter1;
    const float driveGain = gain, offset = bias;
    for (std::uint32_t k = 0; k < frames; ++k) {
        v[k] = offset + driveGain * pre.process(x[k]);
        driven[k] = v[k];
        if (k % 4 == 3) afterFour(k - 3);
    }
    filter1.s1 = pre.s1;
    filter1.s2 = pre.s2;
    restartIfNotFinite(filter1);
}

void DistortionPedal::processSpan(const float* input, float* output, float* driven, std::uint32_t frames,
                                  ChunkStart chunkStart, void* context) {
    // A host may connect an output to the same buffer as the input: take the
    // input first, so that filter 1 and the dry term both see it.
    alignas(16) float x[spanFrames];
    std::copy(input, input + frames, x);
    alignas(16) float drivenValues[spanFrames];
    alignas(16) float shaped[spanFrames];
    ChunkWeights weights[chunksPerSpan];
    const ShapingTable::Lookup shape = curves.shaping.lookupParameters();

    // Stages 1 to 4, chunk by chunk: the ticks may change gain and filter 1
    // between chunks. Filter 1 is a serial recurrence, each frame waiting about
    // 12 cycles for the one before; the previous chunk's lookups do not depend
    // on it, so they run in those cycles, four after every four frames. The
    // shaping table itself changes only in the scan, before the first chunk.
    std::uint32_t start = 0, length = 0;
    for (std::uint32_t chunk = 0; start < frames; start += chunkFrames, ++chunk) {
        // A block that is not a multiple of 16 ends with a shorter chunk.
        length = std::min(chunkFrames, frames - start);
        if (chunkStart != nullptr) chunkStart(context);
        weights[chunk] = ChunkWeights{dry, wet * level, amount};
        if (start == 0) {
            driveChunk(x, drivenValues, driven, length, [](std::uint32_t) {});
            continue;
        }
        const float* previousIn = drivenValues + start - chunkFrames;
        float* previousOut = shaped + start - chunkFrames;
        if (length == chunkFrames) {
            driveChunk(x + start, drivenValues + start, driven + start, length,
                       [&](std::uint32_t k) { shape.shapeFour(previousIn + k, previousOut + k); });
        } else {
            // A short last chunk has fewer than four groups of four frames to
            // carry the previous chunk's sixteen lookups.
            driveChunk(x + start, drivenValues + start, driven + start, length, [](std::uint32_t) {});
            shape.shapeChunk(previousIn, previousOut, chunkFrames);
        }
    }
    // The last chunk's lookups have no next chunk to run beside. Its slot is 16
    // values wide whatever its length; zeros in the unused tail keep the
    // four-at-a-time lookup on finite values.
    const std::uint32_t lastStart = start - chunkFrames;
    std::fill(drivenValues + lastStart + length, drivenValues + lastStart + chunkFrames, 0.0f);
    shape.shapeChunk(drivenValues + lastStart, shaped + lastStart, length);

    finishSpan(x, shaped, weights, output, frames);
}

namespace {

struct OnePoleCoefficients {
    float rolloff, bandUpper, bandLower, dc;
};

struct OnePoleStates {
    float rolloff, bandUpper, bandLower, dc;
};

// Stages 6 to 8 for one frame, w being the post filters' output.
inline __attribute__((always_inline)) float finishFrame(float w, float x, const DistortionPedal::ChunkWeights& weight,
                                                        const OnePoleCoefficients& c, OnePoleStates& state) {
    state.rolloff = w + c.rolloff * (state.rolloff - w);
    state.bandUpper = state.rolloff + c.bandUpper * (state.bandUpper - state.rolloff);
    const float d = c.bandLower * (state.bandLower - state.bandUpper);
    state.bandLower = state.bandUpper + d;
    const float y = weight.dry * x + weight.wetLevel * (state.rolloff - weight.amount * d);
    // The clamp is written so that it compiles to min and max; in this operand
    // order a NaN passes through as it does through the plain clamp.
    const float t = y + c.dc * (state.dc - y);
    const float belowOne = 1.0f < t ? 1.0f : t;
    state.dc = -1.0f > belowOne ? -1.0f : belowOne;
    return y - state.dc;
}

#if defined(__SSE2__)
// The three post filters in series as one wavefront: lane j of a vector runs
// filter j + 2, one frame behind lane j - 1, so one vector step advances all
// three, each lane through exactly the operations of PeakFilter::process.
// Run one after another, the three recurrences would each wait on their own
// previous frame; side by side they wait once.
struct PostFilters {
    __m128 b0, a1, b2, a2;  // lane 3 unused
};

struct PostFilterStates {
    __m128 s1, s2;
    __m128 previousOutputs;  // what each lane gave at the last step
};

// One step: lane 0 takes `in`, lanes 1 and 2 what lanes 0 and 1 gave at the
// step before. Returns lane 2's output: filter 4's output for the frame that
// entered lane 0 two steps earlier.
inline __attribute__((always_inline)) float postFilterStep(const PostFilters& c, float in, PostFilterStates& state) {
    const __m128 shifted = _mm_shuffle_ps(state.previousOutputs, state.previousOutputs, _MM_SHUFFLE(2, 1, 0, 0));
    const __m128 x = _mm_move_ss(shifted, _mm_set_ss(in));
    const __m128 y = _mm_add_ps(state.s1, _mm_mul_ps(c.b0, x));
    state.s1 = _mm_add_ps(state.s2, _mm_mul_ps(c.a1, _mm_sub_ps(x, y)));
    state.s2 = _mm_sub_ps(_mm_mul_ps(c.b2, x), _mm_mul_ps(c.a2, y));
    state.previousOutputs = y;
    return _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2)));
}

// A step while the wavefront fills or drains: only the lanes from `lowest` to
// `highest` hold a frame, so only their states may advance.
inline float postFilterEdgeStep(const PostFilters& c, float in, PostFilterStates& state, int lowest, int highest) {
    const PostFilterStates before = state;
    const float w = postFilterStep(c, in, state);
    auto holds = [&](int lane) { return lowest <= lane && lane <= highest ? -1 : 0; };
    const __m128 moving = _mm_castsi128_ps(_mm_setr_epi32(holds(0), holds(1), holds(2), 0));
    state.s1 = _mm_or_ps(_mm_and_ps(moving, state.s1), _mm_andnot_ps(moving, before.s1));
    state.s2 = _mm_or_ps(_mm_and_ps(moving, state.s2), _mm_andnot_ps(moving, before.s2));
    return w;
}
#endif

}  // namespace

// Stages 5 to 8 over a span. The post filters change only in the scan, so one
// span runs with one set of coefficients; the weights change per chunk.
void DistortionPedal::finishSpan(const float* x, const float* shaped, const ChunkWeights* weights, float* output,
                                 std::uint32_t frames) {
    const OnePoleCoefficients coefficients{rolloffCoeff, bandUpperCoeff, bandLowerCoeff, dcCoeff};
    OnePoleStates onePoles{rolloffState, bandUpperState, bandLowerState, dcState};
    const int last = static_cast<int>(frames) - 1;
    constexpr int framesPerChunk = static_cast<int>(chunkFrames);
#if defined(__SSE2__)
    const PostFilters post{
        _mm_setr_ps(filter2.b0, filter3.b0, filter4.b0, 0.0f), _mm_setr_ps(filter2.a1, filter3.a1, filter4.a1, 0.0f),
        _mm_setr_ps(filter2.b2, filter3.b2, filter4.b2, 0.0f), _mm_setr_ps(filter2.a2, filter3.a2, filter4.a2, 0.0f)};
    PostFilterStates postStates{_mm_setr_ps(filter2.s1, filter3.s1, filter4.s1, 0.0f),
                                _mm_setr_ps(filter2.s2, filter3.s2, filter4.s2, 0.0f), _mm_setzero_ps()};

    // Step k feeds frame k to lane 0 while lane j works on frame k - j, and
    // finishes frame k - 2: frames + 2 steps in all. Only in steps 2 to `last`
    // does every lane hold a frame; fewer than three frames have none such.
    const int steps = last + 3;
    auto edgeStep = [&](int k) {
        const float w =
            postFilterEdgeStep(post, k <= last ? shaped[k] : 0.0f, postStates, std::max(0, k - last), std::min(2, k));
        if (k >= 2) output[k - 2] = finishFrame(w, x[k - 2], weights[(k - 2) / framesPerChunk], coefficients, onePoles);
    };
    int k = 0;
    for (; k < std::min(2, steps); ++k) edgeStep(k);  // filling
    {
        // Copies for the long loop: the edge lambda holds the originals by
        // reference, which would keep them in memory rather than registers.
        PostFilterStates runningPost = postStates;
        OnePoleStates running = onePoles;
        for (; k <= last; ++k) {
            const float w = postFilterStep(post, shaped[k], runningPost);
            output[k - 2] = finishFrame(w, x[k - 2], weights[(k - 2) / framesPerChunk], coefficients, running);
        }
        postStates = runningPost;
        onePoles = running;
    }
    for (; k < steps; ++k) edgeStep(k);  // draining

    alignas(16) float s1[4], s2[4];
    _mm_store_ps(s1, postStates.s1);
    _mm_store_ps(s2, postStates.s2);
    filter2.s1 = s1[0], filter3.s1 = s1[1], filter4.s1 = s1[2];
    filter2.s2 = s2[0], filter3.s2 = s2[1], filter4.s2 = s2[2];
#else
    // Without vectors: the three post filters one after another, per frame.
    for (int k = 0; k <= last; ++k) {
        const float w = filter4.process(filter3.process(filter2.process(shaped[k])));
        output[k] = finishFrame(w, x[k], weights[k / framesPerChunk], coefficients, onePoles);
    }
#endif
    for (PeakFilter* section : {&filter2, &filter3, &filter4}) restartIfNotFinite(*section);
    rolloffState = finiteOrZero(onePoles.rolloff);
    bandUpperState = finiteOrZero(onePoles.bandUpper);
    bandLowerState = finiteOrZero(onePoles.bandLower);
    // The clamp keeps the DC state within [-1, 1] but lets a NaN through,
    // from a sample or from a level or mix control that is not a number.
    dcState = finiteOrZero(onePoles.dc);
}
