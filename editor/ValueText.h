#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How the window writes and reads each parameter's value: with its unit ("5.00 Hz",
// "-3.0 dB", "2.5 kHz", "50%", "1/4", "2 bars"), and back from what a user types.
//
// Values are in the parameter's own units (hertz, decibels, the 0 to 1 of depth and
// the curve windows, a note value's item index). Reading accepts the text the window
// writes and the usual ways of typing it: "75%", "-3 dB", "2.5k", "250 hz", "1/4",
// "2 bars". A number without a unit is read in the unit the window shows (percent for
// depth and the windows, hertz for the crossovers). Text that is not a value of that
// parameter (a word, an empty field, "nan", a unit of another kind) gives nothing, so
// that it changes nothing; the caller clamps a value outside the range.
namespace ValueText
{
juce::String format (const juce::Identifier& parameterId, double value);
std::optional<double> parse (const juce::Identifier& parameterId, const juce::String& text);
} // namespace ValueText
