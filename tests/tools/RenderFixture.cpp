// A plug-in with a port of every kind tools/render feeds, for its test: atom
// and CV ports in and out, a second audio input and output, and a control
// without a default. It passes its first input through, times the control,
// when every other input holds what render promises (an empty atom
// sequence, silence) and the atom output has room; else it adds 1000.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum PortIndex : std::uint32_t { atomIn, cvIn, audioIn, sideIn, audioOut, sideOut, atomOut, cvOut, gain, portCount };

struct Fixture {
    LV2_URID sequenceType;
    LV2_URID chunkType;
    void* ports[portCount];
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (map == nullptr) return nullptr;
    auto* fixture = static_cast<Fixture*>(std::calloc(1, sizeof(Fixture)));
    if (fixture == nullptr) return nullptr;
    fixture->sequenceType = map->map(map->handle, LV2_ATOM__Sequence);
    fixture->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    return fixture;
}

void connect(LV2_Handle handle, std::uint32_t port, void* data) {
    if (port < portCount) static_cast<Fixture*>(handle)->ports[port] = data;
}

void run(LV2_Handle handle, std::uint32_t frames) {
    const Fixture& f = *static_cast<Fixture*>(handle);
    const auto* events = static_cast<const LV2_Atom_Sequence*>(f.ports[atomIn]);
    auto* written = static_cast<LV2_Atom_Sequence*>(f.ports[atomOut]);
    bool asPromised = events->atom.type == f.sequenceType && events->atom.size == sizeof(LV2_Atom_Sequence_Body) &&
                      written->atom.type == f.chunkType && written->atom.size >= sizeof(LV2_Atom_Sequence_Body);
    const auto* cv = static_cast<const float*>(f.ports[cvIn]);
    const auto* side = static_cast<const float*>(f.ports[sideIn]);
    for (std::uint32_t n = 0; n < frames; ++n) asPromised = asPromised && cv[n] == 0.0f && side[n] == 0.0f;
    written->atom.type = f.sequenceType;
    written->atom.size = sizeof(LV2_Atom_Sequence_Body);
    written->body.unit = 0;
    written->body.pad = 0;
    const float factor = *static_cast<const float*>(f.ports[gain]);
    const auto* in = static_cast<const float*>(f.ports[audioIn]);
    auto* out = static_cast<float*>(f.ports[audioOut]);
    for (std::uint32_t n = 0; n < frames; ++n) out[n] = in[n] * factor + (asPromised ? 0.0f : 1000.0f);
    for (const PortIndex other : {sideOut, cvOut}) {
        auto* samples = static_cast<float*>(f.ports[other]);
        for (std::uint32_t n = 0; n < frames; ++n) samples[n] = 1000.0f;
    }
}

void cleanup(LV2_Handle handle) { std::free(handle); }

const LV2_Descriptor descriptor = {
    "urn:mirvane:test:render-fixture", instantiate, connect, nullptr, run, nullptr, cleanup, nullptr};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
