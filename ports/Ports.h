#pragma once

// The plug-in's ports: one row per control port, read by the instance record
// (set-up, connect, scan, smoothing), the UI and the tests. The plug-in
// description in bundle/mirvane-skelt.ttl states the same symbols, names,
// ranges and defaults; a boundary test holds the two together.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "curves/CurvePresets.h"

// Port indices; the names are the port symbols of the plug-in description.
enum class Port : std::uint32_t {
    in,
    out,
    driven,
    drive,
    pre_gain,
    pre_freq,
    pre_q,
    level,
    bias,
    mix,
    band,
    curve,
    post1_gain,
    post1_freq,
    post1_q,
    post2_gain,
    post2_freq,
    post2_q,
    post3_gain,
    post3_freq,
    post3_q,
    count,
};

constexpr std::uint32_t portCount = static_cast<std::uint32_t>(Port::count);
static_assert(portCount == 21, "the plug-in description declares 21 ports");
constexpr std::uint32_t firstControlPort = static_cast<std::uint32_t>(Port::drive);
constexpr std::size_t controlPortCount = portCount - firstControlPort;

// What a control port sets in the processor.
enum class ControlRole : std::uint8_t {
    driveGain,        // dB
    filterGain,       // dB
    filterFrequency,  // Hz
    filterQ,          // 0 or less acts as 0.01
    outputLevel,      // dB offset by 36: 36 is unity
    bias,             // signal units
    mix,              // -100 the input only, 0 both at equal power, 100 processed only
    bandAmount,       // x 0.02: 50 is unity
    curve,            // index of a built-in curve
    quality,          // the HQ edition's shaper: as the original, anti-aliased, or oversampled too
};

// The unit a role's values are in, as the Turtle's units:unit names it and
// hosts without the Turtle show it: "" where none applies.
constexpr const char* unitSymbol(ControlRole role) {
    switch (role) {
        case ControlRole::driveGain:
        case ControlRole::filterGain: return "dB";
        case ControlRole::filterFrequency: return "Hz";
        case ControlRole::outputLevel: return "dB+36";
        case ControlRole::bias: return "FS";
        case ControlRole::mix: return "%";
        case ControlRole::filterQ:
        case ControlRole::bandAmount:
        case ControlRole::curve:
        case ControlRole::quality: return "";
    }
    return "";
}

// Sections in which hosts and the UI show the controls.
enum class PortGroup : std::uint8_t { preEq, driveAndShape, post1, post2, post3, output };

struct PortGroupName {
    PortGroup group;
    const char* symbol;  // of the group in the plug-in description
    const char* label;
};

constexpr PortGroupName portGroupNames[] = {
    {PortGroup::preEq, "pre_eq", "Pre-EQ"},       {PortGroup::driveAndShape, "drive_shape", "Drive and shape"},
    {PortGroup::post1, "post_eq_1", "Post-EQ 1"}, {PortGroup::post2, "post_eq_2", "Post-EQ 2"},
    {PortGroup::post3, "post_eq_3", "Post-EQ 3"}, {PortGroup::output, "output", "Output"},
};

constexpr const PortGroupName& portGroupName(PortGroup group) {
    return portGroupNames[static_cast<std::size_t>(group)];
}

// How a knob spreads the range: frequencies and Qs logarithmically, the curve
// in whole steps (read as stepIndex reads them).
enum class Taper : std::uint8_t { linear, logarithmic, stepped };

// How a smoothed port moves: its processor value changes by at most `step`
// per 16-frame chunk, starting a new instance at `startCurrent` with the
// target `startTarget`. A step of 0: not smoothed, the port takes effect at
// the start of the next block.
struct Smoothing {
    float step;
    float startTarget;
    float startCurrent;
};

struct ControlPort {
    Port port;
    const char* symbol;
    const char* name;
    ControlRole role;
    int filter;  // the processor's filter for the filter roles: 1 for pre, N + 1 for postN; else 0
    PortGroup group;
    Taper taper;
    float minimum;
    float maximum;
    float defaultValue;
    Smoothing smoothing;
    const char* description;  // the port's rdfs:comment in the Turtle, word for word

    constexpr bool smoothed() const { return smoothing.step > 0.0f; }
};

// In port order. Filters 2 to 4 are the three bands after the shaper, named
// post1 to post3 on the ports. The smoothers of the pre-EQ gain and the mix
// start just below their targets, so their first tick always applies a value.
// A new control is a row here, its use in dsp/ (DistortionPedal::applyNow or
// applyStep), and its port in bundle/mirvane-skelt.ttl and bundle/presets.ttl;
// its description is the port's rdfs:comment there, word for word (the UI
// shows it on hover; a test holds the two alike).
namespace portRows {
using P = Port;
using R = ControlRole;
using G = PortGroup;
using T = Taper;
constexpr Smoothing immediate{0.0f, 0.0f, 0.0f};
constexpr auto lastCurve = static_cast<float>(curvePresetCount - 1);
// clang-format off
inline constexpr std::array<ControlPort, controlPortCount> rows = {{
//   port           symbol        name                   role                filter group               taper           min      max     default smoothing: step, target, current; description
    {P::drive,      "drive",      "Drive",               R::driveGain,       0, G::driveAndShape, T::linear,      -24.0f,  48.0f,    0.0f, {1.0f / 15.0f, 0.0f, 0.0f}, "Gain into the shaper; moves by 1/15 dB every 16 frames."},
    {P::pre_gain,   "pre_gain",   "Pre-EQ gain",         R::filterGain,      1, G::preEq,         T::linear,      -24.0f,  24.0f,   15.0f, {0.16f, 15.0f, 14.9985f}, "Gain of the EQ band before the shaper; moves by 0.16 dB every 16 frames."},
    {P::pre_freq,   "pre_freq",   "Pre-EQ frequency",    R::filterFrequency, 1, G::preEq,         T::logarithmic,  20.0f,  20000.0f, 1200.0f, immediate, "Centre of the EQ band before the shaper."},
    {P::pre_q,      "pre_q",      "Pre-EQ Q",            R::filterQ,         1, G::preEq,         T::logarithmic,   0.05f, 10.0f,    0.1f, immediate, "Width of the EQ band before the shaper, narrower as it grows; 0 or less acts as 0.01."},
    {P::level,      "level",      "Level",               R::outputLevel,     0, G::output,        T::linear,        0.0f,  48.0f,   30.0f, {0.16f, 0.0f, 0.0f}, "Output level in dB plus 36: 36 is unity, 0 is -36 dB, 48 is +12 dB."},
    {P::bias,       "bias",       "Bias",                R::bias,            0, G::driveAndShape, T::linear,       -1.0f,   1.0f,    0.0f, immediate, "Offset added to the driven signal before the shaper, in units of full scale: asymmetric clipping, even harmonics."},
    {P::mix,        "mix",        "Mix",                 R::mix,             0, G::output,        T::linear,     -100.0f, 100.0f,  100.0f, {2.0f / 9.0f, 100.0f, 99.99f}, "Equal-power blend: -100 dry only, 0 both at -3 dB, 100 processed only."},
    {P::band,       "band",       "Band",                R::bandAmount,      0, G::output,        T::linear,     -100.0f, 100.0f,    0.0f, {1.0f / 9.0f, 0.0f, 0.0f}, "Weight of the band-pass term after the roll-off: 50 adds it at unity, negative values subtract it."},
    {P::curve,      "curve",      "Curve",               R::curve,           0, G::driveAndShape, T::stepped,       0.0f, lastCurve, 0.0f, immediate, "The shaper's transfer curve, one of the built-in curves; each label is the curve's number and name."},
    {P::post1_gain, "post1_gain", "Post-EQ 1 gain",      R::filterGain,      2, G::post1,         T::linear,      -24.0f,  24.0f,    0.0f, immediate, "Gain of the first EQ band after the shaper."},
    {P::post1_freq, "post1_freq", "Post-EQ 1 frequency", R::filterFrequency, 2, G::post1,         T::logarithmic,  20.0f,  20000.0f,  80.0f, immediate, "Centre of the first EQ band after the shaper."},
    {P::post1_q,    "post1_q",    "Post-EQ 1 Q",         R::filterQ,         2, G::post1,         T::logarithmic,   0.05f, 10.0f,    0.25f, immediate, "Width of the first EQ band after the shaper, narrower as it grows; 0 or less acts as 0.01."},
    {P::post2_gain, "post2_gain", "Post-EQ 2 gain",      R::filterGain,      3, G::post2,         T::linear,      -24.0f,  24.0f,    0.0f, immediate, "Gain of the second EQ band after the shaper."},
    {P::post2_freq, "post2_freq", "Post-EQ 2 frequency", R::filterFrequency, 3, G::post2,         T::logarithmic,  20.0f,  20000.0f, 1500.0f, immediate, "Centre of the second EQ band after the shaper."},
    {P::post2_q,    "post2_q",    "Post-EQ 2 Q",         R::filterQ,         3, G::post2,         T::logarithmic,   0.05f, 10.0f,    0.707f, immediate, "Width of the second EQ band after the shaper, narrower as it grows; 0 or less acts as 0.01."},
    {P::post3_gain, "post3_gain", "Post-EQ 3 gain",      R::filterGain,      4, G::post3,         T::linear,      -24.0f,  24.0f,    0.0f, immediate, "Gain of the third EQ band after the shaper."},
    {P::post3_freq, "post3_freq", "Post-EQ 3 frequency", R::filterFrequency, 4, G::post3,         T::logarithmic,  20.0f,  20000.0f, 3000.0f, immediate, "Centre of the third EQ band after the shaper."},
    {P::post3_q,    "post3_q",    "Post-EQ 3 Q",         R::filterQ,         4, G::post3,         T::logarithmic,   0.05f, 10.0f,    0.15f, immediate, "Width of the third EQ band after the shaper, narrower as it grows; 0 or less acts as 0.01."},
}};
// clang-format on
}  // namespace portRows

inline constexpr const std::array<ControlPort, controlPortCount>& controlPorts = portRows::rows;

constexpr bool tableIsInPortOrder() {
    for (std::size_t i = 0; i < controlPortCount; ++i) {
        if (static_cast<std::uint32_t>(controlPorts[i].port) != firstControlPort + i) return false;
    }
    return true;
}
static_assert(tableIsInPortOrder(), "one row per control port, in port order");

constexpr bool defaultsLieWithinTheRanges() {
    for (const ControlPort& control : controlPorts) {
        if (!(control.minimum <= control.defaultValue && control.defaultValue <= control.maximum)) return false;
    }
    return true;
}
static_assert(defaultsLieWithinTheRanges(), "every default within its range");

constexpr bool groupNamesInOrder() {
    for (std::size_t i = 0; i < sizeof portGroupNames / sizeof portGroupNames[0]; ++i) {
        if (static_cast<std::size_t>(portGroupNames[i].group) != i) return false;
    }
    return true;
}
static_assert(groupNamesInOrder(), "one name per group, in the order of PortGroup");

// A control port's row of the table.
constexpr std::size_t controlRow(Port port) { return static_cast<std::size_t>(port) - firstControlPort; }

constexpr const ControlPort& controlPort(Port port) { return controlPorts[controlRow(port)]; }

// A port value as the processor takes it: the level loses its offset of 36,
// the band weight is scaled so that 50 is unity. Single precision, as the
// smoothers compare and step these values.
constexpr float portToProcessor(ControlRole role, float value) {
    switch (role) {
        case ControlRole::outputLevel: return value - 36.0f;
        case ControlRole::bandAmount: return value * 0.02f;
        default: return value;
    }
}

// A port value held to the port's declared range, so that a host that
// passes values through unchecked (PipeWire's filter-chain, a script, a
// hand-edited session) cannot play a typo at +200 dBFS; within the range it
// is the value itself. A NaN passes as it is: each use already has its own
// answer to one. A Q of 0 or less passes too, since it has a meaning of its
// own: the widest band, as at a Q of 0.01.
constexpr float heldToRange(const ControlPort& control, float value) {
    if (control.role == ControlRole::filterQ && value <= 0.0f) return value;
    if (value < control.minimum) return control.minimum;
    if (value > control.maximum) return control.maximum;
    return value;
}

// A stepped control's value as the whole step it selects: truncated toward
// zero and held within the range. A NaN and anything below the range select
// the first step, anything past it (infinity too) the last; the conversion
// only ever sees a value within the range. The plug-in plays, and the UI
// shows, the step this gives.
constexpr std::uint64_t stepIndex(const ControlPort& control, float value) {
    if (!(value >= control.minimum)) return static_cast<std::uint64_t>(control.minimum);
    if (value >= control.maximum) return static_cast<std::uint64_t>(control.maximum);
    return static_cast<std::uint64_t>(value);
}

constexpr bool stepsAreWholeAndNotNegative() {
    for (const ControlPort& control : controlPorts) {
        if (control.taper != Taper::stepped) continue;
        if (!(control.minimum >= 0.0f) ||
            static_cast<float>(static_cast<std::uint64_t>(control.minimum)) != control.minimum ||
            static_cast<float>(static_cast<std::uint64_t>(control.maximum)) != control.maximum)
            return false;
    }
    return true;
}
static_assert(stepsAreWholeAndNotNegative(), "a stepped control runs over whole steps from 0 up");
static_assert(controlPort(Port::curve).taper == Taper::stepped &&
                  controlPort(Port::curve).maximum == static_cast<float>(curvePresetCount - 1),
              "the curve port steps through every built-in curve");

// The built-in curve that a value of the curve port selects.
constexpr std::uint64_t curveIndexFromPort(float value) { return stepIndex(controlPort(Port::curve), value); }

// The HQ edition: the original's ports, then its quality and the latency it
// reports, in whole frames, as an output. bundle/mirvane-skelt-hq.ttl.in
// takes the quality's scale points, range and comment from the three
// definitions below (the build reads them here), so a new quality is a name
// in Quality, its label and its words in the description.
constexpr std::uint32_t qualityPortIndex = portCount;
constexpr std::uint32_t latencyPortIndex = portCount + 1;
constexpr std::uint32_t hqPortCount = portCount + 2;

// How the HQ edition computes the shaper: as the original, bit for bit;
// anti-aliased at four times the rate between allpass and elliptic filters,
// live; the same between linear-phase filters.
enum class Quality : std::uint32_t { original, antiAliased, oversampled };

// The qualities by name, in the order of Quality, as the Turtle's scale
// points and the UI's switch show them.
// clang-format off
inline constexpr const char* qualityLabels[] = {"original", "anti-aliased", "oversampled"};
inline constexpr const char* qualityDescription = "How the shaper is computed: 0 as the original, bit for bit; 1 anti-aliased at four times the rate, live, with a few frames of latency; 2 the same between linear-phase filters, with the longer latency the latency port reports. A change crossfades.";
// clang-format on
constexpr std::uint32_t qualityCount = static_cast<std::uint32_t>(std::size(qualityLabels));
static_assert(static_cast<std::uint32_t>(Quality::oversampled) == qualityCount - 1, "one label for every quality");

inline constexpr ControlPort qualityControl = {static_cast<Port>(qualityPortIndex),
                                               "quality",
                                               "Quality",
                                               ControlRole::quality,
                                               0,
                                               PortGroup::driveAndShape,
                                               Taper::stepped,
                                               0.0f,
                                               static_cast<float>(qualityCount - 1),
                                               1.0f,
                                               portRows::immediate,
                                               qualityDescription};

constexpr std::uint64_t qualityFromPort(float value) { return stepIndex(qualityControl, value); }

// The controls a plug-in has, in port order from the first control port: the
// original's 18, or the HQ edition's 19 (its quality last). A UI shows these.
struct ControlSet {
    const ControlPort* rows;
    std::size_t count;

    constexpr const ControlPort& operator[](std::size_t row) const { return rows[row]; }
    constexpr const ControlPort* begin() const { return rows; }
    constexpr const ControlPort* end() const { return rows + count; }
};

constexpr std::size_t mostControls = controlPortCount + 1;

inline constexpr std::array<ControlPort, mostControls> hqControlPorts = [] {
    std::array<ControlPort, mostControls> rows{};
    for (std::size_t row = 0; row < controlPortCount; ++row) rows[row] = controlPorts[row];
    rows[controlPortCount] = qualityControl;
    return rows;
}();

inline constexpr ControlSet originalControls{controlPorts.data(), controlPortCount};
inline constexpr ControlSet hqControls{hqControlPorts.data(), mostControls};

// The value of every port either plug-in has, by port index.
using PortValues = std::array<float, hqPortCount>;

// Every control's default, by port index; other ports hold 0.
constexpr PortValues defaultValuesOf(ControlSet controls) {
    PortValues values{};
    for (const ControlPort& control : controls) values[static_cast<std::size_t>(control.port)] = control.defaultValue;
    return values;
}

// Every port's default, by port index; the audio ports hold 0.
constexpr std::array<float, portCount> defaultPortValues() {
    std::array<float, portCount> values{};
    for (const ControlPort& control : controlPorts)
        values[static_cast<std::size_t>(control.port)] = control.defaultValue;
    return values;
}
