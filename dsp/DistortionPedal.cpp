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
        std::copy(input + spanStart, input + spanStart + span, x);
        for (std::uint32_t start = 0; start < span; start += chunkFrames) {
            // A block that is not a multiple of 16 ends with a shorter chunk.
            const std::uint32_t length = std::min(chunkFrames, span - start);
            if (chunkStart != nullptr) chunkStart(context);
            weights[start / chunkFrames] = ChunkWeights{dry, wet * level, amount};
            driveAndShape(x + start, driven + spanStart + start, shaped + start, length);
        }
        finishSpan(x, shaped, weights, output + spanStart, span);
    }
}

// Filter 1, drive and bias, the tap, the shaper: the parameters of the chunk.
void DistortionPedal::driveAndShape(const float* x, float* driven, float* shaped, std::uint32_t frames) {
    alignas(16) float v[chunkFrames] = {};
    PeakFilter pre = filter1;  // locals: a store to a host buffer could alias any field
    const float driveGain = gain, offset = bias;
    for (std::uint32_t k = 0; k < frames; ++k) {
        v[k] = offset + driveGain * pre.process(x[k]);
        driven[k] = v[k];
    }
    filter1.s1 = pre.s1;
    filter1.s2 = pre.s2;
    // The chunk's slot in `shaped` is chunkFrames long, so whole groups fit.
    shaping.lookupParameters().shapeChunk(v, shaped, frames);
}

namespace {

// The three post filters in series as one wavefront: lane j runs filter j + 2
// one frame behind lane j - 1, so one vector step advances all three, each
// value through exactly the operations of PeakFilter::process.
#if defined(__SSE2__)
class PostFilters {
public:
    PostFilters(const PeakFilter& first, const PeakFilter& second, const PeakFilter& third)
        : b0(_mm_setr_ps(first.b0, second.b0, third.b0, 0.0f)),
          a1(_mm_setr_ps(first.a1, second.a1, third.a1, 0.0f)),
          b2(_mm_setr_ps(first.b2, second.b2, third.b2, 0.0f)),
          a2(_mm_setr_ps(first.a2, second.a2, third.a2, 0.0f)),
          s1(_mm_setr_ps(first.s1, second.s1, third.s1, 0.0f)),
          s2(_mm_setr_ps(first.s2, second.s2, third.s2, 0.0f)) {}

    // Feeds `in` to the first filter and returns the third filter's output for
    // the frame fed two steps before. Only the lanes in [lowest, highest] move.
    float step(float in, int lowest, int highest) {
        const __m128 y = advance(in);
        if (lowest == 0 && highest == 2) {
            s1 = nextS1;
            s2 = nextS2;
        } else {
            const __m128 moving = laneMask(lowest, highest);
            s1 = _mm_or_ps(_mm_and_ps(moving, nextS1), _mm_andnot_ps(moving, s1));
            s2 = _mm_or_ps(_mm_and_ps(moving, nextS2), _mm_andnot_ps(moving, s2));
        }
        pending = y;
        return _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2)));
    }

    // The steady state, every lane moving.
    float step(float in) {
        const __m128 y = advance(in);
        s1 = nextS1;
        s2 = nextS2;
        pending = y;
        return _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2)));
    }

    void storeStates(PeakFilter& first, PeakFilter& second, PeakFilter& third) const {
        alignas(16) float one[4], two[4];
        _mm_store_ps(one, s1);
        _mm_store_ps(two, s2);
        first.s1 = one[0], second.s1 = one[1], third.s1 = one[2];
        first.s2 = two[0], second.s2 = two[1], third.s2 = two[2];
    }

private:
    __m128 advance(float in) {
        // Lane 0 takes the new value, lanes 1 and 2 what lanes 0 and 1 gave last.
        const __m128 x = _mm_move_ss(_mm_shuffle_ps(pending, pending, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(in));
        const __m128 y = _mm_add_ps(s1, _mm_mul_ps(b0, x));
        nextS1 = _mm_add_ps(s2, _mm_mul_ps(a1, _mm_sub_ps(x, y)));
        nextS2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
        return y;
    }
    static __m128 laneMask(int lowest, int highest) {
        alignas(16) std::int32_t bits[4];
        for (int j = 0; j < 4; ++j) bits[j] = j >= lowest && j <= highest ? -1 : 0;
        return _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(bits)));
    }

    __m128 b0, a1, b2, a2, s1, s2;
    __m128 nextS1 = _mm_setzero_ps(), nextS2 = _mm_setzero_ps();
    __m128 pending = _mm_setzero_ps();
};
#else
class PostFilters {
public:
    PostFilters(const PeakFilter& first, const PeakFilter& second, const PeakFilter& third)
        : filters{first, second, third} {}

    float step(float in, int lowest, int highest) {
        float y[3];
        for (int j = 2; j >= 0; --j) {
            PeakFilter& f = filters[j];
            const float x = j == 0 ? in : pending[j - 1];
            if (j >= lowest && j <= highest) {
                y[j] = f.process(x);
            } else {
                y[j] = f.s1 + f.b0 * x;
            }
        }
        pending[0] = y[0];
        pending[1] = y[1];
        return y[2];
    }
    float step(float in) { return step(in, 0, 2); }

    void storeStates(PeakFilter& first, PeakFilter& second, PeakFilter& third) const {
        PeakFilter* out[3] = {&first, &second, &third};
        for (int j = 0; j < 3; ++j) {
            out[j]->s1 = filters[j].s1;
            out[j]->s2 = filters[j].s2;
        }
    }

private:
    PeakFilter filters[3];
    float pending[2] = {};
};
#endif

}  // namespace

// Post filters, the one-pole stages, the output sum and the DC blocker.
void DistortionPedal::finishSpan(const float* x, const float* shaped, const ChunkWeights* weights, float* output,
                                 std::uint32_t frames) {
    PostFilters post(filter2, filter3, filter4);
    const float cA = rolloffCoeff, cB = bandUpperCoeff, cC = bandLowerCoeff, kD = dcCoeff;
    float a = rolloffState, b = bandUpperState, e = bandLowerState, s = dcState;
    auto finishFrame = [&](std::uint32_t k, float w) {
        const ChunkWeights& weight = weights[k / chunkFrames];
        // Roll-off low-pass a, then the band term d between two further low-passes.
        a = w + cA * (a - w);
        b = a + cB * (b - a);
        const float d = cC * (e - b);
        e = b + d;
        const float y = weight.dry * x[k] + weight.wetLevel * (a - weight.amount * d);
        // The DC blocker's low-pass is clamped to [-1, 1]: larger offsets pass
        // through beyond magnitude 1. Operand order keeps a NaN as it is.
        const float t = y + kD * (s - y);
        const float belowOne = 1.0f < t ? 1.0f : t;
        s = -1.0f > belowOne ? -1.0f : belowOne;
        output[k] = y - s;
    };

    // Lane j works on frame k - j: at both ends of the span only the lanes
    // whose frame lies in it move.
    const int last = static_cast<int>(frames) - 1;
    auto edgeStep = [&](int k) {
        const float w = post.step(k <= last ? shaped[k] : 0.0f, std::max(0, k - last), std::min(2, k));
        if (k >= 2) finishFrame(static_cast<std::uint32_t>(k - 2), w);
    };
    int k = 0;
    for (; k < 2 || (k > last && k <= last + 2); ++k) edgeStep(k);
    for (; k <= last; ++k) finishFrame(static_cast<std::uint32_t>(k - 2), post.step(shaped[k]));
    for (; k <= last + 2; ++k) edgeStep(k);

    post.storeStates(filter2, filter3, filter4);
    rolloffState = a;
    bandUpperState = b;
    bandLowerState = e;
    // A NaN (from a level or mix control that is not a number) must not stay
    // in the state for good: it counts as 0, keeping the state within [-1, 1].
    dcState = s == s ? s : 0.0f;
}
