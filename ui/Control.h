#pragma once

// A control as a person meets it on a knob: where its value sits on the
// knob's travel, how a notch of the wheel moves it, and how it reads. Plain
// functions of the port table, with no display anywhere.
#include <cstdint>
#include <string>

#include "ports/Ports.h"

// Position on the knob's travel: 0 at the minimum, 1 at the maximum;
// frequencies and Qs spread logarithmically. A value that is not finite sits
// at the default.
float knobPosition(const ControlPort& control, float value);

// The value at a position on the travel (clamped to it); the curve lands on a
// whole curve.
float valueAtPosition(const ControlPort& control, float position);

// The value `notches` notches of the wheel (or presses of an arrow key) away:
// a hundredth of the travel each, a thousandth when fine; the curve moves by
// whole curves.
float steppedValue(const ControlPort& control, float value, int notches, bool fine);

// The value with its unit, as the plug-in means it: the level in dB (the
// port's value less 36), the mix as its dry and wet shares, the curve by
// number and name, the quality by name; the band as the port holds it.
std::string valueText(const ControlPort& control, float value);

// A value typed in the unit valueText shows, as the port's value: the level
// in dB, the mix as its wet share in percent, a
// frequency in Hz or with k for kHz, the curve and the quality by number;
// clamped to the range. False when the text is no number.
bool valueFromText(const ControlPort& control, const std::string& text, float& value);

// A quality by name: "original", "anti-aliased", "oversampled".
const char* qualityName(std::uint64_t quality);

// The control's name within its group: "Gain" for "Pre-EQ gain".
std::string shortName(const ControlPort& control);
