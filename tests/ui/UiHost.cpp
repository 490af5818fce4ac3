/*
 * Drives a plug-in UI over an X connection the way a host would. The constructor connects, makes
 * the parent window and fills the feature list; open() then instantiates the chosen descriptor
 * with that list. What the UI sends back arrives in the static callbacks, which find this object
 * through the pointer given to the UI and record into writes, touches, width and height. Pointer
 * and key methods inject XTest events and then run pump(), which calls the UI's idle function, so
 * they need a UI that is open. Captures read the UI window's pixels back from the X server.
 */
#include "UiHost.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/parameters/parameters.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ports/Ports.h"

const LV2UI_Descriptor* UiHost::descriptor(std::uint32_t index) {
    // Kept open for the life of the process, as a host keeps a UI library.
    static void* const library = dlopen(MIRVANE_TEST_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return nullptr;
    }
    // By the LV2 rules the entry returns null past the last index, so to a caller a bad index
    // looks the same as a library without the symbol.
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    return entry == nullptr ? nullptr : entry(index);
}

UiHost::UiHost(float uiScale, float rate, ParentWindow parentWindow) : scale(uiScale), sampleRate(rate) {
    display = XOpenDisplay(parentWindow.display);
    // Without a display the feature list stays empty and the object is still built; open() then
    // reports false.
    if (display == nullptr) return;
    // No window manager under Xvfb: the host's window sits at the top left.
    XVisualInfo argb{};
    // The ARGB window is a request: a screen with no 32-bit TrueColor visual gets the plain window
    // below instead.
    if (parentWindow.argb && XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &argb) != 0) {
        XSetWindowAttributes attributes{};
        // A window whose depth differs from the root's needs a colormap for its own visual and an
        // explicit border pixel, else X refuses to create it with BadMatch.
        attributes.colormap = XCreateColormap(display, DefaultRootWindow(display), argb.visual, AllocNone);
        attributes.background_pixel = 0;
        attributes.border_pixel = 0;
        parent = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1200, 800, 0, 32, InputOutput, argb.visual,
                               CWColormap | CWBackPixel | CWBorderPixel, &attributes);
    } else {
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 800, 0, 0, 0);
    }
    XMapWindow(display, parent);
    // The window must exist at the server before another connection can put a child into it.
    XSync(display, False);

    // The list built here holds addresses of members of this object, so the host has to stay where
    // it is for as long as the UI uses its features.
    mapFeature = {LV2_URID__map, urids.feature()};
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
    idleFeature = {LV2_UI__idleInterface, nullptr};
    resize = {this, resizeFunction};
    resizeFeature = {LV2_UI__resize, &resize};
    touch = {this, touchFunction};
    touchFeature = {LV2_UI__touch, &touch};
    const LV2_URID floatType = urids.id(LV2_ATOM__Float);
    options[0] = {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_UI__scaleFactor), sizeof(float), floatType, &scale};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &sampleRate};
    // A zero key with a null value ends an LV2 options array.
    options[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    optionsFeature = {LV2_OPTIONS__options, options};
    const LV2_Feature* all[] = {&mapFeature,   &parentFeature,  &idleFeature, &resizeFeature,
                                &touchFeature, &optionsFeature, nullptr};
    // Copies six features and the closing null into slots 0 to 6 of nine; the two spare slots are
    // for giveInstance().
    std::memcpy(features, all, sizeof all);
}

UiHost::~UiHost() {
    // The UI goes first, while its parent window and this connection still exist.
    close();
    if (display != nullptr) {
        if (parent != 0) XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }
}

void UiHost::giveInstance(void* instance, const void* (*extensionData)(const char*)) {
    instanceFeature = {"http://lv2plug.in/ns/ext/instance-access", instance};
    dataAccess.data_access = extensionData;
    dataFeature = {LV2_DATA_ACCESS_URI, &dataAccess};
    // Slot 6 held the closing null. The two access features take slots 6 and 7 and the null moves
    // to 8, the last slot.
    features[6] = &instanceFeature;
    features[7] = &dataFeature;
    features[8] = nullptr;
}

bool UiHost::open() {
    const LV2UI_Descriptor* d = descriptor(descriptorIndex);
    if (d == nullptr || display == nullptr) return false;
    LV2UI_Widget child = nullptr;
    // Passing this as the controller is what lets writeFunction find the host again. A UI that
    // refuses leaves handle null, so a later close() does nothing.
    handle = d->instantiate(d, MIRVANE_PLUGIN_URI, MIRVANE_TEST_LV2_PATH, writeFunction, this, &child, features);
    if (handle == nullptr) return false;
    // An X11 UI returns its window ID in the widget pointer, hence the cast through an integer.
    widget = static_cast<Window>(reinterpret_cast<std::uintptr_t>(child));
    idle = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
    pump();
    return idle != nullptr;
}

void UiHost::close() {
    if (handle == nullptr) return;
    descriptor(descriptorIndex)->cleanup(handle);
    // Clearing the handle makes a second close(), or the destructor's, do nothing. The recorded
    // writes and touches stay readable.
    handle = nullptr;
    XSync(display, False);
}

void UiHost::send(std::uint32_t port, float value) {
    // Protocol 0 means one plain float for a control port, so the size is that of a float.
    descriptor(descriptorIndex)->port_event(handle, port, sizeof value, 0, &value);
}

void UiHost::sendDefaults() {
    for (const ControlPort& control : controlPorts)
        send(static_cast<std::uint32_t>(control.port), control.defaultValue);
}

void UiHost::pump(int times) {
    for (int i = 0; i < times; ++i) {
        // The sync makes the server handle our events first, the 2 ms leave time for them to reach
        // the UI, and only then does idle let the UI take them. The default of three rounds lasts
        // at least 6 ms.
        XSync(display, False);
        usleep(2000);
        idle->idle(handle);
    }
}

void UiHost::moveTo(float x, float y) {
    int rootX = 0, rootY = 0;
    Window child;
    // XTest places the pointer in root coordinates, so the point in the UI window is rounded to a
    // pixel and translated first.
    XTranslateCoordinates(display, widget, DefaultRootWindow(display), static_cast<int>(std::lround(x)),
                          static_cast<int>(std::lround(y)), &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    pump(2);
}

void UiHost::press(int button) {
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    pump(2);
}

void UiHost::release(int button) {
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    pump(2);
}

void UiHost::click(float x, float y) {
    moveTo(x, y);
    press();
    release();
}

void UiHost::drag(float fromX, float fromY, float toX, float toY, int steps, bool fine) {
    const KeyCode shift = XKeysymToKeycode(display, XStringToKeysym("Shift_L"));
    moveTo(fromX, fromY);
    press();
    // Shift goes down after the button and comes up before it, so press and release are both made
    // without the modifier and only the moves are fine.
    if (fine) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    for (int step = 1; step <= steps; ++step) {
        // With 8 steps t runs 0.125, 0.25 and so on up to 1, so the last move lands on the target.
        const float t = static_cast<float>(step) / static_cast<float>(steps);
        moveTo(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
    }
    if (fine) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    release();
}

void UiHost::scroll(float x, float y, int notches) {
    moveTo(x, y);
    for (int n = 0; n < std::abs(notches); ++n) {
        // X reports the wheel as buttons, 4 for up and 5 for down: -3 notches make three clicks of
        // button 5, and 0 only moves the pointer.
        const int button = notches > 0 ? 4 : 5;
        press(button);
        release(button);
    }
}

void UiHost::key(const char* keysym) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    // X delivers keys by input focus, not to a window named here.
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    pump(3);
}

void UiHost::resizeUi(int w, int h) {
    // As a toolkit resizes the window it embeds a UI in, within what X takes.
    XResizeWindow(display, parent, static_cast<unsigned>(std::clamp(w, 1, 32767)),
                  static_cast<unsigned>(std::clamp(h, 1, 32767)));
    // No pump here: the UI sees the new size only once the caller pumps or calls idleOnce().
    XSync(display, False);
}

std::vector<std::uint32_t> UiHost::captureRgb(int x, int y, int w, int h) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, widget, &attributes);
    const Visual* visual = attributes.visual;
    std::vector<std::uint32_t> pixels = capture(x, y, w, h);
    auto channel = [](std::uint32_t pixel, unsigned long mask) {
        if (mask == 0) return 0u;
        const auto bits = static_cast<unsigned>(__builtin_popcountl(mask));
        const std::uint32_t value = static_cast<std::uint32_t>((pixel & mask) >> __builtin_ctzl(mask));
        // Brings a channel of any width to 8 bits: a 10-bit 1023 becomes 255, a 5-bit 31 becomes
        // 248.
        return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);  // the top bits: within 2^(8 - bits) below
    };
    for (std::uint32_t& p : pixels)
        p = (channel(p, visual->red_mask) << 16) | (channel(p, visual->green_mask) << 8) |
            channel(p, visual->blue_mask);
    return pixels;
}

std::vector<std::uint32_t> UiHost::capture(int x, int y, int w, int h) {
    XSync(display, False);
    XImage* image =
        XGetImage(display, widget, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    // An empty result means the image could not be read. Otherwise pixels run row by row, (column,
    // row) at index row * w + column.
    if (image == nullptr) return pixels;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)));
    }
    XDestroyImage(image);
    return pixels;
}

bool UiHost::savePng(const std::string& path) {
    XSync(display, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, widget, &attributes);
    cairo_surface_t* source =
        cairo_xlib_surface_create(display, widget, attributes.visual, attributes.width, attributes.height);
    // RGB24 has no alpha, so an ARGB window is saved opaque.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool saved = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    cairo_surface_destroy(source);
    return saved;
}

void UiHost::writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                           const void* buffer) {
    // Only plain float writes are recorded; other protocols, such as atom transfers, are dropped.
    if (protocol != 0 || size != sizeof(float)) return;
    static_cast<UiHost*>(controller)->writes.push_back({port, *static_cast<const float*>(buffer)});
}

void UiHost::touchFunction(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
    static_cast<UiHost*>(handle)->touches.push_back({port, grabbed});
}

int UiHost::resizeFunction(LV2UI_Feature_Handle handle, int width, int height) {
    auto* host = static_cast<UiHost*>(handle);
    // The wish is recorded and 0 reports success, but the parent window keeps its size until
    // resizeUi().
    host->width = width;
    host->height = height;
    return 0;
}
