// Writes the pedal MOD's web UI (mod-ui) shows for each plug-in, the
// bundle's modgui: its pictures drawn by the UI's own painter (the panel,
// a film of each dial, the footswitch, the screenshot and thumbnail), and
// the template and stylesheet that place mod-ui's widgets over them, from
// the same face (ui/Painter.h's PedalFace), so that the pedal and the UI
// cannot drift apart.
// Usage: modgui OUT_DIR
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ports/Ports.h"
#include "ui/Control.h"
#include "ui/Painter.h"

namespace {

// Pictures at twice the CSS size, for screens of high density.
constexpr double density = 2;
// A dial's film: this many frames side by side, 0 to the whole travel.
constexpr int filmFrames = 65;

// Paints one picture through a callback and saves it as PNG; width and height are real pixels, so
// any scaling is the callback's job. Cairo hands back an error surface instead of null when it
// cannot make one, and the calls after it do nothing, so the status of the PNG write also covers a
// failed creation.
template <class Paint>
bool writePicture(const std::string& path, int width, int height, const Paint& paint) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) std::fprintf(stderr, "%s: %s\n", path.c_str(), cairo_status_to_string(status));
    return status == CAIRO_STATUS_SUCCESS;
}

// The stream keeps its failed state, so one test after the close covers opening, writing and the
// final flush. Binary mode keeps the line endings the same on every platform.
bool writeText(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    out.close();
    if (!out) std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return static_cast<bool>(out);
}

// Default stream formatting drops trailing zeros: 12.5 gives "12.5px" and 30 gives "30px".
std::string px(float v) {
    std::ostringstream s;
    s << v << "px";
    return s.str();
}

// The name a plug-in's files carry: "skelt" or "skelt-hq".
std::string fileName(bool hq) { return hq ? "skelt-hq" : "skelt"; }

// Builds a drop-down for a control with whole-number values. The value line and the outer element
// carry the same port symbol, which ties both to one port. The triple-brace marks stay in the text
// for mod-ui to fill in, and `cls` must be the class that faceRules() places.
std::string listWidget(const ControlPort& control, const char* cls) {
    const char* symbol = control.symbol;
    std::ostringstream s;
    s << "    <div class=\"mirvane-list{{{cns}}} " << cls << "{{{cns}}}\" mod-role=\"input-control-port\""
      << " mod-port-symbol=\"" << symbol << "\" mod-widget=\"custom-select\">\n"
      << "        <div class=\"mirvane-list-value{{{cns}}}\" mod-role=\"input-control-value\" mod-port-symbol=\""
      << symbol << "\"></div>\n"
      << "        <div class=\"mod-enumerated-list mirvane-options{{{cns}}}\">\n";
    // Both ends are included: a control from 0 to 3 gets four options, each labelled by the same
    // valueText() the UI code provides.
    const auto last = static_cast<int>(control.maximum);
    for (int v = static_cast<int>(control.minimum); v <= last; ++v)
        s << "            <div mod-role=\"enumeration-option\" mod-port-value=\"" << v << "\">"
          << valueText(control, static_cast<float>(v)) << "</div>\n";
    s << "        </div>\n    </div>\n";
    return s.str();
}

// Builds the HTML of one pedal. The outer element has a class shared by both faces and one of its
// own, made from fileName(); stylesheet() and faceRules() select on these names, so a class
// renamed here must be renamed there too.
std::string iconTemplate(const PedalFace& face, bool hq) {
    std::ostringstream s;
    s << "<div class=\"mod-pedal mirvane-pedal{{{cns}}} mirvane-" << fileName(hq) << "{{{cns}}}\">\n"
      << "    <div mod-role=\"drag-handle\" class=\"mod-drag-handle\"></div>\n"
      << listWidget(controlPort(Port::curve), "mirvane-curve");
    // A quality box of zero width means the face has no such list; faceRules() makes the same
    // test, so element and rule appear together.
    if (face.qualityBox.width > 0) s << listWidget(qualityControl, "mirvane-quality");
    // The dial has a common class for its size and one with the port's symbol for its film, while
    // the outer knob class is the one faceRules() positions.
    for (const PedalKnob& knob : face.knobs) {
        const char* symbol = controlPort(knob.port).symbol;
        s << "    <div class=\"mirvane-knob{{{cns}}} mirvane-knob-" << symbol << "{{{cns}}}\">\n"
          << "        <div class=\"mirvane-dial{{{cns}}} mirvane-dial-" << symbol
          << "{{{cns}}}\" mod-role=\"input-control-port\" mod-port-symbol=\"" << symbol << "\"></div>\n"
          << "        <div class=\"mirvane-value{{{cns}}}\" mod-role=\"input-control-value\" mod-port-symbol=\""
          << symbol << "\"></div>\n"
          << "    </div>\n";
    }
    // The double-brace sections are repeated by mod-ui for each audio port, so the jacks follow
    // the plug-in's ports and need no list here.
    s << "    <div class=\"mod-light on mirvane-light{{{cns}}}\" mod-role=\"bypass-light\"></div>\n"
      << "    <div class=\"mod-footswitch mirvane-footswitch{{{cns}}}\" mod-role=\"bypass\"></div>\n"
      << "    <div class=\"mod-pedal-input\">\n"
      << "        {{#effect.ports.audio.input}}\n"
      << "        <div class=\"mod-input mod-input-disconnected\" title=\"{{name}}\" mod-role=\"input-audio-port\" "
         "mod-port-symbol=\"{{symbol}}\">\n"
      << "            <div class=\"mod-pedal-input-image\"></div>\n"
      << "        </div>\n"
      << "        {{/effect.ports.audio.input}}\n"
      << "    </div>\n"
      << "    <div class=\"mod-pedal-output\">\n"
      << "        {{#effect.ports.audio.output}}\n"
      << "        <div class=\"mod-output mod-output-disconnected\" title=\"{{name}}\" mod-role=\"output-audio-port\" "
         "mod-port-symbol=\"{{symbol}}\">\n"
      << "            <div class=\"mod-pedal-output-image\"></div>\n"
      << "        </div>\n"
      << "        {{/effect.ports.audio.output}}\n"
      << "    </div>\n"
      << "</div>\n";
    return s.str();
}

// The rules of one face: its size and panel, and where each widget sits.
std::string faceRules(const PedalFace& face, bool hq) {
    // Both faces share one stylesheet, so every rule starts with the face's own class; without it,
    // the second face's positions would also move the first one's widgets.
    const std::string pedal = ".mirvane-" + fileName(hq) + "{{{cns}}}";
    std::ostringstream s;
    // The panel picture has `density` times as many pixels as this size in each direction, so the
    // background size must be given or it would show enlarged.
    s << pedal << " {\n    width: " << px(face.width) << ";\n    height: " << px(face.height) << ";\n"
      << "    background-image: url(/resources/pedal-" << fileName(hq) << ".png{{{ns}}});\n"
      << "    background-size: " << px(face.width) << " " << px(face.height) << ";\n}\n";
    // A face's coordinates serve directly as CSS pixels, measured from the pedal's top left
    // corner.
    auto place = [&](const std::string& selector, const Rect& r) {
        s << pedal << " " << selector << " {\n    left: " << px(r.x) << ";\n    top: " << px(r.y)
          << ";\n    width: " << px(r.width) << ";\n    height: " << px(r.height) << ";\n}\n";
    };
    place(".mirvane-curve{{{cns}}}", face.curveBox);
    if (face.qualityBox.width > 0) place(".mirvane-quality{{{cns}}}", face.qualityBox);
    for (const PedalKnob& knob : face.knobs) {
        // A knob's x and y are the centre of its dial. The box is 8 wider on each side and 22
        // taller, to hold the reading below. stylesheet() puts the dial 8 from the left, which
        // brings its centre back to knob.x: with a dial of 40 at x = 100, the box starts at 72 and
        // the dial spans 80 to 120. Change the two 8s together.
        const float half = PedalFace::dialSize / 2;
        place(std::string(".mirvane-knob-") + controlPort(knob.port).symbol + "{{{cns}}}",
              Rect{knob.x - half - 8, knob.y - half, PedalFace::dialSize + 16, PedalFace::dialSize + 22});
    }
    place(".mirvane-light{{{cns}}}", face.light);
    place(".mirvane-footswitch{{{cns}}}", face.footswitch);
    return s.str();
}

// Writes the rules common to both faces first, then each face's own sizes and positions. Colours
// come from the painter's palette, so the text drawn by the browser matches the pictures.
std::string stylesheet(const PedalFace& original, const PedalFace& hq) {
    const PedalColours colour = pedalColours();
    // This is the film's size in CSS pixels, all frames side by side, while the PNG is `density`
    // times larger. The frame count must match the pictures main() draws.
    const std::string film =
        px(PedalFace::dialSize * filmFrames) + " " + px(PedalFace::dialSize);  // mod-ui counts the frames from it
    std::ostringstream s;
    s << "/* Made by tools/modgui.cpp from the UI's painter: edit that, not this. */\n"
      << ".mirvane-pedal{{{cns}}} {\n    position: absolute;\n    border-radius: 18px;\n"
      << "    background-repeat: no-repeat;\n    font-family: sans-serif;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-list{{{cns}}},\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-knob{{{cns}}},\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-light{{{cns}}},\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-footswitch{{{cns}}} {\n    position: absolute;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-list{{{cns}}} {\n    cursor: pointer;\n    z-index: 25;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-list-value{{{cns}}} {\n    padding: 0 30px 0 12px;\n"
      << "    line-height: 30px;\n    color: " << colour.text << ";\n    font-size: 13px;\n    font-weight: bold;\n"
      << "    white-space: nowrap;\n    overflow: hidden;\n    text-overflow: ellipsis;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-options{{{cns}}} {\n    display: none;\n    position: absolute;\n"
      << "    top: 30px;\n    left: 0;\n    right: 0;\n    max-height: 260px;\n    overflow-y: auto;\n"
      << "    background: " << colour.background << ";\n    border: 1px solid " << colour.frame
      << ";\n    border-radius: 5px;\n"
      << "    color: " << colour.text << ";\n    font-size: 12px;\n    z-index: 40;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-options{{{cns}}} [mod-role=enumeration-option] {\n"
      << "    padding: 3px 12px;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-options{{{cns}}} .selected {\n    color: " << colour.accent << ";\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-dial{{{cns}}} {\n    position: absolute;\n    left: 8px;\n    top: 0;\n"
      << "    width: " << px(PedalFace::dialSize) << ";\n    height: " << px(PedalFace::dialSize) << ";\n"
      << "    background-repeat: no-repeat;\n    background-size: " << film << ";\n    cursor: pointer;\n}\n";
    // The films are named by port symbol and shared by both faces. Only the first face's knobs are
    // walked, here and in main(), so a knob that only the other face had would get neither rule
    // nor picture.
    for (const PedalKnob& knob : original.knobs) {
        const char* symbol = controlPort(knob.port).symbol;
        s << ".mirvane-pedal{{{cns}}} .mirvane-dial-" << symbol << "{{{cns}}} {\n"
          << "    background-image: url(/resources/dial-" << symbol << ".png{{{ns}}});\n}\n";
    }
    // The reading starts 3 below the dial, inside the extra height faceRules() allows. The
    // footswitch picture holds two states one above the other, so a background height of 200%
    // shows one half at a time and the position picks which.
    s << ".mirvane-pedal{{{cns}}} .mirvane-value{{{cns}}} {\n    position: absolute;\n    left: 0;\n    right: 0;\n"
      << "    top: " << px(PedalFace::dialSize + 3) << ";\n    text-align: center;\n    color: " << colour.reading
      << ";\n"
      << "    font-size: 12px;\n    white-space: nowrap;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-light{{{cns}}} {\n    background-size: contain;\n"
      << "    background-position: center;\n    background-repeat: no-repeat;\n}\n"
      << ".mirvane-pedal{{{cns}}} .mirvane-footswitch{{{cns}}} {\n"
      << "    background-image: url(/resources/footswitch.png{{{ns}}});\n"
      << "    background-size: 100% 200%;\n    background-position: center top;\n    cursor: pointer;\n}\n"
      // mod-ui marks the footswitch "on" while the pedal is bypassed.
      << ".mirvane-pedal{{{cns}}} .mirvane-footswitch{{{cns}}}.on {\n    background-position: center bottom;\n}\n"
      << faceRules(original, false) << faceRules(hq, true);
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    // Each write stands before `&& ok`, so it still runs after an earlier failure: one bad file is
    // reported, the rest are attempted, and the exit status remembers it.
    bool ok = true;
    // The order matters: index 0 is the plain face and index 1 the hq one, as the loop and the
    // stylesheet() call expect.
    const PedalFace faces[] = {pedalFace(false), pedalFace(true)};
    for (const bool hq : {false, true}) {
        const PedalFace& face = faces[hq ? 1 : 0];
        const auto w = static_cast<int>(face.width), h = static_cast<int>(face.height);
        const std::string name = fileName(hq);
        // This picture is the background under mod-ui's live widgets, so it holds the panel alone;
        // the screenshot and thumbnail below use paintPedal() for the whole pedal.
        ok = writePicture(out + "/pedal-" + name + ".png", static_cast<int>(w * density), static_cast<int>(h * density),
                          [&](cairo_t* cr) { paintPedalPanel(cr, face, density); }) &&
             ok;
        ok = writePicture(out + "/screenshot-" + name + ".png", w, h, [&](cairo_t* cr) { paintPedal(cr, face, 1); }) &&
             ok;
        // The picture's size is cut to whole pixels but the painter gets the exact scale: a width
        // of 205 gives 71 pixels from 71.75.
        constexpr double thumbnail = 0.35;
        ok = writePicture(out + "/thumbnail-" + name + ".png", static_cast<int>(w * thumbnail),
                          static_cast<int>(h * thumbnail), [&](cairo_t* cr) { paintPedal(cr, face, thumbnail); }) &&
             ok;
        ok = writeText(out + "/icon-" + name + ".html", iconTemplate(face, hq)) && ok;
    }
    // A frame's width in whole pixels, used for both the picture's width and each frame's offset
    // so that the frames tile exactly.
    const auto frame = static_cast<int>(PedalFace::dialSize * density);
    for (const PedalKnob& knob : faces[0].knobs) {
        const ControlPort& control = controlPort(knob.port);
        ok = writePicture(out + "/dial-" + control.symbol + ".png", frame * filmFrames, frame,
                          [&](cairo_t* cr) {
                              // Dividing by one less than the count puts the ends of the travel on
                              // the first and last frames: frame 0 is position 0, frame 32 is 0.5
                              // and frame 64 is 1. valueAtPosition() turns each position into the
                              // control's value for the painter.
                              for (int i = 0; i < filmFrames; ++i) {
                                  // Saving and restoring keeps each shift relative to the film's
                                  // left edge; otherwise the offsets would add up and later frames
                                  // would land outside the picture.
                                  cairo_save(cr);
                                  cairo_translate(cr, frame * i, 0);
                                  paintPedalDial(cr, control,
                                                 valueAtPosition(control, static_cast<float>(i) / (filmFrames - 1)),
                                                 density);
                                  cairo_restore(cr);
                              }
                          }) &&
             ok;
    }
    // The footswitch is taken as square, so its width alone sets the size of each state and the
    // picture is twice as tall as wide.
    const auto foot = static_cast<int>(faces[0].footswitch.width * density);
    ok = writePicture(out + "/footswitch.png", foot, 2 * foot,
                      [&](cairo_t* cr) {
                          // The upper half is painted with true and the lower with false. The
                          // stylesheet shows the lower one when mod-ui adds its "on" class, so
                          // swapping these would invert the switch.
                          paintPedalFootswitch(cr, true, foot);
                          cairo_translate(cr, 0, foot);
                          paintPedalFootswitch(cr, false, foot);
                      }) &&
         ok;
    ok = writeText(out + "/stylesheet.css", stylesheet(faces[0], faces[1])) && ok;
    return ok ? 0 : 1;
}
