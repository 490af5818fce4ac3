// Draws the built-in transfer curves as a grid of small plots, in SVG.
// Every value comes from the plug-in's own curve code: a curve bank loads and
// renders each curve and the plots show the shaping table's per-sample lookup.
#include <cstdio>
#include <memory>
#include <string>

#include "curves/CurveBank.h"

namespace {

// A grid cell is 210 by 170 pixels. Taking off the margins and the title strip leaves a plot of
// 182 by 134, which shows inputs from -4 to 4 and outputs from -2.1 to 2.1.
constexpr int columns = 6;
constexpr int cellWidth = 210;
constexpr int cellHeight = 170;
constexpr int margin = 14;
constexpr int titleHeight = 22;
constexpr float inputSpan = 4.0f;
constexpr float outputSpan = 2.1f;

// Maps curve values to SVG positions inside one plot. SVG's y grows downwards, so y() measures
// from the top span: output 2.1 lands on the top edge, 0 halfway and -2.1 on the bottom. Nothing
// clamps, so a value beyond a span is drawn outside the frame.
struct Cell {
    double left, top, width, height;
    double x(float input) const { return left + (input + inputSpan) / (2 * inputSpan) * width; }
    double y(float output) const { return top + (outputSpan - output) / (2 * outputSpan) * height; }
};

// The bank is shared by all the plots and its shaping table is read further down, so load and
// render for this index must come before any lookup.
void drawCurve(std::FILE* out, std::size_t index, CurveBank& bank) {
    const CurvePreset& preset = curvePresets[index];
    bank.load(index);
    bank.render(index);

    // The division by columns stays in integers until after the row is known: index 8 gives column
    // 2, row 1, so the cell starts at (420, 170).
    const double originX = static_cast<double>(index % columns) * cellWidth;
    const double originY = static_cast<double>(index / columns) * cellHeight;
    const Cell plot{originX + margin, originY + titleHeight, cellWidth - 2.0 * margin,
                    cellHeight - titleHeight - margin};

    // SVG paints in document order, so the frame goes first and the axes, grid, curve and points
    // lie over it.
    std::fprintf(out, "<g>\n<rect x='%.1f' y='%.1f' width='%.1f' height='%.1f' class='frame'/>\n", plot.left, plot.top,
                 plot.width, plot.height);
    std::fprintf(out, "<line x1='%.1f' y1='%.1f' x2='%.1f' y2='%.1f' class='axis'/>\n", plot.left, plot.y(0),
                 plot.left + plot.width, plot.y(0));
    std::fprintf(out, "<line x1='%.1f' y1='%.1f' x2='%.1f' y2='%.1f' class='axis'/>\n", plot.x(0), plot.top, plot.x(0),
                 plot.top + plot.height);
    for (const float unit : {-1.0f, 1.0f}) {
        std::fprintf(out, "<line x1='%.1f' y1='%.1f' x2='%.1f' y2='%.1f' class='grid'/>\n", plot.left, plot.y(unit),
                     plot.left + plot.width, plot.y(unit));
    }

    std::string path;
    // 801 samples make 800 steps of 0.01 across the span, so both ends are included and k = 400
    // falls on input 0.
    constexpr int samples = 801;
    for (int k = 0; k < samples; ++k) {
        const float input = -inputSpan + 2 * inputSpan * static_cast<float>(k) / (samples - 1);
        char point[48];
        std::snprintf(point, sizeof point, "%c%.2f,%.2f", k == 0 ? 'M' : 'L', plot.x(input),
                      plot.y(bank.shaping.lookup(input)));
        path += point;
    }
    std::fprintf(out, "<path d='%s' class='curve'/>\n", path.c_str());

    // The middle point sits at input 0 and the others lie delta apart: five points run from -2 to
    // 2 deltas. An even count has one more point on the positive side, so four run from -1 to 2.
    // The circles use the preset's own values, not the lookup, which lets the plot show how the
    // table follows them.
    const std::size_t middle = (preset.pointCount - 1) / 2;
    for (std::size_t j = 0; j < preset.pointCount; ++j) {
        const float input = (static_cast<float>(j) - static_cast<float>(middle)) * preset.delta;
        std::fprintf(out, "<circle cx='%.2f' cy='%.2f' r='2.2' class='point'/>\n", plot.x(input),
                     plot.y(preset.points[j]));
    }
    std::fprintf(out, "<text x='%.1f' y='%.1f' class='title'>%zu %s</text>\n", plot.left, originY + 16.0, index,
                 preset.name);
    // The kind style anchors text at its end, so x is the right edge of the label, two pixels
    // inside the frame.
    std::fprintf(out, "<text x='%.1f' y='%.1f' class='kind'>%s, %zu points</text>\n</g>\n", plot.left + plot.width - 2,
                 plot.top + plot.height - 4, interpolationName(preset.kind), preset.pointCount);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.svg\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // Rounds up, so a partly filled last row still gets its height: 13 curves in 6 columns take 3
    // rows.
    const int rows = static_cast<int>((curvePresetCount + columns - 1) / columns);
    std::fprintf(out,
                 "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %d %d'>\n"
                 "<style>\n"
                 "text{font-family:sans-serif} .title{font-size:13px;font-weight:bold;fill:#222}\n"
                 ".kind{font-size:10px;fill:#666;text-anchor:end}\n"
                 ".frame{fill:#fbfbf8;stroke:#bbb} .axis{stroke:#999;stroke-width:0.8}\n"
                 ".grid{stroke:#ddd;stroke-dasharray:3,3} .curve{fill:none;stroke:#c0392b;stroke-width:1.6}\n"
                 ".point{fill:#2c3e50}\n"
                 "</style>\n<rect width='100%%' height='100%%' fill='white'/>\n",
                 columns * cellWidth, rows * cellHeight, columns * cellWidth, rows * cellHeight);
    auto bank = std::make_unique<CurveBank>();
    for (std::size_t index = 0; index < curvePresetCount; ++index) drawCurve(out, index, *bank);
    std::fprintf(out, "</svg>\n");
    // Closing flushes what is still buffered, so a failure of that last write also gives a failing
    // exit status.
    return std::fclose(out) == 0 ? 0 : 1;
}
