#pragma once

// The UI's state and what a person's input does to it, with no display: the
// values the host has confirmed or the UI has written, the layout, a drag in
// progress, the curve picker. The window system hands it pointer and key
// events in window pixels; it answers with port writes and touches through
// EditorHost, and says when it needs drawing.
#include <array>
#include <cstdint>
#include <string>

#include "ports/Ports.h"
#include "ui/Layout.h"

class LiveView;

// What the editor asks of the host.
class EditorHost {
public:
    virtual void writePort(std::uint32_t port, float value) = 0;
    // A gesture on the port begins (true) or ends (false), for automation.
    virtual void touchPort(std::uint32_t port, bool grabbed) = 0;

protected:
    ~EditorHost() = default;
};

enum class Key { left, right, up, down, enter, escape, backspace, other };

// Held while a pointer event happens: shift for fine steps; control with a
// click on a knob opens its typed entry.
constexpr unsigned fineModifier = 1;
constexpr unsigned entryModifier = 2;

class Editor {
public:
    // Pixels of vertical drag for a knob's whole travel (at scale 1); ten
    // times as many with the fine modifier.
    static constexpr float dragTravel = 200;
    // Two presses this close in time (ms) and place (px) are a double-click.
    static constexpr std::uint32_t doubleClickMs = 400;
    static constexpr float doubleClickReach = 4;
    // Pixels (at scale 1) an EQ handle's drag moves along an axis before
    // that axis follows.
    static constexpr float eqDeadZone = 4;

    // The controls are the plug-in's: the original's, or the HQ edition's.
    explicit Editor(EditorHost& editorHost, float scale = 1, ControlSet controls = originalControls);

    // A value from the host: a preset, automation, another UI.
    void portEvent(std::uint32_t port, float value);
    // The window's new size; the layout scales to fit it.
    void resize(float width, float height);

    void press(float x, float y, unsigned modifiers, std::uint32_t timeMs);
    void release(float x, float y);
    void motion(float x, float y, unsigned modifiers);
    // Positive notches up (away from the user), negative down.
    void scroll(float x, float y, int notches, unsigned modifiers);
    // An arrow steps the control last clicked, or else the one under the
    // pointer, never the curve unless that is it: a knob by a notch (Up and
    // Right raise it), an EQ handle's gain (Up, Down) or frequency (Left,
    // Right). With the picker open the arrows move through its grid and
    // play each curve they reach, Return keeps it and Escape goes back to
    // the curve the picker opened on.
    void key(Key key, unsigned modifiers = 0);
    // Text typed on the keyboard, for a typed entry.
    void typed(const char* text);

    // A typed entry: Ctrl-click (or right-click) on a knob, or Return with a knob focused,
    // opens a field for its value in the unit it shows; Return applies it
    // (clamped to the range), Escape or a click elsewhere cancels.
    bool entryOpen() const { return entering; }
    std::size_t entryKnob() const { return entryRow; }  // its row
    const std::string& entryText() const { return entry; }

    const Layout& layout() const { return current; }
    const PortValues& values() const { return portValues; }
    float value(Port port) const { return portValues[static_cast<std::size_t>(port)]; }
    // What a knob reads under its dial. The band reads its port's value, as
    // every host shows it, and beside it the weight the instance uses: the
    // one it reports where the UI sees it (`live`), else 1 while every band
    // value seen, from the host or this UI, was 0, since an instance weighs
    // the band term 1 until its band control first moves.
    std::string reading(const ControlPort& control, const LiveView* live) const;
    bool pickerOpen() const { return picker; }

    // What the arrow keys act on: the control last clicked, else none.
    struct Focus {
        enum class Kind { none, knob, eqHandle, curve } kind = Kind::none;
        std::size_t index = 0;  // the knob's row, the band
    };
    Focus focus() const { return focused; }

    // What the pointer is over while nothing is dragged: highlighted, and a
    // knob's description shown beside it.
    Hit hovered() const { return hover; }

    // The knob being dragged (its row), or mostControls for none.
    std::size_t draggedKnob() const { return drag == Drag::knob ? dragIndex : mostControls; }
    // The EQ band whose handle is being dragged, or eqBands.size() for none.
    std::size_t draggedBand() const { return drag == Drag::eqHandle ? dragIndex : eqBands.size(); }

    // Bypass, for A/B: the mix to all dry (-100, through the plug-in's
    // smoother, so without a click) and back to what it was. A mix from the
    // host while bypassed (a preset, automation) ends the bypass.
    // A mix that is not a number is restored as the mix's default: the
    // host never gets a NaN back.
    bool bypassed() const { return bypassing; }
    void toggleBypass();

    // The HQ edition's A/B: from the chosen quality to the original's
    // (quality 0) and back. The chosen one is the last other than 0 the
    // host confirmed or this UI wrote; before any, the quality's default.
    bool hasQuality() const { return current.qualityRow < mostControls; }
    std::uint64_t shownQuality() const;
    std::uint64_t chosenQuality() const { return qualityForB; }
    void toggleAb();

    bool needsDrawing() const { return dirty; }
    void drawn() { dirty = false; }
    // Something outside the editor's values changed what is shown.
    void invalidate() { dirty = true; }

private:
    enum class Drag { none, knob, eqHandle };

    // What a value seen, from the host or this UI, tells beyond itself: the
    // band has moved, the quality A/B returns to.
    void remember(std::uint32_t port, float value);
    void set(Port port, float value);
    // A change that is a gesture of its own: a click, a notch, a key.
    void setAsGesture(Port port, float value);
    void stepCurve(int notches);
    void step(const ControlPort& control, int notches, bool fine);
    void openPicker();
    void closePicker();
    void endDrag();

    EditorHost& host;
    Layout current;
    PortValues portValues;
    bool bandOnlyZero = true;
    bool picker = false;
    float curveAtOpen = 0;  // the curve the picker opened on
    bool entering = false;
    std::size_t entryRow = 0;
    std::string entry;
    bool bypassing = false;
    float mixBeforeBypass = 0;
    std::uint64_t qualityForB = 0;
    bool dirty = true;
    Focus focused;
    Hit hover;
    bool pointerSeen = false;
    float pointerX = 0, pointerY = 0;  // where the pointer was last seen

    Drag drag = Drag::none;
    std::size_t dragIndex = 0;
    float lastX = 0, lastY = 0;
    float dragPosition = 0;                 // of the knob, unclamped while it is dragged
    float dragFrequency = 0, dragGain = 0;  // of the EQ handle when its drag began

    bool pressedBefore = false;
    float pressX = 0, pressY = 0;
    std::uint32_t pressTime = 0;
    Hit pressHit;
};
