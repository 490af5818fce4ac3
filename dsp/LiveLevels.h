#pragma once

// What a UI in the same process may read of a running processor (through
// ui:instance-access): the peaks of the input and the output and the range
// of the driven signal, and the band term's weight in use. The audio thread
// notes them once a block, only while a reader is attached, into records of
// at least recordFrames frames, and publishes each record whole into a ring
// of the last ringRecords: no lock, no system call, and nothing the output
// depends on. Reading consumes nothing: each reader keeps its own place in
// the ring, so every UI open on one instance sees every record (two windows
// on one instance both move their meters).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

class LiveLevels {
public:
    // At least this many frames a record, so that the ring holds a third of a
    // second at 48 kHz and 85 ms at 192 kHz, longer than any idle call is late.
    static constexpr std::uint32_t recordFrames = 256;
    static constexpr std::size_t ringRecords = 64;

    // One reader's place: the records it has read up to.
    struct Reader {
        std::uint64_t seen = 0;
    };

    // The reader's side, from a UI's thread. attach gives a reader that starts
    // from now; each attach wants its detach.
    Reader attach() {
        readers.fetch_add(1, std::memory_order_relaxed);
        return Reader{published.load(std::memory_order_acquire)};
    }
    void detach() { readers.fetch_sub(1, std::memory_order_relaxed); }

    struct Taken {
        float inputPeak;  // largest magnitude, linear; 0 when nothing was noted
        float outputPeak;
        float drivenLowest;  // +inf and -inf when nothing was noted
        float drivenHighest;
        float bandWeight;
        std::uint32_t records;  // published since this reader last read
    };
    // What was published since this reader last read, at most the whole
    // ring. A record the audio thread overwrites while it is read may mix
    // two records' values, each a real level; a meter may show either.
    Taken read(Reader& reader) const;

    // The audio thread's side: the input before the block (the host may give
    // the output the same buffer), the rest after it. NaNs are left out.
    bool watched() const { return readers.load(std::memory_order_relaxed) > 0; }
    void noteInput(const float* input, std::uint32_t frames);
    void noteOutput(const float* output, const float* driven, std::uint32_t frames, float bandWeight);
    // The audio thread's own look at what it published last: how many
    // records so far, and the last one's output peak and driven range, for
    // telling whether a reader would see anything new.
    struct Latest {
        std::uint64_t records;
        float outputPeak, drivenLowest, drivenHighest;
    };
    Latest latest() const;
    // A block not noted: what the open record holds is from before, and goes.
    void skipBlock() {
        if (openFrames != 0) startRecord();
    }

private:
    static constexpr float none = std::numeric_limits<float>::infinity();

    struct Record {
        std::atomic<float> inputPeak{0.0f};
        std::atomic<float> outputPeak{0.0f};
        std::atomic<float> drivenLowest{none};
        std::atomic<float> drivenHighest{-none};
        std::atomic<float> bandWeight{1.0f};
    };

    void startRecord() {
        openInput = openOutput = 0.0f;
        openLowest = none;
        openHighest = -none;
        openFrames = 0;
    }
    void publish(float bandWeight);

    std::atomic<int> readers{0};
    std::atomic<std::uint64_t> published{0};  // records published so far
    Record ring[ringRecords];

    // The record being noted: the audio thread's alone.
    float openInput = 0.0f, openOutput = 0.0f, openLowest = none, openHighest = -none;
    std::uint32_t openFrames = 0;

    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free,
                  "the audio thread may not wait");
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

inline float larger(float a, float b) { return b > a ? b : a; }
inline float smaller(float a, float b) { return b < a ? b : a; }

}  // namespace liveLevelsDetail

inline LiveLevels::Taken LiveLevels::read(Reader& reader) const {
    using namespace liveLevelsDetail;
    const std::uint64_t end = published.load(std::memory_order_acquire);
    // A reader that fell further behind than the ring reads the whole ring.
    const std::uint64_t oldest = end > ringRecords ? end - ringRecords : 0;
    const std::uint64_t begin = reader.seen > oldest ? reader.seen : oldest;
    Taken taken{0.0f, 0.0f, none, -none, 1.0f, 0};
    for (std::uint64_t n = begin; n < end; ++n) {
        const Record& record = ring[n % ringRecords];
        taken.inputPeak = larger(taken.inputPeak, record.inputPeak.load(relaxed));
        taken.outputPeak = larger(taken.outputPeak, record.outputPeak.load(relaxed));
        taken.drivenLowest = smaller(taken.drivenLowest, record.drivenLowest.load(relaxed));
        taken.drivenHighest = larger(taken.drivenHighest, record.drivenHighest.load(relaxed));
        taken.bandWeight = record.bandWeight.load(relaxed);
        ++taken.records;
    }
    reader.seen = end;
    return taken;
}

inline LiveLevels::Latest LiveLevels::latest() const {
    using liveLevelsDetail::relaxed;
    const std::uint64_t n = published.load(relaxed);
    if (n == 0) return Latest{0, 0.0f, none, -none};
    const Record& record = ring[(n - 1) % ringRecords];
    return Latest{n, record.outputPeak.load(relaxed), record.drivenLowest.load(relaxed),
                  record.drivenHighest.load(relaxed)};
}

inline void LiveLevels::publish(float bandWeight) {
    const std::uint64_t n = published.load(liveLevelsDetail::relaxed);
    Record& record = ring[n % ringRecords];
    record.inputPeak.store(openInput, liveLevelsDetail::relaxed);
    record.outputPeak.store(openOutput, liveLevelsDetail::relaxed);
    record.drivenLowest.store(openLowest, liveLevelsDetail::relaxed);
    record.drivenHighest.store(openHighest, liveLevelsDetail::relaxed);
    record.bandWeight.store(bandWeight, liveLevelsDetail::relaxed);
    // Release: a reader that sees the count sees the record it counts.
    published.store(n + 1, std::memory_order_release);
    startRecord();
}

inline void LiveLevels::noteInput(const float* input, std::uint32_t frames) {
    openInput = liveLevelsDetail::larger(openInput, liveLevelsDetail::peakOf(input, frames));
}

inline void LiveLevels::noteOutput(const float* output, const float* driven, std::uint32_t frames, float bandWeight) {
    using namespace liveLevelsDetail;
    openOutput = larger(openOutput, peakOf(output, frames));
    float lowest = openLowest, highest = openHighest;
    for (std::uint32_t k = 0; k < frames; ++k) {
        lowest = driven[k] < lowest ? driven[k] : lowest;
        highest = driven[k] > highest ? driven[k] : highest;
    }
    openLowest = lowest;
    openHighest = highest;
    openFrames += frames;
    if (openFrames >= recordFrames) publish(bandWeight);
}

// A block through `process`, noted before and after while a reader is
// attached; without all three buffers there is nothing to note.
template <class Process>
inline void processNoted(LiveLevels& levels, const float* input, const float* output, const float* driven,
                         std::uint32_t frames, const float& bandWeight, Process process) {
    const bool noting = levels.watched() && input != nullptr && output != nullptr && driven != nullptr;
    if (noting) levels.noteInput(input, frames);
    process();
    if (noting) {
        levels.noteOutput(output, driven, frames, bandWeight);
    } else {
        levels.skipBlock();
    }
}

// The plug-ins' extension data under this URI: how a UI given the instance's
// handle finds its levels.
inline constexpr const char* liveLevelsUri = "https://mirvane.org/ns/ext#liveLevels";
struct LiveLevelsInterface {
    LiveLevels* (*levels)(void* instance);
};
