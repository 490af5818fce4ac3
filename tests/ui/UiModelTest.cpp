// The UI without a display: knob travel and text, the layout's hit testing,
// the editor's gestures, and the plotted data against the plug-in's own code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/DistortionPedal.h"
#include "dsp/HqPedal.h"
#include "dsp/PeakFilter.h"
#include "support/InstanceAccess.h"
#include "support/LogFile.h"
#include "support/PedalHost.h"
#include "ui/Control.h"
#include "ui/Editor.h"
#include "ui/Layout.h"
#include "ui/LiveView.h"
#include "ui/Plots.h"

namespace {

// Runs over the whole table, so a control added there is tested as well. The lower end must be
// exact, while the upper may miss by a millionth of the maximum; values 1000 beyond either end
// must pin the knob to 0 or 1.
TEST(UiControl, EveryControlsTravelRunsItsRangeAndBack) {
    for (const ControlPort& control : controlPorts) {
        EXPECT_EQ(valueAtPosition(control, 0.0f), control.minimum) << control.symbol;
        EXPECT_NEAR(valueAtPosition(control, 1.0f), control.maximum, control.maximum * 1e-6f) << control.symbol;
        EXPECT_EQ(knobPosition(control, control.minimum - 1000.0f), 0.0f) << control.symbol;
        EXPECT_EQ(knobPosition(control, control.maximum + 1000.0f), 1.0f) << control.symbol;
        // Adding 0.05 in float gathers rounding error, so whether the loop visits 1.0 itself is
        // not certain. The ends are therefore checked on their own above.
        for (float position = 0.0f; position <= 1.0f; position += 0.05f) {
            const float value = valueAtPosition(control, position);
            ASSERT_GE(value, control.minimum) << control.symbol;
            ASSERT_LE(value, control.maximum) << control.symbol;
            // Many positions share one whole value on a stepped control, so the way back to the
            // position cannot be exact and only wholeness is asked for. The other tapers must
            // return to the position within 1e-4.
            if (control.taper == Taper::stepped) {
                ASSERT_EQ(value, std::round(value)) << control.symbol;
            } else {
                ASSERT_NEAR(knobPosition(control, value), position, 1e-4) << control.symbol << " at " << position;
            }
        }
        // A value no host should send sits at the default.
        EXPECT_EQ(knobPosition(control, std::nanf("")), knobPosition(control, control.defaultValue)) << control.symbol;
    }
}

// On a logarithmic taper equal travel multiplies by an equal factor. 20 Hz to 20 kHz is a factor
// of 1000, so a third of the travel multiplies by 10 and gives 200 Hz. Halfway is the geometric
// mean of the ends, for the Q sqrt(0.05 * 10) = 0.707.
TEST(UiControl, FrequenciesAndQsSpreadLogarithmically) {
    const ControlPort& frequency = controlPort(Port::pre_freq);
    EXPECT_NEAR(valueAtPosition(frequency, 0.5f), std::sqrt(20.0f * 20000.0f), 0.05f);  // 632 Hz, mid-travel
    EXPECT_NEAR(valueAtPosition(frequency, 1.0f / 3), 200.0f, 0.05f);
    const ControlPort& q = controlPort(Port::post2_q);
    EXPECT_NEAR(valueAtPosition(q, 0.5f), std::sqrt(0.05f * 10.0f), 1e-5f);
}

TEST(UiControl, TheWheelStepsAHundredthOfTheTravelAndTheCurveByOne) {
    const ControlPort& drive = controlPort(Port::drive);
    EXPECT_NEAR(steppedValue(drive, 0.0f, 1, false), 0.72f, 1e-4f);
    EXPECT_NEAR(steppedValue(drive, 0.0f, -1, true), -0.072f, 1e-4f);
    EXPECT_EQ(steppedValue(drive, 48.0f, 1, false), 48.0f);
    const ControlPort& curve = controlPort(Port::curve);
    EXPECT_EQ(steppedValue(curve, 14.0f, 1, false), 15.0f);
    EXPECT_EQ(steppedValue(curve, 14.0f, -3, true), 11.0f);
    EXPECT_EQ(steppedValue(curve, curve.maximum, 1, false), curve.maximum);  // the last curve stays
    EXPECT_EQ(steppedValue(curve, 0.0f, -1, false), 0.0f);
}

struct TextCase {
    Port port;
    float value;
    const char* text;
};

TEST(UiControl, ValuesReadAsThePlugInMeansThem) {
    const TextCase cases[] = {
        {Port::level, 36.0f, "+0.0 dB"},
        {Port::level, 30.0f, "-6.0 dB"},
        {Port::band, 50.0f, "+50"},
        {Port::band, 0.0f, "0"},
        {Port::band, -25.0f, "-25"},
        {Port::mix, 100.0f, "0 dry / 100 wet"},
        {Port::mix, 0.0f, "50 dry / 50 wet"},
        {Port::mix, -100.0f, "100 dry / 0 wet"},
        {Port::curve, 16.0f, "16 octave-x2-5"},
        {Port::pre_freq, 1200.0f, "1.20 kHz"},
        {Port::post1_freq, 80.0f, "80 Hz"},
        {Port::drive, 6.0f, "+6.0 dB"},
        {Port::bias, -0.25f, "-0.25"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(valueText(controlPort(c.port), c.value), c.text);
    EXPECT_EQ(shortName(controlPort(Port::pre_gain)), "Gain");
    EXPECT_EQ(shortName(controlPort(Port::post3_freq)), "Frequency");
    EXPECT_EQ(shortName(controlPort(Port::drive)), "Drive");
}

// Hit testing and drawing share the Layout, so the test asks for the part at each part's own
// centre, at three scales, to catch an offset that fails to scale.
TEST(UiLayout, EveryPointFallsOnThePartDrawnThere) {
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        const Layout layout = makeLayout(scale);
        // hitTest() needs the port values because the EQ handles have no fixed place: they sit at
        // their band's frequency and gain.
        const PortValues values = defaultValuesOf(originalControls);
        for (std::size_t row = 0; row < controlPortCount; ++row) {
            const Rect& knob = layout.knobs[row];
            // A knob is probed at the centre of its dial, which the layout gives apart from the
            // centre of the knob's rectangle.
            const Hit hit = hitTest(layout, values, false, knob.centreX(), layout.dialCentreY(knob));
            EXPECT_EQ(hit.kind, Hit::Kind::knob) << controlPorts[row].symbol;
            EXPECT_EQ(hit.index, row) << controlPorts[row].symbol;
        }
        for (std::size_t band = 0; band < eqBands.size(); ++band) {
            const float x = layout.eqX(values[static_cast<std::size_t>(eqBands[band].frequency)]);
            const float y = layout.eqY(values[static_cast<std::size_t>(eqBands[band].gain)]);
            // At the default values each handle must win at its own centre, even against its
            // neighbours. The checks below also turn the pixel back into frequency and gain, so
            // eqX and eqFrequency, like eqY and eqGain, have to stay inverses.
            const Hit hit = hitTest(layout, values, false, x, y);
            EXPECT_EQ(hit.kind, Hit::Kind::eqHandle);
            EXPECT_EQ(hit.index, band);
            EXPECT_NEAR(layout.eqFrequency(x), values[static_cast<std::size_t>(eqBands[band].frequency)], 0.5f);
            EXPECT_NEAR(layout.eqGain(y), values[static_cast<std::size_t>(eqBands[band].gain)], 1e-3f);
        }
        EXPECT_EQ(hitTest(layout, values, false, layout.curveView.centreX(), layout.curveView.centreY()).kind,
                  Hit::Kind::curveView);
        for (std::size_t c = 0; c < curvePresetCount; ++c) {
            const Rect& cell = layout.pickerCells[c];
            // The third argument says the picker is open; only then do its cells answer, and each
            // cell's index is the curve's.
            const Hit hit = hitTest(layout, values, true, cell.centreX(), cell.centreY());
            EXPECT_EQ(hit.kind, Hit::Kind::pickerCell);
            EXPECT_EQ(hit.index, c);
        }
        // With the picker open, the knobs under it cannot be reached.
        EXPECT_NE(hitTest(layout, values, true, layout.knobs[0].centreX(), layout.knobs[0].centreY()).kind,
                  Hit::Kind::knob);
        EXPECT_LE(layout.groups[5].x + layout.groups[5].width, layout.width);
        EXPECT_LE(layout.groups[5].y + layout.groups[5].height, layout.height);
    }
    EXPECT_EQ(scaleToFit(960, 600), 1.0f);
    // Twice the width and more than twice the height still gives 2, so the spare height does not
    // enlarge the UI.
    EXPECT_EQ(scaleToFit(1920, 1300), 2.0f);
}

// Serves for writes and touches alike; for a touch the value is 1 when grabbed and 0 when let go.
struct Written {
    std::uint32_t port;
    float value;
};

// Stands in for the plug-in host and keeps what the editor sends, in order. The tests declare it
// before the editor that refers to it, so it is destroyed after that editor.
class RecordingHost : public EditorHost {
public:
    void writePort(std::uint32_t port, float value) override { writes.push_back({port, value}); }
    void touchPort(std::uint32_t port, bool grabbed) override { touches.push_back({port, grabbed ? 1.0f : 0.0f}); }
    std::vector<Written> writes;
    std::vector<Written> touches;
};

TEST(UiEditor, ADragMovesTheKnobItStartedOnWithinOneGesture) {
    RecordingHost host;
    Editor editor(host);
    // Knobs are indexed by control row, not by port number, hence the subtraction of the first
    // control port.
    const std::size_t row = static_cast<std::size_t>(Port::drive) - firstControlPort;
    const Rect& knob = editor.layout().knobs[row];
    editor.press(knob.centreX(), knob.centreY(), 0, 1000);
    editor.motion(knob.centreX(), knob.centreY() - 20, 0);        // a tenth of the travel up
    editor.motion(knob.centreX() + 300, knob.centreY() - 40, 0);  // still the same knob
    editor.release(knob.centreX() + 300, knob.centreY() - 40);
    // One write for each motion: the press and the release write nothing themselves. The two
    // touches are the grab and the letting go, which enclose the gesture.
    ASSERT_EQ(host.writes.size(), 2u);
    // 20 pixels are a tenth of the travel, so 40 pixels up give 0.2 * 72 = 14.4 dB from a start of
    // 0. The 300 pixels sideways add nothing.
    EXPECT_NEAR(host.writes.back().value, 0.0f + 0.2f * 72.0f, 1e-3f);
    ASSERT_EQ(host.touches.size(), 2u);
    EXPECT_EQ(host.touches.front().value, 1.0f);
    EXPECT_EQ(host.touches.back().value, 0.0f);
    EXPECT_EQ(editor.value(Port::drive), host.writes.back().value);

    // With the fine modifier the same move goes a tenth as far.
    editor.press(knob.centreX(), knob.centreY(), 0, 5000);
    // Fine, the same 20 pixels are a hundredth of the travel, 0.72 dB, added to the 14.4 the first
    // drag left. The press at 5000 is far enough from the one at 1000 not to count as a double
    // click.
    editor.motion(knob.centreX(), knob.centreY() - 20, fineModifier);
    editor.release(knob.centreX(), knob.centreY() - 20);
    EXPECT_NEAR(host.writes.back().value, 14.4f + 0.01f * 72.0f, 1e-3f);
}

TEST(UiEditor, ADoubleClickGivesTheDefaultAndTheHostsValuesAreShown) {
    RecordingHost host;
    Editor editor(host);
    // A value from the host reaches the editor through portEvent(); 9 is chosen to differ from the
    // default, so the reset below can be seen.
    editor.portEvent(static_cast<std::uint32_t>(Port::post2_gain), 9.0f);
    EXPECT_EQ(editor.value(Port::post2_gain), 9.0f);
    const Rect& knob = editor.layout().knobs[static_cast<std::size_t>(Port::post2_gain) - firstControlPort];
    editor.press(knob.centreX(), knob.centreY(), 0, 1000);
    editor.release(knob.centreX(), knob.centreY());
    // The second press comes 200 ms later and one pixel off, which must still count as a double
    // click.
    editor.press(knob.centreX() + 1, knob.centreY(), 0, 1200);
    editor.release(knob.centreX() + 1, knob.centreY());
    // Stops the test here when nothing was written, since back() on an empty vector is undefined.
    ASSERT_FALSE(host.writes.empty());
    EXPECT_EQ(host.writes.back().port, static_cast<std::uint32_t>(Port::post2_gain));
    EXPECT_EQ(host.writes.back().value, 0.0f);
}

TEST(UiEditor, ThePickerWritesTheCurveChosenAndCloses) {
    RecordingHost host;
    Editor editor(host);
    // A click on the curve view opens the picker. The click on a cell comes 2000 ms later, so it
    // is no double click.
    editor.press(editor.layout().curveView.centreX(), editor.layout().curveView.centreY(), 0, 1000);
    editor.release(editor.layout().curveView.centreX(), editor.layout().curveView.centreY());
    ASSERT_TRUE(editor.pickerOpen());
    const Rect& cell = editor.layout().pickerCells[19];
    editor.press(cell.centreX(), cell.centreY(), 0, 3000);
    // The press alone chooses and closes; no release is needed. It makes one write, whose value is
    // the cell's index.
    EXPECT_FALSE(editor.pickerOpen());
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].port, static_cast<std::uint32_t>(Port::curve));
    EXPECT_EQ(host.writes[0].value, 19.0f);
    // With the picker closed the arrows step the curve itself: 19, 20, 21 and back to 20.
    editor.key(Key::right);
    editor.key(Key::right);
    editor.key(Key::left);
    EXPECT_EQ(host.writes.back().value, 20.0f);
}

// The arrows step what was clicked last, else what is under the pointer;
// never the curve unless that is it.
TEST(UiEditor, TheArrowsStepTheControlClickedOrPointedAt) {
    RecordingHost host;
    Editor editor(host);
    const Layout& layout = editor.layout();
    editor.key(Key::up);  // nothing clicked, the pointer never seen
    EXPECT_TRUE(host.writes.empty());

    const std::size_t gainRow = static_cast<std::size_t>(Port::post1_gain) - firstControlPort;
    const Rect& knob = layout.knobs[gainRow];
    editor.press(knob.centreX(), knob.centreY(), 0, 1000);
    editor.release(knob.centreX(), knob.centreY());
    // Up raises and Left lowers a knob, so this is three steps up and one down. The expected value
    // takes the three in a single call, and the float comparison allows for the rounding that
    // differs.
    for (int i = 0; i < 3; ++i) editor.key(Key::up);
    editor.key(Key::left);
    const ControlPort& gain = controlPort(Port::post1_gain);
    EXPECT_FLOAT_EQ(editor.value(Port::post1_gain), steppedValue(gain, steppedValue(gain, 0.0f, 3, false), -1, false));
    EXPECT_EQ(editor.value(Port::curve), 0.0f);
    // A key that also stepped another control would show here as a write to a different port.
    for (const Written& w : host.writes) EXPECT_EQ(w.port, static_cast<std::uint32_t>(Port::post1_gain));

    // An EQ handle: Up and Down its gain, Left and Right its frequency.
    const EqBand& band = eqBands[1];
    const float frequency = editor.value(band.frequency), bandGain = editor.value(band.gain);
    const float x = layout.eqX(frequency), y = layout.eqY(bandGain);
    // A handle has two values to step, so after this click the axis of the arrow decides which one
    // moves.
    editor.press(x, y, 0, 5000);
    editor.release(x, y);
    editor.key(Key::up);
    editor.key(Key::right, fineModifier);
    EXPECT_GT(editor.value(band.gain), bandGain);
    EXPECT_FLOAT_EQ(editor.value(band.frequency), steppedValue(controlPort(band.frequency), frequency, 1, true));

    // Without a click, the knob under the pointer.
    Editor fresh(host);
    // The rectangle comes from the first editor's layout; it fits the fresh editor too, as both
    // are built alike.
    const Rect& drive = layout.knobs[0];
    fresh.motion(drive.centreX(), drive.centreY(), 0);
    // Hovering is enough to give the arrows a target. Drive starts at 0, so one step down is below
    // 0, while the curve stays as it was.
    fresh.key(Key::down);
    EXPECT_LT(fresh.value(Port::drive), 0.0f);
    EXPECT_EQ(fresh.value(Port::curve), 0.0f);
}

// In the picker the arrows move through its grid, each curve played as it is
// reached; Return keeps it, Escape goes back to the curve it opened on.
TEST(UiEditor, ThePickersArrowsMoveThroughItsGridAndEscapeGoesBack) {
    RecordingHost host;
    Editor editor(host);
    const Rect& view = editor.layout().curveView;
    // The time is a parameter so that the second opening lies well clear of the first and is not
    // taken for a double click. ASSERT_TRUE leaves only this lambda, not the whole test.
    auto open = [&](std::uint32_t time) {
        editor.press(view.centreX(), view.centreY(), 0, time);
        editor.release(view.centreX(), view.centreY());
        ASSERT_TRUE(editor.pickerOpen());
    };
    open(1000);
    editor.key(Key::down);
    // Down adds one row of the grid, pickerColumns, to the curve's index. Right then adds 1 and Up
    // takes the row off again, which leaves 1.
    EXPECT_EQ(editor.value(Port::curve), static_cast<float>(pickerColumns));
    editor.key(Key::right);
    editor.key(Key::up);
    EXPECT_EQ(editor.value(Port::curve), 1.0f);
    editor.key(Key::up);  // no row above: stays
    EXPECT_EQ(editor.value(Port::curve), 1.0f);
    editor.key(Key::escape);
    EXPECT_FALSE(editor.pickerOpen());
    EXPECT_EQ(editor.value(Port::curve), 0.0f);
    // The host heard each curve passed on the way, so Escape must write the first one back to it
    // as well as show it.
    EXPECT_EQ(host.writes.back().value, 0.0f);

    open(5000);
    editor.key(Key::right);
    editor.key(Key::right);
    // Return keeps the curve that the arrows already wrote.
    editor.key(Key::enter);
    EXPECT_FALSE(editor.pickerOpen());
    EXPECT_EQ(editor.value(Port::curve), 2.0f);
    for (const Written& w : host.writes) EXPECT_EQ(w.port, static_cast<std::uint32_t>(Port::curve));
}

TEST(UiEditor, BypassSendsTheMixAllDryAndBackAndAHostsMixEndsIt) {
    RecordingHost host;
    Editor editor(host);
    const Rect& button = editor.layout().bypass;
    editor.portEvent(static_cast<std::uint32_t>(Port::mix), 40.0f);
    editor.press(button.centreX(), button.centreY(), 0, 1000);
    EXPECT_TRUE(editor.bypassed());
    EXPECT_EQ(editor.value(Port::mix), -100.0f);
    editor.portEvent(static_cast<std::uint32_t>(Port::mix), -100.0f);  // the host echoes the write
    EXPECT_TRUE(editor.bypassed());
    editor.press(button.centreX(), button.centreY(), 0, 3000);
    EXPECT_FALSE(editor.bypassed());
    EXPECT_EQ(editor.value(Port::mix), 40.0f);
    ASSERT_EQ(host.writes.size(), 2u);
    EXPECT_EQ(host.touches.size(), 4u);  // each change a gesture of its own

    // A preset moves the mix while bypassed: it wins, and the button goes out.
    editor.press(button.centreX(), button.centreY(), 0, 5000);
    editor.portEvent(static_cast<std::uint32_t>(Port::mix), 70.0f);
    EXPECT_FALSE(editor.bypassed());
    EXPECT_EQ(editor.value(Port::mix), 70.0f);

    // A mix that is no number (a careless host) comes back as the default.
    host.writes.clear();
    editor.portEvent(static_cast<std::uint32_t>(Port::mix), std::nanf(""));
    editor.press(button.centreX(), button.centreY(), 0, 7000);
    editor.press(button.centreX(), button.centreY(), 0, 9000);
    ASSERT_EQ(host.writes.size(), 2u);
    for (const Written& w : host.writes) EXPECT_TRUE(std::isfinite(w.value));
    EXPECT_EQ(host.writes.back().value, controlPort(Port::mix).defaultValue);
}

// The HQ edition's quality switch and A/B, as clicks: A/B goes to the
// original and back to the quality last chosen, from the host or the switch.
TEST(UiEditor, TheQualitySwitchAndABFlipBetweenTheOriginalAndTheChosenQuality) {
    RecordingHost host;
    Editor editor(host, 1.0f, hqControls);
    const Layout& l = editor.layout();
    ASSERT_TRUE(editor.hasQuality());
    auto click = [&](const Rect& r, std::uint32_t at) { editor.press(r.centreX(), r.centreY(), 0, at); };
    click(l.qualityOptions[2], 1000);
    EXPECT_EQ(editor.shownQuality(), 2u);
    click(l.abSwitch, 3000);
    EXPECT_EQ(editor.shownQuality(), 0u);
    click(l.abSwitch, 5000);
    EXPECT_EQ(editor.shownQuality(), 2u);
    editor.portEvent(qualityPortIndex, 1.0f);  // the host's automation
    click(l.abSwitch, 7000);
    click(l.abSwitch, 9000);
    EXPECT_EQ(editor.shownQuality(), 1u);
    for (const Written& w : host.writes) EXPECT_EQ(w.port, qualityPortIndex);
    // The original's UI has neither.
    Editor original(host);
    EXPECT_FALSE(original.hasQuality());
    EXPECT_EQ(hitTest(original.layout(), original.values(), false, l.abSwitch.centreX(), l.abSwitch.centreY()).kind,
              Hit::Kind::nothing);
}

// The latency the switch shows is the one the instance reports.
TEST(UiEditor, TheLatencyShownIsTheInstancesAtEveryRate) {
    for (const float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        HqPedal pedal;
        pedal.setSampleRate(rate);
        for (std::uint32_t quality = 0; quality < qualityCount; ++quality)
            EXPECT_EQ(latencyAt(static_cast<Quality>(quality), rate), pedal.latencyOf(static_cast<Quality>(quality)))
                << "quality " << quality << " at " << rate;
    }
}

// Builds one report of levels. The fixed 1.0 is the band weight, which the meter and span checks
// do not use.
LiveLevels::Taken taken(float inputPeak, float outputPeak, float low, float high, std::uint32_t blocks = 4) {
    return LiveLevels::Taken{inputPeak, outputPeak, low, high, 1.0f, blocks};
}

// The meters read the peak in dBFS, fall back, hold the peak and light the
// clip mark; the span is what the driven signal swept over the last 50 ms.
TEST(UiLiveView, MetersAndTheSweptSpanFollowTheLevelsTaken) {
    LiveView live;
    float low = 0, high = 0;
    // Before the first report there is no span, and the meter rests on its floor.
    EXPECT_FALSE(live.span(low, high));
    EXPECT_EQ(live.input().levelDb, LiveView::floorDb);

    EXPECT_TRUE(live.take(taken(0.5f, 1.5f, -2.0f, 3.0f), 10.0));
    // 20 * log10(0.5) is -6.02 dB. The output peak of 1.5 lies above full scale and lights the
    // clip mark, the input's 0.5 does not.
    EXPECT_NEAR(live.input().levelDb, -6.02f, 0.01f);
    EXPECT_FALSE(live.input().clipped);
    EXPECT_TRUE(live.output().clipped);
    ASSERT_TRUE(live.span(low, high));
    EXPECT_EQ(low, -2.0f);
    EXPECT_EQ(high, 3.0f);

    // 30 ms on, a narrower sweep: the span still holds the one before.
    live.take(taken(0.25f, 0.5f, -1.0f, 1.0f), 10.03);
    ASSERT_TRUE(live.span(low, high));
    EXPECT_EQ(low, -2.0f);
    // 60 ms on from that, only the newest.
    live.take(taken(0.25f, 0.5f, -1.0f, 1.0f), 10.09);
    ASSERT_TRUE(live.span(low, high));
    // At 10.09 the sweep from 10.0 is 90 ms old and the one from 10.03 is 60 ms old, so both are
    // past the 50 ms window.
    EXPECT_EQ(low, -1.0f);
    EXPECT_EQ(high, 1.0f);

    // Silence: the level falls at 20 dB a second, the peak holds 1.5 s.
    live.take(taken(0.0f, 0.0f, INFINITY, -INFINITY, 4), 10.19);
    // The quieter peaks in between, 0.25 or -12.04 dB, lie below the falling level and so do not
    // restart it: it has fallen 3.8 dB, to -9.82.
    EXPECT_NEAR(live.input().levelDb, -6.02f - 20.0f * 0.19f, 0.01f);  // fallen since the first
    // Only 0.19 s of the hold have passed, so the mark still stands at the first peak.
    EXPECT_NEAR(live.input().heldDb, -6.02f, 0.01f);
    // Three seconds after the peak, and with no blocks reported, time alone must bring the meters
    // down: the hold is over, and 60 dB of fall ends at the floor.
    live.take(taken(0.0f, 0.0f, INFINITY, -INFINITY, 0), 13.0);
    EXPECT_EQ(live.input().levelDb, LiveView::floorDb);
    EXPECT_EQ(live.input().heldDb, LiveView::floorDb);
    EXPECT_FALSE(live.output().clipped);
    EXPECT_FALSE(live.span(low, high));
}

// The band reads its port's value, as every host shows it, and the weight
// the instance uses. Without the instance's report: 1 while every band value
// seen was 0, as a fresh instance weighs it, then the control's own value;
// with it, what the instance reports.
TEST(UiEditor, TheBandReadsItsValueAndTheWeightInUse) {
    RecordingHost host;
    Editor editor(host);
    const ControlPort& band = controlPort(Port::band);
    auto reading = [&](const LiveView* live) { return editor.reading(band, live); };
    const std::uint32_t port = static_cast<std::uint32_t>(Port::band);
    editor.portEvent(port, 0.0f);
    EXPECT_EQ(reading(nullptr),
              "0 (\xC3\x97"
              "1.00)");
    editor.portEvent(port, 10.0f);
    EXPECT_EQ(reading(nullptr),
              "+10 (\xC3\x97"
              "0.20)");
    editor.portEvent(port, 0.0f);
    EXPECT_EQ(reading(nullptr),
              "0 (\xC3\x97"
              "0.00)");

    LiveView live;
    live.take(LiveLevels::Taken{0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 4}, 1.0);
    EXPECT_EQ(reading(&live),
              "0 (\xC3\x97"
              "0.50)");
    editor.portEvent(static_cast<std::uint32_t>(Port::level), 30.0f);
    EXPECT_EQ(editor.reading(controlPort(Port::level), &live), "-6.0 dB");
}

// A drag straight up moves only the gain, the frequency kept to the bit;
// and a handle at any corner of the ranges is whole inside the plot's view,
// clear of the dB labels to its left and the legend above.
TEST(UiEditor, AnEqHandleDraggedStraightUpKeepsItsFrequency) {
    RecordingHost host;
    Editor editor(host);
    const Layout& layout = editor.layout();
    const EqBand& band = eqBands[0];
    const float frequency = editor.value(band.frequency);
    const float x = layout.eqX(frequency), y = layout.eqY(editor.value(band.gain));
    editor.press(x, y, 0, 1000);
    // The pointer climbs 60 pixels in ten moves and wavers by one or two pixels to each side, as a
    // hand does. Those sideways pixels must not reach the frequency.
    for (int step = 1; step <= 10; ++step)
        editor.motion(x + (step % 3 == 0 ? 2.0f : -1.0f), y - 6.0f * static_cast<float>(step), 0);
    editor.release(x, y - 60.0f);
    // Compared exactly: converting the frequency to a pixel and back could already change its last
    // bits.
    EXPECT_EQ(editor.value(band.frequency), frequency);
    EXPECT_GT(editor.value(band.gain), 15.0f);

    const float radius = 10 * layout.scale;  // a dragged handle's
    // Tries the four corners, the lowest and highest frequency with the lowest and highest gain.
    // Margins and radius grow with the layout's scale, so the limits do too.
    for (const float f : {20.0f, 20000.0f}) {
        for (const float g : {-24.0f, 24.0f}) {
            const float hx = layout.eqX(f), hy = layout.eqY(g);
            EXPECT_GE(hx - radius, layout.eqView.x + 36 * layout.scale) << f << " Hz, " << g << " dB";
            EXPECT_LE(hx + radius, layout.eqView.x + layout.eqView.width) << f;
            EXPECT_GE(hy - radius, layout.eqView.y + 24 * layout.scale) << g;
            EXPECT_LE(hy + radius, layout.eqView.y + layout.eqView.height - 16 * layout.scale) << g;
        }
    }
}

TEST(UiControl, TypedValuesReadInTheUnitShownAndClamp) {
    struct Typed {
        Port port;
        const char* text;
        bool number;
        float value;
    };
    for (const Typed& t : {Typed{Port::level, "-10", true, 26.0f}, Typed{Port::band, "20", true, 20.0f},
                           Typed{Port::mix, "85", true, 70.0f}, Typed{Port::pre_freq, "1.5k", true, 1500.0f},
                           Typed{Port::post3_freq, "20000", true, 20000.0f}, Typed{Port::drive, "99", true, 48.0f},
                           Typed{Port::post1_gain, "-30", true, -24.0f}, Typed{Port::curve, "7.6", true, 8.0f},
                           Typed{Port::bias, "abc", false, 0.0f}, Typed{Port::bias, "", false, 0.0f},
                           Typed{Port::drive, "3k", false, 0.0f}}) {
        float value = 0.0f;
        EXPECT_EQ(valueFromText(controlPort(t.port), t.text, value), t.number) << t.text;
        if (t.number) {
            EXPECT_FLOAT_EQ(value, t.value) << t.text;
        }
    }
}

// Ctrl-click or Return on the focused knob opens the entry; Return applies,
// Escape and a click elsewhere cancel.
TEST(UiEditor, ATypedEntryAppliesOnReturnAndCancelsOnEscape) {
    RecordingHost host;
    Editor editor(host);
    const Rect& knob = editor.layout().knobs[static_cast<std::size_t>(Port::pre_freq) - firstControlPort];
    // The modifier turns the press into an entry and not a drag; the release after it must leave
    // the entry open.
    editor.press(knob.centreX(), knob.centreY(), entryModifier, 1000);
    editor.release(knob.centreX(), knob.centreY());
    ASSERT_TRUE(editor.entryOpen());
    editor.typed("1.5x k");  // what is no part of a number is left out
    EXPECT_EQ(editor.entryText(), "1.5k");
    editor.key(Key::enter);
    EXPECT_FALSE(editor.entryOpen());
    EXPECT_EQ(editor.value(Port::pre_freq), 1500.0f);
    // One write for the whole entry: typing alone sends nothing to the host before Return.
    ASSERT_EQ(host.writes.size(), 1u);

    editor.key(Key::enter);  // the knob keeps the focus
    ASSERT_TRUE(editor.entryOpen());
    editor.typed("300");
    editor.key(Key::backspace);
    editor.key(Key::escape);
    EXPECT_FALSE(editor.entryOpen());
    // The count still being 1 shows that neither the typing nor Escape wrote anything.
    EXPECT_EQ(host.writes.size(), 1u);

    editor.key(Key::enter);
    editor.typed("40");
    // The press closes the entry and drops the 40 instead of applying it.
    editor.press(5, 5, 0, 9000);  // elsewhere
    EXPECT_FALSE(editor.entryOpen());
    EXPECT_EQ(host.writes.size(), 1u);
}

TEST(UiEditor, WhatThePointerIsOverIsHoveredUntilAPress) {
    RecordingHost host;
    Editor editor(host);
    const Rect& knob = editor.layout().knobs[3];
    // Tells the editor it has been drawn, so that the check below sees only the need the motion
    // raises and none left from construction.
    editor.drawn();
    editor.motion(knob.centreX(), knob.centreY(), 0);
    EXPECT_EQ(editor.hovered().kind, Hit::Kind::knob);
    EXPECT_EQ(editor.hovered().index, 3u);
    EXPECT_TRUE(editor.needsDrawing());
    editor.drawn();
    editor.motion(knob.centreX() + 1, knob.centreY(), 0);  // the same knob: nothing to draw
    EXPECT_FALSE(editor.needsDrawing());
    editor.press(knob.centreX(), knob.centreY(), 0, 1000);
    // The press clears the hover at once, before any motion, and it stays cleared while the button
    // is down.
    EXPECT_EQ(editor.hovered().kind, Hit::Kind::nothing);
    editor.motion(knob.centreX(), knob.centreY() - 30, 0);  // a drag: no hover
    EXPECT_EQ(editor.hovered().kind, Hit::Kind::nothing);
}

TEST(UiEditor, AnEqHandleFollowsThePointerAndTheWheelSetsItsQ) {
    RecordingHost host;
    Editor editor(host);
    const Layout& layout = editor.layout();
    const EqBand& band = eqBands[2];
    const float x = layout.eqX(editor.value(band.frequency)), y = layout.eqY(editor.value(band.gain));
    editor.press(x, y, 0, 1000);
    // Moves along both axes at once, so unlike a drag straight up this one must change frequency
    // and gain together.
    editor.motion(layout.eqX(4000.0f), layout.eqY(9.0f), 0);
    editor.release(layout.eqX(4000.0f), layout.eqY(9.0f));
    EXPECT_NEAR(editor.value(band.frequency), 4000.0f, 1.0f);
    EXPECT_NEAR(editor.value(band.gain), 9.0f, 1e-3f);
    const float q = editor.value(band.q);
    // The wheel acts on the handle under the pointer, so it is turned where the drag left the
    // handle and not where it began.
    editor.scroll(layout.eqX(4000.0f), layout.eqY(9.0f), 1, 0);
    EXPECT_GT(editor.value(band.q), q);
    // The last write being the Q's shows that the wheel left frequency and gain alone.
    EXPECT_EQ(host.writes.back().port, static_cast<std::uint32_t>(band.q));
}

// Googletest builds a new fixture for each test, so each starts with a FreshLog of its own, which
// lasts until the test ends.
class UiPlots : public ::testing::Test {
    FreshLog log;
};

// The curve drawn is the processor's own shaping, bit for bit.
TEST_F(UiPlots, TheCurveDrawnIsWhatTheShaperApplies) {
    CurvePlot plot;
    auto pedal = std::make_unique<DistortionPedal>();
    pedal->sampleRate = 48000.0f;
    for (const std::size_t curve : {0u, 7u, 14u, 22u}) {
        // The index is set before reset(), so that the shaping read below belongs to this curve
        // and not to the one of the round before.
        pedal->curveIndex = curve;
        pedal->reset();
        const std::vector<float> drawn = plot.transfer(curve, 81);
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            // 81 points over -4 to 4 lie 0.1 apart, with point 40 at 0. The comparison is exact,
            // so the input must come out to the same bits as the one the plot used.
            const float input = -4.0f + 8.0f * static_cast<float>(k) / 80.0f;
            ASSERT_EQ(drawn[k], pedal->curves.shaping.lookup(input)) << "curve " << curve << " at " << input;
        }
    }
    // Drawing writes no log: only the plug-in's curve changes do.
    pedal.reset();
    // The pedal is destroyed first and the log removed after it, so a log file found below could
    // only come from the plot. No value from readLogFile() means there is no file.
    removeLogFile();
    plot.allTransfers(41);
    EXPECT_EQ(readLogFile(), std::nullopt);
}

// Knob, label and curve view read the curve port by the plug-in's own rule,
// so they show the curve it plays for any value a host may send.
TEST_F(UiPlots, TheCurveShownIsTheCurveThePlugInPlays) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct CurveCase {
        float port;
        std::uint64_t curve;
    };
    constexpr std::uint64_t last = curvePresetCount - 1;
    constexpr auto lastValue = static_cast<float>(last);
    const CurveCase cases[] = {
        {0.0f, 0},     {3.0f, 3},        {3.5f, 3},  {lastValue, last}, {lastValue + 0.9f, last}, {lastValue + 1, last},
        {1e20f, last}, {infinity, last}, {-0.5f, 0}, {-3.0f, 0},        {-infinity, 0},           {nan, 0},
        {-nan, 0}};
    const ControlPort& curvePort = controlPort(Port::curve);
    for (const CurveCase& c : cases) {
        EXPECT_EQ(curveIndexFromPort(c.port), c.curve) << c.port;
        PedalHost host;
        host.control(Port::curve) = c.port;
        host.run(16);
        EXPECT_EQ(processorBehind(host.handle()).curveIndex, c.curve) << "played at " << c.port;
        EXPECT_EQ(valueText(curvePort, c.port), std::to_string(c.curve) + " " + curvePresets[c.curve].name)
            << "shown at " << c.port;
        EXPECT_EQ(knobPosition(curvePort, c.port), static_cast<float>(c.curve) / curvePort.maximum) << c.port;
        EXPECT_EQ(steppedValue(curvePort, c.port, 1, false),
                  std::min(static_cast<float>(c.curve + 1), curvePort.maximum))
            << c.port;
    }
}

TEST_F(UiPlots, EachBandPeaksAtItsGainAtItsCentreAndTheSpanFollowsDriveAndBias) {
    // The middle entry is the band's centre, the outer ones lie far to either side of it.
    const std::vector<float> centres = {80.0f, 1500.0f, 9000.0f};
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (const float gain : {-12.0f, 6.0f, 24.0f}) {
            const std::vector<float> response = bandResponseDb(1500.0f, 0.7f, gain, rate, centres);
            EXPECT_NEAR(response[1], gain, 0.01f) << rate;
            // Compared by size, since a cut must fade away from its centre just as a boost does.
            EXPECT_LT(std::fabs(response[0]), std::fabs(gain)) << rate;
        }
    }
    // 20 dB of drive is a factor of 10, so a signal of amplitude 1 sweeps 10 to each side of the
    // bias: -9.5 to 10.5. The band's 12 dB multiply the swing by 10^0.6 = 3.98, which puts the
    // boosted top at about 40.3.
    const DriveSpan span = driveSpan(20.0f, 0.5f, 1000.0f, 1.0f, 12.0f, 48000.0f);
    EXPECT_NEAR(span.low, 0.5f - 10.0f, 1e-4f);
    EXPECT_NEAR(span.high, 0.5f + 10.0f, 1e-4f);
    EXPECT_NEAR(span.boostedHigh, 0.5f + 10.0f * std::pow(10.0f, 0.6f), 1e-2f);
    const DriveSpan cut = driveSpan(0.0f, 0.0f, 1000.0f, 1.0f, -12.0f, 48000.0f);
    EXPECT_EQ(cut.boostedHigh, cut.high);  // a cut boosts nothing
}

}  // namespace
