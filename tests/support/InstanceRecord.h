#pragma once

// An instance record built the way instantiate builds it, outside any host,
// with control values of its own: for unit tests and benchmarks of the scan,
// the smoothers and the chain.
#include <array>
#include <cstdint>
#include <memory>

#include "plugin/PedalInstance.h"
#include "plugin/Ports.h"

// The defaults of the bundle's control ports, by port index (audio ports 0).
constexpr std::array<float, portCount> bundleDefaults = {0, 0, 0,  0,     15, 1200, 0.1f,   30, 0,    100,  0,
                                                         0, 0, 80, 0.25f, 0,  1500, 0.707f, 0,  3000, 0.15f};

struct InstanceRecord {
    explicit InstanceRecord(double sampleRate = 48000.0) : controls(bundleDefaults) {
        instance.processor = processor.get();
        instance.sampleRate = sampleRate;
        processor->sampleRate = static_cast<float>(sampleRate);
        instance.initControls();
        for (std::uint32_t port = 3; port < portCount; ++port) instance.connect(port, &controls[port]);
    }
    InstanceRecord(const InstanceRecord&) = delete;
    InstanceRecord& operator=(const InstanceRecord&) = delete;

    void connectAudio(const float* in, float* out, float* driven) {
        instance.connect(0, const_cast<float*>(in));
        instance.connect(1, out);
        instance.connect(2, driven);
    }
    float& control(Port port) { return controls[static_cast<std::size_t>(port)]; }

    std::unique_ptr<DistortionPedal> processor = std::make_unique<DistortionPedal>();
    PedalInstance instance{};
    std::array<float, portCount> controls;
};
