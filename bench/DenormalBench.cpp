// An impulse followed by seconds of silence: the recursive states decay into
// subnormal numbers unless flush-to-zero is on for the thread that runs them.
// The host's audio thread did not load the library, so only the guard that
// run() sets up helps there; these two runs show what it saves.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/DistortionPedal.h"
#include "dsp/FloatMode.h"

namespace {

void processImpulseThenSilence(benchmark::State& state, bool guarded) {
    setFloatMode(floatMode() & ~flushToZeroBits);  // a host thread's default mode
    auto pedal = std::make_unique<DistortionPedal>();
    pedal->sampleRate = 48000.0f;
    pedal->reset();
    pedal->tickSmoothers();  // all at rest from here: the gains set below hold
    for (int k = 1; k <= 4; ++k) pedal->setFilterGain(k, 6.0f);
    std::vector<float> block(256, 0.0f), out(256), driven(256);
    constexpr std::size_t silentBlocks = 48000 * 4 / 256;  // four seconds
    for (auto _ : state) {
        block[0] = 1.0f;
        for (std::size_t b = 0; b < silentBlocks; ++b) {
            const std::unique_ptr<ScopedFloatMode> guard(guarded ? new ScopedFloatMode : nullptr);
            pedal->process(block.data(), out.data(), driven.data(), static_cast<std::uint32_t>(block.size()));
            block[0] = 0.0f;
        }
        benchmark::DoNotOptimize(out.data());
    }
    const auto samples = static_cast<double>(state.iterations() * silentBlocks * block.size());
    state.counters["ns/sample"] =
        benchmark::Counter(samples / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ImpulseThenSilenceWithoutGuard(benchmark::State& state) { processImpulseThenSilence(state, false); }
void ImpulseThenSilenceWithGuard(benchmark::State& state) { processImpulseThenSilence(state, true); }

}  // namespace

BENCHMARK(ImpulseThenSilenceWithoutGuard)->Unit(benchmark::kMillisecond);
BENCHMARK(ImpulseThenSilenceWithGuard)->Unit(benchmark::kMillisecond);
