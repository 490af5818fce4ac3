// The HQ edition's face in DPF's cairo UI, for VST3, CLAP and the JACK
// program: the LV2 UI's editor, layout and painter (ui/), with DPF's window
// and events in place of the X11 window there. The meters read the running
// processor's levels, which DPF's direct access reaches in the same process.
#include <chrono>
#include <cstdint>

#include "dsp/FloatMode.h"
#include "dsp/LiveLevels.h"
#include "formats/Parameters.h"
#include "ui/Editor.h"
#include "ui/Layout.h"
#include "ui/LiveView.h"
#include "ui/Painter.h"
#include "ui/Plots.h"

// DPF last: it brings its namespace into the global one.
#include "DistrhoUI.hpp"

LiveLevels* liveLevelsOf(void* plugin);  // formats/HqPlugin.cpp

START_NAMESPACE_DISTRHO

namespace {

unsigned modifiersOf(uint mod) {
    return ((mod & (kModifierShift | kModifierControl)) != 0 ? fineModifier : 0) |
           ((mod & kModifierControl) != 0 ? entryModifier : 0);
}

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

class HqUi : public UI, public EditorHost {
public:
    HqUi()
        : UI(DISTRHO_UI_DEFAULT_WIDTH, DISTRHO_UI_DEFAULT_HEIGHT),
          editor(*this, usableScale(static_cast<float>(getScaleFactor())), hqControls) {
        const ScopedFloatMode computingMode;
        levels = liveLevelsOf(getPluginInstancePointer());
        if (levels != nullptr) reader = levels->attach();
        const Layout& layout = editor.layout();
        setGeometryConstraints(static_cast<uint>(Layout::baseWidth / 2), static_cast<uint>(Layout::baseHeight / 2),
                               false, false);
        setSize(static_cast<uint>(layout.width), static_cast<uint>(layout.height));
        // A name of its own, as the LV2 UI's window has: what a host's
        // window list and the tests find it by (the JACK program names its
        // window after its client).
        getWindow().setTitle("mirvane-skelt HQ UI");
    }

    ~HqUi() override {
        if (levels != nullptr) levels->detach();
    }

    // EditorHost: the editor's writes and gestures become the host's parameters.
    void writePort(std::uint32_t port, float value) override {
        const std::uint32_t index = parameterOfPort(port);
        if (index < bypassParameter) setParameterValue(index, value);
    }
    void touchPort(std::uint32_t port, bool grabbed) override {
        const std::uint32_t index = parameterOfPort(port);
        if (index < bypassParameter) editParameter(index, grabbed);
    }

protected:
    void parameterChanged(uint32_t index, float value) override {
        if (index >= bypassParameter) return;
        const ScopedFloatMode computingMode;
        editor.portEvent(portOfParameter(index), value);
        repaintIfNeeded();
    }
    void programLoaded(uint32_t) override {}
    void stateChanged(const char*, const char*) override {}
    void sampleRateChanged(double newSampleRate) override {
        sampleRate = static_cast<float>(newSampleRate);
        editor.invalidate();
        repaintIfNeeded();
    }

    void onCairoDisplay(const CairoGraphicsContext& context) override {
        const ScopedFloatMode computingMode;
        paintUi(context.handle, editor, curves, sampleRate, levels != nullptr ? &live : nullptr, &curveLayer);
        editor.drawn();
    }

    void onResize(const ResizeEvent& event) override {
        const ScopedFloatMode computingMode;
        editor.resize(static_cast<float>(event.size.getWidth()), static_cast<float>(event.size.getHeight()));
        UI::onResize(event);
    }

    // The meters and the driven span at most 30 times a second, when they moved.
    void uiIdle() override {
        const ScopedFloatMode computingMode;
        if (levels != nullptr) {
            const double now = secondsNow();
            live.take(levels->read(reader), now);
            const LiveGeometry shown = liveGeometry(editor.layout(), live);
            if (!(shown == drawnGeometry) && now - drawnAt >= 1.0 / 30) {
                drawnGeometry = shown;
                drawnAt = now;
                editor.invalidate();
            }
        }
        repaintIfNeeded();
    }

    bool onMouse(const MouseEvent& event) override {
        const ScopedFloatMode computingMode;
        const auto x = static_cast<float>(event.pos.getX()), y = static_cast<float>(event.pos.getY());
        if (event.button == 1) {
            if (event.press) {
                editor.press(x, y, modifiersOf(event.mod), event.time);
            } else {
                editor.release(x, y);
            }
        } else if (event.button == 3 && event.press) {
            // A right-click opens a knob's typed entry, as Ctrl-click does.
            editor.press(x, y, entryModifier, event.time);
            editor.release(x, y);
        }
        repaintIfNeeded();
        return true;
    }

    bool onMotion(const MotionEvent& event) override {
        const ScopedFloatMode computingMode;
        editor.motion(static_cast<float>(event.pos.getX()), static_cast<float>(event.pos.getY()),
                      modifiersOf(event.mod));
        repaintIfNeeded();
        return true;
    }

    bool onScroll(const ScrollEvent& event) override {
        const ScopedFloatMode computingMode;
        const double dy = event.delta.getY();
        if (dy != 0.0) {
            editor.scroll(static_cast<float>(event.pos.getX()), static_cast<float>(event.pos.getY()), dy > 0 ? 1 : -1,
                          modifiersOf(event.mod));
        }
        repaintIfNeeded();
        return true;
    }

    bool onKeyboard(const KeyboardEvent& event) override {
        if (!event.press) return false;
        const ScopedFloatMode computingMode;
        ::Key key = ::Key::other;
        switch (event.key) {
            case kKeyLeft: key = ::Key::left; break;
            case kKeyRight: key = ::Key::right; break;
            case kKeyUp: key = ::Key::up; break;
            case kKeyDown: key = ::Key::down; break;
            case '\r':
            case '\n': key = ::Key::enter; break;
            case kKeyEscape: key = ::Key::escape; break;
            case kKeyBackspace: key = ::Key::backspace; break;
            default: return false;  // text comes as character input
        }
        editor.key(key, modifiersOf(event.mod));
        repaintIfNeeded();
        return true;
    }

    bool onCharacterInput(const CharacterInputEvent& event) override {
        if (event.character < 0x20 || event.character == 0x7F) return false;
        const ScopedFloatMode computingMode;
        editor.typed(event.string);
        repaintIfNeeded();
        return true;
    }

private:
    void repaintIfNeeded() {
        if (editor.needsDrawing()) repaint();
    }

    float sampleRate = static_cast<float>(getSampleRate());
    Editor editor;
    CurvePlot curves;
    CurveLayer curveLayer;
    LiveLevels* levels = nullptr;
    LiveLevels::Reader reader{};
    LiveView live;
    LiveGeometry drawnGeometry;
    double drawnAt = 0;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HqUi)
};

UI* createUI() { return new HqUi(); }

END_NAMESPACE_DISTRHO
