/*
 * Converts a port's value to its place on a knob's travel and to its text, and back again, with
 * the range, taper and role in the port table choosing the rule. Nothing here keeps state: port
 * values go in and come out, and storing the result is up to the caller. steppedValue moves by way
 * of knobPosition and valueAtPosition, so a notch covers the same share of the travel under a
 * linear or a logarithmic taper. valueFromText undoes the offsets that valueText applies, so a
 * change to one needs the same change in the other.
 */
#include "ui/Control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "curves/CurvePresets.h"

namespace {

// NaN would pass through std::clamp unchanged, so it is caught first. Both infinities land at 0
// too, not at the nearer end.
float clampedPosition(float position) { return std::isfinite(position) ? std::clamp(position, 0.0f, 1.0f) : 0.0f; }

float withinRange(const ControlPort& control, float value) {
    if (!std::isfinite(value)) return control.defaultValue;
    return std::clamp(value, control.minimum, control.maximum);
}

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

float knobPosition(const ControlPort& control, float value) {
    const float v = withinRange(control, value);
    // The logarithm needs a minimum above zero. From 20 to 20000, a value of 200 sits at log 10 /
    // log 1000, a third of the way.
    if (control.taper == Taper::logarithmic)
        return clampedPosition(std::log(v / control.minimum) / std::log(control.maximum / control.minimum));
    const float step = control.taper == Taper::stepped ? static_cast<float>(stepIndex(control, value)) : v;
    return clampedPosition((step - control.minimum) / (control.maximum - control.minimum));
}

float valueAtPosition(const ControlPort& control, float position) {
    const float p = clampedPosition(position);
    if (control.taper == Taper::logarithmic) {
        const float value = control.minimum * std::pow(control.maximum / control.minimum, p);
        // Rounding in pow can carry a position of 1 slightly past the maximum.
        return std::clamp(value, control.minimum, control.maximum);
    }
    const float value = control.minimum + p * (control.maximum - control.minimum);
    return control.taper == Taper::stepped ? std::round(value) : value;
}

float steppedValue(const ControlPort& control, float value, int notches, bool fine) {
    // Notches count whole steps here, so fine has no effect, and the ends stop the movement
    // instead of wrapping round.
    if (control.taper == Taper::stepped)
        return std::clamp(static_cast<float>(stepIndex(control, value)) + static_cast<float>(notches), control.minimum,
                          control.maximum);
    const float step = fine ? 0.001f : 0.01f;
    return valueAtPosition(control, knobPosition(control, value) + step * static_cast<float>(notches));
}

std::string valueText(const ControlPort& control, float value) {
    const float v = withinRange(control, value);
    switch (control.role) {
        case ControlRole::driveGain:
        case ControlRole::filterGain: return formatted("%+.1f dB", static_cast<double>(v));
        case ControlRole::outputLevel: return formatted("%+.1f dB", static_cast<double>(v - 36.0f));
        case ControlRole::filterFrequency:
            return v < 1000.0f ? formatted("%.0f Hz", static_cast<double>(v))
                               : formatted("%.2f kHz", static_cast<double>(v) / 1000.0);
        case ControlRole::filterQ: return formatted("%.2f", static_cast<double>(v));
        case ControlRole::bias: return formatted("%+.2f", static_cast<double>(v));
        case ControlRole::bandAmount: return v == 0.0f ? "0" : formatted("%+.0f", static_cast<double>(v));
        case ControlRole::mix: {
            // The port's -100 to 100 becomes a wet share of 0 to 100: a value of 50 reads "25 dry
            // / 75 wet".
            const double wet = (static_cast<double>(v) + 100.0) / 2.0;
            char text[64];
            std::snprintf(text, sizeof text, "%.0f dry / %.0f wet", 100.0 - wet, wet);
            return text;
        }
        case ControlRole::curve: {
            // The index goes straight into the table, so curveIndexFromPort has to keep it in
            // range for whatever the host sent.
            const std::uint64_t index = curveIndexFromPort(value);
            return std::to_string(index) + " " + curvePresets[index].name;
        }
        case ControlRole::quality: {
            return qualityName(qualityFromPort(value));
        }
        // A control without a format of its own: its number.
        default: return formatted("%.2f", static_cast<double>(v));
    }
}

bool valueFromText(const ControlPort& control, const std::string& text, float& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double typed = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(typed)) return false;
    while (*end == ' ') ++end;
    // "2.5k" becomes 2500. The k is accepted for frequencies alone; elsewhere it is left over and
    // the text is refused below.
    if (control.role == ControlRole::filterFrequency && (*end == 'k' || *end == 'K')) {
        typed *= 1000.0;
        ++end;
        while (*end == ' ') ++end;
    }
    if (*end != '\0') return false;
    // From the unit shown back to the port's: 0 dB becomes 36, and 75 percent wet becomes 50. This
    // comes before the clamp because the range is in port values.
    switch (control.role) {
        case ControlRole::outputLevel: typed += 36.0; break;
        case ControlRole::mix: typed = 2.0 * typed - 100.0; break;
        default: break;
    }
    const auto v = static_cast<float>(
        std::clamp(typed, static_cast<double>(control.minimum), static_cast<double>(control.maximum)));
    value = control.taper == Taper::stepped ? std::round(v) : v;
    return true;
}

const char* qualityName(std::uint64_t quality) {
    // A number past the end takes the last label, so the lookup stays inside the array.
    return qualityLabels[quality < qualityCount ? quality : qualityCount - 1];
}

// The space belongs to the prefix, so the label matches only as a whole word. A name without the
// prefix comes back unchanged.
std::string shortName(const ControlPort& control) {
    std::string name = control.name;
    const std::string group = std::string(portGroupName(control.group).label) + " ";
    if (name.compare(0, group.size(), group) != 0) return name;
    name.erase(0, group.size());
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}
