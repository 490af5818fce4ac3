// Drives the plug-in through its LV2 entry points from arbitrary bytes:
// instances made and freed, control values of every kind (NaN, infinities,
// huge, subnormal, curve indices past the list), ports moved to other buffers,
// inputs and outputs sharing buffers, blocks of 0 to 4096 frames, bad input
// samples, deactivate and activate. Beyond what the sanitizers catch, it traps
// when the curve index leaves the list, a filter section is unstable or not
// finite, or the DC blocker's state leaves [-1, 1].
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "plugin/PedalInstance.h"
#include "ports/Ports.h"

extern "C" const LV2_Descriptor* lv2_descriptor(std::uint32_t index);

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float interesting[] = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    0.5f,
    3.0f,
    3.5f,
    25.0f,
    25.999f,
    26.0f,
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
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    1e-40f,
    -1e-40f,
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    4.0f,
    -4.0f,
    4.0001f,
    -4.0001f,
};
constexpr double rates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
constexpr std::uint32_t capacity = 4096;
constexpr int slots = 3;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint32_t u16() { return byte() | (static_cast<std::uint32_t>(byte()) << 8); }
    float value() {
        const std::uint8_t pick = byte();
        if (pick < 200) return interesting[pick % (sizeof interesting / sizeof interesting[0])];
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

struct Slot {
    LV2_Handle handle = nullptr;
    float controls[2][portCount] = {};
    std::vector<float> audio[3] = {std::vector<float>(capacity), std::vector<float>(capacity),
                                   std::vector<float>(capacity)};
};

void check(bool holds) {
    if (!holds) __builtin_trap();
}

void checkInvariants(LV2_Handle handle) {
    const DistortionPedal& pedal = *static_cast<const PedalInstance*>(handle)->processor;
    check(pedal.curveIndex < 26);
    check(pedal.dcState >= -1.0f && pedal.dcState <= 1.0f);
    for (const PeakFilter* f : {&pedal.filter1, &pedal.filter2, &pedal.filter3, &pedal.filter4}) {
        check(std::isfinite(f->b0) && std::isfinite(f->a1) && std::isfinite(f->b2) && std::isfinite(f->a2));
        check(std::fabs(f->a2) < 1.0f && std::fabs(f->a1) < 1.0f + f->a2);
    }
}

void connectAll(const LV2_Descriptor* d, Slot& slot, int controlSet) {
    for (std::uint32_t port = 0; port < 3; ++port) d->connect_port(slot.handle, port, slot.audio[port].data());
    for (std::uint32_t port = 3; port < portCount; ++port)
        d->connect_port(slot.handle, port, &slot.controls[controlSet][port]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LV2_Descriptor* d = lv2_descriptor(0);
    Slot all[slots];
    Bytes bytes(data, size);
    int current = 0;
    while (!bytes.empty()) {
        Slot& slot = all[current];
        const std::uint8_t op = bytes.byte() % 9;
        if (slot.handle == nullptr && op != 0 && op != 8) continue;
        switch (op) {
            case 0:  // a new instance here, all ports connected, controls from the bytes
                if (slot.handle != nullptr) d->cleanup(slot.handle);
                slot.handle = d->instantiate(d, rates[bytes.byte() % 5], "", nullptr);
                for (float& v : slot.controls[0]) v = bytes.value();
                std::memcpy(slot.controls[1], slot.controls[0], sizeof slot.controls[0]);
                connectAll(d, slot, 0);
                d->activate(slot.handle);
                break;
            case 1:
                d->cleanup(slot.handle);
                slot.handle = nullptr;
                break;
            case 2: {  // one control
                const std::uint32_t port = 3 + bytes.byte() % (portCount - 3);
                slot.controls[bytes.byte() & 1][port] = bytes.value();
                break;
            }
            case 3: {  // a control moves to the other buffer, which may hold another value
                const std::uint32_t port = 3 + bytes.byte() % (portCount - 3);
                d->connect_port(slot.handle, port, &slot.controls[bytes.byte() & 1][port]);
                break;
            }
            case 4: {  // which audio ports share a buffer
                const std::uint8_t wiring = bytes.byte() % 5;
                float* in = slot.audio[0].data();
                float* out = wiring == 1 || wiring == 4 ? in : slot.audio[1].data();
                float* driven = wiring == 2 || wiring == 4 ? in : (wiring == 3 ? out : slot.audio[2].data());
                d->connect_port(slot.handle, 0, in);
                d->connect_port(slot.handle, 1, out);
                d->connect_port(slot.handle, 2, driven);
                break;
            }
            case 5: {  // input samples: a value repeated, a ramp, or values one by one
                const std::uint32_t count = bytes.u16() % (capacity + 1);
                const std::uint8_t shape = bytes.byte() % 3;
                const float v = bytes.value();
                for (std::uint32_t n = 0; n < count; ++n) {
                    slot.audio[0][n] = shape == 0   ? v
                                       : shape == 1 ? v * static_cast<float>(n) / capacity
                                                    : bytes.value();
                }
                break;
            }
            case 6: {
                d->run(slot.handle, bytes.u16() % (capacity + 1));
                checkInvariants(slot.handle);
                break;
            }
            case 7:
                d->deactivate(slot.handle);
                d->activate(slot.handle);
                d->connect_port(slot.handle, portCount + bytes.byte(), slot.audio[0].data());  // ignored
                break;
            case 8: current = bytes.byte() % slots; break;
        }
    }
    for (Slot& slot : all) {
        if (slot.handle != nullptr) d->cleanup(slot.handle);
    }
    return 0;
}
