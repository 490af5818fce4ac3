// Drives the plug-in through its LV2 entry points from arbitrary bytes, as a
// careless or hostile host would: instances made and freed at any sample rate
// (nonsense ones included), control values of every kind (NaN, infinities,
// huge, subnormal, curve indices past the list), ports moved to other
// buffers, inputs and outputs sharing buffers, blocks of the sizes hosts use,
// bad input samples, deactivate and activate, and the calling thread's
// floating-point mode: rounding, flush-to-zero, exceptions unmasked.
//
// Beyond what the sanitizers catch, it traps when
// - instantiate accepts a sample rate that is not a positive, finite float,
//   or refuses one that is;
// - run does not give the caller's floating-point mode back exactly;
// - the curve index leaves the list, a filter section is unstable or not
//   finite, or the DC blocker's state leaves [-1, 1];
// - a block of finite input with every smoothed control within its range or
//   not a finite number (and never beyond it since the instance was made)
//   gives output that is not finite, whatever bad samples or controls came
//   before.
//
// Each input runs at most frameBudget frames, so that time goes to
// interesting sequences rather than long runs of the same block.
//
// Built with MIRVANE_FUZZ_HQ, it drives the HQ edition instead: its quality
// port among the controls (any value, every change), its latency port
// connected as an output, and the host asking for its mixer-strip picture:
// each time run asks for one, it is drawn (at a width that follows the
// blocks, the caller's floating-point mode in place) and checked for its
// size.
#include <lv2/core/lv2.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/FloatMode.h"
#include "dsp/HqPedal.h"
#include "plugin/InlineDisplayAbi.h"
#include "ports/Ports.h"
#include "support/InstanceAccess.h"

extern "C" const LV2_Descriptor* lv2_descriptor(std::uint32_t index);

// The loops over samples are hot: without comparison tracing there,
// libFuzzer's time goes to the control flow of the plug-in instead.
#define MIRVANE_NO_COVERAGE __attribute__((no_sanitize("coverage"), noinline))

namespace {

#if defined(MIRVANE_FUZZ_HQ) && MIRVANE_INLINE_DISPLAY
bool pictureAsked = false;
LV2_Inline_Display queueDraw{nullptr, [](void*) { pictureAsked = true; }};
const LV2_Feature queueDrawFeature{inlineDisplayQueueDrawUri, &queueDraw};
const LV2_Feature* const inlineDisplayFeatures[] = {&queueDrawFeature, nullptr};

#endif

#if defined(MIRVANE_FUZZ_HQ)
constexpr std::uint32_t fuzzedPorts = hqPortCount;
constexpr std::uint32_t fuzzedControls = hqPortCount - firstControlPort - 1;  // the latency is an output
constexpr std::uint32_t longestLatency = HqPedal::longestLatency;
#else
constexpr std::uint32_t fuzzedPorts = portCount;
constexpr std::uint32_t fuzzedControls = controlPortCount;
constexpr std::uint32_t longestLatency = 0;
#endif

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float interesting[] = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    0.5f,
    3.0f,
    3.5f,
    static_cast<float>(curvePresetCount - 1),  // the last curve, just below the next, and past the list
    static_cast<float>(curvePresetCount) - 0.001f,
    static_cast<float>(curvePresetCount),
    -0.5f,
    36.0f,
    100.0f,
    -100.0f,
    50.0f,
    15.0f,
    14.9985f,
    99.99f,
    20.0f,
    20000.0f,
    24000.0f,
    48000.0f,
    1e6f,
    1e30f,
    -1e30f,
    inf,
    -inf,
    nan,
    -nan,
    1e-40f,
    -1e-40f,
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    4.0f,
    -4.0f,
    4.0001f,
    -4.0001f,
    0.05f,
    10.0f,
    48.0f,
    -24.0f,
    24.0f,
};
constexpr std::size_t interestingCount = sizeof interesting / sizeof interesting[0];

// Rates hosts use, the ends of what the filter design holds, and nonsense,
// which must be refused.
constexpr double validRates[] = {1.0,      8000.0,   22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0,
                                 384000.0, 768000.0, 1e6,     1e7,     44100.3, 2e-34,   3.0e38};
constexpr double invalidRates[] = {0.0,
                                   -0.0,
                                   -48000.0,
                                   -1.0,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   1e-50,
                                   1e-40,
                                   1e-35,
                                   1e300};
constexpr std::size_t validRateCount = sizeof validRates / sizeof validRates[0];
constexpr std::size_t invalidRateCount = sizeof invalidRates / sizeof invalidRates[0];

// Mostly the block sizes hosts use and the edges of a 16-frame chunk and a
// 256-frame span; rarely a long one.
constexpr std::uint32_t blockSizes[] = {0, 1, 15, 16, 17, 31, 32, 64, 255, 256, 257, 100, 7, 48, 512, 1024};
constexpr std::uint32_t capacity = 4096;
constexpr std::uint32_t frameBudget = 1 << 13;
constexpr int slots = 3;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    float value() {
        const std::uint8_t pick = byte();
        if (pick < 224) return interesting[pick % interestingCount];
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::uint32_t blockSize() {
        const std::uint8_t pick = byte();
        return pick < 252 ? blockSizes[pick % (sizeof blockSizes / sizeof blockSizes[0])] : capacity;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// The audio buffers of the slots: made once, not per input, since filling
// them would cost more than most inputs.
float audioBuffers[slots][3][capacity];

struct Slot {
    LV2_Handle handle = nullptr;
    float controls[2][fuzzedPorts] = {};
    int controlSet[fuzzedPorts] = {};  // which of the two buffers each control port reads
    float (*audio)[capacity] = nullptr;
    const float* output = nullptr;  // port 1's buffer
    bool smoothedEverOutOfRange = false;
    // Frames run since the input last held a bad sample: the HQ edition
    // delays its dry signal, so a bad sample comes out of it up to its
    // latency later.
    std::uint32_t framesSinceBadInput = 0;
};

void check(bool holds) {
    if (!holds) __builtin_trap();
}

// Positive and finite as a float, and large enough that the filters' lowest
// frequency, 1e-4 of the rate, is a normal float.
bool validRate(double rate) {
    const auto single = static_cast<float>(rate);
    return single > 0.0f && std::isfinite(single) && std::isnormal(1e-4f * single);
}

// The caller's mode for the next run: rounding, flush-to-zero and
// denormals-are-zero, and exceptions unmasked, all from one byte.
decltype(floatMode()) callerMode(std::uint8_t pick, decltype(floatMode()) base) {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned int roundingBits[] = {0x0000, 0x2000, 0x4000, 0x6000};  // nearest, down, up, toward zero
    unsigned int mode = base & ~0xFFC0u;                                       // keep the flags
    mode |= roundingBits[pick & 3];
    if (pick & 4) mode |= 0x8040;      // flush-to-zero, denormals-are-zero
    unsigned int masks = 0x1F80;       // every exception masked
    if (pick & 8) masks &= ~0x0080u;   // invalid operation
    if (pick & 16) masks &= ~0x0200u;  // division by zero
    if (pick & 32) masks &= ~0x0400u;  // overflow
    if (pick & 64) masks &= ~0x1800u;  // underflow, inexact
    return mode | masks;
#elif defined(__aarch64__)
    std::uint64_t mode = base & ~((std::uint64_t{3} << 22) | (std::uint64_t{1} << 24) | 0x9F00);
    mode |= static_cast<std::uint64_t>(pick & 3) << 22;  // nearest, up, down, toward zero
    if (pick & 4) mode |= std::uint64_t{1} << 24;        // flush-to-zero
    if (pick & 8) mode |= std::uint64_t{1} << 8;         // trap on invalid operation, where the CPU can
    if (pick & 16) mode |= std::uint64_t{1} << 9;
    if (pick & 32) mode |= std::uint64_t{1} << 10;
    return mode;
#else
    static_cast<void>(pick);
    return base;
#endif
}

MIRVANE_NO_COVERAGE bool cleanInput(const float* in, std::uint32_t frames) {
    for (std::uint32_t n = 0; n < frames; ++n) {
        if (!(std::fabs(in[n]) <= 1e4f)) return false;
    }
    return true;
}

MIRVANE_NO_COVERAGE bool finiteOutput(const float* out, std::uint32_t frames) {
    for (std::uint32_t n = 0; n < frames; ++n) {
        if (!std::isfinite(out[n])) return false;
    }
    return true;
}

bool withinRange(const ControlPort& control, float value) {
    return value >= control.minimum && value <= control.maximum;
}

// Whether every smoothed control a run would read has always been within its
// range or not a finite number: a finite value beyond the range leaves its
// smoother far away for long, one that is not finite leaves it where it was.
bool smoothedControlsClean(Slot& slot) {
    for (const ControlPort& control : controlPorts) {
        if (!control.smoothed()) continue;
        const auto index = static_cast<std::size_t>(control.port);
        const float value = slot.controls[slot.controlSet[index]][index];
        if (std::isfinite(value) && !withinRange(control, value)) slot.smoothedEverOutOfRange = true;
    }
    return !slot.smoothedEverOutOfRange;
}

void checkInvariants(LV2_Handle handle) {
    const DistortionPedal& pedal = processorBehind(handle);
    check(pedal.curveIndex < curvePresetCount);
    check(pedal.dcState >= -1.0f && pedal.dcState <= 1.0f);
    for (const PeakFilter* f : {&pedal.filter1, &pedal.filter2, &pedal.filter3, &pedal.filter4}) {
        check(std::isfinite(f->b0) && std::isfinite(f->a1) && std::isfinite(f->b2) && std::isfinite(f->a2));
        check(std::fabs(f->a2) < 1.0f && std::fabs(f->a1) < 1.0f + f->a2);
    }
}

void connectAll(const LV2_Descriptor* d, Slot& slot) {
    for (std::uint32_t port = 0; port < 3; ++port) d->connect_port(slot.handle, port, slot.audio[port]);
    slot.output = slot.audio[1];
    for (std::uint32_t port = firstControlPort; port < fuzzedPorts; ++port) {
        slot.controlSet[port] = 0;
        d->connect_port(slot.handle, port, &slot.controls[0][port]);
    }
}

// What a new instance's input buffer starts with: two tones, made once.
MIRVANE_NO_COVERAGE const float* tone() {
    static const std::vector<float> samples = [] {
        std::vector<float> made(capacity);
        for (std::size_t n = 0; n < capacity; ++n)
            made[n] = 0.4f * std::sin(0.021f * static_cast<float>(n)) + 0.1f * std::sin(0.31f * static_cast<float>(n));
        return made;
    }();
    return samples.data();
}

MIRVANE_NO_COVERAGE void fillRun(float* to, std::uint32_t count, float value, bool ramp) {
    for (std::uint32_t n = 0; n < count; ++n) to[n] = ramp ? value * static_cast<float>(n) / 256.0f : value;
}

#if defined(MIRVANE_FUZZ_HQ) && MIRVANE_INLINE_DISPLAY
using FloatModeBits = decltype(floatMode());

// A picture at `width`, as a strip of that width asks for it, from the
// caller's mode, which must come back as it was.
void drawPicture(const LV2_Descriptor* d, LV2_Handle handle, std::uint32_t width, FloatModeBits callers,
                 FloatModeBits own) {
    const auto* display =
        static_cast<const LV2_Inline_Display_Interface*>(d->extension_data(inlineDisplayInterfaceUri));
    setFloatMode(callers);
    const LV2_Inline_Display_Image_Surface* picture = display->render(handle, width, 200);
    const auto after = floatMode();
    setFloatMode(own);
    check(after == callers);
    check(picture != nullptr && picture->data != nullptr && picture->width == static_cast<int>(width) &&
          picture->height >= 1 && picture->height <= 200 && picture->stride >= 4 * picture->width);
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LV2_Descriptor* d = lv2_descriptor(0);
    const auto ownMode = floatMode();
    auto mode = ownMode;  // the caller's mode for the next run
    Slot all[slots];
    for (int s = 0; s < slots; ++s) all[s].audio = audioBuffers[s];
    Bytes bytes(data, size);
    int current = 0;
    std::uint32_t framesLeft = frameBudget;
    while (!bytes.empty()) {
        Slot& slot = all[current];
        const std::uint8_t op = bytes.byte() % 11;
        if (slot.handle == nullptr && op != 0 && op != 8 && op != 9) continue;
        switch (op) {
            case 0: {  // a new instance here, all ports connected, controls from the bytes
                if (slot.handle != nullptr) d->cleanup(slot.handle);
                const std::uint8_t pick = bytes.byte();
                const double rate =
                    pick < 224 ? validRates[pick % validRateCount] : invalidRates[pick % invalidRateCount];
#if defined(MIRVANE_FUZZ_HQ) && MIRVANE_INLINE_DISPLAY
                slot.handle = d->instantiate(d, rate, "", inlineDisplayFeatures);
#else
                slot.handle = d->instantiate(d, rate, "", nullptr);
#endif
                check((slot.handle != nullptr) == validRate(rate));
                if (slot.handle == nullptr) break;
#if defined(MIRVANE_FUZZ_HQ)
                const ControlSet fuzzed = hqControls;
#else
                const ControlSet fuzzed = originalControls;
#endif
                for (const ControlPort& control : fuzzed) {
                    const auto index = static_cast<std::size_t>(control.port);
                    slot.controls[0][index] = bytes.byte() < 160 ? control.defaultValue : bytes.value();
                    slot.controls[1][index] = slot.controls[0][index];
                }
                slot.smoothedEverOutOfRange = false;
                slot.framesSinceBadInput = longestLatency;
                std::memcpy(slot.audio[0], tone(), sizeof audioBuffers[0][0]);
                connectAll(d, slot);
                d->activate(slot.handle);
                break;
            }
            case 1:
                d->cleanup(slot.handle);
                slot.handle = nullptr;
                break;
            case 2: {  // one control
                const std::uint32_t port = firstControlPort + bytes.byte() % fuzzedControls;
                slot.controls[bytes.byte() & 1][port] = bytes.value();
                break;
            }
            case 3: {  // a control moves to the other buffer, which may hold another value
                const std::uint32_t port = firstControlPort + bytes.byte() % fuzzedControls;
                slot.controlSet[port] = bytes.byte() & 1;
                d->connect_port(slot.handle, port, &slot.controls[slot.controlSet[port]][port]);
                break;
            }
            case 4: {  // which audio ports share a buffer
                const std::uint8_t wiring = bytes.byte() % 5;
                float* in = slot.audio[0];
                float* out = wiring == 1 || wiring == 4 ? in : slot.audio[1];
                float* driven = wiring == 2 || wiring == 4 ? in : (wiring == 3 ? out : slot.audio[2]);
                d->connect_port(slot.handle, 0, in);
                d->connect_port(slot.handle, 1, out);
                d->connect_port(slot.handle, 2, driven);
                slot.output = out;
                break;
            }
            case 5: {  // input samples: a run of one value or a ramp, at a place in the buffer
                const std::uint32_t at = bytes.blockSize() % capacity;
                const std::uint32_t count = std::min(bytes.blockSize(), capacity - at);
                const std::uint8_t shape = bytes.byte();
                fillRun(slot.audio[0] + at, count, bytes.value(), shape & 1);
                break;
            }
            case 6: {  // one bad or extreme sample
                slot.audio[0][bytes.blockSize() % capacity] = bytes.value();
                break;
            }
            case 7: {
                const std::uint32_t frames = std::min(bytes.blockSize(), framesLeft);
                framesLeft -= frames;
                // The input may be shared with an output that the last run wrote.
                const bool clean = cleanInput(slot.audio[0], frames);
                const bool expectFinite =
                    smoothedControlsClean(slot) && clean && slot.framesSinceBadInput >= longestLatency;
                slot.framesSinceBadInput = clean ? slot.framesSinceBadInput + frames : 0;
                setFloatMode(mode);
                d->run(slot.handle, frames);
                const auto after = floatMode();
                setFloatMode(ownMode);
                check(after == mode);
                checkInvariants(slot.handle);
                if (expectFinite) check(finiteOutput(slot.output, frames));
#if defined(MIRVANE_FUZZ_HQ) && MIRVANE_INLINE_DISPLAY
                if (pictureAsked) {
                    pictureAsked = false;
                    drawPicture(d, slot.handle, frames % 400 + 1, mode, ownMode);
                }
#endif
                break;
            }
            case 8: current = bytes.byte() % slots; break;
            case 9: mode = callerMode(bytes.byte(), ownMode); break;
            case 10:
                d->deactivate(slot.handle);
                d->activate(slot.handle);
                d->connect_port(slot.handle, fuzzedPorts + bytes.byte(), slot.audio[0]);  // ignored
                break;
        }
    }
    for (Slot& slot : all) {
        if (slot.handle != nullptr) d->cleanup(slot.handle);
    }
    return 0;
}
