#pragma once

// An instance record built the way instantiate builds it, outside any host,
// with every control at its default: for unit tests and benchmarks of the
// scan, the smoothers and the chain.
#include <array>
#include <cstdint>
#include <memory>

#include "plugin/PedalInstance.h"
#include "ports/Ports.h"

struct InstanceRecord {
    explicit InstanceRecord(double sampleRate = 48000.0) {
        instance.processor = processor.get();
        instance.sampleRate = sampleRate;
        processor->sampleRate = static_cast<float>(sampleRate);
        instance.initControls();
        for (std::uint32_t port = firstControlPort; port < portCount; ++port) instance.connect(port, &controls[port]);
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
    std::array<float, portCount> controls = defaultPortValues();
};
