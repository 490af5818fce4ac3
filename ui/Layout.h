#pragma once

// Where everything sits in the UI's window, at a scale (1 is the size at 96
// dpi), and which part of it a point falls on. A function of the scale and
// the values shown, never of the drawing.
#include <array>
#include <cstddef>

#include "curves/CurvePresets.h"
#include "ports/Ports.h"

struct Rect {
    float x, y, width, height;

    bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    float centreX() const { return x + width / 2; }
    float centreY() const { return y + height / 2; }
};

// The four peaking bands, each with the ports of its frequency, gain and Q.
struct EqBand {
    Port frequency, gain, q;
    const char* mark;  // on its handle
};

constexpr std::array<EqBand, 4> eqBands = {{
    {Port::pre_freq, Port::pre_gain, Port::pre_q, "P"},
    {Port::post1_freq, Port::post1_gain, Port::post1_q, "1"},
    {Port::post2_freq, Port::post2_gain, Port::post2_q, "2"},
    {Port::post3_freq, Port::post3_gain, Port::post3_q, "3"},
}};

// The EQ view's axes: 20 Hz to 20 kHz on a log scale, and this many dB either
// side of 0 (the ports reach 24; the three post bands together more).
constexpr float eqLowest = 20.0f;
constexpr float eqHighest = 20000.0f;
constexpr float eqRangeDb = 30.0f;
// The curve view's axes: the shaper's whole input range, and its output.
constexpr float curveInputSpan = 4.0f;
constexpr float curveOutputSpan = 1.6f;

constexpr std::size_t groupCount = 6;
// The curve picker's grid: curves in rows of this many.
constexpr std::size_t pickerColumns = 6;

struct Layout {
    static constexpr float baseWidth = 960;
    static constexpr float baseHeight = 600;

    float scale = 1;
    float width = baseWidth, height = baseHeight;
    Rect curveView{};
    Rect eqView{};
    Rect eqPlot{};     // within it, where the axes run: clear of the labels, with room for a handle at each edge
    Rect meters{};     // the input and output meters, beside the EQ view
    Rect meterBars{};  // within it, what the levels move: the bars and the peak figures
    Rect inputBar{}, outputBar{};    // the bars, from +6 dBFS at the top to the floor at the bottom
    Rect inputPeak{}, outputPeak{};  // above each, the held peak in dBFS, red after a clip
    Rect bypass{};                   // the bypass button, in the output group's header
    // The HQ edition's quality as a three-way switch in its knob's cell, and
    // the A/B button that flips between the original and the chosen
    // quality, in the drive group's header; all empty without a quality.
    std::size_t qualityRow = mostControls;  // the quality's row of `controls`, or mostControls
    std::array<Rect, qualityCount> qualityOptions{};
    Rect abSwitch{};
    ControlSet controls = originalControls;
    std::array<Rect, groupCount> groups{};   // in the order of groupOrder
    std::array<Rect, mostControls> knobs{};  // by row of `controls`
    Rect picker{};                           // the curve picker, over everything
    std::array<Rect, curvePresetCount> pickerCells{};

    // The knob's dial within its cell.
    float knobRadius() const { return 24 * scale; }
    float dialCentreY(const Rect& knob) const { return knob.y + 46 * scale; }

    // Frequency and gain to a point of the EQ plot, and back.
    float eqX(float frequency) const;
    float eqY(float gainDb) const;
    float eqFrequency(float x) const;
    float eqGain(float y) const;
    // Shaper input and output to a point of the curve view.
    float curveX(float input) const;
    float curveY(float output) const;
};

// The groups in the order a signal passes them, two rows of three.
constexpr std::array<PortGroup, groupCount> groupOrder = {PortGroup::preEq, PortGroup::driveAndShape,
                                                          PortGroup::post1, PortGroup::post2,
                                                          PortGroup::post3, PortGroup::output};

// The layout's scales: a window smaller than the smallest shows part of it;
// at the largest it is 7680 by 4800 pixels, within what X and cairo draw.
constexpr float smallestScale = 0.25f;
constexpr float largestScale = 8.0f;

Layout makeLayout(float scale, ControlSet controls = originalControls);

// The scale at which the layout fills a window of this size best.
float scaleToFit(float width, float height);

// A host's scale factor as the UI opens at it: within 0.5 to 8 (a host that
// passes its dots per inch there gets 8), 1 when it is not a number.
float usableScale(float scale);

// What a point of the window falls on.
struct Hit {
    enum class Kind {
        nothing,
        knob,
        curveView,
        eqHandle,
        pickerCell,
        picker,
        bypass,
        qualityOption,
        abSwitch
    } kind = Kind::nothing;
    std::size_t index = 0;  // the knob's row, the band, the curve, the quality
};

// `values` by port index: the EQ handles sit where their bands are. With the
// picker open, only the picker can be hit.
Hit hitTest(const Layout& layout, const PortValues& values, bool pickerOpen, float x, float y);
