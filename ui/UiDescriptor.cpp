// The LV2 entry points of the UI library; only this file sees the LV2 UI types.
// An X11 UI: the host gives a parent window (ui:parent) and calls the idle
// interface; ui:resize (to ask for its size), ui:touch and the scale-factor and
// sample-rate options are used when the host gives them. It talks to the plug-in through the
// control ports, write_function out and port_event in; where the host runs
// the plug-in in the same process and gives instance-access and data-access,
// it also reads the instance's levels (dsp/LiveLevels.h) at each idle call.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "dsp/FloatMode.h"
#include "ui/Editor.h"
#include "ui/Layout.h"
#include "ui/LiveView.h"
#include "ui/Painter.h"
#include "ui/Plots.h"
#include "ui/X11View.h"

#if !defined(MIRVANE_PLUGIN_URI) || !defined(MIRVANE_HQ_PLUGIN_URI)
#error "MIRVANE_PLUGIN_URI and MIRVANE_HQ_PLUGIN_URI must name the plug-ins"
#endif

namespace {

// Everything of one UI instance; nothing is shared with another.
class PedalUi final : public EditorHost {
public:
    PedalUi(LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, const LV2UI_Touch* touchFeature,
            float scale, float rate, ControlSet controls)
        : write(writeFunction),
          controller(hostController),
          touch(touchFeature),
          sampleRate(rate),
          editor(*this, scale, controls) {}

    void writePort(std::uint32_t port, float value) override { write(controller, port, sizeof value, 0, &value); }
    void touchPort(std::uint32_t port, bool grabbed) override {
        if (touch != nullptr) touch->touch(touch->handle, port, grabbed);
    }

    ~PedalUi() {
        if (levels != nullptr) levels->detach();
    }

    // False once the view is gone.
    bool idle() {
        const LiveView* shown = levels != nullptr ? &live : nullptr;
        const std::function<void(cairo_t*)> paintAll = [this, shown](cairo_t* cr) {
            paintUi(cr, editor, curves, sampleRate, shown, &curveLayer);
        };
        X11View::Parts moved;
        if (levels != nullptr) {
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            // What the signal moves is drawn on its own, and only where it
            // moved a pixel; under the picker, nothing.
            live.take(levels->read(levelsReader), now);
            // The curve view's span at most 12 times a second, and only the
            // slice of it where the span was and is.
            const Layout& layout = editor.layout();
            const LiveGeometry shownNow = liveGeometry(layout, live);
            std::size_t parts = 0;
            movedCurve = shownNow.span != drawnGeometry.span && now - curveDrawnAt >= 0.08;
            movedMeters = shownNow.meters != drawnGeometry.meters;
            if (movedCurve) {
                curveSlice = spanSlice(layout, drawnGeometry, shownNow);
                liveRects[parts++] = curveSlice;
            }
            if (movedMeters) liveRects[parts++] = layout.meterBars;
            if (parts > 0 && !editor.pickerOpen()) {
                moved = X11View::Parts{&paintMoved, liveRects, parts};
                if (movedCurve) drawnGeometry.span = shownNow.span, curveDrawnAt = now;
                if (movedMeters) drawnGeometry.meters = shownNow.meters;
            }
        }
        return view->idle(editor, paintAll, moved);
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;
    float sampleRate;
    Editor editor;
    CurvePlot curves;
    LiveLevels* levels = nullptr;     // the instance's, with instance-access
    LiveLevels::Reader levelsReader;  // this UI's place in them
    LiveView live;
    Rect liveRects[2]{};
    LiveGeometry drawnGeometry;
    CurveLayer curveLayer;
    Rect curveSlice{};
    double curveDrawnAt = 0;
    bool movedCurve = false, movedMeters = false;
    const std::function<void(cairo_t*)> paintMoved = [this](cairo_t* cr) {
        paintLive(cr, editor, curves, sampleRate, live, curveLayer, movedCurve ? &curveSlice : nullptr, movedMeters);
    };
    std::unique_ptr<X11View> view;
};

// The running instance's levels, where the host gives both its handle and its
// extension data; else null.
LiveLevels* levelsOf(const LV2_Feature* const* features);

PedalUi* asUi(LV2UI_Handle handle) { return static_cast<PedalUi*>(handle); }

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    }
    return nullptr;
}

// A float option the host gives, or `otherwise`.
float floatOption(const LV2_Options_Option* options, const LV2_URID_Map* map, const char* key, float otherwise) {
    if (options == nullptr || map == nullptr) return otherwise;
    const LV2_URID wanted = map->map(map->handle, key);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
        if (o->key == wanted && o->type == floatType && o->size == sizeof(float) && o->value != nullptr) {
            const float value = *static_cast<const float*>(o->value);
            if (value > 0.0f && value < 1e9f) return value;
        }
    }
    return otherwise;
}

LiveLevels* levelsOf(const LV2_Feature* const* features) {
    void* instance = const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI));
    const auto* data = static_cast<const LV2_Extension_Data_Feature*>(feature(features, LV2_DATA_ACCESS_URI));
    if (instance == nullptr || data == nullptr || data->data_access == nullptr) return nullptr;
    const auto* access = static_cast<const LiveLevelsInterface*>(data->data_access(liveLevelsUri));
    return access == nullptr || access->levels == nullptr ? nullptr : access->levels(instance);
}

// Every entry point computes in the plug-in's floating-point mode (round to
// nearest, no exception trapped) and gives the host's thread its own back:
// a host that traps exceptions must not get one from the UI's drawing.

const LV2UI_Descriptor& hqDescriptor();

LV2UI_Handle instantiate(const LV2UI_Descriptor* descriptor, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    const ScopedFloatMode computingMode;
    const void* parent = feature(features, LV2_UI__parent);
    if (parent == nullptr || write == nullptr) return nullptr;
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
    const auto* touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
    // Without the options: 96 dpi, and the EQ drawn as at 48 kHz.
    const float scale = usableScale(floatOption(options, map, LV2_UI__scaleFactor, 1.0f));
    const float sampleRate = floatOption(options, map, LV2_PARAMETERS__sampleRate, 48000.0f);

    // The HQ edition's UI shows its quality beside the original's controls.
    const ControlSet controls = descriptor == &hqDescriptor() ? hqControls : originalControls;
    auto ui =
        std::unique_ptr<PedalUi>(new (std::nothrow) PedalUi(write, controller, touch, scale, sampleRate, controls));
    if (ui == nullptr) return nullptr;
    ui->levels = levelsOf(features);
    if (ui->levels != nullptr) ui->levelsReader = ui->levels->attach();
    const auto width = static_cast<int>(ui->editor.layout().width);
    const auto height = static_cast<int>(ui->editor.layout().height);
    ui->view = X11View::open(reinterpret_cast<std::uintptr_t>(parent), width, height);
    if (ui->view == nullptr) return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(ui->view->window()));
    if (resize != nullptr) resize->ui_resize(resize->handle, width, height);
    return ui.release();
}

void cleanup(LV2UI_Handle handle) {
    const ScopedFloatMode computingMode;
    delete asUi(handle);
}

// A control value from the host: a preset, automation, or the UI's own write.
void port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
    const ScopedFloatMode computingMode;
    asUi(handle)->editor.portEvent(port, *static_cast<const float*>(buffer));
}

// Non-zero tells the host the UI is gone: its X connection was lost or the
// host destroyed its parent window.
int idle(LV2UI_Handle handle) {
    const ScopedFloatMode computingMode;
    return asUi(handle)->idle() ? 0 : 1;
}

const LV2UI_Idle_Interface idleInterface = {idle};

// No ui:resize interface (LV2 1.18 deprecates it): the window follows the
// size the host gives the window it embeds the UI in.
const void* extension_data(const char* uri) {
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

const LV2UI_Descriptor descriptors[] = {
    {MIRVANE_PLUGIN_URI "#ui", instantiate, cleanup, port_event, extension_data},
    {MIRVANE_HQ_PLUGIN_URI "#ui", instantiate, cleanup, port_event, extension_data},
};

const LV2UI_Descriptor& hqDescriptor() { return descriptors[1]; }

}  // namespace

// Index 0 is the original's UI, 1 the HQ edition's.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index < 2 ? &descriptors[index] : nullptr;
}
