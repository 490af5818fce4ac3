#pragma once

// Draws the whole UI with cairo: the curve view, the EQ view, the meters,
// the knobs in their groups, the bypass button and, when open, the curve
// picker.
#include <cairo.h>

#include <array>
#include <string>

#include "ui/Editor.h"
#include "ui/LiveView.h"
#include "ui/Plots.h"

// sampleRate: the rate the EQ responses are designed at, the host's when it
// says so. live: what the running instance shows, or null without
// instance-access (the meters then stay empty, the span is the settings').
// What the curve view draws over its span, kept between the live updates
// (which then only fill the span and put this over it); drawn again at
// every full paint.
struct CurveLayer {
    CurveLayer() = default;
    ~CurveLayer();
    CurveLayer(const CurveLayer&) = delete;
    CurveLayer& operator=(const CurveLayer&) = delete;

    void draw(const Editor& editor, CurvePlot& curves, float sampleRate, bool swept);

    cairo_surface_t* surface = nullptr;
    double x = 0, y = 0;  // where it sits in the window
    bool swept = false;   // drawn for the signal's span, or for the settings'
};

void paintUi(cairo_t* cr, const Editor& editor, CurvePlot& curves, float sampleRate, const LiveView* live = nullptr,
             CurveLayer* layer = nullptr);

// Where the live parts fall, in whole pixels: what changed on screen when
// the levels changed.
struct LiveGeometry {
    std::array<int, 3> span{};    // shown, left, right
    std::array<int, 8> meters{};  // level, held, clip and the held figure of each
    bool operator==(const LiveGeometry& other) const { return span == other.span && meters == other.meters; }
};
LiveGeometry liveGeometry(const Layout& layout, const LiveView& live);
// The slice of the curve view a change of span from `before` to `after`
// draws again: where the span was and is, or the whole width where either
// is the settings' fill.
Rect spanSlice(const Layout& layout, const LiveGeometry& before, const LiveGeometry& after);

// Only what the signal moves, over a picture paintUi drew: the part of the
// curve view given (where the span was and is), the meters' bars, or both.
void paintLive(cairo_t* cr, const Editor& editor, CurvePlot& curves, float sampleRate, const LiveView& live,
               CurveLayer& layer, const Rect* curvePart, bool meters);

// The pedal MOD's web UI shows for the plug-in (the bundle's modgui, made by
// tools/modgui.cpp): the UI's dials, colours and lettering on a pedal, with
// the controls a player reaches; in CSS pixels at scale 1.
struct PedalKnob {
    Port port;
    const char* label;
    float x, y;  // the dial's centre
};
struct PedalFace {
    static constexpr float dialSize = 64;  // a dial's square
    const char* label;                     // the pedal's name under the brand
    float width, height;
    Rect curveBox, qualityBox;  // the quality's empty on the original
    std::array<PedalKnob, 4> knobs;
    Rect light, footswitch;
};
PedalFace pedalFace(bool hq);
// The pedal without what the web UI puts over it: the dials, the value
// texts, the light and the footswitch.
void paintPedalPanel(cairo_t* cr, const PedalFace& face, double scale);
// One dial at `value`, filling a square of PedalFace::dialSize at `scale`.
void paintPedalDial(cairo_t* cr, const ControlPort& control, float value, double scale);
// The footswitch, lit while the pedal plays, filling a square of `size`.
void paintPedalFootswitch(cairo_t* cr, bool playing, double size);
// The whole pedal at the controls' defaults, as the web UI first shows it.
void paintPedal(cairo_t* cr, const PedalFace& face, double scale);
// The UI's colours that the web UI's own text and lists take, as CSS
// ("#rrggbb"), so that its stylesheet is the painter's palette too.
struct PedalColours {
    std::string text, reading, accent, background, frame;
};
PedalColours pedalColours();
