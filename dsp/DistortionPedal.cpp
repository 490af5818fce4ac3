#include "dsp/DistortionPedal.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Filter 1, drive and bias, and the tap, with the parameters of the chunk;
// afterFour(k) runs once frames k to k + 3 are done, for work to overlap with.
template <class AfterFour>
void DistortionPedal::drive(const float* x, float* v, float* driven, std::uint32_t frames, AfterFour afterFour) {
    PeakFilter pre = filter1;  // locals: a store to a host buffer could alias any field
    const float driveGain = gain, offset = bias;
    for (std::uint32_t k = 0; k < frames; ++k) {
        v[k] = offset + driveGain * pre.process(x[k]);
        driven[k] = v[k];
        if (k % 4 == 3) afterFour(k - 3);
    }
    filter1.s1 = pre.s1;
    filter1.s2 = pre.s2;
}

// The stages up to the shaper run chunk by chunk, since the smoothers may
// change their parameters between chunks. The rest runs over a whole span at
// once: the post filters change only between run calls, and their recurrences
// overlap best in long runs. Each value still passes the stages in the order
// of the chain, so the output is what a stage-by-stage chunk loop gives.
void DistortionPedal::process(const float* input, float* output, float* driven, std::uint32_t frames,
                              ChunkStart chunkStart, void* context) {
    for (std::uint32_t spanStart = 0; spanStart < frames; spanStart += spanFrames) {
        const std::uint32_t span = std::min(spanFrames, frames - spanStart);
        // A host may connect an output to the same buffer as the input: take
        // the input first, so the filter and the dry term both see it.
        alignas(16) float x[spanFrames];
        alignas(16) float shaped[spanFrames];
        ChunkWeights weights[spanFrames / chunkFrames];
        alignas(16) float v[spanFrames];
        std::copy(input + spanStart, input + spanStart + span, x);
        const ShapingTable::Lookup shape = shaping.lookupParameters();
        std::uint32_t start = 0, length = 0;
        for (; start < span; start += chunkFrames) {
            // A block that is not a multiple of 16 ends with a shorter chunk.
            length = std::min(chunkFrames, span - start);
            if (chunkStart != nullptr) chunkStart(context);
            weights[start / chunkFrames] = ChunkWeights{dry, wet * level, amount};
            float* tap = driven + spanStart + start;
            if (start > 0 && length == chunkFrames && shape.tapOffset == -1) {
                // The previous chunk's shaper, four values after each four of
                // filter 1, so that the two overlap.
                float* previousIn = v + start - chunkFrames;
                float* previousOut = shaped + start - chunkFrames;
                drive(x + start, v + start, tap, length,
                      [&](std::uint32_t k) { shape.shapeFour(previousIn + k, previousOut + k); });
            } else {
                drive(x + start, v + start, tap, length, [](std::uint32_t) {});
                if (start > 0) shape.shapeChunk(v + start - chunkFrames, shaped + start - chunkFrames, chunkFrames);
            }
        }
        // The last chunk's slot is chunkFrames long; its tail is shaped too.
        const std::uint32_t lastStart = start - chunkFrames;
        std::fill(v + lastStart + length, v + lastStart + chunkFrames, 0.0f);
        shape.shapeChunk(v + lastStart, shaped + lastStart, length);
        finishSpan(x, shaped, weights, output + spanStart, span);
    }
}

namespace {

struct OnePoles {
    float rolloff, bandUpper, bandLower, dc;  // coefficients
};

// After the post filters, one frame: the roll-off low-pass a, the band term d
// between two further low-passes, the output sum and the DC blocker, whose
// low-pass is clamped to [-1, 1] (larger offsets pass through beyond
// magnitude 1; the operand order keeps a NaN as it is).
inline __attribute__((always_inline)) float finishFrame(float w, float x, const DistortionPedal::ChunkWeights& weight,
                                                        const OnePoles& c, float& a, float& b, float& e, float& s) {
    a = w + c.rolloff * (a - w);
    b = a + c.bandUpper * (b - a);
    const float d = c.bandLower * (e - b);
    e = b + d;
    const float y = weight.dry * x + weight.wetLevel * (a - weight.amount * d);
    const float t = y + c.dc * (s - y);
    const float belowOne = 1.0f < t ? 1.0f : t;
    s = -1.0f > belowOne ? -1.0f : belowOne;
    return y - s;
}

#if defined(__SSE2__)
// The three post filters in series as one wavefront: lane j runs filter j + 2
// one frame behind lane j - 1, so one vector step advances all three, each
// value through exactly the operations of PeakFilter::process. Lane 0 takes
// `in`, lanes 1 and 2 what lanes 0 and 1 gave last; the result is the third
// filter's output for the frame fed two steps before.
struct Wavefront {
    __m128 b0, a1, b2, a2;
};

inline __attribute__((always_inline)) float wavefrontStep(const Wavefront& c, float in, __m128& s1, __m128& s2,
                                                          __m128& pending) {
    const __m128 x = _mm_move_ss(_mm_shuffle_ps(pending, pending, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(in));
    const __m128 y = _mm_add_ps(s1, _mm_mul_ps(c.b0, x));
    s1 = _mm_add_ps(s2, _mm_mul_ps(c.a1, _mm_sub_ps(x, y)));
    s2 = _mm_sub_ps(_mm_mul_ps(c.b2, x), _mm_mul_ps(c.a2, y));
    pending = y;
    return _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2)));
}

// The same step where the wavefront fills or empties: only the lanes in
// [lowest, highest] have a frame, and only they advance.
float wavefrontEdgeStep(const Wavefront& c, float in, __m128& s1, __m128& s2, __m128& pending, int lowest,
                        int highest) {
    __m128 next1 = s1, next2 = s2;
    const float w = wavefrontStep(c, in, next1, next2, pending);
    const __m128 moving =
        _mm_castsi128_ps(_mm_setr_epi32(lowest <= 0 && highest >= 0 ? -1 : 0, lowest <= 1 && highest >= 1 ? -1 : 0,
                                        lowest <= 2 && highest >= 2 ? -1 : 0, 0));
    s1 = _mm_or_ps(_mm_and_ps(moving, next1), _mm_andnot_ps(moving, s1));
    s2 = _mm_or_ps(_mm_and_ps(moving, next2), _mm_andnot_ps(moving, s2));
    return w;
}
#endif

}  // namespace

// Post filters, the one-pole stages, the output sum and the DC blocker.
void DistortionPedal::finishSpan(const float* x, const float* shaped, const ChunkWeights* weights, float* output,
                                 std::uint32_t frames) {
    const OnePoles c{rolloffCoeff, bandUpperCoeff, bandLowerCoeff, dcCoeff};
    float a = rolloffState, b = bandUpperState, e = bandLowerState, s = dcState;
    const int last = static_cast<int>(frames) - 1;
#if defined(__SSE2__)
    // States in locals, never behind a pointer, so that they stay in registers.
    const Wavefront post{
        _mm_setr_ps(filter2.b0, filter3.b0, filter4.b0, 0.0f), _mm_setr_ps(filter2.a1, filter3.a1, filter4.a1, 0.0f),
        _mm_setr_ps(filter2.b2, filter3.b2, filter4.b2, 0.0f), _mm_setr_ps(filter2.a2, filter3.a2, filter4.a2, 0.0f)};
    __m128 s1 = _mm_setr_ps(filter2.s1, filter3.s1, filter4.s1, 0.0f);
    __m128 s2 = _mm_setr_ps(filter2.s2, filter3.s2, filter4.s2, 0.0f);
    __m128 pending = _mm_setzero_ps();
    // Lane j works on frame k - j.
    auto edge = [&](int k) {
        const float w = wavefrontEdgeStep(post, k <= last ? shaped[k] : 0.0f, s1, s2, pending, std::max(0, k - last),
                                          std::min(2, k));
        if (k >= 2) output[k - 2] = finishFrame(w, x[k - 2], weights[(k - 2) / chunkFrames], c, a, b, e, s);
    };
    int k = 0;
    for (; k < 2 || (k > last && k <= last + 2); ++k) edge(k);
    {
        __m128 r1 = s1, r2 = s2, rp = pending;
        float ra = a, rb = b, re = e, rs = s;
        for (; k <= last; ++k) {
            const float w = wavefrontStep(post, shaped[k], r1, r2, rp);
            output[k - 2] = finishFrame(w, x[k - 2], weights[(k - 2) / chunkFrames], c, ra, rb, re, rs);
        }
        s1 = r1, s2 = r2, pending = rp;
        a = ra, b = rb, e = re, s = rs;
    }
    for (; k <= last + 2; ++k) edge(k);

    alignas(16) float one[4], two[4];
    _mm_store_ps(one, s1);
    _mm_store_ps(two, s2);
    filter2.s1 = one[0], filter3.s1 = one[1], filter4.s1 = one[2];
    filter2.s2 = two[0], filter3.s2 = two[1], filter4.s2 = two[2];
#else
    // Without vectors: the three post filters one after another per frame.
    for (int k = 0; k <= last; ++k) {
        const float w = filter4.process(filter3.process(filter2.process(shaped[k])));
        output[k] = finishFrame(w, x[k], weights[k / chunkFrames], c, a, b, e, s);
    }
#endif
    rolloffState = a;
    bandUpperState = b;
    bandLowerState = e;
    // A NaN (from a level or mix control that is not a number) must not stay
    // in the state for good: it counts as 0, keeping the state within [-1, 1].
    dcState = s == s ? s : 0.0f;
}
