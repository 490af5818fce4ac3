// The HQ edition's picture for a mixer strip (Ardour's inline display),
// driven as Ardour drives it: run on an audio thread, render on this one at
// the same time, at the sizes strips ask for. Under ThreadSanitizer in the
// sanitizer runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "curves/CurveBank.h"
#include "plugin/InlineDisplayAbi.h"
#include "ports/Ports.h"
#include "support/LogFile.h"
#include "support/PluginLibrary.h"

namespace {

constexpr double rate = 48000.0;
constexpr std::uint32_t block = 256;

std::uint32_t pixel(const LV2_Inline_Display_Image_Surface& s, int x, int y) {
    std::uint32_t p;
    std::memcpy(&p, s.data + static_cast<std::ptrdiff_t>(y) * s.stride + 4 * x, sizeof p);
    return p;
}
bool isCurve(std::uint32_t p) {
    const auto r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return r > 200 && g > 110 && g < 200 && b < 120;
}
// Whether the curve's line passes within `slack` rows of `row` in column x
// or a column beside it (where it is steep, the next column is far off).
bool curveNear(const LV2_Inline_Display_Image_Surface& s, int x, double row, double slack) {
    for (int column = std::max(0, x - 1); column <= std::min(s.width - 1, x + 1); ++column)
        for (int y = 0; y < s.height; ++y)
            if (isCurve(pixel(s, column, y)) && std::fabs(y + 0.5 - row) <= slack) return true;
    return false;
}

// One HQ instance with a host that counts the pictures it is asked for.
struct Host {
    explicit Host(bool offerQueueDraw) {
        descriptor = loadPluginDescriptor(true);
        if (descriptor == nullptr) return;
        queue = LV2_Inline_Display{this, [](void* self) { static_cast<Host*>(self)->asked.fetch_add(1); }};
        feature = LV2_Feature{inlineDisplayQueueDrawUri, &queue};
        const LV2_Feature* features[] = {&feature, nullptr};
        const LV2_Feature* none[] = {nullptr};
        handle = descriptor->instantiate(descriptor, rate, "", offerQueueDraw ? features : none);
        display =
            static_cast<const LV2_Inline_Display_Interface*>(descriptor->extension_data(inlineDisplayInterfaceUri));
        for (std::size_t port = 0; port < hqPortCount; ++port) controls[port] = defaultValuesOf(hqControls)[port];
        descriptor->connect_port(handle, 0, in.data());
        descriptor->connect_port(handle, 1, out.data());
        descriptor->connect_port(handle, 2, driven.data());
        for (std::uint32_t port = 3; port < hqPortCount; ++port)
            descriptor->connect_port(handle, port, &controls[port]);
        descriptor->activate(handle);
    }
    ~Host() {
        if (handle != nullptr) descriptor->cleanup(handle);
    }
    // `blocks` blocks of a sine swelling and fading, at most `amplitude`.
    void play(int blocks, float amplitude) {
        for (int b = 0; b < blocks; ++b) {
            const float swell = amplitude * (0.75f + 0.25f * std::sin(0.1f * static_cast<float>(played++)));
            for (std::uint32_t n = 0; n < block; ++n, ++phase)
                in[n] = swell * std::sin(0.05f * static_cast<float>(phase % 100000));
            descriptor->run(handle, block);
        }
    }
    float& control(Port port) { return controls[static_cast<std::size_t>(port)]; }

    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_Inline_Display_Interface* display = nullptr;
    LV2_Inline_Display queue{};
    LV2_Feature feature{};
    std::atomic<int> asked{0};
    PortValues controls{};
    std::vector<float> in = std::vector<float>(block), out = std::vector<float>(block),
                       driven = std::vector<float>(block);
    std::uint32_t phase = 0;
    int played = 0;
};

TEST(Threads, InlineDisplayDrawsTheCurveAndTheSignalWhileRunRuns) {
    if (!MIRVANE_INLINE_DISPLAY) GTEST_SKIP() << "built without the inline display (MIRVANE_INLINE_DISPLAY=OFF)";
    const FreshLog log;
    Host host(true);
    ASSERT_NE(host.handle, nullptr);
    ASSERT_NE(host.display, nullptr);
    constexpr std::uint64_t curve = 14;
    host.control(Port::curve) = static_cast<float>(curve);
    host.control(Port::drive) = 12.0f;
    host.control(Port::pre_gain) = 0.0f;

    // Strips of many widths, some limited in height.
    const std::uint32_t sizes[][2] = {{80, 200}, {160, 90}, {37, 1000}, {300, 40}, {1, 1}, {100000, 100000}};
    constexpr int seconds = 2;
    constexpr int blocks = static_cast<int>(seconds * rate / block);
    std::atomic<bool> playing{true};
    std::thread audio([&] {
        host.play(blocks, 0.5f);
        playing = false;
    });
    int rendered = 0;
    while (playing) {
        for (const auto& size : sizes) {
            const LV2_Inline_Display_Image_Surface* s = host.display->render(host.handle, size[0], size[1]);
            ASSERT_NE(s, nullptr);
            const auto width = static_cast<int>(std::min<std::uint32_t>(size[0], 4096));
            const auto height = std::min(static_cast<int>(std::ceil(width * 9.0 / 16.0)) | 1,
                                         static_cast<int>(std::min<std::uint32_t>(size[1], 4096)));
            EXPECT_EQ(s->width, width);
            EXPECT_EQ(s->height, height);
            EXPECT_GE(s->stride, 4 * s->width);
            ++rendered;
        }
    }
    audio.join();
    EXPECT_GT(rendered, 0);
    // At most about 30 pictures a second of audio, and some: it moved.
    EXPECT_GT(host.asked.load(), 10);
    EXPECT_LE(host.asked.load(), 30 * seconds + 1);

    // The curve where the shaper puts it: at the left end of the plot, in the
    // middle and at the right end, within two rows.
    host.play(20, 0.5f);
    const LV2_Inline_Display_Image_Surface* s = host.display->render(host.handle, 240, 1000);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->height, 135);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) colours.insert(pixel(*s, x, y));
    EXPECT_GT(colours.size(), 8u) << "a blank picture";
    CurveBank bank;
    bank.load(curve);
    bank.render(curve);
    const int meterWidth = 10;  // a 24th of the width
    const int plotWidth = s->width - meterWidth - 1;
    for (const float input : {-3.9f, 0.0f, 3.9f}) {
        const int x = static_cast<int>(std::lround((input + 4.0f) / 8.0f * static_cast<float>(plotWidth)));
        const double expected = s->height / 2.0 - static_cast<double>(bank.shaping.lookup(input)) / 3.2 * s->height;
        EXPECT_TRUE(curveNear(*s, x, expected, 2.0)) << "input " << input << ", row " << expected;
    }
    // The span the driven signal swept (within +-2 at +12 dB) tinted, the
    // background's red lifted; nothing beyond.
    const auto tinted = [&](float input) {
        const int x = static_cast<int>(std::lround((input + 4.0f) / 8.0f * static_cast<float>(plotWidth)));
        return ((pixel(*s, x, 2) >> 16) & 0xff) > 60;
    };
    EXPECT_TRUE(tinted(1.0f));
    EXPECT_TRUE(tinted(-1.0f));
    EXPECT_FALSE(tinted(3.9f));

    // In silence with nothing changed, no more pictures are asked for.
    host.play(40, 0.0f);
    const int before = host.asked.load();
    host.play(400, 0.0f);
    EXPECT_EQ(host.asked.load(), before);
    // A curve change asks again.
    host.control(Port::curve) = 3.0f;
    host.play(20, 0.0f);
    EXPECT_EQ(host.asked.load(), before + 1);
}

TEST(Threads, InlineDisplayGivesNoPictureToAHostThatNeverAsksForOne) {
    if (!MIRVANE_INLINE_DISPLAY) GTEST_SKIP() << "built without the inline display (MIRVANE_INLINE_DISPLAY=OFF)";
    const FreshLog log;
    Host host(false);
    ASSERT_NE(host.handle, nullptr);
    ASSERT_NE(host.display, nullptr);
    host.play(40, 0.5f);
    EXPECT_EQ(host.display->render(host.handle, 160, 90), nullptr);
}

}  // namespace
