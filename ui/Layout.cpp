/*
 * Works out the window's rectangles from a scale and a set of controls, converts between signal
 * units and pixels, and finds what a point hits. makeLayout computes in units of a 960 by 600
 * window and multiplies by the scale as it stores, so its results are window pixels and a new
 * scale needs a new layout. The axis functions read the stored plot rectangles, and hitTest places
 * the EQ handles through those same functions.
 */
#include "ui/Layout.h"

#include <algorithm>
#include <cmath>

namespace {

// Sizes at scale 1, which have to fit the base size together: two rows of groups end at 2 * 12 +
// 250 + 2 * 150 + 12 = 586 of 600.
constexpr float margin = 12;
constexpr float viewHeight = 250;
constexpr float curveViewWidth = 300;
constexpr float groupHeight = 150;
constexpr float groupHeader = 22;
constexpr float groupPadding = 8;
constexpr float knobWidth = 96;  // at most; a group with more knobs than its share holds packs them closer
constexpr float knobHeight = 120;
constexpr std::size_t groupsPerRow = 3;
constexpr float pickerHeader = 40;
constexpr float metersWidth = 100;

Rect scaled(float x, float y, float width, float height, float scale) {
    return Rect{x * scale, y * scale, width * scale, height * scale};
}

}  // namespace

// Starts from Layout's defaults: without a quality control its row stays mostControls and its
// rectangles stay empty, so that no point falls in them.
Layout makeLayout(float scale, ControlSet controls) {
    Layout layout;
    layout.controls = controls;
    layout.scale = scale;
    layout.width = Layout::baseWidth * scale;
    layout.height = Layout::baseHeight * scale;
    layout.curveView = scaled(margin, margin, curveViewWidth, viewHeight, scale);
    const float eqWidth = Layout::baseWidth - 4 * margin - curveViewWidth - metersWidth;
    layout.eqView = scaled(2 * margin + curveViewWidth, margin, eqWidth, viewHeight, scale);
    // The dB labels to the left, the legend above, the frequencies below.
    layout.eqPlot =
        scaled(2 * margin + curveViewWidth + 48, margin + 30, eqWidth - 48 - 12, viewHeight - 30 - 20, scale);
    layout.meters = scaled(3 * margin + curveViewWidth + eqWidth, margin, metersWidth, viewHeight, scale);
    // A dB scale down the left, then the input's and the output's bar, each
    // under its peak figure.
    const float metersX = 3 * margin + curveViewWidth + eqWidth;
    constexpr float barTop = 40, barBottom = 26, barWidth = 14;
    layout.meterBars = scaled(metersX + 32, margin + 6, 64, viewHeight - 6 - barBottom + 2, scale);
    layout.inputBar = scaled(metersX + 40, margin + barTop, barWidth, viewHeight - barTop - barBottom, scale);
    layout.outputBar = scaled(metersX + 72, margin + barTop, barWidth, viewHeight - barTop - barBottom, scale);
    layout.inputPeak = scaled(metersX + 33, margin + 10, 28, 18, scale);
    layout.outputPeak = scaled(metersX + 65, margin + 10, 28, 18, scale);
    // The groups of a row share its width by their number of knobs: three
    // knobs each give every group the same width, and a control added to
    // the table finds room in its group.
    std::array<std::size_t, groupCount> knobsIn{};
    for (std::size_t g = 0; g < groupCount; ++g) {
        for (const ControlPort& control : controls) knobsIn[g] += control.group == groupOrder[g] ? 1 : 0;
    }
    const float rowWidth = Layout::baseWidth - (groupsPerRow + 1) * margin;
    float x = margin;
    for (std::size_t g = 0; g < groupCount; ++g) {
        // The row's first group. The sum below reads a full row, so groupCount has to stay a
        // multiple of groupsPerRow or it runs past knobsIn.
        const std::size_t first = g - g % groupsPerRow;
        std::size_t knobsInRow = 0;
        for (std::size_t other = first; other < first + groupsPerRow; ++other) knobsInRow += knobsIn[other];
        if (g == first) x = margin;
        // Three knobs of a row's nine give 912 * 3 / 9 = 304, which less the padding holds three
        // slots of exactly 96. The lower bounds rule out a division by zero and give each group of
        // a row without knobs a third.
        const float width = rowWidth * static_cast<float>(std::max<std::size_t>(knobsIn[g], 1)) /
                            static_cast<float>(std::max<std::size_t>(knobsInRow, groupsPerRow));
        const float y = 2 * margin + viewHeight + static_cast<float>(g / groupsPerRow) * (groupHeight + margin);
        layout.groups[g] = scaled(x, y, width, groupHeight, scale);
        // The group's knobs side by side, in the order of the port table.
        const float slotWidth =
            std::min(knobWidth, (width - 2 * groupPadding) / static_cast<float>(std::max<std::size_t>(knobsIn[g], 1)));
        std::size_t slot = 0;
        for (std::size_t row = 0; row < controls.count; ++row) {
            if (controls[row].group != groupOrder[g]) continue;
            // Stored by the control's row, so that a hit's index leads straight back to its
            // control; the slot only sets the place.
            layout.knobs[row] = scaled(x + groupPadding + static_cast<float>(slot) * slotWidth, y + groupHeader + 4,
                                       slotWidth, knobHeight, scale);
            ++slot;
        }
        x += width + margin;
    }
    // The bypass button hangs on the last group, so output has to stay last in groupOrder.
    const Rect& output = layout.groups[groupCount - 1];
    layout.bypass = Rect{output.x + output.width - 76 * scale, output.y + 5 * scale, 68 * scale, 16 * scale};
    for (std::size_t row = 0; row < controls.count; ++row) {
        if (controls[row].role != ControlRole::quality) continue;
        layout.qualityRow = row;
        const Rect& cell = layout.knobs[row];
        // Options are 19 high at a pitch of 21: their tops sit 20, 41 and 62 below the cell's,
        // with a gap of 2 between them.
        for (std::size_t q = 0; q < qualityCount; ++q)
            layout.qualityOptions[q] = Rect{cell.x + 4 * scale, cell.y + (20 + 21 * static_cast<float>(q)) * scale,
                                            cell.width - 8 * scale, 19 * scale};
        // A/B in the header of the quality's group.
        const auto g = static_cast<std::size_t>(std::find(groupOrder.begin(), groupOrder.end(), controls[row].group) -
                                                groupOrder.begin());
        const Rect& group = layout.groups[g];
        layout.abSwitch = Rect{group.x + group.width - 188 * scale, group.y + 5 * scale, 180 * scale, 16 * scale};
    }
    layout.picker = scaled(margin, margin, Layout::baseWidth - 2 * margin, Layout::baseHeight - 2 * margin, scale);
    const float cellWidth = (Layout::baseWidth - 2 * margin) / static_cast<float>(pickerColumns);
    // Rounded up so that a partly filled last row counts: 13 curves in 6 columns would take 3
    // rows.
    const int rows = static_cast<int>((curvePresetCount + pickerColumns - 1) / pickerColumns);
    const float cellHeight = (Layout::baseHeight - 2 * margin - pickerHeader) / static_cast<float>(rows);
    for (std::size_t c = 0; c < curvePresetCount; ++c) {
        layout.pickerCells[c] = scaled(margin + static_cast<float>(c % pickerColumns) * cellWidth,
                                       margin + pickerHeader + static_cast<float>(c / pickerColumns) * cellHeight,
                                       cellWidth, cellHeight, scale);
    }
    return layout;
}

// The smaller ratio, so that both sides fit: 1920 by 900 gives min(2, 1.5) = 1.5.
float scaleToFit(float width, float height) {
    const float fit = std::min(width / Layout::baseWidth, height / Layout::baseHeight);
    return std::isfinite(fit) ? std::clamp(fit, smallestScale, largestScale) : smallestScale;
}

// Tested before the clamp, which does not turn a NaN into a number; an infinite factor gives 1 as
// well.
float usableScale(float scale) { return std::isfinite(scale) ? std::clamp(scale, 0.5f, largestScale) : 1.0f; }

// Equal ratios take equal widths: 200 Hz is one decade of three, a third of the way across. The
// clamp keeps zero and negative frequencies out of the logarithm.
float Layout::eqX(float frequency) const {
    const float f = std::clamp(frequency, eqLowest, eqHighest);
    return eqPlot.x + eqPlot.width * std::log(f / eqLowest) / std::log(eqHighest / eqLowest);
}

// Pixels grow downward, so +30 dB is the top and 15 dB lands at (30 - 15) / 60, a quarter down.
// Gains past the range stay on the edge.
float Layout::eqY(float gainDb) const {
    const float g = std::clamp(gainDb, -eqRangeDb, eqRangeDb);
    return eqPlot.y + eqPlot.height * (eqRangeDb - g) / (2 * eqRangeDb);
}

// Undoes eqX within the plot; a point left or right of it gives 20 Hz or 20 kHz.
float Layout::eqFrequency(float x) const {
    const float position = std::clamp((x - eqPlot.x) / eqPlot.width, 0.0f, 1.0f);
    return eqLowest * std::pow(eqHighest / eqLowest, position);
}

float Layout::eqGain(float y) const {
    const float position = std::clamp((y - eqPlot.y) / eqPlot.height, 0.0f, 1.0f);
    return eqRangeDb - 2 * eqRangeDb * position;
}

// Not clamped, unlike curveY: an input beyond 4 either way lands outside the view.
float Layout::curveX(float input) const {
    return curveView.x + curveView.width * (input + curveInputSpan) / (2 * curveInputSpan);
}

float Layout::curveY(float output) const {
    const float o = std::clamp(output, -curveOutputSpan, curveOutputSpan);
    return curveView.y + curveView.height * (curveOutputSpan - o) / (2 * curveOutputSpan);
}

Hit hitTest(const Layout& layout, const PortValues& values, bool pickerOpen, float x, float y) {
    if (pickerOpen) {
        for (std::size_t c = 0; c < curvePresetCount; ++c) {
            if (layout.pickerCells[c].contains(x, y)) return Hit{Hit::Kind::pickerCell, c};
        }
        return Hit{Hit::Kind::picker, 0};
    }
    if (layout.eqView.contains(x, y)) {
        // The nearest handle within reach; later bands are drawn on top.
        const float reach = 12 * layout.scale;
        Hit nearest;
        // Squared distances spare the root. The limit starts at 12 pixels squared, 144 at scale 1,
        // and shrinks with each match; <= lets the later band win a tie.
        float best = reach * reach;
        for (std::size_t band = 0; band < eqBands.size(); ++band) {
            const float dx = x - layout.eqX(values[static_cast<std::size_t>(eqBands[band].frequency)]);
            const float dy = y - layout.eqY(values[static_cast<std::size_t>(eqBands[band].gain)]);
            if (dx * dx + dy * dy <= best) {
                best = dx * dx + dy * dy;
                nearest = Hit{Hit::Kind::eqHandle, band};
            }
        }
        return nearest;
    }
    if (layout.curveView.contains(x, y)) return Hit{Hit::Kind::curveView, 0};
    if (layout.bypass.contains(x, y)) return Hit{Hit::Kind::bypass, 0};
    if (layout.abSwitch.contains(x, y)) return Hit{Hit::Kind::abSwitch, 0};
    for (std::size_t q = 0; q < qualityCount; ++q) {
        if (layout.qualityOptions[q].contains(x, y)) return Hit{Hit::Kind::qualityOption, q};
    }
    for (std::size_t row = 0; row < layout.controls.count; ++row) {
        // The quality's cell is no knob: a point in the gaps between its options hits nothing.
        if (row != layout.qualityRow && layout.knobs[row].contains(x, y)) return Hit{Hit::Kind::knob, row};
    }
    return Hit{};
}
