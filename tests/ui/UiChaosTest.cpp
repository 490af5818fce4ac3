// A careless host, a lost connection and odd displays: the UI never takes
// the host's process down. Each case runs in a child process of its own,
// which plays the host; the test passes when the child ends normally,
// having seen what it should. Every case runs twice: with Xlib's own
// handlers, and with GTK 2 initialised first (its handlers end the process
// on an X error or a lost connection), as Debian's Ardour runs. Under Xvfb,
// with a second server of depth 16 (run_under_xvfb.sh).
// gtest before Xlib, whose macros (None, Bool) would rename gtest's own names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "UiHost.h"
#include "support/ChildProcess.h"
#include "ui/Layout.h"

namespace {

bool initialiseGtk2() {
    void* gtk = dlopen("libgtk-x11-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (gtk == nullptr) return false;
    using Init = int (*)(int*, char***);
    const auto init = reinterpret_cast<Init>(dlsym(gtk, "gtk_init_check"));
    int argc = 0;
    char** argv = nullptr;
    return init != nullptr && init(&argc, &argv) != 0;
}

bool failed(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return false;
}

const char* secondDisplay() { return std::getenv("MIRVANE_SECOND_DISPLAY"); }

// The whole UI at scale 1 with every control at its default, as 0xRRGGBB.
std::vector<std::uint32_t> defaultPicture(UiHost& host) {
    host.sendDefaults();
    host.pump(5);
    const Layout layout = makeLayout(1.0f);
    return host.captureRgb(0, 0, static_cast<int>(layout.width), static_cast<int>(layout.height));
}

// Every channel of every pixel within `tolerance`.
bool samePicture(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int tolerance) {
    if (a.empty() || a.size() != b.size()) return failed("the pictures differ in size");
    for (std::size_t k = 0; k < a.size(); ++k) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int difference = static_cast<int>((a[k] >> shift) & 0xFF) - static_cast<int>((b[k] >> shift) & 0xFF);
            if (std::abs(difference) > tolerance) {
                std::fprintf(stderr, "pixel %zu: %06x against %06x\n", k, a[k], b[k]);
                return false;
            }
        }
    }
    return true;
}

// Idles until the UI says it is gone, for a moment at most.
bool idlesUntilGone(UiHost& host) {
    for (int i = 0; i < 50; ++i) {
        XSync(host.display, False);
        if (host.idleOnce() != 0) return true;
        usleep(2000);
    }
    return false;
}

// The cases: each plays a host and says whether the UI did as it should.

bool connectionKilled() {
    UiHost host;
    if (!host.open()) return failed("the UI did not open");
    // As xkill does: the server drops the client that made the UI's window.
    Display* other = XOpenDisplay(nullptr);
    XKillClient(other, host.widget);
    XSync(other, False);
    XCloseDisplay(other);
    if (!idlesUntilGone(host)) return failed("idle never said the UI was gone");
    host.send(static_cast<std::uint32_t>(Port::drive), 6.0f);
    host.close();
    return true;
}

bool parentDestroyedThenIdle() {
    UiHost host;
    if (!host.open()) return failed("the UI did not open");
    XDestroyWindow(host.display, host.parent);
    host.parent = 0;
    host.send(static_cast<std::uint32_t>(Port::curve), 3.0f);  // something to draw
    if (!idlesUntilGone(host)) return failed("idle never said the UI was gone");
    host.close();
    return true;
}

bool parentDestroyedThenCleanup() {
    UiHost host;
    if (!host.open()) return failed("the UI did not open");
    XDestroyWindow(host.display, host.parent);
    host.parent = 0;
    XSync(host.display, False);
    host.close();
    return true;
}

bool clickedThenHidden() {
    UiHost host;
    if (!host.open()) return failed("the UI did not open");
    const Layout layout = makeLayout(1.0f);
    host.moveTo(layout.curveView.centreX(), layout.curveView.centreY());
    XTestFakeButtonEvent(host.display, 1, True, CurrentTime);
    XSync(host.display, False);
    XUnmapWindow(host.display, host.parent);
    XSync(host.display, False);
    for (int i = 0; i < 5; ++i) host.idleOnce();
    XTestFakeButtonEvent(host.display, 1, False, CurrentTime);
    host.pump();
    host.close();
    return true;
}

bool argbParent() {
    UiHost plain;
    if (!plain.open()) return failed("the UI did not open");
    const std::vector<std::uint32_t> expected = defaultPicture(plain);
    plain.close();
    UiHost host(1.0f, 48000.0f, ParentWindow{nullptr, true});
    XWindowAttributes attributes{};
    XGetWindowAttributes(host.display, host.parent, &attributes);
    if (attributes.depth != 32) return failed("no 32-bit parent to be had here");
    if (!host.open()) return failed("the UI did not open in an ARGB parent");
    return samePicture(defaultPicture(host), expected, 0);
}

bool parentOnAnotherDisplay() {
    if (secondDisplay() == nullptr) return failed("no second display (MIRVANE_SECOND_DISPLAY)");
    UiHost host(1.0f, 48000.0f, ParentWindow{secondDisplay(), false});
    // The UI may refuse, or find a window of the same number here; either way
    // the host goes on.
    if (host.open()) host.pump();
    host.close();
    return true;
}

bool depthSixteen() {
    if (secondDisplay() == nullptr) return failed("no second display (MIRVANE_SECOND_DISPLAY)");
    UiHost reference;
    if (!reference.open()) return failed("the UI did not open");
    const std::vector<std::uint32_t> expected = defaultPicture(reference);
    reference.close();
    setenv("DISPLAY", secondDisplay(), 1);
    UiHost host;
    if (DefaultDepth(host.display, DefaultScreen(host.display)) != 16)
        return failed("the second display is not 16-bit");
    if (!host.open()) return failed("the UI did not open at depth 16");
    // 5 and 6 bits a channel: the top bits of each.
    return samePicture(defaultPicture(host), expected, 7);
}

bool scaleFactor(float scale) {
    UiHost host(scale);
    if (!host.open()) return failed("the UI did not open");
    host.sendDefaults();
    host.pump();
    const bool sane = host.width > 0 && host.height > 0 && host.width <= 7680 && host.height <= 4800;
    host.close();
    return sane || failed("the UI asked for a size beyond its largest layout");
}
bool scaleForty() { return scaleFactor(40.0f); }
bool scaleNinetySix() { return scaleFactor(96.0f); }
bool scaleHundredMillion() { return scaleFactor(1e8f); }

bool hugeResize() {
    UiHost host;
    if (!host.open()) return failed("the UI did not open");
    for (const auto& [width, height] : {std::pair{40000, 200}, {200, 40000}, {32767, 32767}, {0, -5}}) {
        host.resizeUi(width, height);
        host.pump();
    }
    host.close();
    return true;
}

bool hostTrapsFloatingPointExceptions() {
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    const int trapped = fegetexcept();
    UiHost host;
    if (!host.open()) return failed("the UI did not open");
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 0.0f, 1e30f};
    for (const ControlPort& control : controlPorts) {
        for (const float value : bad) {
            host.send(static_cast<std::uint32_t>(control.port), value);
            host.pump(1);
            if (fegetexcept() != trapped) return failed("a UI call left the host's exception traps changed");
        }
        host.send(static_cast<std::uint32_t>(control.port), control.defaultValue);
    }
    host.close();
    return fegetexcept() == trapped;
}

struct Case {
    const char* name;
    bool (*run)();
};

const Case cases[] = {
    {"TheUiConnectionKilled", connectionKilled},
    {"ParentDestroyedThenIdle", parentDestroyedThenIdle},
    {"ParentDestroyedThenCleanup", parentDestroyedThenCleanup},
    {"ClickedThenTheHostHidesItsWindow", clickedThenHidden},
    {"ArgbParentShowsTheSamePicture", argbParent},
    {"ParentOnAnotherDisplay", parentOnAnotherDisplay},
    {"DepthSixteenShowsTheSamePicture", depthSixteen},
    {"ScaleFactorForty", scaleForty},
    {"ScaleFactorNinetySix", scaleNinetySix},
    {"ScaleFactorAHundredMillion", scaleHundredMillion},
    {"HostResizesFarPastTheLimits", hugeResize},
    {"HostTrapsFloatingPointExceptions", hostTrapsFloatingPointExceptions},
};

class UiChaos : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(UiChaos, TheHostGoesOn) {
    const auto& [c, withGtk] = GetParam();
    const ChildEnd end = inChild([&, withGtk = withGtk, run = c.run] {
        if (withGtk && !initialiseGtk2()) return childCannotRun;
        return run() ? 0 : 2;
    });
    if (end.status == childCannotRun) GTEST_SKIP() << "GTK 2 cannot be initialised here";
    EXPECT_NE(end.status, 1) << "the host's process was ended (exit 1, as Xlib and GTK end it)";
    EXPECT_TRUE(end.cleanly()) << "the host " << end.described() << "; what it saw is above";
}

std::string caseName(const testing::TestParamInfo<std::tuple<Case, bool>>& info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "WithGtk2" : "");
}

INSTANTIATE_TEST_SUITE_P(Hosts, UiChaos, testing::Combine(testing::ValuesIn(cases), testing::Values(false, true)),
                         caseName);

}  // namespace
