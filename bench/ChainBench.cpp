// The processor's cost per sample, driven the way run() drives it: the
// control scan, then chunks of 16 frames with the smoothers ticked before each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/FloatMode.h"
#include "support/InstanceRecord.h"
#include "tools/Noise.h"

namespace {

enum class Signal { music, impulse, loud };

// frames must be at least 1, because the impulse kind writes samples[0]. The other two kinds share
// one waveform and differ only in scale.
std::vector<float> makeSignal(Signal kind, std::size_t frames) {
    std::vector<float> samples(frames, 0.0f);
    if (kind == Signal::impulse) {
        samples[0] = 1.0f;
        return samples;
    }
    Noise noise(99);
    const float scale = kind == Signal::loud ? 4.0f : 0.25f;  // about -12 dBFS, or amplitude 4
    for (std::size_t n = 0; n < frames; ++n) {
        // The pluck restarts every 12000 frames, and its pitch steps through one, two and three
        // times the base because the integer quotient n / 12000 is taken modulo 3. At n = 30000
        // the decay is exp(-6000 / 3000), about 0.135, and the sine runs at three times the base.
        const float pluck = std::exp(-static_cast<float>(n % 12000) / 3000.0f) *
                            std::sin(0.0144f * static_cast<float>(n) * (1 + static_cast<float>(n / 12000 % 3)));
        samples[n] = scale * (0.8f * pluck + 0.2f * noise.next());
    }
    return samples;
}

using Pedal = InstanceRecord;

void reportPerSample(benchmark::State& state, std::size_t samplesPerIteration) {
    const auto samples = static_cast<double>(state.iterations()) * static_cast<double>(samplesPerIteration);
    // kIsRate divides by the measured time and kInvert turns the quotient over, which leaves
    // nanoseconds for one sample. For 1000 iterations of 256 samples in 2.56 ms the value is
    // 0.000256, the rate 0.1 and the figure 10. Callers report after the timing loop, when the
    // iteration count is final.
    state.counters["ns/sample"] =
        benchmark::Counter(samples / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Blocks of state.range(0) frames over one second of the signal.
void processSignal(benchmark::State& state, Signal kind, float curve) {
    const auto block = static_cast<std::uint32_t>(state.range(0));
    const std::vector<float> signal = makeSignal(kind, 48000);
    std::vector<float> in(block), out(block), driven(block);
    Pedal pedal;
    pedal.control(Port::curve) = curve;
    pedal.connectAudio(in.data(), out.data(), driven.data());
    const ScopedFloatMode computingMode;  // as run() does
    // One untimed block, so that whatever only a first call does stays out of the figure.
    pedal.instance.process(block);
    std::size_t position = 0;
    for (auto _ : state) {
        // Starts over when a whole block no longer fits. With blocks of 1024, 46 are played and
        // the last 896 of the 48000 frames are left out.
        if (position + block > signal.size()) position = 0;
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(position), block, in.begin());
        position += block;
        pedal.instance.process(block);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerSample(state, block);
}

void Music(benchmark::State& state) { processSignal(state, Signal::music, 1); }
void ImpulseThenSilence(benchmark::State& state) { processSignal(state, Signal::impulse, 1); }
void Loud(benchmark::State& state) { processSignal(state, Signal::loud, 1); }
void EveryCurve(benchmark::State& state) { processSignal(state, Signal::music, static_cast<float>(state.range(1))); }

// Every smoothed control keeps moving: each chunk ticks all five and
// redesigns filter 1.
void EverySmoothedControlMoving(benchmark::State& state) {
    constexpr std::uint32_t block = 256;
    const std::vector<float> signal = makeSignal(Signal::music, block);
    std::vector<float> out(block), driven(block);
    Pedal pedal;
    pedal.connectAudio(signal.data(), out.data(), driven.data());
    const ScopedFloatMode computingMode;
    pedal.instance.process(block);
    bool up = false;
    for (auto _ : state) {
        // Flipping before each block gives all five controls a different value from the one they
        // had in the previous iteration.
        up = !up;
        pedal.control(Port::drive) = up ? 48.0f : -24.0f;
        pedal.control(Port::pre_gain) = up ? 24.0f : -24.0f;
        pedal.control(Port::level) = up ? 48.0f : 0.0f;
        pedal.control(Port::mix) = up ? 100.0f : -100.0f;
        pedal.control(Port::band) = up ? 100.0f : -100.0f;
        pedal.instance.process(block);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerSample(state, block);
}

// One curve change: loading, the two log lines and rendering 1000 entries.
void CurveChange(benchmark::State& state) {
    Pedal pedal;
    std::uint64_t curve = 0;
    for (auto _ : state) {
        pedal.processor->curveIndex = curve;
        pedal.processor->reset();
        // The modulo keeps the index inside curvePresets, which reset() reads without a bounds
        // check.
        curve = (curve + 1) % curvePresetCount;
    }
}

void FilterRedesign(benchmark::State& state) {
    Pedal pedal;
    float frequency = 100.0f;
    for (auto _ : state) {
        pedal.processor->setFilterFrequency(2, frequency);
        // Every call gets a new frequency, 1% higher, until one above 10000 has been used once; a
        // sweep takes about 464 calls.
        frequency = frequency > 10000.0f ? 100.0f : frequency * 1.01f;
    }
}

}  // namespace

BENCHMARK(Music)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(ImpulseThenSilence)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(Loud)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);
// CreateDenseRange includes its upper end, hence the - 1: range(1) runs from 0 to 25 while
// range(0) stays 256.
BENCHMARK(EveryCurve)->ArgsProduct({{256}, benchmark::CreateDenseRange(0, static_cast<int>(curvePresetCount) - 1, 1)});
BENCHMARK(EverySmoothedControlMoving);
BENCHMARK(CurveChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterRedesign);
