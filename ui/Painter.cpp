/*
 * Draws the plug-in window and the pedal's face with cairo. paintUi repaints the whole window: it
 * refreshes the CurveLayer, then paints the curve view, the EQ, the meters, the knob groups and,
 * on top, either a knob's description or the curve picker. paintLive repaints just the parts that
 * follow the signal over such a frame, reusing the layer for the lines that depend on settings
 * alone. liveGeometry and spanSlice work out, in pixels, which part of the curve view has to
 * change. The pedal functions draw in a face's own units and scale them to the target.
 */
#include "ui/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/HqPedal.h"
#include "dsp/Numbers.h"
#include "ui/Control.h"

namespace {

// Channels run from 0 to 1 as cairo takes them; cssColour turns the same values into 0 to 255.
struct Colour {
    double r, g, b;
};

constexpr Colour background{0.118, 0.129, 0.149};
constexpr Colour panel{0.165, 0.180, 0.208};
constexpr Colour frame{0.235, 0.255, 0.290};
constexpr Colour grid{0.270, 0.290, 0.330};
constexpr Colour text{0.85, 0.87, 0.89};
constexpr Colour dimText{0.66, 0.69, 0.73};
constexpr Colour readingColour{0.80, 0.82, 0.85};  // a knob's value: read at a glance
constexpr Colour curveColour{1.0, 0.61, 0.24};
constexpr Colour preColour{1.0, 0.80, 0.40};
constexpr Colour postColour{0.37, 0.69, 1.0};
constexpr Colour outputColour{0.49, 0.83, 0.57};
constexpr Colour hotColour{1.0, 0.78, 0.30};
constexpr Colour clipColour{0.95, 0.30, 0.27};

// An odd count puts a sample exactly on input 0: of 401 points, k = 200 is halfway, so a kink or
// step at the origin is drawn where it belongs.
constexpr std::size_t transferPoints = 401;
constexpr std::size_t thumbnailPoints = 81;
constexpr std::size_t responsePoints = 241;

// Sets the source for the next fill, stroke or text. It stays in force until replaced, so each
// shape sets its own before painting.
void setColour(cairo_t* cr, Colour c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Groups other than the three named share the post-EQ colour.
Colour groupColour(PortGroup group) {
    switch (group) {
        case PortGroup::preEq: return preColour;
        case PortGroup::driveAndShape: return curveColour;
        case PortGroup::output: return outputColour;
        default: return postColour;
    }
}

// Leaves a path for the caller to fill, stroke or clip. With y pointing down cairo's angles run
// clockwise, so the arcs go top right, bottom right, bottom left, top left, and cairo joins each
// to the next with a straight side. The new sub-path stops a line being drawn from an earlier
// current point.
void roundedRectangle(cairo_t* cr, const Rect& r, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0, pi / 2);
    cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, pi / 2, pi);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// A rounded box filled and outlined, a line of 1 at the scale.
void outlinedBox(cairo_t* cr, const Rect& r, double radius, Colour fill, double fillAlpha, Colour outline,
                 float scale) {
    roundedRectangle(cr, r, radius);
    setColour(cr, fill, fillAlpha);
    // Keeps the path, which the stroke below needs for the outline.
    cairo_fill_preserve(cr);
    setColour(cr, outline);
    cairo_set_line_width(cr, 1 * scale);
    cairo_stroke(cr);
}

void fillPanel(cairo_t* cr, const Rect& r, float scale) { outlinedBox(cr, r, 6 * scale, panel, 1.0, frame, scale); }

// A plot's panel, then drawing clipped to it until the caller's cairo_restore.
void beginView(cairo_t* cr, const Rect& view, float scale) {
    // Painted before the clip is set: half of the outline's width lies outside the same rounded
    // path and would be cut off otherwise.
    fillPanel(cr, view, scale);
    cairo_save(cr);
    roundedRectangle(cr, view, 6 * scale);
    cairo_clip(cr);
}

enum class Align { left, centre, right };

// `y` is the baseline and `x` the left end, middle or right end of the text's advance: at x = 100
// with an advance of 40, centre starts at 80 and right at 60. The current path is dropped at the
// end, so a caller must fill or stroke its own path before drawing text.
void drawText(cairo_t* cr, const std::string& s, double x, double y, double size, Align align, bool bold = false) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    double left = x;
    if (align == Align::centre) left = x - extents.x_advance / 2;
    if (align == Align::right) left = x - extents.x_advance;
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, s.c_str());
    // show_text leaves a current point, which the next arc would join.
    cairo_new_path(cr);
}

float valueOf(const Editor& editor, Port port) { return editor.value(port); }

// The font size at which `s` fits `width`, `size` at most: a long curve name
// reads smaller rather than cut.
double fittedSize(cairo_t* cr, const std::string& s, double size, double width) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    return extents.x_advance > width && extents.x_advance > 0 ? size * width / extents.x_advance : size;
}

// Everything of the curve view over its span: the settings' full scale as an
// outline where the signal's span is shown, the axes, the transfer, the text.
void paintCurveLines(cairo_t* cr, const Editor& editor, CurvePlot& curves, const DriveSpan& span, bool swept) {
    const Layout& l = editor.layout();
    const float s = l.scale;
    const Rect& view = l.curveView;
    if (swept) {
        // The span is cut to the plotted input range. One wholly outside that range leaves x1 at
        // or below x0 and gets no outline.
        const double x0 = l.curveX(std::max(span.low, -curveInputSpan)),
                     x1 = l.curveX(std::min(span.high, curveInputSpan));
        if (x1 > x0) {
            setColour(cr, curveColour, 0.45);
            cairo_set_line_width(cr, 1 * s);
            // Inset by half a line at the sides so the stroke ends exactly on x0 and x1. The top
            // and bottom edges lie 2 units outside the view, where they are clipped, which leaves
            // two upright lines.
            cairo_rectangle(cr, x0 + 0.5 * s, view.y - 2 * s, x1 - x0 - 1 * s, view.height + 4 * s);
            cairo_stroke(cr);
        }
    }

    // Axes and the unit lines.
    cairo_set_line_width(cr, 1 * s);
    setColour(cr, grid);
    cairo_move_to(cr, view.x, l.curveY(0));
    cairo_line_to(cr, view.x + view.width, l.curveY(0));
    cairo_move_to(cr, l.curveX(0), view.y);
    cairo_line_to(cr, l.curveX(0), view.y + view.height);
    cairo_stroke(cr);
    const double dashes[] = {3 * s, 3 * s};
    cairo_set_dash(cr, dashes, 2, 0);
    // Dashed lines at an input and an output of -1 and +1, gathered into one path and stroked
    // together.
    for (const float unit : {-1.0f, 1.0f}) {
        cairo_move_to(cr, view.x, l.curveY(unit));
        cairo_line_to(cr, view.x + view.width, l.curveY(unit));
        cairo_move_to(cr, l.curveX(unit), view.y);
        cairo_line_to(cr, l.curveX(unit), view.y + view.height);
    }
    cairo_stroke(cr);
    // Back to solid, or the transfer below would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);

    // The transfer, as the shaper applies it.
    const std::uint64_t index = curveIndexFromPort(valueOf(editor, Port::curve));
    const std::vector<float> shaped = curves.transfer(index, transferPoints);
    for (std::size_t k = 0; k < shaped.size(); ++k) {
        // Spreads k evenly from -curveInputSpan at 0 to +curveInputSpan at 400. The values in
        // `shaped` have to be sampled at these same inputs, or the curve would be stretched
        // against the axes.
        const float input = -curveInputSpan + 2 * curveInputSpan * static_cast<float>(k) / (transferPoints - 1);
        if (k == 0) {
            cairo_move_to(cr, l.curveX(input), l.curveY(shaped[k]));
        } else {
            cairo_line_to(cr, l.curveX(input), l.curveY(shaped[k]));
        }
    }
    setColour(cr, curveColour);
    cairo_set_line_width(cr, 2.2 * s);
    cairo_stroke(cr);

    // The texts come after the curve so that it does not run over them.
    setColour(cr, text);
    drawText(cr, valueText(controlPort(Port::curve), valueOf(editor, Port::curve)), view.x + 10 * s, view.y + 20 * s,
             14 * s, Align::left, true);
    setColour(cr, dimText);
    drawText(cr, "click to choose a curve", view.x + view.width - 10 * s, view.y + view.height - 10 * s, 10.5 * s,
             Align::right);
    drawText(cr,
             swept ? "filled: what the signal swept; outline: full scale" : "shaded: full scale after drive and bias",
             view.x + 10 * s, view.y + 36 * s, 10 * s, Align::left);
}

// The span of the shaper's input a full-scale input reaches.
DriveSpan settingsSpan(const Editor& editor, float sampleRate) {
    return driveSpan(valueOf(editor, Port::drive), valueOf(editor, Port::bias), valueOf(editor, Port::pre_freq),
                     valueOf(editor, Port::pre_q), valueOf(editor, Port::pre_gain), sampleRate);
}

// Works from back to front: the panel, the translucent bands, then the lines, either from the
// layer or drawn afresh. The bands follow the signal and so are painted each time; the lines are
// the part worth keeping. The layer's lines are taken as they are, so whoever passes one must have
// redrawn it since the last change of settings or layout.
void paintCurveView(cairo_t* cr, const Editor& editor, CurvePlot& curves, float sampleRate, const LiveView* live,
                    CurveLayer* layer) {
    const Layout& l = editor.layout();
    const float s = l.scale;
    const Rect& view = l.curveView;
    beginView(cr, view, s);

    const DriveSpan span = settingsSpan(editor, sampleRate);
    // Fills the full height of the view between two inputs, cut to the plotted range; nothing is
    // drawn if that leaves no width.
    auto band = [&](float low, float high, double alpha) {
        const double x0 = l.curveX(std::max(low, -curveInputSpan)), x1 = l.curveX(std::min(high, curveInputSpan));
        if (x1 <= x0) return;
        cairo_rectangle(cr, x0, view.y, x1 - x0, view.height);
        setColour(cr, curveColour, alpha);
        cairo_fill(cr);
    };
    // What the signal swept, filled, with the settings' full scale as an
    // outline; without the signal, the settings' span filled.
    float sweptLow = 0, sweptHigh = 0;
    // The two ends are used only where span() returned true. Without live data the view falls back
    // to the settings' span.
    const bool swept = live != nullptr && live->span(sweptLow, sweptHigh);
    if (swept) {
        // At least 0.01 of input wide, so a signal resting at one value still shows: low = high =
        // 0 is drawn from 0 to 0.01.
        band(sweptLow, std::max(sweptHigh, sweptLow + 0.01f), 0.30);
    } else {
        // Both bands are translucent and add up where they overlap: 1 - 0.93 * 0.84, or about 0.22
        // of the colour, against 0.07 where the boosted span reaches further.
        band(span.boostedLow, span.boostedHigh, 0.07);
        band(span.low, span.high, 0.16);
    }
    // The outline and the bottom text differ with `swept`, so a layer drawn for the other state is
    // passed over. A layer without a surface, as after a failed draw, also ends in direct drawing.
    if (layer != nullptr && layer->surface != nullptr && layer->swept == swept) {
        cairo_set_source_surface(cr, layer->surface, layer->x, layer->y);
        cairo_paint(cr);
    } else {
        paintCurveLines(cr, editor, curves, span, swept);
    }
    // Ends the clip that beginView set.
    cairo_restore(cr);
}

// Uses two nested clips: the view's panel from beginView, and within it a band around the plot for
// the curves and handles. The grid and its labels are painted before the inner clip and the legend
// after it, so neither is cut by it.
void paintEqView(cairo_t* cr, const Editor& editor, float sampleRate) {
    const Layout& l = editor.layout();
    const float s = l.scale;
    const Rect& view = l.eqView;
    beginView(cr, view, s);

    const Rect& plotArea = l.eqPlot;
    cairo_set_line_width(cr, 1 * s);
    setColour(cr, grid);
    // Paired by index with frequencyLabels below: both need the same length and order.
    constexpr float labelled[] = {20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f};
    const char* frequencyLabels[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    for (const float f : labelled) {
        cairo_move_to(cr, l.eqX(f), plotArea.y);
        cairo_line_to(cr, l.eqX(f), plotArea.y + plotArea.height);
    }
    for (const float g : {-24.0f, -12.0f, 0.0f, 12.0f, 24.0f}) {
        cairo_move_to(cr, plotArea.x, l.eqY(g));
        cairo_line_to(cr, plotArea.x + plotArea.width, l.eqY(g));
    }
    cairo_stroke(cr);
    setColour(cr, dimText);
    for (std::size_t i = 0; i < std::size(labelled); ++i) {
        // The first label starts at its line and the last ends at its line, so neither sticks out
        // past the outermost grid lines.
        const Align align = i == 0 ? Align::left : (i + 1 == std::size(labelled) ? Align::right : Align::centre);
        drawText(cr, frequencyLabels[i], l.eqX(labelled[i]), view.y + view.height - 6 * s, 10 * s, align);
    }
    // Negative numbers bring their own sign from to_string; only the plus has to be added.
    for (const float g : {-24.0f, -12.0f, 0.0f, 12.0f, 24.0f})
        drawText(cr, (g > 0 ? "+" : "") + std::to_string(static_cast<int>(g)) + " dB", plotArea.x - 12 * s,
                 l.eqY(g) + 3.5 * s, 10 * s, Align::right);
    // The curves stay in the plot, under the legend.
    cairo_save(cr);
    // The margin of 12 units above and below shows a handle whole even with its centre on the
    // plot's edge: a dragged one reaches 10 plus half its 1.5 outline, 10.75 units.
    cairo_rectangle(cr, view.x, plotArea.y - 12 * s, view.width, plotArea.height + 24 * s);
    cairo_clip(cr);

    // One set of frequencies for all the bands, so that their responses can be summed point by
    // point.
    const std::vector<float> frequencies = eqFrequencies(responsePoints);
    std::vector<float> postSum(frequencies.size(), 0.0f);
    // Draws a response as one line. It must have no more points than `frequencies`, since the two
    // are read by the same index.
    auto plot = [&](const std::vector<float>& response, Colour c, double alpha, double width) {
        for (std::size_t k = 0; k < response.size(); ++k) {
            if (k == 0) {
                cairo_move_to(cr, l.eqX(frequencies[k]), l.eqY(response[k]));
            } else {
                cairo_line_to(cr, l.eqX(frequencies[k]), l.eqY(response[k]));
            }
        }
        setColour(cr, c, alpha);
        cairo_set_line_width(cr, width * s);
        cairo_stroke(cr);
    };
    for (std::size_t b = 0; b < eqBands.size(); ++b) {
        const EqBand& band = eqBands[b];
        const std::vector<float> response = bandResponseDb(valueOf(editor, band.frequency), valueOf(editor, band.q),
                                                           valueOf(editor, band.gain), sampleRate, frequencies);
        // Band 0 is the one before the shaper. It is drawn on its own and left out of the sum,
        // because the shaper lies between it and the others.
        if (b == 0) {
            plot(response, preColour, 0.95, 1.8);
        } else {
            plot(response, postColour, 0.45, 1.2);
            // At a frequency where two bands give +6 and -2 dB, the sum reads +4 dB.
            for (std::size_t k = 0; k < response.size(); ++k) postSum[k] += response[k];
        }
    }
    // The three bands after the shaper run in series: their responses add in dB.
    plot(postSum, postColour, 1.0, 2.4);

    // A second pass, so that the handles lie over all the curves. A handle sits at its band's own
    // frequency and gain, not on the summed curve.
    for (std::size_t b = 0; b < eqBands.size(); ++b) {
        const EqBand& band = eqBands[b];
        const double x = l.eqX(valueOf(editor, band.frequency)), y = l.eqY(valueOf(editor, band.gain));
        // draggedBand() equals eqBands.size() when no band is dragged, so it then matches no index
        // here.
        const bool dragged = editor.draggedBand() == b;
        cairo_arc(cr, x, y, (dragged ? 10 : 8) * s, 0, 2 * pi);
        setColour(cr, b == 0 ? preColour : postColour, dragged ? 1.0 : 0.85);
        cairo_fill_preserve(cr);
        setColour(cr, background);
        cairo_set_line_width(cr, 1.5 * s);
        cairo_stroke(cr);
        setColour(cr, background);
        drawText(cr, band.mark, x, y + 4 * s, 11 * s, Align::centre, true);
        if (dragged) {
            setColour(cr, text);
            const std::string readout = valueText(controlPort(band.frequency), valueOf(editor, band.frequency)) + "  " +
                                        valueText(controlPort(band.gain), valueOf(editor, band.gain)) + "  Q " +
                                        valueText(controlPort(band.q), valueOf(editor, band.q));
            drawText(cr, readout, view.x + view.width - 10 * s, view.y + 20 * s, 12 * s, Align::right, true);
        }
    }
    // Lifts the plot's clip for the legend; the view's own clip still holds.
    cairo_restore(cr);
    setColour(cr, preColour);
    drawText(cr, "pre-EQ", view.x + 10 * s, view.y + 20 * s, 11 * s, Align::left, true);
    setColour(cr, postColour);
    drawText(cr, "post-EQ, 3 bands and their sum", view.x + 62 * s, view.y + 20 * s, 11 * s, Align::left, true);
    // The hint is shown only while nothing is dragged, as the dragged band's readout uses the same
    // corner.
    if (editor.draggedBand() == eqBands.size()) {
        setColour(cr, dimText);
        drawText(cr, "drag a handle: frequency and gain; wheel: Q", view.x + view.width - 10 * s, view.y + 20 * s,
                 10.5 * s, Align::right);
    }
    cairo_restore(cr);
}

// The meters' scale, from the floor at the bottom to +6 dBFS at the top.
constexpr float meterTopDb = 6.0f;
// Linear in dB: the floor gives the bottom of the bar, +6 the top, and values beyond either end
// stay at that end. Both meters take their heights from the input bar, so the layout must give the
// output bar the same y and height.
double meterY(const Layout& l, float db) {
    const float d = std::clamp(db, LiveView::floorDb, meterTopDb);
    const double top = l.inputBar.y, bottom = l.inputBar.y + l.inputBar.height;
    return bottom - (bottom - top) * static_cast<double>((d - LiveView::floorDb) / (meterTopDb - LiveView::floorDb));
}
constexpr float scaleMarksDb[] = {6, 0, -6, -12, -24, -36, -48};

// A held peak as its figure: dBFS to a tenth, or "-inf" for nothing.
std::string peakFigure(const LiveView::Meter& meter) {
    if (!(meter.heldDb > LiveView::floorDb)) return "-inf";
    // Rounded first: a peak just under full scale reads 0.0, not -0.0.
    const double tenths = std::round(10.0 * static_cast<double>(meter.heldDb));
    char figure[16];
    // The "0.0" format has no conversion, and snprintf then ignores the extra argument. Other
    // values get their sign from the format.
    std::snprintf(figure, sizeof figure, tenths == 0 ? "0.0" : "%+.1f", tenths / 10.0);
    return figure;
}

// The bars of the input and output meters, in dBFS from the floor to +6,
// with the peak held as a mark and as a figure above the bar, whose box
// turns red for a second after a peak above 0 dBFS, and 0 dBFS marked
// across: all within the layout's meterBars, over the panel.
void paintMeterBars(cairo_t* cr, const Layout& l, const LiveView* live) {
    const float s = l.scale;
    cairo_rectangle(cr, l.meterBars.x, l.meterBars.y, l.meterBars.width, l.meterBars.height);
    setColour(cr, panel);
    cairo_fill(cr);
    const Rect* bars[2] = {&l.inputBar, &l.outputBar};
    const Rect* figures[2] = {&l.inputPeak, &l.outputPeak};
    for (int m = 0; m < 2; ++m) {
        const Rect& bar = *bars[m];
        const double bottom = bar.y + bar.height;
        cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
        setColour(cr, background);
        cairo_fill(cr);
        // Stays null without live data: the bar is then empty and its figure reads "--".
        const LiveView::Meter* meter = live == nullptr ? nullptr : (m == 0 ? &live->input() : &live->output());
        const bool clipped = meter != nullptr && meter->clipped;
        outlinedBox(cr, *figures[m], 3 * s, clipped ? clipColour : background, 1.0, clipped ? clipColour : frame, s);
        setColour(cr, clipped ? text : (meter == nullptr ? dimText : readingColour));
        drawText(cr, meter == nullptr ? "--" : peakFigure(*meter), figures[m]->centreX(), figures[m]->y + 13 * s,
                 10.5 * s, Align::centre, clipped);
        // By now the empty bar and its figure box are painted, so a meter without data still has
        // its frame.
        if (meter == nullptr) continue;
        if (meter->levelDb > LiveView::floorDb) {
            const double y = meterY(l, meter->levelDb);
            cairo_rectangle(cr, bar.x, y, bar.width, bottom - y);
            // Above 0 is red and above -6 up to and including 0 is the hot colour; exactly -6 is
            // still the normal one. The whole bar takes the colour of its level.
            setColour(cr, meter->levelDb > 0 ? clipColour : (meter->levelDb > -6 ? hotColour : outputColour));
            cairo_fill(cr);
        }
        // The mark is centred on the held level, 1 unit to either side, and painted after the bar
        // so that it stays visible where the two meet.
        if (meter->heldDb > LiveView::floorDb) {
            const double y = meterY(l, meter->heldDb);
            cairo_rectangle(cr, bar.x, y - 1 * s, bar.width, 2 * s);
            setColour(cr, meter->heldDb > 0 ? clipColour : text);
            cairo_fill(cr);
        }
    }
    // 0 dBFS across both.
    setColour(cr, text, 0.6);
    // Overhangs the bars by 2 units at each side, hence the 4 added to the width.
    cairo_rectangle(cr, l.inputBar.x - 2 * s, meterY(l, 0.0f) - 0.5 * s,
                    l.outputBar.x + l.outputBar.width - l.inputBar.x + 4 * s, 1 * s);
    cairo_fill(cr);
}

// The meters' panel: the dB scale and the labels, then the bars.
void paintMeters(cairo_t* cr, const Layout& l, const LiveView* live) {
    const float s = l.scale;
    const Rect& view = l.meters;
    beginView(cr, view, s);
    // Left of the bars' region, which the live redraws fill.
    const double scaleRight = l.meterBars.x - 4 * s;
    cairo_set_line_width(cr, 1 * s);
    for (const float db : scaleMarksDb) {
        const double y = meterY(l, db);
        setColour(cr, grid);
        // The half pixel centres the tick on a pixel row, so at a scale of 1 it is sharp instead
        // of spread over two rows. It ends at scaleRight + 4 units, which is exactly the left edge
        // of meterBars.
        cairo_move_to(cr, scaleRight + 1 * s, std::round(y) + 0.5);
        cairo_line_to(cr, scaleRight + 4 * s, std::round(y) + 0.5);
        cairo_stroke(cr);
        setColour(cr, db == 0 ? text : dimText);
        drawText(cr, db > 0 ? "+" + std::to_string(static_cast<int>(db)) : std::to_string(static_cast<int>(db)),
                 scaleRight, y + 3.5 * s, 9.5 * s, Align::right);
    }
    setColour(cr, dimText);
    drawText(cr, "dB", scaleRight, l.inputBar.y + l.inputBar.height + 16 * s, 9.5 * s, Align::right);
    setColour(cr, text);
    drawText(cr, "in", l.inputBar.centreX(), l.inputBar.y + l.inputBar.height + 16 * s, 11 * s, Align::centre);
    drawText(cr, "out", l.outputBar.centreX(), l.inputBar.y + l.inputBar.height + 16 * s, 11 * s, Align::centre);
    paintMeterBars(cr, l, live);
    // After the bars, whose fill would cover the text.
    if (live == nullptr) {
        setColour(cr, dimText);
        drawText(cr, "no level", (l.inputBar.x + l.outputBar.x + l.outputBar.width) / 2,
                 l.inputBar.y + l.inputBar.height / 2, 9.5 * s, Align::centre);
    }
    cairo_restore(cr);
}

// The hovered knob's description in a box below it, or above where the
// window ends: the port's comment, in lines of whole words.
void paintDescription(cairo_t* cr, const Editor& editor) {
    const Hit hit = editor.hovered();
    if (hit.kind != Hit::Kind::knob || editor.entryOpen()) return;
    const Layout& l = editor.layout();
    const float s = l.scale;
    const Rect& knob = l.knobs[hit.index];
    const double size = 10.5 * s, width = 230 * s, line = 14 * s;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    // Starts with one empty line, so that back() is valid from the first word on.
    std::vector<std::string> lines(1);
    std::string word;
    // The added space ends the last word; the loop stores a word only when it meets a space.
    const std::string description = std::string(l.controls[hit.index].description) + " ";
    for (const char c : description) {
        if (c != ' ') {
            word += c;
            continue;
        }
        const std::string longer = lines.back().empty() ? word : lines.back() + " " + word;
        cairo_text_extents_t extents;
        cairo_text_extents(cr, longer.c_str(), &extents);
        // The 16 units are the padding of 8 at each side. A word too wide for a line still goes
        // onto an empty one, as words are not split, and no blank line is left before it.
        if (extents.x_advance > width - 16 * s && !lines.back().empty()) {
            lines.push_back(word);
        } else {
            lines.back() = longer;
        }
        word.clear();
    }
    // At a scale of 1, three lines make 3 * 14 + 10 = 52.
    const double height = static_cast<double>(lines.size()) * line + 10 * s;
    double x = knob.centreX() - width / 2, y = knob.y + knob.height - 6 * s;
    // Below the knob unless that would come within 4 units of the window's bottom. On either side
    // the box overlaps the knob's cell by 6 units.
    if (y + height > l.height - 4 * s) y = knob.y - height + 6 * s;
    // std::clamp needs its lower bound to be no greater than its upper one, so the window has to
    // be at least 230 + 8 = 238 units wide.
    x = std::clamp(x, 4.0 * s, l.width - width - 4 * s);
    const Rect box{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
    outlinedBox(cr, box, 4 * s, background, 0.96, groupColour(l.controls[hit.index].group), s);
    setColour(cr, text);
    for (std::size_t k = 0; k < lines.size(); ++k)
        drawText(cr, lines[k], x + 8 * s, y + 4 * s + line * static_cast<double>(k + 1) - 3 * s, size, Align::left);
}

// The bypassed state outranks the hover: once on, the button looks the same with or without the
// pointer over it.
void paintBypass(cairo_t* cr, const Editor& editor) {
    const Layout& l = editor.layout();
    const float s = l.scale;
    const bool on = editor.bypassed();
    const bool hovered = editor.hovered().kind == Hit::Kind::bypass;
    outlinedBox(cr, l.bypass, 4 * s, on ? outputColour : (hovered ? frame : background), 1.0, on ? outputColour : frame,
                s);
    setColour(cr, on ? background : dimText);
    drawText(cr, on ? "bypassed" : "bypass", l.bypass.centreX(), l.bypass.y + 12 * s, 10 * s, Align::centre, on);
}

// A knob's dial, its track lit from the origin to the value in its group's
// colour, centred at (cx, cy), 24 units of `s` in radius.
void paintDialAt(cairo_t* cr, const ControlPort& control, float value, double cx, double cy, double s, bool lit) {
    const double radius = 24 * s;
    // Angles run clockwise from the right, so the track starts at 135 degrees, lower left, and
    // turns 270 to the lower right, with its gap at the bottom. A position of 0.5 is 0.75 pi +
    // 0.75 pi = 1.5 pi, straight up.
    constexpr double start = 0.75 * pi, travel = 1.5 * pi;
    const double position = knobPosition(control, value);
    // A control with 0 inside its range grows from 0, any other from its minimum.
    const double origin = control.minimum < 0 && control.maximum > 0 ? knobPosition(control, 0.0f) : 0.0;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 4 * s);
    setColour(cr, frame);
    cairo_arc(cr, cx, cy, radius, start, start + travel);
    cairo_stroke(cr);
    setColour(cr, groupColour(control.group));
    // Ordered so that the arc runs forwards on either side of the origin: with the origin at 0.5
    // and the value at 0.25, it is lit from 0.25 to 0.5. Given an end before its start, cairo
    // would go round the rest of the circle.
    const double from = start + travel * std::min(origin, position), to = start + travel * std::max(origin, position);
    // At the origin the lit part has no length; the sliver of 0.001 radians gives the round caps
    // something to draw, so a dot remains.
    cairo_arc(cr, cx, cy, radius, from, std::max(to, from + 0.001));
    cairo_stroke(cr);

    cairo_arc(cr, cx, cy, radius - 7 * s, 0, 2 * pi);
    setColour(cr, lit ? frame : background);
    cairo_fill(cr);
    const double angle = start + travel * position;
    // The pointer runs from 24 - 18 = 6 to 24 - 8 = 16 units from the centre, just inside the
    // disc's radius of 17.
    cairo_move_to(cr, cx + std::cos(angle) * (radius - 18 * s), cy + std::sin(angle) * (radius - 18 * s));
    cairo_line_to(cr, cx + std::cos(angle) * (radius - 8 * s), cy + std::sin(angle) * (radius - 8 * s));
    setColour(cr, text);
    cairo_set_line_width(cr, 2.5 * s);
    cairo_stroke(cr);
    // Back to cairo's default, as the context is not saved here and later lines would get round
    // ends.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// `entry` is null unless this knob's value is being typed; the typed text then takes the place of
// the reading and the function ends early. The dial goes on showing `value`, not the text being
// typed.
void paintKnob(cairo_t* cr, const Layout& l, std::size_t row, float value, bool dragged, bool hovered,
               const std::string& reading, const std::string* entry) {
    const ControlPort& control = l.controls[row];
    const Rect& cell = l.knobs[row];
    const float s = l.scale;
    const double cx = cell.centreX(), cy = l.dialCentreY(cell);
    const Colour accent = groupColour(control.group);

    setColour(cr, text);
    drawText(cr, shortName(control), cx, cell.y + 12 * s, 12 * s, Align::centre, true);
    paintDialAt(cr, control, value, cx, cy, s, dragged || hovered);

    setColour(cr, dragged ? text : readingColour);
    if (entry != nullptr) {
        // The typed entry, in place of the reading.
        outlinedBox(cr, Rect{cell.x + 4 * s, cell.y + 84 * s, cell.width - 8 * s, 17 * s}, 3 * s, frame, 1.0, accent,
                    s);
        setColour(cr, text);
        drawText(cr, *entry + "|", cx, cell.y + 97 * s, 12 * s, Align::centre, true);
        return;
    }
    const double size = (dragged ? 13 : 12) * s, room = cell.width - 4 * s;
    const double fitted = fittedSize(cr, reading, size, room);
    const std::size_t space = reading.find(' ');
    // With size 12 the limit is 10.2: a reading that would have to shrink to 9 is split at its
    // first space, so "3 Long name" becomes "3" above "Long name", each fitted again on its own. A
    // reading without a space stays on one line, however small.
    if (fitted < 0.85 * size && space != std::string::npos) {
        // Too long for one line at a readable size: the number above the name.
        const std::string first = reading.substr(0, space), second = reading.substr(space + 1);
        drawText(cr, first, cx, cell.y + 92 * s, fittedSize(cr, first, size, room), Align::centre, dragged);
        drawText(cr, second, cx, cell.y + 105 * s, fittedSize(cr, second, size, room), Align::centre, dragged);
    } else {
        drawText(cr, reading, cx, cell.y + 96 * s, fitted, Align::centre, dragged);
    }
}

// The HQ edition's quality as three buttons in its knob's cell, the one
// playing lit, and under them the latency it adds at the host's rate.
void paintQualitySwitch(cairo_t* cr, const Editor& editor, float sampleRate) {
    const Layout& l = editor.layout();
    const float s = l.scale;
    const Rect& cell = l.knobs[l.qualityRow];
    const Colour accent = groupColour(qualityControl.group);
    setColour(cr, text);
    drawText(cr, shortName(qualityControl), cell.centreX(), cell.y + 12 * s, 12 * s, Align::centre, true);
    const std::uint64_t shown = editor.shownQuality();
    // The loop's index is the quality's number, used alike for the option's box, its name, the hit
    // test and the comparison with the quality shown.
    for (std::size_t q = 0; q < qualityCount; ++q) {
        const Rect& option = l.qualityOptions[q];
        const bool on = q == shown;
        const bool hovered = editor.hovered().kind == Hit::Kind::qualityOption && editor.hovered().index == q;
        outlinedBox(cr, option, 4 * s, on ? accent : (hovered ? frame : background), 1.0, on ? accent : frame, s);
        setColour(cr, on ? background : readingColour);
        drawText(cr, qualityName(q), option.centreX(), option.y + 13.5 * s,
                 fittedSize(cr, qualityName(q), 11 * s, option.width - 6 * s), Align::centre, on);
    }
    const std::uint32_t frames = latencyAt(static_cast<Quality>(shown), sampleRate);
    setColour(cr, readingColour);
    if (frames == 0) {
        drawText(cr, "no latency", cell.centreX(), cell.y + 98 * s, 12 * s, Align::centre);
        return;
    }
    char latency[32];
    // 48 frames at 48000 Hz read "1.00 ms". The rate divides here, so it must not be zero when
    // there is latency to show.
    std::snprintf(latency, sizeof latency, "%.2f ms", 1000.0 * frames / static_cast<double>(sampleRate));
    drawText(cr, "latency", cell.centreX(), cell.y + 95 * s, 11 * s, Align::centre);
    drawText(cr, latency, cell.centreX(), cell.y + 109 * s, 12 * s, Align::centre, true);
}

// A/B: lit while the original plays; its label says what a click does.
void paintAbSwitch(cairo_t* cr, const Editor& editor) {
    const Layout& l = editor.layout();
    const float s = l.scale;
    const bool original = editor.shownQuality() == 0;
    const bool hovered = editor.hovered().kind == Hit::Kind::abSwitch;
    const Colour accent = groupColour(qualityControl.group);
    outlinedBox(cr, l.abSwitch, 4 * s, original ? accent : (hovered ? frame : background), 1.0,
                original ? accent : frame, s);
    const std::string label = original ? std::string("A/B: back to ") + qualityName(editor.chosenQuality())
                                       : std::string("A/B: hear the original");
    setColour(cr, original ? background : readingColour);
    drawText(cr, label, l.abSwitch.centreX(), l.abSwitch.y + 12 * s,
             fittedSize(cr, label, 10.5 * s, l.abSwitch.width - 8 * s), Align::centre, original);
}

// All the group panels come before the knobs, which lie on top of them.
void paintGroups(cairo_t* cr, const Editor& editor, const LiveView* live, float sampleRate) {
    const Layout& l = editor.layout();
    for (std::size_t g = 0; g < groupCount; ++g) {
        fillPanel(cr, l.groups[g], l.scale);
        setColour(cr, groupColour(groupOrder[g]));
        drawText(cr, portGroupName(groupOrder[g]).label, l.groups[g].x + 10 * l.scale, l.groups[g].y + 17 * l.scale,
                 12 * l.scale, Align::left, true);
    }
    for (std::size_t row = 0; row < l.controls.count; ++row) {
        // This cell holds the three buttons of paintQualitySwitch in place of a dial.
        if (row == l.qualityRow) continue;
        paintKnob(cr, l, row, editor.value(l.controls[row].port), editor.draggedKnob() == row,
                  editor.hovered().kind == Hit::Kind::knob && editor.hovered().index == row,
                  editor.reading(l.controls[row], live),
                  editor.entryOpen() && editor.entryKnob() == row ? &editor.entryText() : nullptr);
    }
    if (editor.hasQuality()) {
        paintQualitySwitch(cr, editor, sampleRate);
        paintAbSwitch(cr, editor);
    }
    paintBypass(cr, editor);
}

// Shades the whole window first, so whatever was painted before stays faintly visible around the
// picker. It therefore has to be the last thing painted.
void paintPicker(cairo_t* cr, const Editor& editor, CurvePlot& curves) {
    const Layout& l = editor.layout();
    const float s = l.scale;
    cairo_rectangle(cr, 0, 0, l.width, l.height);
    setColour(cr, background, 0.75);
    cairo_fill(cr);
    fillPanel(cr, l.picker, s);
    setColour(cr, text);
    drawText(cr, "Choose a curve", l.picker.x + 14 * s, l.picker.y + 26 * s, 15 * s, Align::left, true);
    setColour(cr, dimText);
    drawText(cr, "arrows: move and listen; Return or a click: keep; Esc: back", l.picker.x + l.picker.width - 14 * s,
             l.picker.y + 26 * s, 11 * s, Align::right);

    const std::uint64_t selected = curveIndexFromPort(editor.value(Port::curve));
    // Indexed below by curve and then by point, so it must hold thumbnailPoints values for each of
    // the curvePresetCount curves.
    const auto& transfers = curves.allTransfers(thumbnailPoints);
    for (std::size_t c = 0; c < curvePresetCount; ++c) {
        const Rect& cell = l.pickerCells[c];
        // Of the 30 units taken off the height, 6 are above the plot and 24 below it, where the
        // name goes.
        const Rect plot{cell.x + 8 * s, cell.y + 6 * s, cell.width - 16 * s, cell.height - 30 * s};
        roundedRectangle(cr, plot, 4 * s);
        setColour(cr, c == selected ? frame : background);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1 * s);
        setColour(cr, grid);
        cairo_move_to(cr, plot.x, plot.centreY());
        cairo_line_to(cr, plot.x + plot.width, plot.centreY());
        cairo_stroke(cr);
        for (std::size_t k = 0; k < thumbnailPoints; ++k) {
            const double x = plot.x + plot.width * static_cast<double>(k) / (thumbnailPoints - 1);
            // Keeps a steep curve inside its thumbnail: 1.6 reaches the top edge, 0.8 half the way
            // there, and anything larger runs flat along the edge.
            const double shaped = std::clamp(static_cast<double>(transfers[c][k]), -1.6, 1.6);
            const double y = plot.centreY() - shaped / 1.6 * plot.height / 2;
            if (k == 0) {
                cairo_move_to(cr, x, y);
            } else {
                cairo_line_to(cr, x, y);
            }
        }
        setColour(cr, curveColour, c == selected ? 1.0 : 0.8);
        cairo_set_line_width(cr, (c == selected ? 2.0 : 1.4) * s);
        cairo_stroke(cr);
        setColour(cr, c == selected ? text : dimText);
        drawText(cr, std::to_string(c) + " " + curvePresets[c].name, cell.centreX(), cell.y + cell.height - 9 * s,
                 11 * s, Align::centre, c == selected);
    }
}

}  // namespace

// `live` and `layer` may both be null: the meters then show no level, and the curve's lines are
// drawn directly.
void paintUi(cairo_t* cr, const Editor& editor, CurvePlot& curves, float sampleRate, const LiveView* live,
             CurveLayer* layer) {
    setColour(cr, background);
    cairo_paint(cr);
    float low = 0, high = 0;
    // Redrawn on each full paint, since any setting or the layout may have changed, and before
    // paintCurveView, which uses it. The swept state comes from the same test as there, so the two
    // agree.
    if (layer != nullptr) layer->draw(editor, curves, sampleRate, live != nullptr && live->span(low, high));
    paintCurveView(cr, editor, curves, sampleRate, live, layer);
    paintEqView(cr, editor, sampleRate);
    paintMeters(cr, editor.layout(), live);
    paintGroups(cr, editor, live, sampleRate);
    if (!editor.pickerOpen()) paintDescription(cr, editor);
    // Last, because it shades everything beneath it.
    if (editor.pickerOpen()) paintPicker(cr, editor, curves);
}

// Works over a frame that paintUi has already painted. It does not redraw the picker or the
// description box, so the parts it repaints must not lie beneath them. A null `curvePart` leaves
// the curve view alone.
void paintLive(cairo_t* cr, const Editor& editor, CurvePlot& curves, float sampleRate, const LiveView& live,
               CurveLayer& layer, const Rect* curvePart, bool meters) {
    const Layout& l = editor.layout();
    if (curvePart != nullptr) {
        float low = 0, high = 0;
        const bool swept = live.span(low, high);
        // The layer is kept while the swept state stays the same, which spares computing the
        // transfer for each live frame. New settings do not trigger a redraw here; paintUi takes
        // care of them.
        if (layer.surface == nullptr || layer.swept != swept) layer.draw(editor, curves, sampleRate, swept);
        cairo_save(cr);
        cairo_rectangle(cr, curvePart->x, curvePart->y, curvePart->width, curvePart->height);
        // Everything below covers the whole view, but only the pixels in `curvePart` change.
        cairo_clip(cr);
        // The panel's rounded corners show the background.
        cairo_rectangle(cr, l.curveView.x, l.curveView.y, l.curveView.width, l.curveView.height);
        setColour(cr, background);
        cairo_fill(cr);
        paintCurveView(cr, editor, curves, sampleRate, &live, &layer);
        cairo_restore(cr);
    }
    // Outside the clip of the curve part, which has been restored by now.
    if (meters) paintMeterBars(cr, l, &live);
}

// Reduces the live state to whole numbers, so that two moments can be compared by what they would
// show. Movements smaller than a pixel, or than a tenth of a dB in the figure, mostly vanish in
// the rounding.
LiveGeometry liveGeometry(const Layout& l, const LiveView& live) {
    LiveGeometry g;
    float low = 0, high = 0;
    if (live.span(low, high)) {
        // The leading 1 marks a span as present; spanSlice takes 0 there to mean none. The ends
        // are cut to the plotted range as in paintCurveView.
        g.span = {1, static_cast<int>(std::lround(l.curveX(std::max(low, -curveInputSpan)))),
                  static_cast<int>(std::lround(l.curveX(std::min(high, curveInputSpan))))};
    }
    const LiveView::Meter* meters[2] = {&live.input(), &live.output()};
    for (std::size_t m = 0; m < 2; ++m) {
        // Four numbers for each meter, the input's at 0 to 3 and the output's at 4 to 7: the
        // level's and the held peak's height, the clip flag, and the figure. A held peak of -3.26
        // dB is stored as -33, and anything below the floor counts as the floor.
        g.meters[4 * m] = static_cast<int>(std::lround(meterY(l, meters[m]->levelDb)));
        g.meters[4 * m + 1] = static_cast<int>(std::lround(meterY(l, meters[m]->heldDb)));
        g.meters[4 * m + 2] = meters[m]->clipped ? 1 : 0;
        // The figure, in tenths of a dB as it reads.
        g.meters[4 * m + 3] = static_cast<int>(std::lround(10.0f * std::max(meters[m]->heldDb, LiveView::floorDb)));
    }
    return g;
}

// The layer owns its surface.
CurveLayer::~CurveLayer() {
    if (surface != nullptr) cairo_surface_destroy(surface);
}

// Renders the curve view's lines once onto a transparent image, which paintCurveView then lays
// over the bands. If no image can be made, `surface` stays null and the painters draw the lines
// directly.
void CurveLayer::draw(const Editor& editor, CurvePlot& curves, float sampleRate, bool sweptShown) {
    if (surface != nullptr) cairo_surface_destroy(surface);
    // Cleared before anything can fail, so an early return leaves neither a destroyed surface nor
    // outdated lines behind.
    surface = nullptr;
    const Rect& view = editor.layout().curveView;
    // A whole-pixel origin, so that painting the image back does not blur it.
    x = std::floor(view.x);
    y = std::floor(view.y);
    // Rounded outwards to cover partly filled pixels: a view from 10.4 to 110.7 gives x = 10 and a
    // width of 111 - 10 = 101.
    const int width = static_cast<int>(std::ceil(view.x + view.width) - x);
    const int height = static_cast<int>(std::ceil(view.y + view.height) - y);
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface and not null, and that too is released.
        cairo_surface_destroy(made);
        return;
    }
    cairo_t* cr = cairo_create(made);
    // Moves the view's corner to the image's origin, so paintCurveLines can go on using window
    // coordinates.
    cairo_translate(cr, -x, -y);
    paintCurveLines(cr, editor, curves, settingsSpan(editor, sampleRate), sweptShown);
    // Ends the drawing context; the image itself stays alive through the reference in `made`.
    cairo_destroy(cr);
    surface = made;
    swept = sweptShown;
}

// The part of the curve view to repaint between two moments: the union of both spans, because the
// old band has to be erased as well as the new one drawn. Spans of 100 to 140 and 120 to 180 at a
// scale of 1 give 96 to 184, with the margin of 4 at each end.
Rect spanSlice(const Layout& l, const LiveGeometry& before, const LiveGeometry& after) {
    const Rect& view = l.curveView;
    // Starts inside out, so that the first span replaces both ends.
    float left = view.x + view.width, right = view.x;
    for (const LiveGeometry* g : {&before, &after}) {
        // When either moment has no span, the bands, the outline and the bottom text may all
        // differ, so the whole view is repainted.
        if (g->span[0] == 0) return view;
        left = std::min(left, static_cast<float>(g->span[1]) - 4 * l.scale);
        right = std::max(right, static_cast<float>(g->span[2]) + 4 * l.scale);
    }
    left = std::max(left, view.x);
    right = std::min(right, view.x + view.width);
    // At least 1 wide, even where cutting to the view leaves nothing.
    return Rect{left, view.y, std::max(right - left, 1.0f), view.height};
}

// Positions are in unscaled units, y downwards; the painters apply the scale. Rows are derived
// from one another, so moving one shifts all that follows: plain, the knobs are at 186 and 304,
// the footswitch at 402 and the height is 402 + 56 + 26 = 484; HQ puts all of these 40 lower, for
// a height of 524.
PedalFace pedalFace(bool hq) {
    PedalFace face{};
    face.label = hq ? "skelt HQ" : "skelt";
    face.width = 280;
    face.curveBox = Rect{20, 88, 240, 30};
    // The HQ edition's quality under the curve, the rest of the pedal lower.
    const float lower = hq ? 40 : 0;
    // A width of 0 means there is no quality box; the painters test for that.
    face.qualityBox = hq ? Rect{20, 128, 240, 30} : Rect{0, 0, 0, 0};
    const float row0 = 186 + lower, row1 = row0 + 118;
    // The coordinates are the centres of the dials.
    face.knobs = {{{Port::drive, "Drive", 80, row0},
                   {Port::level, "Level", 200, row0},
                   {Port::mix, "Mix", 80, row1},
                   {Port::post3_gain, "Tone", 200, row1}}};
    // Centred like the footswitch below it: 128 + 12 and 112 + 28 are both 140, half the width.
    face.light = Rect{128, row1 + 66, 24, 24};
    face.footswitch = Rect{112, row1 + 98, 56, 56};
    face.height = face.footswitch.y + face.footswitch.height + 26;
    return face;
}

namespace {

// A box a list opens from, with its caption above it and a mark at its right.
void paintListBox(cairo_t* cr, const Rect& box, const char* caption, Colour accent) {
    outlinedBox(cr, box, 5, background, 1.0, frame, 1);
    cairo_rectangle(cr, box.x + 1, box.y + 5, 3, box.height - 10);
    setColour(cr, accent);
    cairo_fill(cr);
    setColour(cr, dimText);
    drawText(cr, caption, box.x + box.width - 10, box.y - 4, 9, Align::right);
    const double mx = box.x + box.width - 16, my = box.centreY();
    cairo_move_to(cr, mx - 5, my - 2.5);
    cairo_line_to(cr, mx + 5, my - 2.5);
    cairo_line_to(cr, mx, my + 3.5);
    cairo_close_path(cr);
    setColour(cr, accent);
    cairo_fill(cr);
}

}  // namespace

// Paints the parts that do not depend on a value or a state; paintPedal adds the values, dials,
// light and footswitch.
void paintPedalPanel(cairo_t* cr, const PedalFace& face, double scale) {
    cairo_save(cr);
    // From here on everything is in the face's units, which is why the helpers below are given a
    // scale of 1.
    cairo_scale(cr, scale, scale);
    // Inset by half a unit, so the outline of 1 lies fully inside the face.
    const Rect body{0.5f, 0.5f, face.width - 1, face.height - 1};
    outlinedBox(cr, body, 18, background, 1.0, frame, 1);
    fillPanel(cr, Rect{10, 10, face.width - 20, 62}, 1);
    setColour(cr, dimText);
    drawText(cr, "mirvane", face.width / 2, 30, 12, Align::centre);
    setColour(cr, curveColour);
    drawText(cr, face.label, face.width / 2, 60, 26, Align::centre, true);
    paintListBox(cr, face.curveBox, "curve", curveColour);
    if (face.qualityBox.width > 0) paintListBox(cr, face.qualityBox, "quality", curveColour);
    for (const PedalKnob& knob : face.knobs) {
        setColour(cr, text);
        drawText(cr, knob.label, knob.x, knob.y - PedalFace::dialSize / 2 - 6, 12, Align::centre, true);
    }
    cairo_restore(cr);
}

// Draws into a square whose top left corner is the context's origin, so the caller moves the
// origin there first.
void paintPedalDial(cairo_t* cr, const ControlPort& control, float value, double scale) {
    // The UI's dial at the size that fills the square with room for its line.
    const double half = PedalFace::dialSize / 2 * scale;
    // Makes the track's radius of 24 units equal to half - 3 * scale, which leaves the outer half
    // of its line room at the edge. A dialSize of 60 at scale 1 would give 27 / 24 = 1.125 and so
    // a radius of 27, with the line reaching 29.25 of 30.
    paintDialAt(cr, control, value, half, half, (half - 3 * scale) / 24, false);
}

// Fills a square of `size` at the origin. The ring's outer edge lands exactly on the square's:
// size 56 gives a radius of 26 and a line of 4, so 26 + 2 = 28.
void paintPedalFootswitch(cairo_t* cr, bool playing, double size) {
    const double c = size / 2, r = size / 2 - size / 28;
    cairo_arc(cr, c, c, r, 0, 2 * pi);
    setColour(cr, panel);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, size / 14);
    setColour(cr, playing ? outputColour : frame);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, r * 0.62, 0, 2 * pi);
    setColour(cr, playing ? frame : background);
    cairo_fill(cr);
}

// A still picture of the pedal with every control at its default, the light lit and the footswitch
// shown as playing.
void paintPedal(cairo_t* cr, const PedalFace& face, double scale) {
    paintPedalPanel(cr, face, scale);
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    // Starts 12 units in and is fitted to the width less 40, so it ends at least 28 units from the
    // right, clear of the mark.
    auto valueLine = [&](const Rect& box, const std::string& value) {
        setColour(cr, text);
        drawText(cr, value, box.x + 12, box.centreY() + 4.5, fittedSize(cr, value, 13, box.width - 40), Align::left,
                 true);
    };
    const ControlPort& curve = controlPort(Port::curve);
    valueLine(face.curveBox, valueText(curve, curve.defaultValue));
    if (face.qualityBox.width > 0) valueLine(face.qualityBox, valueText(qualityControl, qualityControl.defaultValue));
    for (const PedalKnob& knob : face.knobs) {
        const ControlPort& control = controlPort(knob.port);
        // Saved for each knob, so that one dial's offset is not added to the next, and the reading
        // below is again placed in the face's units.
        cairo_save(cr);
        cairo_translate(cr, knob.x - PedalFace::dialSize / 2, knob.y - PedalFace::dialSize / 2);
        paintPedalDial(cr, control, control.defaultValue, 1);
        cairo_restore(cr);
        setColour(cr, readingColour);
        drawText(cr, valueText(control, control.defaultValue), knob.x, knob.y + PedalFace::dialSize / 2 + 14, 12,
                 Align::centre);
    }
    cairo_arc(cr, face.light.centreX(), face.light.centreY(), face.light.width / 2 - 5, 0, 2 * pi);
    setColour(cr, clipColour);
    cairo_fill(cr);
    // Moves the origin to the footswitch's corner, where paintPedalFootswitch draws from. Being
    // the last step, it is undone by the final restore.
    cairo_translate(cr, face.footswitch.x, face.footswitch.y);
    paintPedalFootswitch(cr, true, face.footswitch.width);
    cairo_restore(cr);
}

namespace {

// Gives "#rrggbb": 1.0, 0.61, 0.24 become 255, 156, 61 and so "#ff9c3d". Clamping holds each
// channel to two digits, which is what makes 8 characters enough with the closing zero.
std::string cssColour(const Colour& c) {
    const auto channel = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
    return hex;
}

}  // namespace

PedalColours pedalColours() {
    // Matched to the members of PedalColours by position, so the order here has to follow their
    // declaration.
    return PedalColours{cssColour(text), cssColour(readingColour), cssColour(curveColour), cssColour(background),
                        cssColour(frame)};
}
