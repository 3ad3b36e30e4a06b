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
//
// A note value may carry the feel of the cycle it sets ("1/4 D", "1/4 T"): reading it
// back passes over the mark, as the feel has a control of its own.
namespace ValueText
{
juce::String format (const juce::Identifier& parameterId, double value);
std::optional<double> parse (const juce::Identifier& parameterId, const juce::String& text);

// A note value as the pump runs it with a feel (an index of Parameters::noteFeels):
// "1/4" straight, "1/4 D" dotted, "1/4 T" triplet, "2 bars D".
juce::String formatNoteValue (double index, double feel);
} // namespace ValueText
