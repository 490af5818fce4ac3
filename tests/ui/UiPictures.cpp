// The UI's pictures and figures, from the real UI in the project's X11 test
// host, as the README shows them; a tool, not a test. Run under Xvfb; it
// takes a /tmp of its own, as the test programs do, since the instances log
// their curve changes:
//   ui_pictures pictures FOLDER   ui.png, ui-picker.png, ui-hq.png and
//                                 ui-hq-scale2.png into FOLDER
//   ui_pictures figures           the cost of opening, idling and dragging
// scripts/draw_pictures.sh runs the first; the figures are measured, never
// asserted.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UiHost.h"
#include "support/PedalHost.h"
#include "support/PrivateTmp.h"
#include "ui/Layout.h"

namespace {

std::uint32_t portIndex(Port port) { return static_cast<std::uint32_t>(port); }

// The "Octave fuzz" preset, with the post bands moved to show the EQ, on an
// instance playing a plucked note, as in a host that gives the UI
// instance-access: the original's UI with its curve picker closed and open,
// the HQ edition's (quality 2) at scale 1 and at scale 2.
bool drawPicture(const std::string& folder, bool hq, float scale, const char* name, const char* pickerName = nullptr) {
    PedalHost pedal(48000.0, 256, hq ? LoadedBundle::get().hqPlugin : nullptr);
    UiHost live(scale);
    live.descriptorIndex = hq ? 1 : 0;
    live.giveInstance(pedal.handle(), pedal.descriptor()->extension_data);
    if (!live.open()) return false;
    live.resizeUi(live.width, live.height);  // as the UI asked
    live.sendDefaults();
    std::vector<std::pair<std::uint32_t, float>> settings = {
        {portIndex(Port::drive), 6.0f},         {portIndex(Port::pre_gain), 10.0f},
        {portIndex(Port::pre_freq), 1500.0f},   {portIndex(Port::pre_q), 0.3f},
        {portIndex(Port::level), 26.0f},        {portIndex(Port::bias), 0.1f},
        {portIndex(Port::mix), 70.0f},          {portIndex(Port::band), 20.0f},
        {portIndex(Port::curve), 14.0f},        {portIndex(Port::post1_gain), 4.0f},
        {portIndex(Port::post1_freq), 120.0f},  {portIndex(Port::post1_q), 0.7f},
        {portIndex(Port::post2_gain), -5.0f},   {portIndex(Port::post2_freq), 900.0f},
        {portIndex(Port::post2_q), 1.2f},       {portIndex(Port::post3_gain), -8.0f},
        {portIndex(Port::post3_freq), 5500.0f}, {portIndex(Port::post3_q), 0.7f},
    };
    if (hq) settings.emplace_back(qualityPortIndex, 2.0f);
    for (const auto& [port, value] : settings) {
        live.send(port, value);
        pedal.controls[port] = value;
    }
    std::size_t n = 0;
    for (int block = 0; block < 60; ++block) {
        for (std::size_t k = 0; k < 256; ++k, ++n) {
            const float t = static_cast<float>(n) / 48000.0f;
            pedal.input[k] = 0.35f * std::exp(-3.0f * t) * std::sin(2.0f * 3.14159265f * 196.0f * t);
        }
        pedal.run(256);
        if (block % 4 == 3) live.pump(1);
    }
    live.pump();
    bool saved = live.savePng(folder + "/" + name);
    if (pickerName != nullptr) {
        const Layout layout = makeLayout(scale);
        live.click(layout.curveView.centreX(), layout.curveView.centreY());
        saved = live.savePng(folder + "/" + pickerName) && saved;
    }
    live.close();
    return saved;
}

int pictures(const std::string& folder) {
    const bool drawn = drawPicture(folder, false, 1.0f, "ui.png", "ui-picker.png") &&
                       drawPicture(folder, true, 1.0f, "ui-hq.png") &&
                       drawPicture(folder, true, 2.0f, "ui-hq-scale2.png");
    if (!drawn) std::fprintf(stderr, "ui_pictures: a picture could not be drawn into %s\n", folder.c_str());
    return drawn ? 0 : 1;
}

double secondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// The share of one core a loop of `calls` steps, one every `period`, takes.
double cpuShare(int calls, std::chrono::microseconds period, const std::function<void()>& step) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto loopStart = std::chrono::steady_clock::now();
    for (int call = 0; call < calls; ++call) {
        step();
        std::this_thread::sleep_for(period);
    }
    getrusage(RUSAGE_SELF, &after);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
    return (secondsOf(after.ru_utime) + secondsOf(after.ru_stime) - secondsOf(before.ru_utime) -
            secondsOf(before.ru_stime)) /
           wall;
}

int figures() {
    UiHost host;
    if (host.display == nullptr) return 1;
    const Layout layout = makeLayout(1.0f);
    const auto start = std::chrono::steady_clock::now();
    if (!host.open()) return 1;  // instantiate and the first idle, which draws
    const double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    host.sendDefaults();
    host.pump();

    // Idle at 60 Hz with nothing changing, against the same timer loop
    // without the idle calls: the difference is the UI's.
    const std::chrono::microseconds at60Hz(16667), at30Hz(33333);
    const double idleShare = cpuShare(180, at60Hz, [&] { host.idleOnce(); }) - cpuShare(180, at60Hz, [] {});

    // A knob dragged: one move, one write and one redraw a step.
    const Rect& knob = layout.knobs[static_cast<std::size_t>(Port::drive) - firstControlPort];
    host.writes.clear();
    const auto dragStart = std::chrono::steady_clock::now();
    host.drag(knob.centreX(), layout.dialCentreY(knob), knob.centreX(), layout.dialCentreY(knob) - 120, 120);
    const double dragSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - dragStart).count();
    std::size_t redraws = 0;
    for (const PortWrite& w : host.writes) redraws += w.port == portIndex(Port::drive) ? 1 : 0;
    host.close();

    // Idle at 30 Hz on an instance whose level and swept span change before
    // every call: the most the live view redraws. The instance's own run is
    // timed in the loop without the idle calls too.
    PedalHost pedal(48000.0, 256);
    UiHost live;
    live.giveInstance(pedal.handle(), pedal.descriptor()->extension_data);
    if (!live.open()) return 1;
    live.sendDefaults();
    live.pump();
    int liveCall = 0;
    auto playBlock = [&] {
        const float amplitude = 0.1f + 0.8f * static_cast<float>(liveCall++ % 30) / 30.0f;
        for (std::size_t k = 0; k < 256; ++k)
            pedal.input[k] = amplitude * std::sin(2.0f * 3.14159265f * static_cast<float>(k % 48) / 48.0f);
        pedal.run(256);
    };
    const double liveIdleShare = cpuShare(90, at30Hz,
                                          [&] {
                                              playBlock();
                                              live.idleOnce();
                                          }) -
                                 cpuShare(90, at30Hz, playBlock);
    live.close();

    std::printf(
        "figures: opening %.1f ms; idle calls at 60 Hz %.3f%% of one core; "
        "on a signal changing at every call, at 30 Hz %.3f%%; "
        "dragging %.0f redraws per second (%zu in %.2f s)\n",
        openMs, 100.0 * idleShare, 100.0 * liveIdleShare, static_cast<double>(redraws) / dragSeconds, redraws,
        dragSeconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool drawing = argc == 3 && std::strcmp(argv[1], "pictures") == 0;
    if (!drawing && !(argc == 2 && std::strcmp(argv[1], "figures") == 0)) {
        std::fprintf(stderr, "usage: %s pictures FOLDER | figures\n", argv[0]);
        return 2;
    }
    std::string why;
    std::vector<std::string> needed = {"/proc/self/exe", MIRVANE_TEST_LV2_PATH, MIRVANE_SOURCE_DIR, "/tmp/.X11-unix"};
    if (drawing) needed.emplace_back(argv[2]);
    if (!enterPrivateTmp(needed, why)) {
        std::fprintf(stderr, "ui_pictures: no private /tmp for the log file (%s)\n", why.c_str());
        return 1;
    }
    return drawing ? pictures(argv[2]) : figures();
}
