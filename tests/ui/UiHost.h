#pragma once

// An LV2 UI host for tests, on a real X display (Xvfb): it opens the built UI
// library as a host would, embeds the UI in a window of its own with the
// features hosts give (ui:parent, ui:idleInterface, ui:resize, ui:touch,
// urid:map, the scale-factor and sample-rate options), records every port
// write and touch, and drives the UI with XTest: real pointer and key events
// through the X server, as a person would make them.
#include <X11/Xlib.h>
#include <lv2/data-access/data-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/UridMap.h"

struct PortWrite {
    std::uint32_t port;
    float value;
};

struct Touch {
    std::uint32_t port;
    bool grabbed;
};

// How the host's own window is made: on the display $DISPLAY names or
// another one, with the screen's default visual or a 32-bit ARGB one.
struct ParentWindow {
    const char* display = nullptr;  // null: $DISPLAY
    bool argb = false;
};

class UiHost {
public:
    // The UI library's descriptor `index` (0 the original's UI, 1 the HQ
    // edition's), or null with the reason on stderr.
    static const LV2UI_Descriptor* descriptor(std::uint32_t index = 0);

    explicit UiHost(float scale = 1.0f, float sampleRate = 48000.0f, ParentWindow parentWindow = {});
    ~UiHost();
    UiHost(const UiHost&) = delete;
    UiHost& operator=(const UiHost&) = delete;

    // Before open(): the plug-in instance the UI may reach, as a host that
    // runs it in the same process gives it (instance-access, data-access).
    void giveInstance(void* instance, const void* (*extensionData)(const char*));

    bool open();                        // instantiate; false when the UI refuses
    std::uint32_t descriptorIndex = 0;  // which UI open() instantiates
    void close();
    bool isOpen() const { return handle != nullptr; }

    // port_event with a control's value, as hosts send for presets and automation.
    void send(std::uint32_t port, float value);
    void sendDefaults();
    // Calls the UI's idle `times` times, letting the X server catch up between.
    void pump(int times = 3);
    // One idle call and nothing else, as a host's idle timer makes it; its
    // result, non-zero once the UI is gone.
    int idleOnce() { return idle->idle(handle); }
    // The host resizes the window it embeds the UI in.
    void resizeUi(int width, int height);

    // Pointer and keys, in the UI window's pixels.
    void moveTo(float x, float y);
    void press(int button = 1);
    void release(int button = 1);
    void click(float x, float y);
    void drag(float fromX, float fromY, float toX, float toY, int steps = 8, bool fine = false);
    void scroll(float x, float y, int notches);  // positive: up
    void key(const char* keysym);

    // The UI window's content, 32-bit pixels as the visual has them.
    std::vector<std::uint32_t> capture(int x, int y, int width, int height);
    // The same as 0xRRGGBB, whatever the window's visual.
    std::vector<std::uint32_t> captureRgb(int x, int y, int width, int height);
    bool savePng(const std::string& path);

    Display* display = nullptr;
    Window parent = 0;
    Window widget = 0;
    int width = 0, height = 0;  // as the UI asked through ui:resize
    std::vector<PortWrite> writes;
    std::vector<Touch> touches;

private:
    static void writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                              const void* buffer);
    static void touchFunction(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed);
    static int resizeFunction(LV2UI_Feature_Handle handle, int width, int height);

    float scale, sampleRate;
    UridMap urids;
    LV2_Feature mapFeature{};
    LV2_Feature parentFeature{};
    LV2_Feature idleFeature{};
    LV2_Feature resizeFeature{};
    LV2_Feature touchFeature{};
    LV2_Feature optionsFeature{};
    LV2_Feature instanceFeature{};
    LV2_Feature dataFeature{};
    LV2_Extension_Data_Feature dataAccess{};
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    LV2_Options_Option options[3]{};
    const LV2_Feature* features[9]{};
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};
