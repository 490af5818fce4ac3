#include "dsp/ControlSlot.h"

#include <cstring>

namespace {

// A quiet NaN with a payload of its own.
constexpr std::uint32_t unsetBits = 0x7FC0'0001u;

}  // namespace

ControlSlot unsetControlSlot() {
    float unset;
    std::memcpy(&unset, &unsetBits, sizeof unset);
    return ControlSlot{nullptr, unset};
}

bool ControlSlot::isUnset() const {
    std::uint32_t bits;
    std::memcpy(&bits, &last, sizeof bits);
    return bits == unsetBits;
}
