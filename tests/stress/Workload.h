#pragma once

// One instance driven through the plain LV2 interface with a fixed, busy
// workload: curve, filter and smoothed-control changes, blocks of many
// lengths, including ones that are not multiples of 16. Used by the thread
// test and the valgrind run.
#include <lv2/core/lv2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ports/Ports.h"

inline std::vector<float> runWorkload(const LV2_Descriptor* descriptor, double sampleRate, int seed, int blocks) {
    LV2_Handle handle = descriptor->instantiate(descriptor, sampleRate, "", nullptr);
    if (handle == nullptr) return {};
    std::array<float, portCount> controls = defaultPortValues();
    std::vector<float> in(512), out(512), driven(512), result;
    descriptor->connect_port(handle, 0, in.data());
    descriptor->connect_port(handle, 1, out.data());
    descriptor->connect_port(handle, 2, driven.data());
    for (std::uint32_t port = 3; port < portCount; ++port) descriptor->connect_port(handle, port, &controls[port]);
    descriptor->activate(handle);
    std::uint32_t phase = 0;
    for (int block = 0; block < blocks; ++block) {
        const auto frames = static_cast<std::uint32_t>(16 + (block * 37 + seed * 11) % 497);
        for (std::uint32_t n = 0; n < frames; ++n, ++phase)
            in[n] = 0.4f * std::sin(0.013f * static_cast<float>(phase) * static_cast<float>(1 + seed % 5));
        if (block % 7 == 0)
            controls[static_cast<int>(Port::curve)] =
                static_cast<float>(static_cast<std::size_t>(block / 7 + seed) % curvePresetCount);
        if (block % 5 == 0) controls[static_cast<int>(Port::drive)] = static_cast<float>((block + seed) % 24);
        if (block % 3 == 0)
            controls[static_cast<int>(Port::post2_freq)] = 200.0f + 37.0f * static_cast<float>(block % 50);
        if (block % 11 == 0) controls[static_cast<int>(Port::mix)] = static_cast<float>((block * 13) % 200 - 100);
        descriptor->run(handle, frames);
        result.insert(result.end(), out.begin(), out.begin() + frames);
    }
    descriptor->deactivate(handle);
    descriptor->cleanup(handle);
    return result;
}
