/*
 * Turns pointer, wheel and key input into changes of portValues, and into the write and touch
 * calls that tell the host about them. Values from the host enter through portEvent, which stores
 * them without writing back; the user's changes go through set, which does both. setAsGesture
 * wraps one change in a touch and its release, while a drag opens its touches in press, writes in
 * motion and closes them in endDrag, so those calls have to come in that order. hitTest decides
 * what lies under the pointer from the current layout, and dirty is raised when what is shown may
 * have changed.
 */
#include "ui/Editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/Control.h"
#include "ui/LiveView.h"

namespace {

std::uint32_t portIndex(Port port) { return static_cast<std::uint32_t>(port); }

const ControlPort& curveControl() { return controlPort(Port::curve); }

// The mix at which only the dry signal is heard.
constexpr float bypassMix = -100.0f;

}  // namespace

Editor::Editor(EditorHost& editorHost, float scale, ControlSet controls)
    : host(editorHost), current(makeLayout(scale, controls)), portValues(defaultValuesOf(controls)) {
    // Before the host names one, B is the default, or else the cleanest.
    qualityForB = qualityFromPort(qualityControl.defaultValue);
    // Quality 0 is the A side of the comparison, so B must be another one or toggleAb would switch
    // between equals.
    if (qualityForB == 0) qualityForB = qualityCount - 1;
}

void Editor::portEvent(std::uint32_t port, float value) {
    if (port < firstControlPort || port >= firstControlPort + current.controls.count) return;
    // A mix other than -100 from the host ends the bypass, so the next toggle saves that mix
    // instead of restoring the older one. The host repeating -100 leaves the bypass on.
    if (port == portIndex(Port::mix) && bypassing && value != bypassMix) bypassing = false;
    // This runs before the test for an unchanged value, so a value equal to the stored one still
    // counts as seen.
    remember(port, value);
    if (portValues[port] == value) return;
    portValues[port] = value;
    dirty = true;
}

// Keeps what the current values alone cannot tell: whether the band has ever been other than zero,
// and the last quality that was not 0. Going to 0 leaves qualityForB alone, which is how toggleAb
// finds its way back.
void Editor::remember(std::uint32_t port, float value) {
    if (port == portIndex(Port::band) && value != 0.0f) bandOnlyZero = false;
    if (port == qualityPortIndex && qualityFromPort(value) != 0) qualityForB = qualityFromPort(value);
}

std::string Editor::reading(const ControlPort& control, const LiveView* live) const {
    const float shown = value(control.port);
    if (control.role != ControlRole::bandAmount) return valueText(control, shown);
    // Without a live measurement the weight is worked out from the port, or is 1 while the band
    // has only been zero. Once the live view has noted something, its own weight replaces that.
    float weight = bandOnlyZero ? 1.0f : portToProcessor(control.role, heldToRange(control, shown));
    if (live != nullptr && live->noted()) weight = live->bandWeight();
    char factor[32];
    std::snprintf(factor, sizeof factor, " (\xC3\x97%.2f)", static_cast<double>(weight));
    return valueText(control, shown) + factor;
}

void Editor::toggleBypass() {
    if (!bypassing) {
        mixBeforeBypass = value(Port::mix);
        setAsGesture(Port::mix, bypassMix);
        bypassing = true;
    } else {
        bypassing = false;
        // portEvent stores the host's values unchecked, so the saved mix may not be finite; the
        // default is restored then.
        const float restored = std::isfinite(mixBeforeBypass) ? mixBeforeBypass : controlPort(Port::mix).defaultValue;
        setAsGesture(Port::mix, restored);
    }
    dirty = true;
}

std::uint64_t Editor::shownQuality() const { return hasQuality() ? qualityFromPort(value(qualityControl.port)) : 0; }

void Editor::toggleAb() {
    if (!hasQuality()) return;
    // With quality 2 shown, the first toggle writes 0 and the second writes 2 again.
    setAsGesture(qualityControl.port, shownQuality() == 0 ? static_cast<float>(qualityForB) : 0.0f);
    dirty = true;
}

void Editor::resize(float width, float height) {
    const float scale = scaleToFit(width, height);
    // The layout is rebuilt only for a new scale, and with the same controls, so row numbers held
    // in focused, dragIndex and entryRow keep their meaning.
    if (scale == current.scale) return;
    current = makeLayout(scale, current.controls);
    dirty = true;
}

void Editor::set(Port port, float value) {
    const std::size_t index = static_cast<std::size_t>(port);
    remember(portIndex(port), value);
    if (portValues[index] == value) return;
    // Stored before the host is told: if the host sends the same value back, portEvent finds it
    // equal and stops there.
    portValues[index] = value;
    host.writePort(portIndex(port), value);
    dirty = true;
}

void Editor::setAsGesture(Port port, float value) {
    // An unchanged value opens no gesture, so the host gets no touch without a write.
    if (value == this->value(port)) return;
    host.touchPort(portIndex(port), true);
    set(port, value);
    host.touchPort(portIndex(port), false);
}

void Editor::stepCurve(int notches) {
    setAsGesture(Port::curve, steppedValue(curveControl(), value(Port::curve), notches, false));
}

void Editor::step(const ControlPort& control, int notches, bool fine) {
    setAsGesture(control.port, steppedValue(control, value(control.port), notches, fine));
}

void Editor::openPicker() {
    picker = true;
    // Curves are applied while the picker is open, so the one in use before is kept for Escape to
    // restore.
    curveAtOpen = value(Port::curve);
    dirty = true;
}

void Editor::closePicker() {
    picker = false;
    dirty = true;
}

void Editor::press(float x, float y, unsigned modifiers, std::uint32_t timeMs) {
    const Hit hit = hitTest(current, portValues, picker, x, y);
    if (entering) {  // a click ends the entry, and does nothing else
        entering = false;
        dirty = true;
        return;
    }
    // This returns before the click is recorded, so a click that opens an entry never counts as
    // the first half of a double click.
    if (hit.kind == Hit::Kind::knob && (modifiers & entryModifier) != 0) {
        focused = Focus{Focus::Kind::knob, hit.index};
        entering = true;
        entryRow = hit.index;
        entry.clear();
        dirty = true;
        return;
    }
    const float reach = doubleClickReach * current.scale;
    // Both presses must hit the same thing, so quick clicks on two neighbours stay single. The
    // unsigned difference holds across a wrap of the clock as long as pressTime has the type of
    // timeMs: from 4294967290 to 4 is 10 ms.
    const bool twice = pressedBefore && timeMs - pressTime <= doubleClickMs && std::fabs(x - pressX) <= reach &&
                       std::fabs(y - pressY) <= reach && hit.kind == pressHit.kind && hit.index == pressHit.index;
    pressedBefore = !twice;  // a third press starts over
    // The press position is also the origin of the dead zone that motion applies to an equaliser
    // handle.
    pressX = x, pressY = y, pressTime = timeMs, pressHit = hit;
    hover = Hit{};
    // Movement in a drag is measured from the last position, so it has to start at the press or
    // the first motion would jump.
    lastX = x, lastY = y;
    pointerSeen = true, pointerX = x, pointerY = y;
    // Focus, which the keys act on, is settled before the action. Switches and empty space leave
    // it where it was.
    switch (hit.kind) {
        case Hit::Kind::knob: focused = Focus{Focus::Kind::knob, hit.index}; break;
        case Hit::Kind::eqHandle: focused = Focus{Focus::Kind::eqHandle, hit.index}; break;
        case Hit::Kind::curveView:
        case Hit::Kind::pickerCell: focused = Focus{Focus::Kind::curve, 0}; break;
        case Hit::Kind::qualityOption: focused = Focus{Focus::Kind::knob, current.qualityRow}; break;
        case Hit::Kind::picker:
        case Hit::Kind::bypass:
        case Hit::Kind::abSwitch:
        case Hit::Kind::nothing: break;
    }

    switch (hit.kind) {
        case Hit::Kind::pickerCell:
            closePicker();
            setAsGesture(Port::curve, static_cast<float>(hit.index));
            break;
        case Hit::Kind::picker: closePicker(); break;
        case Hit::Kind::curveView: openPicker(); break;
        case Hit::Kind::bypass: toggleBypass(); break;
        case Hit::Kind::abSwitch: toggleAb(); break;
        case Hit::Kind::qualityOption: setAsGesture(qualityControl.port, static_cast<float>(hit.index)); break;
        case Hit::Kind::knob: {
            const ControlPort& control = current.controls[hit.index];
            // The second press resets the control and starts no drag, so it leaves no touch open
            // for release to close.
            if (twice) {
                setAsGesture(control.port, control.defaultValue);
                break;
            }
            // The touch stays open until endDrag, which makes the whole drag one gesture for the
            // host.
            host.touchPort(portIndex(control.port), true);
            drag = Drag::knob;
            dragIndex = hit.index;
            dragPosition = knobPosition(control, value(control.port));
            dirty = true;
            break;
        }
        case Hit::Kind::eqHandle: {
            const EqBand& band = eqBands[hit.index];
            if (twice) {
                // Frequency and gain go back to their defaults as two gestures; the band's q stays
                // as it is.
                for (const Port port : {band.frequency, band.gain}) setAsGesture(port, controlPort(port).defaultValue);
                break;
            }
            // Either axis may move during the drag, so both are touched here and both are let go
            // in endDrag.
            host.touchPort(portIndex(band.frequency), true);
            host.touchPort(portIndex(band.gain), true);
            drag = Drag::eqHandle;
            dragIndex = hit.index;
            dragFrequency = value(band.frequency);
            dragGain = value(band.gain);
            dirty = true;
            break;
        }
        case Hit::Kind::nothing: break;
    }
}

void Editor::motion(float x, float y, unsigned modifiers) {
    const bool fine = (modifiers & fineModifier) != 0;
    pointerSeen = true, pointerX = x, pointerY = y;
    // During a drag nothing is looked up and the hover stays empty, so passing over other controls
    // does not light them up.
    const Hit over = drag == Drag::none ? hitTest(current, portValues, picker, x, y) : Hit{};
    if (over.kind != hover.kind || over.index != hover.index) {
        hover = over;
        dirty = true;
    }
    if (drag == Drag::knob && y != lastY) {
        // Only a move changes the value: the travel's round trip through a
        // logarithmic taper is not exact.
        const ControlPort& control = current.controls[dragIndex];
        const float travel = dragTravel * current.scale * (fine ? 10.0f : 1.0f);
        // The position is carried along instead of being read back from the value, which would
        // lose small moves on a stepped control. With 0 to 3 over 200 pixels, 10 pixels are 0.15
        // of a step and would round back to 0 each time; carried along, they add up to the next
        // step. y grows downwards, hence the minus.
        dragPosition = std::clamp(dragPosition - (y - lastY) / travel, 0.0f, 1.0f);
        set(control.port, valueAtPosition(control, dragPosition));
    } else if (drag == Drag::eqHandle && (x != lastX || y != lastY)) {
        const EqBand& band = eqBands[dragIndex];
        // The handle follows the pointer; with the fine modifier it moves a
        // tenth as far.
        float targetX = x, targetY = y;
        // Fine movement starts from where the value is now, not from the pointer, so pressing the
        // modifier during a drag causes no jump. Letting it go brings the handle back to the
        // pointer at the next move.
        if (fine) {
            targetX = current.eqX(value(band.frequency)) + (x - lastX) / 10;
            targetY = current.eqY(value(band.gain)) + (y - lastY) / 10;
        }
        const ControlPort& frequency = controlPort(band.frequency);
        const ControlPort& gain = controlPort(band.gain);
        // Within a few pixels of where the drag began, an axis keeps its
        // value exactly: a drag straight up moves the gain alone.
        const float deadZone = eqDeadZone * current.scale;
        // The distance is taken from the press each time, so coming back into the zone restores
        // the starting value. Fine movement skips the zone, which would swallow its small moves.
        const bool sideways = fine || std::fabs(x - pressX) > deadZone;
        const bool upOrDown = fine || std::fabs(y - pressY) > deadZone;
        set(band.frequency,
            sideways ? std::clamp(current.eqFrequency(targetX), frequency.minimum, frequency.maximum) : dragFrequency);
        set(band.gain, upOrDown ? std::clamp(current.eqGain(targetY), gain.minimum, gain.maximum) : dragGain);
    }
    lastX = x, lastY = y;
}

void Editor::endDrag() {
    // Lets go of exactly what press touched, so the two must change together. Without a drag it
    // does nothing, and an extra release is harmless.
    if (drag == Drag::knob) {
        host.touchPort(portIndex(current.controls[dragIndex].port), false);
    } else if (drag == Drag::eqHandle) {
        host.touchPort(portIndex(eqBands[dragIndex].frequency), false);
        host.touchPort(portIndex(eqBands[dragIndex].gain), false);
    }
    if (drag != Drag::none) dirty = true;
    drag = Drag::none;
}

void Editor::release(float, float) { endDrag(); }

void Editor::scroll(float x, float y, int notches, unsigned modifiers) {
    const bool fine = (modifiers & fineModifier) != 0;
    pointerSeen = true, pointerX = x, pointerY = y;
    const Hit hit = hitTest(current, portValues, picker, x, y);
    // With the picker open the wheel steps the curve wherever the pointer is, even over a knob.
    if (picker || hit.kind == Hit::Kind::curveView) {
        stepCurve(notches);
        return;
    }
    const ControlPort* control = nullptr;
    if (hit.kind == Hit::Kind::knob) {
        control = &current.controls[hit.index];
    } else if (hit.kind == Hit::Kind::qualityOption) {
        control = &qualityControl;
    } else if (hit.kind == Hit::Kind::eqHandle) {
        control = &controlPort(eqBands[hit.index].q);  // the wheel sets the band's width
    } else {
        return;
    }
    step(*control, notches, fine);
}

void Editor::typed(const char* text) {
    if (!entering || text == nullptr) return;
    for (const char* c = text; *c != '\0' && entry.size() < 16; ++c) {
        // Other characters are dropped without ending the entry: "2.5 kHz" is kept as "2.5k",
        // which valueFromText can read for a frequency.
        if ((*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '+' || *c == 'k' || *c == 'K') entry += *c;
    }
    dirty = true;
}

void Editor::key(Key key, unsigned modifiers) {
    const bool fine = (modifiers & fineModifier) != 0;
    if (entering) {
        switch (key) {
            case Key::enter: {
                const ControlPort& control = current.controls[entryRow];
                float typedValue = 0;
                // Text that cannot be read leaves the value alone, and the entry closes all the
                // same.
                if (valueFromText(control, entry, typedValue)) setAsGesture(control.port, typedValue);
                entering = false;
                break;
            }
            case Key::escape: entering = false; break;
            case Key::backspace:
                if (!entry.empty()) entry.pop_back();
                break;
            default: break;
        }
        dirty = true;
        return;
    }
    if (key == Key::enter && !picker && focused.kind == Focus::Kind::knob) {
        entering = true;
        entryRow = focused.index;
        entry.clear();
        dirty = true;
        return;
    }
    const int upward = key == Key::up || key == Key::right ? 1 : (key == Key::down || key == Key::left ? -1 : 0);
    if (picker) {
        constexpr auto columns = static_cast<float>(pickerColumns);
        switch (key) {
            case Key::left:
            case Key::right: stepCurve(upward); break;
            // Up a row is back through the curves, down a row on.
            case Key::up:
            case Key::down: {
                // A move off the table is ignored rather than clamped, which keeps the column.
                // With 8 columns, up from curve 10 gives 2, and up from 2 would give -6 and does
                // nothing.
                const float next = value(Port::curve) - static_cast<float>(upward) * columns;
                if (next >= 0.0f && next < static_cast<float>(curvePresetCount)) setAsGesture(Port::curve, next);
                break;
            }
            case Key::enter: closePicker(); break;
            case Key::escape:
                closePicker();
                // The curves tried while browsing have already been written to the host, so
                // cancelling has to write the old one back.
                setAsGesture(Port::curve, curveAtOpen);
                break;
            case Key::backspace:
            case Key::other: break;
        }
        return;
    }
    if (upward == 0) return;
    Focus target = focused;
    // With no focus, the arrows act on what lies under the pointer. focused itself stays empty, so
    // the next key looks again at wherever the pointer is then.
    if (target.kind == Focus::Kind::none && pointerSeen) {
        const Hit hit = hitTest(current, portValues, false, pointerX, pointerY);
        if (hit.kind == Hit::Kind::knob) target = Focus{Focus::Kind::knob, hit.index};
        if (hit.kind == Hit::Kind::eqHandle) target = Focus{Focus::Kind::eqHandle, hit.index};
        if (hit.kind == Hit::Kind::curveView) target = Focus{Focus::Kind::curve, 0};
    }
    switch (target.kind) {
        case Focus::Kind::knob: step(current.controls[target.index], upward, fine); break;
        case Focus::Kind::eqHandle: {
            const EqBand& band = eqBands[target.index];
            // Up and down change the gain, left and right the frequency; q is left to the wheel.
            const bool vertical = key == Key::up || key == Key::down;
            step(controlPort(vertical ? band.gain : band.frequency), upward, fine);
            break;
        }
        case Focus::Kind::curve: stepCurve(upward); break;
        case Focus::Kind::none: break;
    }
}
