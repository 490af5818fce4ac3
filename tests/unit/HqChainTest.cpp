// The HQ edition's chain as written for speed against its stages written
// plainly, frame by frame: bit for bit at qualities 1 and 2 and through
// changes of quality, on every path of the chain this CPU runs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dsp/HqChainPaths.h"
#include "dsp/HqPedal.h"
#include "support/LogFile.h"
#include "tools/Noise.h"

namespace {

// The HQ chain frame by frame: filter 1 and drive, the shaper of each
// quality from its definition, the post filters one after another, the
// output sum with the dry input as late as the shaper, the DC blocker.
class PlainHq {
public:
    // Holds only a reference: the pedal must outlive this object, and its smoothers, filters and
    // output states advance with each frame processed here. A chain to compare with therefore
    // needs a pedal of its own.
    explicit PlainHq(HqPedal& pedal) : h(pedal) {}

    // Before the first frame the quality is simply taken. Afterwards the new shaper starts at rest
    // beside the old one, and process() warms it up and fades it in.
    void setQuality(Quality quality) {
        if (!started) {
            current = target = quality;
            restart(quality);
            return;
        }
        // A request during a change is dropped, not queued. The caller repeats its request before
        // each block, so it takes effect once the change has ended.
        if (quality == current || target != current) return;  // one change at a time
        target = quality;
        restart(quality);
        // Frames the incoming shaper runs at weight 0, so that its histories fill before it is
        // heard. The plain lookup keeps no history and needs none.
        warmup = quality == Quality::oversampled ? 2 * h.latencyOf(Quality::oversampled) + 16
                                                 : (quality == Quality::antiAliased ? 128 : 0);
        faded = 0;
    }

    void process(const float* input, float* output, float* driven, std::uint32_t frames) {
        // The integral must be rendered before restart(), which reads its value at 0 for the
        // anti-aliasing's state at rest.
        if (!started) {
            h.integrated.render(h.pedal.curves.shaping);
            restart(current);
            started = true;
        }
        DistortionPedal& p = h.pedal;
        for (std::uint32_t k = 0; k < frames; ++k) {
            // Counted from the start of the block, not of the signal: a block of 37 ticks at
            // frames 0, 16 and 32, and blocks of 3 tick every 3 frames. Both chains must therefore
            // be given the same blocks.
            if (k % 16 == 0) p.tickSmoothers();
            const float x = input[k];
            // The dry and the driven value are stored before shape() and dryOf(), which both take
            // the last element as the current frame.
            dry.push_back(x);
            const float v = p.bias + p.gain * p.filter1.process(x);
            driven[k] = v;
            drivenHistory.push_back(v);
            // shape() has to come before dryOf(): at quality 1 it is live() that leaves this
            // frame's dry term in liveDry.
            float shaped = shape(current, oldStates, x);
            float dryTerm = dryOf(current, oldStates);
            // During a change both shapers run on every frame, the incoming one at weight 0 too,
            // so that its state follows the signal. After the warm-up the weight climbs from
            // 1/fadeFrames to 1, and stays at 1 until the block ends.
            if (target != current) {
                float w = 1.0f;
                if (warmup > 0) {
                    --warmup;
                    w = 0.0f;
                } else if (faded < HqPedal::fadeFrames) {
                    ++faded;
                    w = static_cast<float>(faded) / static_cast<float>(HqPedal::fadeFrames);
                }
                const float incoming = shape(target, newStates, x);
                // At weight 1 this sum can still round differently from `incoming` itself, so a
                // shortcut for that case could break the match in the last bit.
                shaped += w * (incoming - shaped);
                dryTerm += w * (dryOf(target, newStates) - dryTerm);
            }
            const float w = p.filter4.process(p.filter3.process(p.filter2.process(shaped)));
            output[k] = finish(w, dryTerm);
            // Checked after every 16th frame and the last of the block: for 37 frames, after 15,
            // 31 and 36. Checking at other frames would change how long a non-finite state is
            // heard.
            if (k % 16 == 15 || k + 1 == frames) restartIfNotFinite(p.filter1);
        }
        // The change ends only between blocks, even if the fade finished in the middle of one. The
        // swap leaves the old shaper's state in newStates, where restart() clears it at the next
        // change.
        if (target != current && warmup == 0 && faded >= HqPedal::fadeFrames) {
            current = target;
            std::swap(oldStates, newStates);
        }
    }

private:
    // An allpass half band's sections in four lanes: chain 0 for the driven
    // and the dry signal, then chain 1 for both.
    struct Allpass {
        // The input and output each section had one step ago, for each lane.
        float in[AllpassHalfBand::mostSections][4] = {}, out[AllpassHalfBand::mostSections][4] = {};

        // One value of each lane through every section.
        void step(const AllpassHalfBand& band, float (&lanes)[4]) {
            // Each section is a first-order allpass, y = c * (x - last y) + last x, and its output
            // is the next one's input. The stored values are overwritten only after y is computed
            // from them.
            for (std::size_t i = 0; i < band.sections; ++i) {
                for (int l = 0; l < 4; ++l) {
                    const float y = (lanes[l] - out[i][l]) * band.lanes[i][l] + in[i][l];
                    in[i][l] = lanes[l];
                    out[i][l] = y;
                    lanes[l] = y;
                }
            }
        }
    };

    // All that a shaper carries from frame to frame. There are two of these, so that two qualities
    // can run side by side during a change without touching each other's history.
    struct States {
        AntiAliasState atFour;
        // Quality 1's: its four filters, its anti-aliasing, the dry value
        // before, the pairs before the lift, and the dry term it gives.
        Allpass toTwice, toFour, fromFour;
        BiquadLanes lowPass;
        AntiAliasState liveAtFour;
        float lastDry = 0.0f, early[2] = {}, middle[2] = {};
        float liveDry = 0.0f;
        std::deque<std::array<float, 2>> waiting;  // the alignment's pairs
        std::size_t drivenFrom = 0;                // the driven history's first frame this shaper has seen
        std::vector<float> twiceUp, fourEvens, fourOdds, twiceDown;  // the values each filter has taken
    };

    // A recursive filter feeds its state back, so an infinity or NaN would stay in it for good.
    // Both states are cleared if either is not finite.
    static void restartIfNotFinite(PeakFilter& f) {
        if (!(std::isfinite(f.s1) && std::isfinite(f.s2))) f.s1 = f.s2 = 0.0f;
    }

    void restart(Quality quality) {
        // Before the first frame, or for the current quality, the shaper in use is reset; for a
        // change, the one about to fade in.
        States& s = (started && quality != current) ? newStates : oldStates;
        // The stored value and its integral must belong together, or the first difference quotient
        // would be wrong. From rest, the first value x gives (F(x) - F(0)) / x.
        const AntiAliasState rest{0.0, h.integrated.antiderivative(0.0)};
        s.atFour = s.liveAtFour = rest;
        s.toTwice = s.toFour = s.fromFour = Allpass{};
        s.lowPass = BiquadLanes{};
        s.lastDry = s.liveDry = 0.0f;
        s.early[0] = s.early[1] = s.middle[0] = s.middle[1] = 0.0f;
        // Filled with as many zero pairs as the delay is long, since live() pushes one pair and
        // pops one each time. With an alignment of 0, a pair comes straight back out.
        s.waiting.assign(h.live.alignment, {0.0f, 0.0f});
        s.drivenFrom = drivenHistory.size();
        s.twiceUp.clear();
        s.fourEvens.clear();
        s.fourOdds.clear();
        s.twiceDown.clear();
    }

    // Gives the mean of the curve between the previous value and this one, as the difference of
    // its integral over the step. Going from 0 to 0.5 gives (F(0.5) - F(0)) / 0.5; a second 0.5
    // has step 0, which cannot be divided by, and gives the curve at 0.5.
    float antiAliased(AntiAliasState& state, float value) const {
        const IntegratedTable& t = h.integrated;
        double x = static_cast<double>(value);
        // NaN is replaced first, as it would pass through both comparisons of the clamp. The clamp
        // turns infinities into finite values, so two in a row give a step of 0 and not NaN.
        if (!(x == x)) x = t.min;
        x = x < -1e6 ? -1e6 : (x > 1e6 ? 1e6 : x);
        const double integral = t.antiderivative(x);
        const double step = x - state.previous;
        const double y = std::fabs(step) > HqPedal::smallestStep ? (integral - state.previousIntegral) / step
                                                                 : t.value(0.5 * (x + state.previous));
        state.previous = x;
        state.previousIntegral = integral;
        return static_cast<float>(y);
    }

    // The driven value `back` frames before the newest, 0 before the shaper began.
    float drivenBefore(const States& s, std::size_t back) const {
        const std::size_t newest = drivenHistory.size() - 1;
        // The first test keeps the unsigned subtraction from wrapping. With drivenFrom 100 and the
        // newest frame 103, 3 back is still read and 4 back gives 0.
        if (back > newest || newest - back < s.drivenFrom) return 0.0f;
        const float v = drivenHistory[newest - back];
        return !(v >= -1e6f) ? (v == v ? -1e6f : h.pedal.curves.shaping.min) : (v > 1e6f ? 1e6f : v);
    }

    // The negated comparison is true for NaN as well as for values that are too low; v == v then
    // tells them apart, and NaN becomes `lowest`.
    static float held(float v, float lowest) {
        return !(v >= -1e6f) ? (v == v ? -1e6f : lowest) : (v > 1e6f ? 1e6f : v);
    }

    // Quality 1 for one frame: the driven value `v` and the dry one `x` up to
    // four times the rate and back, the driven one anti-aliased there, the
    // dry one averaged, both lifted; the dry term into s.liveDry.
    float live(States& s, float v, float x) {
        const LiveOversampling& live = h.live;
        float pair[2] = {held(v, h.pedal.curves.shaping.min), held(x, 0.0f)};
        // Both chains get the same pair. After the step, lanes 0 and 1 hold the earlier driven and
        // dry value at twice the rate, lanes 2 and 3 the later ones.
        float up[4] = {pair[0], pair[1], pair[0], pair[1]};
        s.toTwice.step(live.twice, up);
        float four[4][2];
        for (int half = 0; half < 2; ++half) {
            float lanes[4] = {up[2 * half], up[2 * half + 1], up[2 * half], up[2 * half + 1]};
            s.toFour.step(live.four, lanes);
            for (int j = 0; j < 2; ++j) four[2 * half + j][0] = lanes[2 * j], four[2 * half + j][1] = lanes[2 * j + 1];
        }
        for (auto& value : four) {
            // The mean of two neighbours is what the difference quotient gives for a straight
            // line: (x²/2 - p²/2) / (x - p) = (x + p) / 2. The dry signal is thus filtered and
            // delayed like the driven one.
            const float late[2] = {antiAliased(s.liveAtFour, value[0]), 0.5f * (s.lastDry + value[1])};
            s.lastDry = value[1];
            // A symmetric filter of three values centred on the middle one, so its output is one
            // value late at four times the rate.
            for (int l = 0; l < 2; ++l) {
                value[l] =
                    LiveOversampling::liftCentre * s.middle[l] - LiveOversampling::liftSide * (s.early[l] + late[l]);
                s.early[l] = s.middle[l];
                s.middle[l] = late[l];
            }
            s.waiting.push_back({value[0], value[1]});
            value[0] = s.waiting.front()[0], value[1] = s.waiting.front()[1];
            s.waiting.pop_front();
        }
        // Down: the later value of each two into chain 0, the earlier into chain 1.
        float twice[2][2];
        for (int half = 0; half < 2; ++half) {
            const float* earlier = four[2 * half];
            const float* later = four[2 * half + 1];
            float lanes[4] = {later[0], later[1], earlier[0], earlier[1]};
            s.fromFour.step(live.four, lanes);
            twice[half][0] = 0.5f * (lanes[0] + lanes[2]);
            twice[half][1] = 0.5f * (lanes[1] + lanes[3]);
        }
        // To the host's rate: both values through the low-pass, the later kept.
        const EllipticLowPass& f = live.down;
        // Both values must pass through the filter although one is kept, because its state depends
        // on each. In every section s1 is updated before s2, as it needs the old s2.
        for (auto& value : twice) {
            for (std::size_t i = 0; i < EllipticLowPass::sections; ++i) {
                for (int l = 0; l < 2; ++l) {
                    const float in = value[l];
                    const float y = f.b0[i] * in + s.lowPass.s1[i][l];
                    s.lowPass.s1[i][l] = (f.b1[i] * in + s.lowPass.s2[i][l]) - f.a1[i] * y;
                    s.lowPass.s2[i][l] = f.b2[i] * in - f.a2[i] * y;
                    value[l] = y;
                }
            }
        }
        s.liveDry = twice[1][1];
        return twice[1][0];
    }

    float shape(Quality quality, States& s, float x) {
        const float v = drivenHistory.back();
        switch (quality) {
            case Quality::original: return h.pedal.curves.shaping.lookup(v);
            case Quality::antiAliased: return live(s, v, x);
            case Quality::oversampled: break;
        }
        // To twice the rate, from the driven values.
        const HalfBand& first = h.toTwice;
        const std::size_t half = first.sideTaps();
        float even = 0.0f;
        // Pairs lie symmetrically around the point between two frames: with 2 side taps, frames 1
        // and 2 back, then 0 and 3. The odd value is the frame 1 back unchanged, which comes just
        // after that point, hence the order even, odd below.
        for (std::size_t i = 0; i < half; ++i)
            even += first.doubledSide[i] * (drivenBefore(s, half - 1 - i) + drivenBefore(s, half + i));
        const float odd = drivenBefore(s, half - 1);
        auto back = [](const std::vector<float>& values, std::size_t frames) {
            return frames < values.size() ? values[values.size() - 1 - frames] : 0.0f;
        };
        // Each of the two to four times, shaped there, and back to twice.
        const HalfBand& second = h.twiceAndFour;
        const std::size_t quarter = second.sideTaps();
        for (const float value : {even, odd}) {
            s.twiceUp.push_back(value);
            float evenFour = 0.0f;
            for (std::size_t i = 0; i < quarter; ++i)
                evenFour += second.doubledSide[i] * (back(s.twiceUp, quarter - 1 - i) + back(s.twiceUp, quarter + i));
            const float oddFour = back(s.twiceUp, quarter - 1);
            // The even value goes first because it is the earlier one: both share atFour, and each
            // quotient is taken against the value before it.
            s.fourEvens.push_back(antiAliased(s.atFour, evenFour));
            s.fourOdds.push_back(antiAliased(s.atFour, oddFour));
            // Besides the centre tap, only the even values count. With 2 side taps the centre is
            // the odd value 2 back, midway between the even values 1 and 2 back.
            float down = 0.5f * back(s.fourOdds, quarter);
            for (std::size_t i = 0; i < quarter; ++i)
                down += second.side[i] * (back(s.fourEvens, quarter - 1 - i) + back(s.fourEvens, quarter + i));
            s.twiceDown.push_back(down);
        }
        // To the host's rate, centred L values before the newest.
        const NyquistLowPass& last = h.fromTwice;
        const std::size_t l = last.reach;
        float out = last.taps[0] * back(s.twiceDown, l);
        for (std::size_t k = 1; k <= l; ++k)
            out += last.taps[k] * (back(s.twiceDown, l - k) + back(s.twiceDown, l + k));
        return out;
    }

    // At quality 1 the dry signal has gone through the same filters as the driven one. Otherwise
    // it is the input latencyOf(quality) frames ago, or 0 while the signal is shorter than that.
    float dryOf(Quality quality, const States& s) const {
        if (quality == Quality::antiAliased) return s.liveDry;
        const std::size_t late = h.latencyOf(quality);
        return late < dry.size() ? dry[dry.size() - 1 - late] : 0.0f;
    }

    float finish(float w, float x) {
        DistortionPedal& p = h.pedal;
        p.rolloffState = w + p.rolloffCoeff * (p.rolloffState - w);
        p.bandUpperState = p.rolloffState + p.bandUpperCoeff * (p.bandUpperState - p.rolloffState);
        // d is the lower low-pass's new state minus its input, so subtracting amount * d adds the
        // band. With state 0, input 1 and coefficient 0.2, d is -0.2, the state becomes 0.8 and
        // the band adds 0.2 at amount 1.
        const float d = p.bandLowerCoeff * (p.bandLowerState - p.bandUpperState);
        p.bandLowerState = p.bandUpperState + d;
        const float y = p.dry * x + (p.wet * p.level) * (p.rolloffState - p.amount * d);
        const float t = y + p.dcCoeff * (p.dcState - y);
        p.dcState = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
        return y - p.dcState;
    }

    HqPedal& h;
    bool started = false;
    Quality current = Quality::antiAliased, target = Quality::antiAliased;
    std::uint32_t warmup = 0, faded = 0;
    States oldStates, newStates;  // of the current quality, and of the one fading in
    // One value per frame since the start, with nothing removed: drivenFrom is an index into
    // drivenHistory, and trimming the front would shift it.
    std::vector<float> dry, drivenHistory;
};

// Called once for each chain with the same arguments, so both start from equal settings and
// states. The curve index is set before reset(), which takes it up.
std::unique_ptr<HqPedal> makePedal(std::uint64_t curve, float rate) {
    auto h = std::make_unique<HqPedal>();
    h->setSampleRate(rate);
    DistortionPedal& p = h->pedal;
    p.curveIndex = curve;
    p.reset();
    p.setFilterFrequency(1, 700.0f);
    p.setFilterGain(2, 6.0f);
    p.setFilterQ(3, 2.0f);
    p.setFilterGain(3, -9.0f);
    p.setFilterFrequency(4, 5000.0f);
    // Drive and level moving for the first few thousand frames.
    p.setControl<controlRow(Port::drive)>(18.0f);
    p.setControl<controlRow(Port::level)>(42.0f);
    return h;
}

// Noise from a fixed seed, the same on every run, scaled by a factor that swings slowly between
// 0.1 and 1.1 so that quiet and loud stretches both reach the shaper.
std::vector<float> testSignal(std::size_t frames) {
    std::vector<float> signal(frames);
    Noise source(9);
    for (std::size_t n = 0; n < frames; ++n)
        signal[n] = (0.6f + 0.5f * std::sin(0.002f * static_cast<float>(n))) * source.next();
    return signal;
}

class HqChain : public ::testing::Test {
    FreshLog log;
};

struct Schedule {
    const char* name;
    std::uint32_t block;
    std::vector<Quality> qualities;  // one per stretch of 2048 frames
};

TEST_F(HqChain, EveryPathMatchesThePlainChainBitForBit) {
    const HqChainPaths paths = availableHqChainPaths();
    const std::vector<float> input = testSignal(6 * 2048);
    const Schedule schedules[] = {
        {"anti-aliased", 256, {Quality::antiAliased}},
        {"anti-aliased, odd blocks", 37, {Quality::antiAliased}},
        {"anti-aliased, blocks of 3", 3, {Quality::antiAliased}},
        {"oversampled", 256, {Quality::oversampled}},
        {"oversampled, odd blocks", 100, {Quality::oversampled}},
        {"changes",
         256,
         {Quality::antiAliased, Quality::oversampled, Quality::original, Quality::oversampled, Quality::antiAliased,
          Quality::original}},
        {"changes, short blocks",
         16,
         {Quality::original, Quality::antiAliased, Quality::original, Quality::oversampled, Quality::antiAliased,
          Quality::oversampled}},
    };
    for (std::size_t path = 0; path < paths.count; ++path) {
        for (const float rate : {44100.0f, 48000.0f}) {
            for (const std::uint64_t curve : {7u, 14u}) {
                for (const Schedule& schedule : schedules) {
                    auto fast = makePedal(curve, rate);
                    auto plainPedal = makePedal(curve, rate);
                    PlainHq plain(*plainPedal);
                    std::vector<float> fastOut(input.size()), fastDriven(input.size());
                    std::vector<float> plainOut(input.size()), plainDriven(input.size());
                    for (std::size_t start = 0; start < input.size(); start += schedule.block) {
                        // Start 4096 falls in stretch 2 and takes the third quality; a schedule
                        // with one quality keeps it throughout. The blocks of the changing
                        // schedules divide 2048, so a new quality is first asked for exactly where
                        // its stretch begins.
                        const Quality quality = schedule.qualities[start / 2048 % schedule.qualities.size()];
                        fast->setQuality(static_cast<float>(quality));
                        plain.setQuality(quality);
                        const auto frames =
                            static_cast<std::uint32_t>(std::min<std::size_t>(schedule.block, input.size() - start));
                        fast->processWith(paths.paths[path], &input[start], &fastOut[start], &fastDriven[start],
                                          frames);
                        plain.process(&input[start], &plainOut[start], &plainDriven[start], frames);
                    }
                    const std::string what = std::string(paths.paths[path].name) + ", " + schedule.name + ", curve " +
                                             std::to_string(curve) + " at " + std::to_string(rate);
                    // The driven signal is compared by its bytes, so even zeros of different sign
                    // count as a difference.
                    ASSERT_EQ(std::memcmp(fastDriven.data(), plainDriven.data(), input.size() * sizeof(float)), 0)
                        << what;
                    // Compared by value, frame by frame, so a failure names the first frame that
                    // differs. Here zeros of either sign are equal, and a NaN fails.
                    for (std::size_t n = 0; n < input.size(); ++n)
                        ASSERT_EQ(fastOut[n], plainOut[n]) << what << ", frame " << n;
                }
            }
        }
    }
}

}  // namespace
