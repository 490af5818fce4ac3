#pragma once

// The UI's window: a child of the host's window on a display connection of
// its own, whose events become editor input. Nothing blocks and no thread is
// started: the host's idle calls pump it.
//
// A guest in the host's process: every call that touches X catches the
// errors of the UI's own requests and the loss of its connection, which the
// host's handlers (Xlib's default, GTK's) would answer by ending the process,
// and puts the host's handlers back before it returns. Once the connection is
// lost, or the host destroyed the window's parent, the view touches X no more.
#include <cairo.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "ui/Editor.h"

// Parts of the window that change on their own (the meters), drawn by their
// own painter over the picture as it stands.
struct ViewParts {
    const std::function<void(cairo_t*)>* paint = nullptr;
    const Rect* rects = nullptr;
    std::size_t count = 0;
};

class X11View {
public:
    // A window of this size inside `parent` (an X window id), or null when the
    // display cannot be opened or the parent is not a window there.
    static std::unique_ptr<X11View> open(unsigned long parent, int width, int height);
    ~X11View();
    X11View(const X11View&) = delete;
    X11View& operator=(const X11View&) = delete;

    unsigned long window() const;

    using Parts = ViewParts;

    // Hands every pending event to the editor, then paints the whole when
    // the editor needs it, or else only `changed` when it has any; with
    // nothing pending and nothing changed it costs one poll. False once the
    // view is gone: its connection lost or its window destroyed.
    bool idle(Editor& editor, const std::function<void(cairo_t*)>& paint, const Parts& changed = {});

    // The connection and window, known only to X11View.cpp.
    struct State;

private:
    explicit X11View(std::unique_ptr<State> opened);
    // The whole, or only `parts` when they are given and a picture is there
    // to draw them over: placed, drawn, turned into the window's pixels and
    // put, the room around it filled (X11View.cpp).
    void repaint(Editor& editor, const std::function<void(cairo_t*)>& paint, const Parts& parts = {});

    std::unique_ptr<State> state;
};
