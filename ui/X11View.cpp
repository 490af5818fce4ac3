#include "ui/X11View.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Drawn with cairo into an image in this process, then put on the window at
// once: no flicker, and no cairo device per X display (one that cairo's
// global font caches keep alive would leak with every window opened).
struct X11View::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0, height = 0;
    cairo_surface_t* image = nullptr;

    ~State() {
        if (image != nullptr) cairo_surface_destroy(image);
        if (gc != nullptr) XFreeGC(display, gc);
        if (window != 0) XDestroyWindow(display, window);
        if (display != nullptr) XCloseDisplay(display);
    }
};

namespace {

unsigned modifiersOf(unsigned int state) { return (state & (ShiftMask | ControlMask)) != 0 ? fineModifier : 0; }

Key keyOf(XKeyEvent& event) {
    switch (XLookupKeysym(&event, 0)) {
        case XK_Left: return Key::left;
        case XK_Right: return Key::right;
        case XK_Up: return Key::up;
        case XK_Down: return Key::down;
        case XK_Return:
        case XK_KP_Enter: return Key::enter;
        case XK_Escape: return Key::escape;
        default: return Key::other;
    }
}

}  // namespace

std::unique_ptr<X11View> X11View::open(unsigned long parent, int width, int height) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (state->display == nullptr) return nullptr;
    Display* display = state->display;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | FocusChangeMask;
    state->window = XCreateWindow(display, static_cast<Window>(parent), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWEventMask, &attributes);
    // Hosts take the base size for the window's natural size; the layout
    // scales down to half of it.
    XSizeHints hints{};
    hints.flags = PBaseSize | PMinSize;
    hints.base_width = width;
    hints.base_height = height;
    hints.min_width = width / 2;
    hints.min_height = height / 2;
    XSetWMNormalHints(display, state->window, &hints);
    XStoreName(display, state->window, "mirvane-skelt UI");
    XMapWindow(display, state->window);
    state->width = width;
    state->height = height;
    state->gc = XCreateGC(display, state->window, 0, nullptr);
    state->visual = DefaultVisual(display, screen);
    state->depth = DefaultDepth(display, screen);
    XFlush(display);
    return std::unique_ptr<X11View>(new X11View(std::move(state)));
}

X11View::X11View(std::unique_ptr<State> opened) : state(std::move(opened)) {}

X11View::~X11View() = default;

unsigned long X11View::window() const { return state->window; }

void X11View::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    XResizeWindow(state->display, state->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(state->display);
}

void X11View::idle(Editor& editor, const std::function<void(cairo_t*)>& paint) {
    Display* display = state->display;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) repaint(editor, paint);
                break;
            case ConfigureNotify:
                if (event.xconfigure.width != state->width || event.xconfigure.height != state->height) {
                    state->width = event.xconfigure.width;
                    state->height = event.xconfigure.height;
                    if (state->image != nullptr) cairo_surface_destroy(state->image);
                    state->image = nullptr;
                    editor.resize(static_cast<float>(state->width), static_cast<float>(state->height));
                }
                break;
            case ButtonPress: {
                const XButtonEvent& b = event.xbutton;
                // Keys reach an embedded window only once it has the focus.
                XSetInputFocus(display, state->window, RevertToParent, b.time);
                const auto x = static_cast<float>(b.x), y = static_cast<float>(b.y);
                if (b.button == Button1) {
                    editor.press(x, y, modifiersOf(b.state), static_cast<std::uint32_t>(b.time));
                } else if (b.button == Button4 || b.button == Button5) {
                    editor.scroll(x, y, b.button == Button4 ? 1 : -1, modifiersOf(b.state));
                }
                break;
            }
            case ButtonRelease:
                if (event.xbutton.button == Button1)
                    editor.release(static_cast<float>(event.xbutton.x), static_cast<float>(event.xbutton.y));
                break;
            case MotionNotify: {
                // Only the latest position of a run of moves matters.
                while (XCheckTypedWindowEvent(display, state->window, MotionNotify, &event)) {
                }
                editor.motion(static_cast<float>(event.xmotion.x), static_cast<float>(event.xmotion.y),
                              modifiersOf(event.xmotion.state));
                break;
            }
            case KeyPress: editor.key(keyOf(event.xkey)); break;
            default: break;
        }
    }
    if (editor.needsDrawing()) repaint(editor, paint);
}

void X11View::repaint(Editor& editor, const std::function<void(cairo_t*)>& paint) {
    if (state->image == nullptr)
        state->image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, state->width, state->height);
    cairo_t* cr = cairo_create(state->image);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(state->image);
    // cairo's RGB24 is the 32-bit pixel of a 24-bit true-colour X visual.
    XImage* frame = XCreateImage(state->display, state->visual, static_cast<unsigned>(state->depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(state->image)),
                                 static_cast<unsigned>(state->width), static_cast<unsigned>(state->height), 32,
                                 cairo_image_surface_get_stride(state->image));
    if (frame != nullptr) {
        XPutImage(state->display, state->window, state->gc, frame, 0, 0, 0, 0, static_cast<unsigned>(state->width),
                  static_cast<unsigned>(state->height));
        frame->data = nullptr;  // cairo's
        XDestroyImage(frame);
    }
    XFlush(state->display);
    editor.drawn();
}
