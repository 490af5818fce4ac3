/*
 * Holds audio as a sample rate plus one channel of float samples, and moves it to and from WAV
 * files. The writer emits a fixed header and then the samples in one pass; the reader loads the
 * whole file into memory and walks its chunks until it meets the sample data. Both return false on
 * failure, and a failed read may already have changed the signal it was given.
 */
#pragma once

// Minimal mono WAV files for the demo and the render tool: 32-bit float out;
// 16-bit PCM or 32-bit float in (the first channel of a multi-channel file).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct MonoSignal {
    double sampleRate = 48000.0;
    std::vector<float> samples;
};

inline bool writeWav(const std::string& path, const MonoSignal& signal) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const auto dataBytes = static_cast<std::uint32_t>(signal.samples.size() * sizeof(float));
    const auto rate = static_cast<std::uint32_t>(signal.sampleRate);
    auto put32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto put16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 18 for the format chunk
    // and 8 for the data header make 38, so 100 samples give 438.
    put32(38 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(18);
    put16(3);  // IEEE float
    put16(1);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(32);
    put16(0);  // no extension
    std::fwrite("data", 1, 4, file);
    put32(dataBytes);
    std::fwrite(signal.samples.data(), sizeof(float), signal.samples.size(), file);
    return std::fclose(file) == 0;
}

inline bool readWav(const std::string& path, MonoSignal& signal) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    auto get32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    auto get16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = get32(at + 4);
        const std::size_t body = at + 8;
        // A chunk that claims more bytes than the file holds ends the read, which keeps the
        // offsets used below inside the buffer.
        if (body + size > bytes.size()) return false;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            format = get16(body);
            channels = get16(body + 2);
            signal.sampleRate = get32(body + 4);
            bits = get16(body + 14);
            if (format == 0xfffe && size >= 26) format = get16(body + 24);  // extensible
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && channels > 0) {
            // Data counts only once a format chunk has set the channels. 16-bit stereo gives 2 *
            // 16 / 8 = 4 bytes a frame; a partial frame at the end is dropped.
            const std::size_t frameBytes = static_cast<std::size_t>(channels) * bits / 8;
            if (frameBytes == 0) return false;
            signal.samples.clear();
            for (std::size_t frame = body; frame + frameBytes <= body + size; frame += frameBytes) {
                if (format == 3 && bits == 32) {
                    float v;
                    std::memcpy(&v, &bytes[frame], 4);
                    signal.samples.push_back(v);
                } else if (format == 1 && bits == 16) {
                    // Full scale is 32768, so -32768 becomes -1.0 and 16384 becomes 0.5.
                    signal.samples.push_back(static_cast<std::int16_t>(get16(frame)) / 32768.0f);
                } else {
                    return false;
                }
            }
            return true;
        }
        // An odd-sized chunk is followed by one pad byte that its size does not count.
        at = body + size + (size & 1);
    }
    return false;
}
