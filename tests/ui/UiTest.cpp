// The UI as a host embeds it, driven through the X server with XTest: every
// control answers a drag, the wheel and a double-click with writes to its
// port; the curve picker writes the curve chosen; the EQ handles write their
// band's frequency, gain and Q; the host's values redraw it; it opens and
// closes again and again. Run under Xvfb (run_under_xvfb.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "UiHost.h"
#include "support/PedalHost.h"
#include "tools/Pixels.h"
#include "ui/Control.h"
#include "ui/Layout.h"
#include "ui/LiveView.h"

namespace {

std::uint32_t portIndex(Port port) { return static_cast<std::uint32_t>(port); }

class Ui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(host.display, nullptr) << "no X display; run under Xvfb";
        ASSERT_TRUE(host.open());
        host.sendDefaults();
        host.pump();
        host.writes.clear();
        host.touches.clear();
    }

    std::vector<PortWrite> writesTo(Port port) const {
        std::vector<PortWrite> to;
        for (const PortWrite& w : host.writes) {
            if (w.port == portIndex(port)) to.push_back(w);
        }
        return to;
    }
    // In place of the fixture's UI, `live` on the instance `pedal`, as a host
    // that runs the plug-in in the same process opens it.
    bool openOnInstance(UiHost& live, PedalHost& pedal) {
        host.close();
        live.giveInstance(pedal.handle(), pedal.descriptor()->extension_data);
        if (!live.open()) return false;
        live.sendDefaults();
        return true;
    }

    // Clicks the knob of `port` on its dial, which gives it the keys.
    void clickKnob(Port port) {
        const Rect& knob = layout.knobs[static_cast<std::size_t>(port) - firstControlPort];
        host.click(knob.centreX(), layout.dialCentreY(knob));
        host.writes.clear();
    }
    // The size the UI's window has now.
    std::pair<int, int> uiSize() const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(host.display, host.widget, &attributes);
        return {attributes.width, attributes.height};
    }
    bool onlyTo(Port port) const {
        for (const PortWrite& w : host.writes) {
            if (w.port != portIndex(port)) return false;
        }
        return true;
    }

    UiHost host;
    Layout layout = makeLayout(1.0f);
};

TEST_F(Ui, AsksForTheSizeOfItsLayout) {
    EXPECT_EQ(host.width, static_cast<int>(layout.width));
    EXPECT_EQ(host.height, static_cast<int>(layout.height));
    // At a host's scale factor of 2, twice the size.
    UiHost scaled(2.0f);
    ASSERT_TRUE(scaled.open());
    EXPECT_EQ(scaled.width, 2 * static_cast<int>(layout.width));
    EXPECT_EQ(scaled.height, 2 * static_cast<int>(layout.height));
    scaled.close();
}

TEST_F(Ui, EveryControlAnswersADragTheWheelAndADoubleClick) {
    for (std::size_t row = 0; row < controlPortCount; ++row) {
        const ControlPort& control = controlPorts[row];
        const Rect& knob = layout.knobs[row];
        const float x = knob.centreX(), y = layout.dialCentreY(knob);
        // Away from the end the default is nearer to.
        const bool up = knobPosition(control, control.defaultValue) < 0.5f;
        host.writes.clear();
        host.touches.clear();
        host.drag(x, y, x, up ? y - 40 : y + 40);
        const std::vector<PortWrite> dragged = writesTo(control.port);
        ASSERT_FALSE(dragged.empty()) << control.symbol;
        EXPECT_TRUE(onlyTo(control.port)) << control.symbol;
        EXPECT_EQ(up, dragged.back().value > control.defaultValue) << control.symbol;
        ASSERT_GE(host.touches.size(), 2u) << control.symbol;
        EXPECT_TRUE(host.touches.front().port == portIndex(control.port) && host.touches.front().grabbed)
            << control.symbol;
        EXPECT_TRUE(host.touches.back().port == portIndex(control.port) && !host.touches.back().grabbed)
            << control.symbol;

        const float before = dragged.back().value;
        host.writes.clear();
        host.scroll(x, y, up ? 1 : -1);
        ASSERT_EQ(writesTo(control.port).size(), 1u) << control.symbol;
        EXPECT_EQ(up, writesTo(control.port).back().value > before) << control.symbol;

        host.writes.clear();
        host.click(x, y);
        host.click(x, y);
        ASSERT_FALSE(writesTo(control.port).empty()) << control.symbol;
        EXPECT_EQ(writesTo(control.port).back().value, control.defaultValue) << control.symbol << ": double-click";
    }
}

TEST_F(Ui, ThePickerWritesTheCurveChosenThere) {
    const Rect& view = layout.curveView;
    // The pre-EQ's knobs: under the picker when it is open, and nothing the
    // curve changes.
    const Rect& pre = layout.groups[0];
    auto preEq = [&] {
        return host.capture(static_cast<int>(pre.x), static_cast<int>(pre.y), static_cast<int>(pre.width),
                            static_cast<int>(pre.height));
    };
    const std::vector<std::uint32_t> closed = preEq();
    host.click(view.centreX(), view.centreY());
    EXPECT_NE(preEq(), closed) << "the picker did not open";
    EXPECT_TRUE(host.writes.empty());
    for (const std::size_t chosen : {7u, 23u}) {
        host.click(layout.pickerCells[chosen].centreX(), layout.pickerCells[chosen].centreY());
        ASSERT_FALSE(writesTo(Port::curve).empty());
        EXPECT_EQ(writesTo(Port::curve).back().value, static_cast<float>(chosen));
        EXPECT_EQ(preEq(), closed) << "the picker stayed open";
        host.click(view.centreX(), view.centreY());  // open again
    }
}

TEST_F(Ui, TheWheelAndTheArrowKeysStepThroughTheCurves) {
    const Rect& view = layout.curveView;
    host.scroll(view.centreX(), view.centreY(), 1);
    host.scroll(view.centreX(), view.centreY(), 1);
    ASSERT_EQ(writesTo(Port::curve).size(), 2u);
    EXPECT_EQ(writesTo(Port::curve).back().value, 2.0f);
    host.key("Right");
    host.key("Right");
    host.key("Left");
    EXPECT_EQ(writesTo(Port::curve).back().value, 3.0f);
    EXPECT_TRUE(onlyTo(Port::curve));
}

// A knob clicked takes the arrows; the curve stays as it is.
TEST_F(Ui, TheArrowsAfterAClickOnAKnobStepThatKnob) {
    clickKnob(Port::post1_gain);
    for (int i = 0; i < 3; ++i) host.key("Up");
    ASSERT_EQ(writesTo(Port::post1_gain).size(), 3u);
    EXPECT_GT(writesTo(Port::post1_gain).back().value, 0.0f);
    EXPECT_TRUE(onlyTo(Port::post1_gain));
}

// Return on a clicked knob opens a field for its value: typed digits, Return
// applies (clamped to the range), Escape cancels.
TEST_F(Ui, AValueTypedOnAKnobIsApplied) {
    clickKnob(Port::post1_gain);
    for (const char* key : {"Return", "minus", "6", "Return"}) host.key(key);
    ASSERT_EQ(writesTo(Port::post1_gain).size(), 1u);
    EXPECT_EQ(writesTo(Port::post1_gain).back().value, -6.0f);
    for (const char* key : {"Return", "3", "Escape"}) host.key(key);
    EXPECT_EQ(writesTo(Port::post1_gain).size(), 1u);
    for (const char* key : {"Return", "9", "9", "Return"}) host.key(key);
    EXPECT_EQ(writesTo(Port::post1_gain).back().value, 24.0f);
    // A right-click opens the field too.
    const Rect& knob = layout.knobs[static_cast<std::size_t>(Port::post1_gain) - firstControlPort];
    host.moveTo(knob.centreX(), layout.dialCentreY(knob));
    host.press(3);
    host.release(3);
    for (const char* key : {"1", "Return"}) host.key(key);
    EXPECT_EQ(writesTo(Port::post1_gain).back().value, 1.0f);
    EXPECT_TRUE(onlyTo(Port::post1_gain));
}

TEST_F(Ui, ThePickersArrowsMoveThroughItsGridAndEscapeGoesBack) {
    const Rect& view = layout.curveView;
    host.click(view.centreX(), view.centreY());
    host.key("Down");
    host.key("Right");
    ASSERT_FALSE(writesTo(Port::curve).empty());
    EXPECT_EQ(writesTo(Port::curve).back().value, static_cast<float>(pickerColumns + 1));
    host.key("Escape");
    EXPECT_EQ(writesTo(Port::curve).back().value, 0.0f);
    host.writes.clear();
    host.key("Right");  // the picker closed: the curve view has the arrows
    EXPECT_EQ(writesTo(Port::curve).back().value, 1.0f);
}

// With a real instance in the same process, the meters and the swept span
// follow its audio: a -6 dBFS sine reads -6 dBFS on the input meter, in
// each of two UIs open on the one instance (a host's generic and custom
// window, say), and the figure above the bar reads it too.
TEST_F(Ui, TheMetersAndTheSweptSpanShowTheInstancesSignalInEveryWindow) {
    PedalHost pedal(48000.0, 256);
    UiHost first, second;
    ASSERT_TRUE(openOnInstance(first, pedal));
    // Side by side, so that neither covers the other's pixels.
    XMoveWindow(second.display, second.parent, 1250, 0);
    XSync(second.display, False);
    second.giveInstance(pedal.handle(), pedal.descriptor()->extension_data);
    ASSERT_TRUE(second.open());
    second.sendDefaults();
    UiHost* windows[] = {&first, &second};
    for (UiHost* window : windows) window->pump();
    const Rect& bar = layout.inputBar;
    const int column = static_cast<int>(bar.centreX());
    const int top = static_cast<int>(bar.y), height = static_cast<int>(bar.height);
    const Rect& view = layout.curveView;
    const Rect& figure = layout.inputPeak;
    auto capture = [](UiHost* window, const Rect& r) {
        return window->captureRgb(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                                  static_cast<int>(r.height));
    };
    const std::vector<std::uint32_t> silentBar = first.captureRgb(column, top, 1, height);
    const std::vector<std::uint32_t> settingsSpan = capture(&first, view);
    const std::vector<std::uint32_t> silentFigure = capture(&first, figure);

    const float amplitude = std::pow(10.0f, -6.0f / 20.0f);
    for (int block = 0; block < 40; ++block) {
        for (std::size_t k = 0; k < 256; ++k)
            pedal.input[k] = amplitude * std::sin(2.0f * 3.14159265f * static_cast<float>(k % 48) / 48.0f);
        pedal.run(256);
        if (block % 4 == 3)
            for (UiHost* window : windows) window->pump(1);
    }
    for (UiHost* window : windows) {
        window->pump(1);
        const std::vector<std::uint32_t> lit = window->captureRgb(column, top, 1, height);
        int topLit = -1;
        for (int y = 0; y < height && topLit < 0; ++y) {
            if (pixelsApart(lit[static_cast<std::size_t>(y)], silentBar[static_cast<std::size_t>(y)])) topLit = y;
        }
        ASSERT_GE(topLit, 0) << "the input meter did not move in window " << (window == &first ? 1 : 2);
        // The held peak's mark is 2 px high, centred on the level.
        const double db = 6.0 - (topLit + 1) / static_cast<double>(bar.height) * (6.0 - LiveView::floorDb);
        EXPECT_NEAR(db, -6.0, 0.5) << "window " << (window == &first ? 1 : 2);
        EXPECT_NE(capture(window, view), settingsSpan) << "the swept span was not drawn";
        EXPECT_NE(capture(window, figure), silentFigure) << "the peak figure did not change";
    }
    second.close();
    first.close();
}

// The UI takes the size of the window it is embedded in, scales to fit it
// and centres itself in the room left over: at twice the size (a scaled
// desktop), at its smallest, and in a wide window.
TEST_F(Ui, FillsTheHostsWindowScaledAndCentred) {
    struct Shape {
        int width, height;
        float scale;  // the layout's, to fit
    };
    for (const Shape shape : {Shape{1920, 1200, 2.0f}, Shape{640, 400, 2.0f / 3}, Shape{1500, 600, 1.0f}}) {
        host.resizeUi(shape.width, shape.height);
        host.pump(6);
        EXPECT_EQ(uiSize(), std::make_pair(shape.width, shape.height));
        const Layout fitted = makeLayout(shape.scale);
        const int left = (shape.width - std::min(shape.width, static_cast<int>(fitted.width) + 1)) / 2;
        const int top = (shape.height - std::min(shape.height, static_cast<int>(fitted.height) + 1)) / 2;
        // Along a row through the top views: the background, then the curve
        // view's panel where the layout puts it.
        const int row = top + static_cast<int>(fitted.curveView.centreY());
        const std::vector<std::uint32_t> line = host.captureRgb(0, row, shape.width, 1);
        const std::uint32_t background = line[0];
        int panel = -1;
        for (int x = 0; x < shape.width && panel < 0; ++x) {
            if (line[static_cast<std::size_t>(x)] != background) panel = x;
        }
        EXPECT_NEAR(panel, static_cast<float>(left) + fitted.curveView.x, 2.0) << shape.width << "x" << shape.height;
        EXPECT_EQ(line.back(), background) << "the right edge";
    }
}

// Ardour's window first gives the UI a small area, then its natural size,
// both before the UI's next idle call: the UI ends at the last size.
TEST_F(Ui, TakesTheLastOfTwoQuickSizes) {
    const std::pair<int, int> natural = uiSize();
    host.resizeUi(200, 200);
    host.resizeUi(natural.first, natural.second);
    host.pump(6);
    EXPECT_EQ(uiSize(), natural);
}

TEST_F(Ui, EveryEqHandleMovesItsBandsFrequencyAndGainAndTheWheelItsQ) {
    PortValues values = defaultValuesOf(originalControls);
    for (const EqBand& band : eqBands) {
        const float x = layout.eqX(values[portIndex(band.frequency)]);
        const float y = layout.eqY(values[portIndex(band.gain)]);
        host.writes.clear();
        host.drag(x, y, x + 50, y - 30);
        ASSERT_FALSE(writesTo(band.frequency).empty()) << band.mark;
        ASSERT_FALSE(writesTo(band.gain).empty()) << band.mark;
        EXPECT_GT(writesTo(band.frequency).back().value, values[portIndex(band.frequency)]) << band.mark;
        EXPECT_GT(writesTo(band.gain).back().value, values[portIndex(band.gain)]) << band.mark;
        for (const PortWrite& w : host.writes) values[w.port] = w.value;

        host.writes.clear();
        host.scroll(layout.eqX(values[portIndex(band.frequency)]), layout.eqY(values[portIndex(band.gain)]), 1);
        ASSERT_EQ(writesTo(band.q).size(), 1u) << band.mark;
        EXPECT_GT(writesTo(band.q).back().value, values[portIndex(band.q)]) << band.mark;
    }
}

TEST_F(Ui, AValueFromTheHostRedrawsWhatShowsIt) {
    const Rect& view = layout.curveView;
    auto curveView = [&] {
        return host.capture(static_cast<int>(view.x), static_cast<int>(view.y), static_cast<int>(view.width),
                            static_cast<int>(view.height));
    };
    const std::vector<std::uint32_t> linear = curveView();
    host.send(portIndex(Port::curve), 14.0f);
    host.pump();
    const std::vector<std::uint32_t> octave = curveView();
    EXPECT_NE(octave, linear);
    host.send(portIndex(Port::curve), 14.0f);
    host.pump();
    EXPECT_EQ(curveView(), octave);
    host.send(portIndex(Port::curve), 0.0f);
    host.pump();
    EXPECT_EQ(curveView(), linear);
    EXPECT_TRUE(host.writes.empty()) << "the UI wrote back what the host sent";
}

// The HQ edition's UI: the quality as a three-way switch in the drive and
// shape group, and A/B, which flips between the original and the quality
// chosen, as a person clicks them.
TEST(UiHq, TheQualitySwitchAndABWriteTheQuality) {
    UiHost host;
    ASSERT_NE(host.display, nullptr) << "no X display; run under Xvfb";
    host.descriptorIndex = 1;
    ASSERT_TRUE(host.open());
    host.sendDefaults();
    host.send(qualityPortIndex, 1.0f);
    host.pump();
    const Layout layout = makeLayout(1.0f, hqControls);
    auto lastQuality = [&] {
        for (auto w = host.writes.rbegin(); w != host.writes.rend(); ++w)
            if (w->port == qualityPortIndex) return w->value;
        return -1.0f;
    };
    const Rect& oversampled = layout.qualityOptions[2];
    host.click(oversampled.centreX(), oversampled.centreY());
    EXPECT_EQ(lastQuality(), 2.0f);
    host.click(layout.abSwitch.centreX(), layout.abSwitch.centreY());
    EXPECT_EQ(lastQuality(), 0.0f) << "A/B plays the original";
    host.click(layout.abSwitch.centreX(), layout.abSwitch.centreY());
    EXPECT_EQ(lastQuality(), 2.0f) << "and back to the quality chosen";
    // The host's own change is the one A/B returns to.
    host.send(qualityPortIndex, 1.0f);
    host.click(layout.abSwitch.centreX(), layout.abSwitch.centreY());
    host.click(layout.abSwitch.centreX(), layout.abSwitch.centreY());
    EXPECT_EQ(lastQuality(), 1.0f);
    host.writes.clear();
    host.scroll(oversampled.centreX(), oversampled.centreY(), 1);
    EXPECT_EQ(lastQuality(), 2.0f) << "the wheel steps the switch";
    host.close();
}

// MIRVANE_UI_CYCLES sets how often (5 by default): check_ui_leaks.sh runs it
// under valgrind once and six times.
TEST_F(Ui, OpensAndClosesAgainAndAgain) {
    const char* asked = std::getenv("MIRVANE_UI_CYCLES");
    const int cycles = asked != nullptr ? std::atoi(asked) : 5;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        host.close();
        ASSERT_TRUE(host.open()) << "cycle " << cycle;
        host.sendDefaults();
        host.pump();
        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(host.display, host.widget, &attributes), 0);
        EXPECT_EQ(attributes.map_state, IsViewable);
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(host.display, host.widget, &root, &parent, &children, &count);
        if (children != nullptr) XFree(children);
        EXPECT_EQ(parent, host.parent);
    }
}

}  // namespace
