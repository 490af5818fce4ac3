#include "plugin/InlineDisplay.h"

#include <cmath>

#include "curves/CurvePresets.h"

namespace {

// The UI's colours for the same things (ui/Painter.cpp), so that the strip
// reads as the plug-in's window does.
struct Colour {
    double r, g, b;
};
constexpr Colour background{0.118, 0.129, 0.149};
constexpr Colour grid{0.270, 0.290, 0.330};
constexpr Colour curveColour{1.0, 0.61, 0.24};
constexpr Colour outputColour{0.49, 0.83, 0.57};
constexpr Colour clipColour{0.95, 0.30, 0.27};

void setColour(cairo_t* cr, Colour c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The curve's axes, as the UI's curve view has them: the shaper's input over
// [-4, 4], its output over [-1.6, 1.6].
constexpr float inputSpan = 4.0f;
constexpr float outputSpan = 1.6f;
// The output meter, from -60 to +6 dBFS.
constexpr double meterFloorDb = -60.0, meterTopDb = 6.0;
constexpr double asksPerSecond = 30.0;

// The frames between two requests for a picture; the rates the plug-in
// accepts reach far past what 32 bits count.
std::uint32_t framesBetweenAsks(double sampleRate) {
    const double frames = std::ceil(sampleRate / asksPerSecond);
    constexpr double most = 4294967295.0;
    return frames < 1.0 ? 1u : (frames < most ? static_cast<std::uint32_t>(frames) : 4294967295u);
}

}  // namespace

InlineDisplay::InlineDisplay(LiveLevels& watched, double sampleRate)
    : levels(watched), askEvery(framesBetweenAsks(sampleRate)), reader(watched.attach()) {}

InlineDisplay::~InlineDisplay() {
    levels.detach();
    if (surface != nullptr) cairo_surface_destroy(surface);
}

InlineDisplay::Shown InlineDisplay::shownOf(const LiveLevels::Latest& latest) {
    // What a picture would show differently: the peak to half a dB above the
    // meter's floor, the span's ends to a 64th of the input (a pixel of a
    // wide strip). A tail dying away under the floor is no change.
    const auto peakDb = latest.outputPeak > 0.0f ? 20.0 * std::log10(static_cast<double>(latest.outputPeak)) : -1e9;
    const auto step = [](double value, double scale, double lowest, double highest) {
        return static_cast<std::int32_t>(std::lround(std::fmax(lowest, std::fmin(highest, value)) * scale));
    };
    return Shown{step(peakDb, 2.0, meterFloorDb - 1.0, meterTopDb + 1.0),
                 step(latest.drivenLowest, 64.0, -inputSpan - 1.0, inputSpan + 1.0),
                 step(latest.drivenHighest, 64.0, -inputSpan - 1.0, inputSpan + 1.0)};
}

bool InlineDisplay::afterBlock(std::uint64_t curve, std::uint32_t frames) {
    framesSinceAsk = framesSinceAsk + frames < askEvery ? framesSinceAsk + frames : askEvery;
    if (framesSinceAsk < askEvery) return false;
    const LiveLevels::Latest latest = levels.latest();
    const Shown now = shownOf(latest);
    const bool moved = latest.records != askedRecords && !(now == askedShown);
    if (!moved && curve == askedCurve) return false;
    curveShown.store(curve, std::memory_order_relaxed);
    askedCurve = curve;
    askedRecords = latest.records;
    askedShown = now;
    framesSinceAsk = 0;
    return true;
}

int InlineDisplay::heightFor(std::uint32_t width, std::uint32_t maxHeight) {
    const auto height = static_cast<std::uint32_t>(std::ceil(static_cast<double>(width) * 9.0 / 16.0)) | 1u;
    return static_cast<int>(height < maxHeight ? height : maxHeight);
}

InlineDisplay::Image InlineDisplay::render(std::uint32_t maxWidth, std::uint32_t maxHeight) {
    // Far past any strip; keeps the sizes within cairo's and an int's.
    constexpr std::uint32_t largest = 4096;
    const int width = static_cast<int>(maxWidth < largest ? maxWidth : largest);
    const int height = heightFor(static_cast<std::uint32_t>(width), maxHeight < largest ? maxHeight : largest);
    if (width < 1 || height < 1) return Image{nullptr, 0, 0, 0};
    if (surface != nullptr &&
        (cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height)) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (surface == nullptr) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
            return Image{nullptr, 0, 0, 0};
        }
    }
    cairo_t* cr = cairo_create(surface);
    draw(cr, width, height, curveShown.load(std::memory_order_relaxed));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return Image{cairo_image_surface_get_data(surface), width, height, cairo_image_surface_get_stride(surface)};
}

void InlineDisplay::draw(cairo_t* cr, int width, int height, std::uint64_t curve) {
    const std::size_t index = curve < curvePresetCount ? static_cast<std::size_t>(curve) : curvePresetCount - 1;
    if (index != bankCurve) {
        bank.load(index);
        bank.render(index);
        bankCurve = index;
    }
    // What the signal did since the last picture; with nothing new (the
    // transport stopped, a redraw for a resize), what it showed before.
    const LiveLevels::Taken taken = levels.read(reader);
    if (taken.records > 0) {
        shownLowest = taken.drivenLowest;
        shownHighest = taken.drivenHighest;
        shownPeak = taken.outputPeak;
    }

    const double w = width, h = height;
    const double meterWidth = std::fmax(3.0, std::round(w / 24.0));
    const double plotWidth = w - meterWidth - 1.0;
    auto xOf = [&](double input) { return (input + inputSpan) / (2.0 * inputSpan) * plotWidth; };
    auto yOf = [&](double output) { return h / 2.0 - output / (2.0 * outputSpan) * h; };

    setColour(cr, background);
    cairo_paint(cr);

    if (shownLowest <= shownHighest) {
        const double x0 = xOf(std::fmax(shownLowest, -inputSpan)), x1 = xOf(std::fmin(shownHighest, inputSpan));
        setColour(cr, curveColour, 0.30);
        cairo_rectangle(cr, x0, 0, std::fmax(x1 - x0, 1.0), h);
        cairo_fill(cr);
    }

    cairo_set_line_width(cr, 1.0);
    setColour(cr, grid);
    cairo_move_to(cr, 0, std::round(yOf(0)) + 0.5);
    cairo_line_to(cr, plotWidth, std::round(yOf(0)) + 0.5);
    cairo_move_to(cr, std::round(xOf(0)) + 0.5, 0);
    cairo_line_to(cr, std::round(xOf(0)) + 0.5, h);
    cairo_stroke(cr);

    // One point a column, through the shaper's own lookup.
    const int points = static_cast<int>(plotWidth) + 1;
    for (int k = 0; k < points; ++k) {
        const float input = -inputSpan + 2.0f * inputSpan * static_cast<float>(k) / static_cast<float>(points - 1);
        const double y = yOf(std::fmax(-outputSpan, std::fmin(outputSpan, bank.shaping.lookup(input))));
        if (k == 0) {
            cairo_move_to(cr, xOf(input), y);
        } else {
            cairo_line_to(cr, xOf(input), y);
        }
    }
    setColour(cr, curveColour);
    cairo_set_line_width(cr, h > 60 ? 2.0 : 1.5);
    cairo_stroke(cr);

    // The output's peak since the last picture, red past full scale.
    const double db = shownPeak > 0.0f ? 20.0 * std::log10(static_cast<double>(shownPeak)) : meterFloorDb;
    const double fill = std::fmax(0.0, std::fmin(1.0, (db - meterFloorDb) / (meterTopDb - meterFloorDb)));
    const double meterX = w - meterWidth;
    setColour(cr, grid);
    cairo_rectangle(cr, meterX, 0, meterWidth, h);
    cairo_fill(cr);
    setColour(cr, db > 0.0 ? clipColour : outputColour);
    cairo_rectangle(cr, meterX, h * (1.0 - fill), meterWidth, h * fill);
    cairo_fill(cr);
}
