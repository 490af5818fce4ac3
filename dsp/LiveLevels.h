#pragma once

// What a UI in the same process may read of a running processor (through
// ui:instance-access): the peaks of the input and the output and the range
// of the driven signal since the UI last took them, and the band term's
// weight in use. The audio thread notes them once a block, only while a
// reader is attached, with relaxed atomics: no lock, no system call, and
// nothing the output depends on. A reader's take and a block's note may
// cross; then a peak is shown one idle longer, which a meter may.
#include <atomic>
#include <cstdint>
#include <limits>

class LiveLevels {
public:
    // The reader's side, from the UI's thread.
    void attach() { readers.fetch_add(1, std::memory_order_relaxed); }
    void detach() { readers.fetch_sub(1, std::memory_order_relaxed); }

    struct Taken {
        float inputPeak;  // largest magnitude, linear; 0 when nothing was noted
        float outputPeak;
        float drivenLowest;  // +inf and -inf when nothing was noted
        float drivenHighest;
        float bandWeight;
        std::uint32_t blocks;  // noted since the last take
    };
    // What was noted since the last take, and a fresh start.
    Taken take();

    // The audio thread's side: the input before the block (the host may give
    // the output the same buffer), the rest after it. NaNs are left out.
    bool watched() const { return readers.load(std::memory_order_relaxed) > 0; }
    void noteInput(const float* input, std::uint32_t frames);
    void noteOutput(const float* output, const float* driven, std::uint32_t frames, float bandWeight);

private:
    static constexpr float none = std::numeric_limits<float>::infinity();

    std::atomic<int> readers{0};
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<float> drivenLowest{none};
    std::atomic<float> drivenHighest{-none};
    std::atomic<float> band{1.0f};
    std::atomic<std::uint32_t> blocks{0};

    static_assert(std::atomic<float>::is_always_lock_free, "the audio thread may not wait");
};

namespace liveLevelsDetail {

inline constexpr auto relaxed = std::memory_order_relaxed;

// Written so that a NaN fails every comparison and is left out.
inline float peakOf(const float* x, std::uint32_t frames) {
    float peak = 0.0f;
    for (std::uint32_t k = 0; k < frames; ++k) {
        const float magnitude = x[k] < 0.0f ? -x[k] : x[k];
        peak = magnitude > peak ? magnitude : peak;
    }
    return peak;
}

inline void raise(std::atomic<float>& held, float value) {
    if (value > held.load(relaxed)) held.store(value, relaxed);
}

inline void lower(std::atomic<float>& held, float value) {
    if (value < held.load(relaxed)) held.store(value, relaxed);
}

}  // namespace liveLevelsDetail

inline LiveLevels::Taken LiveLevels::take() {
    using liveLevelsDetail::relaxed;
    return Taken{inputPeak.exchange(0.0f, relaxed),
                 outputPeak.exchange(0.0f, relaxed),
                 drivenLowest.exchange(none, relaxed),
                 drivenHighest.exchange(-none, relaxed),
                 band.load(relaxed),
                 blocks.exchange(0, relaxed)};
}

inline void LiveLevels::noteInput(const float* input, std::uint32_t frames) {
    liveLevelsDetail::raise(inputPeak, liveLevelsDetail::peakOf(input, frames));
}

inline void LiveLevels::noteOutput(const float* output, const float* driven, std::uint32_t frames, float bandWeight) {
    using namespace liveLevelsDetail;
    raise(outputPeak, peakOf(output, frames));
    float lowest = none, highest = -none;
    for (std::uint32_t k = 0; k < frames; ++k) {
        lowest = driven[k] < lowest ? driven[k] : lowest;
        highest = driven[k] > highest ? driven[k] : highest;
    }
    lower(drivenLowest, lowest);
    raise(drivenHighest, highest);
    band.store(bandWeight, relaxed);
    blocks.store(blocks.load(relaxed) + 1, relaxed);
}

// A block through `process`, noted before and after while a reader is
// attached; without all three buffers there is nothing to note.
template <class Process>
inline void processNoted(LiveLevels& levels, const float* input, const float* output, const float* driven,
                         std::uint32_t frames, const float& bandWeight, Process process) {
    const bool noting = levels.watched() && input != nullptr && output != nullptr && driven != nullptr;
    if (noting) levels.noteInput(input, frames);
    process();
    if (noting) levels.noteOutput(output, driven, frames, bandWeight);
}

// The plug-ins' extension data under this URI: how a UI given the instance's
// handle finds its levels.
inline constexpr const char* liveLevelsUri = "https://mirvane.org/ns/ext#liveLevels";
struct LiveLevelsInterface {
    LiveLevels* (*levels)(void* instance);
};
