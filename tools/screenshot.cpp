// Writes a PNG of a window on the X display:
//   screenshot NAME OUT.png [TIMEOUT_S [WIDTHxHEIGHT]]
// The window is the first whose name contains NAME; it is waited for up to
// TIMEOUT_S seconds (10). With NAME "-", the screen around every window shown,
// menus and pop-ups included. With WIDTHxHEIGHT, at most that much of it
// from its top left corner, for a picture whose size does not follow a
// window's. For pictures of hosts running under Xvfb.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Windows come and go while the tree is walked (a splash screen closing, a
// menu); a request about one that has gone fails with BadWindow, which Xlib's
// default handler turns into an exit. Such a window is simply not the one.
int ignoreVanishedWindow(Display*, XErrorEvent*) { return 0; }

// Searches depth first, testing a window before its children, and returns 0 when neither it nor
// any descendant has a name containing the text. The match is case-sensitive, and an empty name
// matches the first window that has a name at all.
Window findWindow(Display* display, Window window, const char* name) {
    char* windowName = nullptr;
    if (XFetchName(display, window, &windowName) != 0 && windowName != nullptr) {
        const bool found = std::strstr(windowName, name) != nullptr;
        XFree(windowName);
        if (found) return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    Window result = 0;
    for (unsigned int i = 0; i < count && result == 0; ++i) result = findWindow(display, children[i], name);
    // Xlib allocates the child list, so it is freed here, after the recursion has finished with
    // it.
    if (children != nullptr) XFree(children);
    return result;
}

// The smallest rectangle around every top-level window shown.
bool shownArea(Display* display, int& x, int& y, int& width, int& height) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
    // Starting values that any window replaces. If none qualifies, right - left is negative and
    // the function returns false.
    int left = 1 << 30, top = 1 << 30, right = 0, bottom = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable || a.width < 16) continue;
        // A window hanging off the left or top is cut at the screen edge: x = -20 counts as 0.
        // Windows spanning 100 to 400 and 300 to 900 give left 100 and width 800.
        left = std::max(0, std::min(left, a.x));
        top = std::max(0, std::min(top, a.y));
        right = std::max(right, a.x + a.width);
        bottom = std::max(bottom, a.y + a.height);
    }
    if (children != nullptr) XFree(children);
    x = left, y = top, width = right - left, height = bottom - top;
    return width > 0 && height > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NAME OUT.png [TIMEOUT_S [WIDTHxHEIGHT]]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreVanishedWindow);
    const int tenths = 10 * (argc > 3 ? std::atoi(argv[3]) : 10);
    Window window = 0;
    XWindowAttributes attributes{};
    int left = 0, top = 0;
    if (std::strcmp(argv[1], "-") == 0) {
        window = DefaultRootWindow(display);
        XGetWindowAttributes(display, window, &attributes);
        if (!shownArea(display, left, top, attributes.width, attributes.height)) {
            std::fprintf(stderr, "no window is shown\n");
            return 1;
        }
    }
    for (int tries = 0; window == 0 && tries < tenths; ++tries) {
        window = findWindow(display, DefaultRootWindow(display), argv[1]);
        if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.width > 1)
            break;
        window = 0;
        usleep(100000);
    }
    if (window == 0) {
        std::fprintf(stderr, "no window named \"%s\" appeared\n", argv[1]);
        return 1;
    }
    usleep(500000);  // let it finish drawing
    if (window != DefaultRootWindow(display)) XGetWindowAttributes(display, window, &attributes);
    int width = attributes.width, height = attributes.height;
    int mostWidth = 0, mostHeight = 0;
    if (argc > 4 && std::sscanf(argv[4], "%dx%d", &mostWidth, &mostHeight) == 2 && mostWidth > 0 && mostHeight > 0) {
        width = std::min(width, mostWidth);
        height = std::min(height, mostHeight);
    }
    XGetWindowAttributes(display, window, &attributes);
    cairo_surface_t* source =
        cairo_xlib_surface_create(display, window, attributes.visual, attributes.width, attributes.height);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, source, -left, -top);
    cairo_paint(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(image, argv[2]);
    cairo_surface_destroy(image);
    cairo_surface_destroy(source);
    XCloseDisplay(display);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: %s\n", argv[2], cairo_status_to_string(status));
        return 1;
    }
    std::printf("%s: window \"%s\", %dx%d\n", argv[2], argv[1], width, height);
    return 0;
}
