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
    explicit InstanceRecord(float sampleRate = 48000.0f) {
        instance.processor = processor.get();
        processor->sampleRate = sampleRate;
        instance.initPorts();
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
    // The processor's smoother of a smoothed port.
    Smoother& smoother(Port port) { return processor->smoothers.at(smootherOf(controlRow(port))); }

    std::unique_ptr<DistortionPedal> processor = std::make_unique<DistortionPedal>();
    PedalInstance instance{};
    std::array<float, portCount> controls = defaultPortValues();
};
