#include "ui/X11View.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The largest window X can describe, and the largest picture drawn: the
// layout at its largest scale fits, and a host's absurd size costs no more.
constexpr int largestWindowSide = 32767;
constexpr int largestPictureSide = 8192;

int windowSide(int side) { return std::clamp(side, 1, largestWindowSide); }

// How the window's visual wants its pixels, from cairo's 32-bit xRGB.
struct PixelFormat {
    int bitsPerPixel = 32;
    unsigned long masks[3] = {0xFF0000, 0xFF00, 0xFF};  // red, green, blue
    bool asCairoDraws = true;                           // 32 bits, 8 bits a channel where cairo puts them
    bool opaqueTop = false;                             // depth 32: the top byte is alpha and must be 0xFF

    std::uint32_t pixel(std::uint32_t rgb) const {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const unsigned long mask = masks[c];
            if (mask == 0) continue;
            const int shift = __builtin_ctzl(mask);
            const int bits = __builtin_popcountl(mask);
            const std::uint32_t value = (rgb >> (16 - 8 * c)) & 0xFF;
            const std::uint32_t scaled = bits <= 8 ? value >> (8 - bits) : value << (bits - 8);
            out |= static_cast<std::uint32_t>((static_cast<unsigned long>(scaled) << shift) & mask);
        }
        return out;
    }
};

PixelFormat pixelFormatOf(Display* display, const Visual* visual, int depth) {
    PixelFormat format;
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i) {
            if (formats[i].depth == depth) format.bitsPerPixel = formats[i].bits_per_pixel;
        }
        XFree(formats);
    }
    format.masks[0] = visual->red_mask;
    format.masks[1] = visual->green_mask;
    format.masks[2] = visual->blue_mask;
    format.asCairoDraws = format.bitsPerPixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                          visual->blue_mask == 0xFF;
    format.opaqueTop = format.asCairoDraws && depth == 32;
    return format;
}

constexpr int nativeByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;

}  // namespace

// Drawn with cairo into an image in this process, then put on the window at
// once: no flicker, and no cairo device per X display (one that cairo's
// global font caches keep alive would leak with every window opened).
struct X11View::State {
    Display* display = nullptr;
    Window window = 0;
    Window parent = 0;  // the host's, whose size the window follows
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap ownColormap = 0;
    PixelFormat format;
    int width = 0, height = 0;
    // The size last asked of the server, or given by someone else: the
    // parent may change size twice before the window's own change arrives.
    int askedWidth = 0, askedHeight = 0;
    float offsetX = 0, offsetY = 0;  // where the layout sits in the window: centred in a larger one
    cairo_surface_t* image = nullptr;
    std::vector<std::uint8_t> converted;  // the picture in the visual's pixels, where cairo's are not
    bool connected = true;                // false once the connection is lost
    int errors = 0;                       // X errors of this display's requests, caught

    bool usable() const { return connected && window != 0; }
    void dropImage() {
        if (image != nullptr) cairo_surface_destroy(image);
        image = nullptr;
    }

    ~State();
};

namespace {

// While one lives, an X error on the UI's display and the loss of its
// connection stop here; errors of other displays go on to the host's
// handlers, which come back when it ends. Hosts keep Xlib's handlers, which
// end the process, or GTK's, which do the same for a lost connection.
class ErrorTrap {
public:
    explicit ErrorTrap(X11View::State& trapped) : state(trapped), outer(current) {
        current = this;
        hostError = XSetErrorHandler(onError);
        hostLost = XSetIOErrorHandler(onLost);
    }
    ~ErrorTrap() {
        XSetIOErrorHandler(hostLost);
        XSetErrorHandler(hostError);
        current = outer;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Errors of the requests so far, once the server has answered them all.
    int errorsAfterSync() {
        if (state.connected) XSync(state.display, False);
        return state.errors;
    }

private:
    static X11View::State* trapping(Display* display) {
        for (ErrorTrap* trap = current; trap != nullptr; trap = trap->outer) {
            if (trap->state.display == display) return &trap->state;
        }
        return nullptr;
    }
    static int onError(Display* display, XErrorEvent* error) {
        if (X11View::State* state = trapping(display)) {
            ++state->errors;
            return 0;
        }
        return current->hostError != nullptr ? current->hostError(display, error) : 0;
    }
    static int onLost(Display* display) {
        if (X11View::State* state = trapping(display)) {
            state->connected = false;
            return 0;
        }
        return current->hostLost != nullptr ? current->hostLost(display) : 0;
    }

    static thread_local ErrorTrap* current;
    X11View::State& state;
    ErrorTrap* outer;
    XErrorHandler hostError = nullptr;
    XIOErrorHandler hostLost = nullptr;
};

thread_local ErrorTrap* ErrorTrap::current = nullptr;

// Xlib ends the process after a lost connection unless the display's own
// exit handler returns.
void connectionLost(Display*, void* state) { static_cast<X11View::State*>(state)->connected = false; }

unsigned modifiersOf(unsigned int state) {
    return ((state & (ShiftMask | ControlMask)) != 0 ? fineModifier : 0) |
           ((state & ControlMask) != 0 ? entryModifier : 0);
}

Key keyOf(XKeyEvent& event) {
    switch (XLookupKeysym(&event, 0)) {
        case XK_Left: return Key::left;
        case XK_Right: return Key::right;
        case XK_Up: return Key::up;
        case XK_Down: return Key::down;
        case XK_Return:
        case XK_KP_Enter: return Key::enter;
        case XK_Escape: return Key::escape;
        case XK_BackSpace: return Key::backspace;
        default: return Key::other;
    }
}

}  // namespace

X11View::State::~State() {
    dropImage();
    if (display == nullptr) return;
    ErrorTrap trap(*this);
    if (connected) {
        // The host may have destroyed the parent, and this window with it,
        // before the event said so: an error here is caught.
        if (gc != nullptr) XFreeGC(display, gc);
        if (window != 0) XDestroyWindow(display, window);
        if (ownColormap != 0) XFreeColormap(display, ownColormap);
    }
    // Also after a lost connection: it then only frees what Xlib holds.
    XCloseDisplay(display);
}

std::unique_ptr<X11View> X11View::open(unsigned long parent, int width, int height) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (state->display == nullptr) return nullptr;
    Display* display = state->display;
    XSetIOErrorExitHandler(display, connectionLost, state.get());
    ErrorTrap trap(*state);

    // The window takes its parent's visual, depth and colormap, so that it
    // may sit in an ARGB or 16-bit parent. A parent on another display is no
    // window here.
    XWindowAttributes parentAttributes{};
    if (XGetWindowAttributes(display, static_cast<Window>(parent), &parentAttributes) == 0 ||
        trap.errorsAfterSync() != 0)
        return nullptr;
    state->visual = parentAttributes.visual;
    state->depth = parentAttributes.depth;
    Colormap colormap = parentAttributes.colormap;
    if (colormap == None) {
        colormap = XCreateColormap(display, static_cast<Window>(parent), state->visual, AllocNone);
        state->ownColormap = colormap;
    }
    state->format = pixelFormatOf(display, state->visual, state->depth);

    state->width = state->askedWidth = windowSide(width);
    state->height = state->askedHeight = windowSide(height);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;  // black in every true-colour visual
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | FocusChangeMask;
    state->window = XCreateWindow(display, static_cast<Window>(parent), 0, 0, static_cast<unsigned>(state->width),
                                  static_cast<unsigned>(state->height), 0, state->depth, InputOutput, state->visual,
                                  CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    // Hosts take the base size for the window's natural size; the layout
    // scales down to half of it.
    XSizeHints hints{};
    hints.flags = PBaseSize | PMinSize;
    hints.base_width = state->width;
    hints.base_height = state->height;
    hints.min_width = std::max(1, state->width * 2 / 3);
    hints.min_height = std::max(1, state->height * 2 / 3);
    XSetWMNormalHints(display, state->window, &hints);
    XStoreName(display, state->window, "mirvane-skelt UI");
    // The window follows its parent's size: hosts resize the window they
    // embed a UI in, and ui:resize, which told the UI so, is deprecated.
    state->parent = static_cast<Window>(parent);
    XSelectInput(display, state->parent, StructureNotifyMask);
    XMapWindow(display, state->window);
    state->gc = XCreateGC(display, state->window, 0, nullptr);
    if (trap.errorsAfterSync() != 0 || !state->connected) {
        state->window = 0;  // whatever was made goes with the connection
        state->gc = nullptr;
        return nullptr;
    }
    return std::unique_ptr<X11View>(new X11View(std::move(state)));
}

X11View::X11View(std::unique_ptr<State> opened) : state(std::move(opened)) {}

X11View::~X11View() = default;

unsigned long X11View::window() const { return state->window; }

bool X11View::idle(Editor& editor, const std::function<void(cairo_t*)>& paint, const Parts& changed) {
    if (!state->usable()) return false;
    ErrorTrap trap(*state);
    Display* display = state->display;
    while (state->usable() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) repaint(editor, paint);
                break;
            case DestroyNotify:
                // The host destroyed the parent, and this window with it.
                if (event.xdestroywindow.window == state->window) state->window = 0;
                break;
            case ConfigureNotify:
                if (event.xconfigure.window == state->parent) {
                    const int width = windowSide(event.xconfigure.width);
                    const int height = windowSide(event.xconfigure.height);
                    if (width != state->askedWidth || height != state->askedHeight) {
                        XResizeWindow(display, state->window, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height));
                        state->askedWidth = width;
                        state->askedHeight = height;
                    }
                    break;
                }
                state->askedWidth = event.xconfigure.width;
                state->askedHeight = event.xconfigure.height;
                if (event.xconfigure.width != state->width || event.xconfigure.height != state->height) {
                    state->width = event.xconfigure.width;
                    state->height = event.xconfigure.height;
                    editor.resize(static_cast<float>(state->width), static_cast<float>(state->height));
                }
                break;
            case ButtonPress: {
                const XButtonEvent& b = event.xbutton;
                // Keys reach an embedded window only once it has the focus,
                // which only a window on screen can take.
                XWindowAttributes shown{};
                if (XGetWindowAttributes(display, state->window, &shown) != 0 && shown.map_state == IsViewable)
                    XSetInputFocus(display, state->window, RevertToParent, b.time);
                const float x = static_cast<float>(b.x) - state->offsetX, y = static_cast<float>(b.y) - state->offsetY;
                if (b.button == Button1) {
                    editor.press(x, y, modifiersOf(b.state), static_cast<std::uint32_t>(b.time));
                } else if (b.button == Button3) {
                    // A right-click types a value, as Ctrl-click does.
                    editor.press(x, y, entryModifier, static_cast<std::uint32_t>(b.time));
                    editor.release(x, y);
                } else if (b.button == Button4 || b.button == Button5) {
                    editor.scroll(x, y, b.button == Button4 ? 1 : -1, modifiersOf(b.state));
                }
                break;
            }
            case ButtonRelease:
                if (event.xbutton.button == Button1)
                    editor.release(static_cast<float>(event.xbutton.x) - state->offsetX,
                                   static_cast<float>(event.xbutton.y) - state->offsetY);
                break;
            case MotionNotify: {
                // Only the latest position of a run of moves matters.
                while (XCheckTypedWindowEvent(display, state->window, MotionNotify, &event)) {
                }
                editor.motion(static_cast<float>(event.xmotion.x) - state->offsetX,
                              static_cast<float>(event.xmotion.y) - state->offsetY, modifiersOf(event.xmotion.state));
                break;
            }
            case KeyPress: {
                const Key pressed = keyOf(event.xkey);
                if (pressed == Key::other) {
                    char text[8] = {};
                    KeySym symbol = 0;
                    const int length = XLookupString(&event.xkey, text, sizeof text - 1, &symbol, nullptr);
                    if (length > 0) editor.typed(text);
                } else {
                    editor.key(pressed, modifiersOf(event.xkey.state));
                }
                break;
            }
            default: break;
        }
    }
    if (state->usable() && editor.needsDrawing()) {
        repaint(editor, paint);
    } else if (state->usable() && changed.count > 0) {
        repaint(editor, paint, changed);
    }
    return state->usable();
}

namespace {

// A rectangle of the picture, in whole pixels.
struct Area {
    int x, y, width, height;
};

struct Areas {
    Area areas[4];
    std::size_t count = 0;
};

// The rectangles to put: the whole picture, or the parts' rectangles within it.
Areas areasToPut(bool whole, const ViewParts& parts, int width, int height) {
    Areas put;
    if (whole) {
        put.areas[put.count++] = Area{0, 0, width, height};
        return put;
    }
    for (std::size_t k = 0; k < parts.count && put.count < 4; ++k) {
        const Rect& r = parts.rects[k];
        const int x0 = std::clamp(static_cast<int>(std::floor(r.x)), 0, width);
        const int y0 = std::clamp(static_cast<int>(std::floor(r.y)), 0, height);
        const int x1 = std::clamp(static_cast<int>(std::ceil(r.x + r.width)), 0, width);
        const int y1 = std::clamp(static_cast<int>(std::ceil(r.y + r.height)), 0, height);
        if (x1 > x0 && y1 > y0) put.areas[put.count++] = Area{x0, y0, x1 - x0, y1 - y0};
    }
    return put;
}

// Where the picture sits: the layout, centred where the window is larger in
// one direction than the layout's shape. True when it moved, which redraws
// the whole.
bool placePicture(X11View::State* state, const Editor& editor, int& width, int& height) {
    width = std::min({state->width, static_cast<int>(editor.layout().width) + 1, largestPictureSide});
    height = std::min({state->height, static_cast<int>(editor.layout().height) + 1, largestPictureSide});
    const int offsetX = std::max(0, (state->width - width) / 2);
    const int offsetY = std::max(0, (state->height - height) / 2);
    const bool moved = static_cast<float>(offsetX) != state->offsetX || static_cast<float>(offsetY) != state->offsetY;
    state->offsetX = static_cast<float>(offsetX);
    state->offsetY = static_cast<float>(offsetY);
    return moved;
}

// The picture drawn in cairo's image, the whole or only the parts; false
// where cairo could make no image (no memory, say), which is never drawn on
// or put. `whole` comes back true where there was no picture yet to draw
// the parts over.
bool drawPicture(X11View::State* state, const std::function<void(cairo_t*)>& paint, const ViewParts& parts, int width,
                 int height, bool& whole) {
    if (state->image != nullptr && (cairo_image_surface_get_width(state->image) != width ||
                                    cairo_image_surface_get_height(state->image) != height))
        state->dropImage();
    if (state->image == nullptr) {
        state->image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        whole = true;
    }
    if (cairo_surface_status(state->image) != CAIRO_STATUS_SUCCESS) {
        state->dropImage();
        return false;
    }
    cairo_t* cr = cairo_create(state->image);
    (whole ? paint : *parts.paint)(cr);
    cairo_destroy(cr);
    cairo_surface_flush(state->image);
    return true;
}

// An XImage of the picture in the window's pixel format: cairo's own pixels
// where the format is cairo's (the top byte made opaque where the visual
// reads it), else the areas converted into a buffer of the view's. Null
// where Xlib makes none.
XImage* frameOf(X11View::State* state, const Areas& put, int width, int height) {
    auto* drawn = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(state->image));
    const int stride = cairo_image_surface_get_stride(state->image);
    const PixelFormat& format = state->format;
    XImage* frame = nullptr;
    if (format.asCairoDraws) {
        if (format.opaqueTop) {
            for (std::size_t k = 0; k < put.count; ++k) {
                const Area& a = put.areas[k];
                for (int row = a.y; row < a.y + a.height; ++row) {
                    std::uint32_t* line = drawn + row * (stride / 4);
                    for (int column = a.x; column < a.x + a.width; ++column) line[column] |= 0xFF000000u;
                }
            }
        }
        frame = XCreateImage(state->display, state->visual, static_cast<unsigned>(state->depth), ZPixmap, 0,
                             reinterpret_cast<char*>(drawn), static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 32, stride);
    } else {
        frame = XCreateImage(state->display, state->visual, static_cast<unsigned>(state->depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (frame != nullptr) {
            state->converted.resize(static_cast<std::size_t>(frame->bytes_per_line) * static_cast<std::size_t>(height));
            frame->data = reinterpret_cast<char*>(state->converted.data());
        }
    }
    if (frame == nullptr) return nullptr;
    // The pixels are in this machine's byte order; Xlib swaps for a server
    // of the other.
    frame->byte_order = nativeByteOrder;
    if (format.asCairoDraws) return frame;
    for (std::size_t k = 0; k < put.count; ++k) {
        const Area& a = put.areas[k];
        for (int row = a.y; row < a.y + a.height; ++row) {
            const std::uint32_t* line = drawn + row * (stride / 4);
            std::uint8_t* out = state->converted.data() +
                                static_cast<std::size_t>(row) * static_cast<std::size_t>(frame->bytes_per_line);
            for (int column = a.x; column < a.x + a.width; ++column) {
                const std::uint32_t pixel = format.pixel(line[column]);
                if (format.bitsPerPixel == 16) {
                    reinterpret_cast<std::uint16_t*>(out)[column] = static_cast<std::uint16_t>(pixel);
                } else if (format.bitsPerPixel == 32) {
                    reinterpret_cast<std::uint32_t*>(out)[column] = pixel;
                } else {
                    XPutPixel(frame, column, row, pixel);
                }
            }
        }
    }
    return frame;
}

// Around a picture smaller than the window, its own corner's colour: the
// layout's background.
void fillAround(X11View::State* state, int width, int height) {
    const auto* drawn = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(state->image));
    const std::uint32_t corner = drawn[0];
    const PixelFormat& format = state->format;
    XSetForeground(state->display, state->gc,
                   format.asCairoDraws ? (corner | (format.opaqueTop ? 0xFF000000u : 0u)) : format.pixel(corner));
    const auto offsetX = static_cast<int>(state->offsetX), offsetY = static_cast<int>(state->offsetY);
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    const auto windowWidth = static_cast<unsigned>(state->width), windowHeight = static_cast<unsigned>(state->height);
    XFillRectangle(state->display, state->window, state->gc, 0, 0, windowWidth, static_cast<unsigned>(offsetY));
    XFillRectangle(state->display, state->window, state->gc, 0, offsetY + height, windowWidth,
                   windowHeight - static_cast<unsigned>(offsetY) - h);
    XFillRectangle(state->display, state->window, state->gc, 0, offsetY, static_cast<unsigned>(offsetX), h);
    XFillRectangle(state->display, state->window, state->gc, offsetX + width, offsetY,
                   windowWidth - static_cast<unsigned>(offsetX) - w, h);
}

}  // namespace

void X11View::repaint(Editor& editor, const std::function<void(cairo_t*)>& paint, const Parts& parts) {
    if (!state->usable()) return;
    int width = 0, height = 0;
    const bool moved = placePicture(state.get(), editor, width, height);
    bool whole = parts.count == 0 || parts.paint == nullptr || moved;
    if (!drawPicture(state.get(), paint, parts, width, height, whole)) return;
    const Areas put = areasToPut(whole, parts, width, height);
    XImage* frame = frameOf(state.get(), put, width, height);
    if (frame == nullptr) return;
    for (std::size_t k = 0; k < put.count; ++k) {
        const Area& a = put.areas[k];
        XPutImage(state->display, state->window, state->gc, frame, a.x, a.y, a.x + static_cast<int>(state->offsetX),
                  a.y + static_cast<int>(state->offsetY), static_cast<unsigned>(a.width),
                  static_cast<unsigned>(a.height));
    }
    if (whole && (state->width > width || state->height > height)) fillAround(state.get(), width, height);
    frame->data = nullptr;  // cairo's, or the converted buffer
    XDestroyImage(frame);
    XFlush(state->display);
    if (whole) editor.drawn();
}
