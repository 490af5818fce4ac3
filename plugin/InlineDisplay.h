#pragma once

// The HQ edition's picture in a host's mixer strip (Ardour's inline display):
// the selected curve, the span the driven signal swept over it since the
// last picture, and the output's peak. run notes what changed and says when
// the host should be asked for a new picture, at most about 30 times a
// second and only when something moved; render runs on the host's GUI
// thread while run goes on, and reads only what run publishes lock-free (the
// live levels' ring and a copy of the curve index).
#include <cairo.h>

#include <atomic>
#include <cstdint>

#include "curves/CurveBank.h"
#include "dsp/LiveLevels.h"

class InlineDisplay {
public:
    // Attaches to `levels` as one more reader: they are noted from now on.
    InlineDisplay(LiveLevels& levels, double sampleRate);
    ~InlineDisplay();
    InlineDisplay(const InlineDisplay&) = delete;
    InlineDisplay& operator=(const InlineDisplay&) = delete;

    // run's side, after each block: whether to ask the host to draw.
    bool afterBlock(std::uint64_t curve, std::uint32_t frames);

    struct Image {
        unsigned char* data;
        int width, height, stride;
    };
    // The GUI thread's side: the picture at most `maxWidth` by `maxHeight`,
    // in a surface kept until the size asked for changes; null data when no
    // surface could be made.
    Image render(std::uint32_t maxWidth, std::uint32_t maxHeight);

    // The picture's height for a width: 9/16 of it, odd, as high as allowed.
    static int heightFor(std::uint32_t width, std::uint32_t maxHeight);

private:
    void draw(cairo_t* cr, int width, int height, std::uint64_t curve);

    LiveLevels& levels;
    // run's own: frames since it last asked, and what the picture showed then.
    std::uint32_t askEvery;
    std::uint32_t framesSinceAsk = 0;
    struct Shown {
        std::int32_t peak, lowest, highest;
        bool operator==(const Shown& o) const { return peak == o.peak && lowest == o.lowest && highest == o.highest; }
    };
    static Shown shownOf(const LiveLevels::Latest& latest);
    std::uint64_t askedCurve = ~std::uint64_t{0};
    std::uint64_t askedRecords = 0;
    Shown askedShown{0, 0, 0};
    // Written by run, read by render.
    std::atomic<std::uint64_t> curveShown{0};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "run may not wait");

    // render's own.
    LiveLevels::Reader reader;
    CurveBank bank;
    std::uint64_t bankCurve = ~std::uint64_t{0};
    // The driven span shown, empty (lowest above highest) until one is noted.
    float shownLowest = 1.0f, shownHighest = -1.0f, shownPeak = 0.0f;
    cairo_surface_t* surface = nullptr;
};
