/*
 * Converts parameter values to display text and typed text back to values. unitOf sorts a
 * parameter id into a Unit, and both format and parse branch on that, so the two directions stay
 * matched. Note values, toggles and table parameters have readers of their own; for the rest,
 * splitNumber separates the number from its suffix, and parse accepts only a suffix that belongs
 * to the unit.
 */
#include "editor/ValueText.h"

#include "plugin/Parameters.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace ValueText
{
namespace
{
// A new entry needs a case in the switches of both format and parse, and a place in unitOf.
enum class Unit
{
    percent,  // a 0 to 1 fraction shown in percent
    decibels,
    rate,     // a pump rate in hertz
    frequency,
    noteValue,
    toggle,
    plain,
    table // written and read as the parameter table has it ("+12.0 ms", "40%", "Dotted")
};

Unit unitOf (const juce::Identifier& id)
{
    using namespace Parameters;

    if (id == depthParam || id == attackAngleStartParam || id == attackAngleEndParam
        || id == releaseAngleStartParam || id == releaseAngleEndParam)
        return Unit::percent;

    if (id == gainParam || id == compParam)
        return Unit::decibels;

    if (id == rateParam)
        return Unit::rate;

    if (id == lowMidParam || id == midHighParam)
        return Unit::frequency;

    if (id == timeParamSync || id == rateParamSync)
        return Unit::noteValue;

    if (id == onParam || id == compswParam || id == syncOnParam)
        return Unit::toggle;

    if (id == offsetParam || id == mixParam || id == noteFeelParam || id == clockParam || id == matchParam
        || id == triggerParam || id == triggerNoteParam || id == velocityParam || id == thresholdParam || id == holdOffParam)
        return Unit::table;

    // An id not listed above is written with two decimals and read only as a bare number.
    return Unit::plain;
}

// Rounding can leave "-0.0" for a value a hair below zero.
juce::String fixed (double value, int decimals)
{
    const auto scale = std::pow (10.0, decimals);

    // The limit is half of the last digit shown. With one decimal, -0.04 scales to 0.4 and becomes
    // 0.0, while -0.06 scales to 0.6 and still prints as -0.1.
    if (std::abs (value) * scale < 0.5)
        value = 0.0;

    return juce::String (value, decimals);
}

juce::String kilohertz (double hertz)
{
    // Two decimals below 10 kHz ("2.5 kHz", "1.23 kHz"), one above ("12.5 kHz"), always
    // at least one, so that the text reads as kilohertz at a glance.
    auto text = juce::String (hertz / 1000.0, hertz < 9995.0 ? 2 : 1);

    // Drops at most one zero, and only when two decimals are present: 2500 goes from "2.50" to
    // "2.5", 2000 from "2.00" to "2.0", and "10.0" stays as it is.
    if (text.endsWithChar ('0') && text.fromFirstOccurrenceOf (".", false, false).length() > 1)
        text = text.dropLastCharacters (1);

    return text + " kHz";
}

juce::String noteValueText (double index)
{
    const auto& names = Parameters::choices;
    // An index outside the list shows the nearest end item. The rounding needs a finite index,
    // which format has checked before it calls this.
    const auto item = juce::jlimit (0, names.size() - 1, juce::roundToInt (index));
    const auto& name = names[item];

    // Whole bars read as bars; fractions stay note values.
    if (name.containsChar ('/'))
        return name;

    return name + (name == "1" ? " bar" : " bars");
}

// The number a text starts with, and the rest of the text (trimmed, lower case). A
// comma counts as a decimal point. Nothing when the text does not start with a finite
// number.
std::optional<std::pair<double, juce::String>> splitNumber (const juce::String& text)
{
    // Since a comma becomes a point, "1,000" reads as 1, not as a thousand.
    const auto trimmed = text.trim().replaceCharacter (',', '.').toStdString();
    // from_chars does not accept a leading plus, so it is stepped over here. In "+-3" the plus is
    // kept, which makes the digit check below refuse the text.
    const auto* first = trimmed.data() + (trimmed.size() > 1 && trimmed[0] == '+' && trimmed[1] != '-' ? 1 : 0);
    const auto* last = trimmed.data() + trimmed.size();

    // from_chars reads "inf" and "nan" too; a value must start with a digit or a point.
    const auto* digits = first + (first < last && *first == '-' ? 1 : 0);

    // The first test catches an empty text and a lone minus. A lone point passes here and fails in
    // from_chars.
    if (digits == last || ! (std::isdigit ((unsigned char) *digits) || *digits == '.'))
        return std::nullopt;

    double number = 0.0;
    // Reading stops at the first character that cannot belong to the number, so "2.5k" gives 2.5
    // and leaves "k". A number too large for a double comes back as an error.
    const auto [end, error] = std::from_chars (first, last, number);

    if (error != std::errc() || ! std::isfinite (number))
        return std::nullopt;

    return std::make_pair (number, juce::String (std::string (end, last)).trim().toLowerCase());
}

std::optional<double> parseNoteValue (const juce::String& text)
{
    auto words = text.trim().toLowerCase();

    // Each mark includes its leading space, so only a separate word or letter is removed. "2 bars
    // T" becomes "2 bars" here and "2" after the next loop.
    for (const char* feelMark : { " dotted", " triplet", " d", " t" })
        if (words.endsWith (feelMark))
        {
            words = words.dropLastCharacters ((int) std::strlen (feelMark)).trim();
            break;
        }

    for (const char* ending : { "bars", "bar", "notes", "note" })
        if (words.endsWith (ending))
        {
            words = words.dropLastCharacters ((int) std::strlen (ending)).trim();
            break;
        }

    // The lookup is case-sensitive and the words are lower case by now, so a choice containing
    // capitals would not be found.
    const auto index = Parameters::choices.indexOf (words);
    return index >= 0 ? std::optional<double> (index) : std::nullopt;
}

std::optional<double> parseToggle (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();

    if (word == "on" || word == "1")
        return 1.0;

    if (word == "off" || word == "0")
        return 0.0;

    return std::nullopt;
}
} // namespace

juce::String format (const juce::Identifier& parameterId, double value)
{
    // Must come before the switch, as rounding a non-finite value to an integer has no meaningful
    // result.
    if (! std::isfinite (value))
        return "-";

    switch (unitOf (parameterId))
    {
        case Unit::percent:   return juce::String (juce::roundToInt (value * 100.0)) + "%";
        case Unit::decibels:  return fixed (value, 1) + " dB";
        case Unit::rate:      return fixed (value, 2) + " Hz";
        // The limit is where rounding would reach 1000: 999.4 shows as "999 Hz", and 999.5 as "1.0
        // kHz" instead of "1000 Hz".
        case Unit::frequency: return value < 999.5 ? juce::String (juce::roundToInt (value)) + " Hz" : kilohertz (value);
        case Unit::noteValue: return noteValueText (value);
        case Unit::toggle:    return value >= 0.5 ? "On" : "Off";
        case Unit::table:     return Parameters::textForValue (parameterId, value);
        case Unit::plain:     break;
    }

    return fixed (value, 2);
}

std::optional<double> parse (const juce::Identifier& parameterId, const juce::String& text)
{
    const auto unit = unitOf (parameterId);

    // These three kinds are read before any number is split off, since "1/4" would otherwise come
    // apart as 1 and "/4".
    if (unit == Unit::noteValue)
        return parseNoteValue (text);

    if (unit == Unit::toggle)
        return parseToggle (text);

    if (unit == Unit::table)
        return Parameters::valueForText (parameterId, text);

    const auto split = splitNumber (text);

    if (! split.has_value())
        return std::nullopt;

    const auto& [number, suffix] = *split;

    // The suffix is already trimmed and in lower case. One that does not fit the unit leaves the
    // switch and gives nothing, so "3 dB" is no percentage.
    switch (unit)
    {
        case Unit::percent:
            // Both "50" and "50%" give 0.5.
            if (suffix.isEmpty() || suffix == "%")
                return number / 100.0;
            break;

        case Unit::decibels:
            if (suffix.isEmpty() || suffix == "db")
                return number;
            break;

        case Unit::rate:
        case Unit::frequency:
            if (suffix.isEmpty() || suffix == "hz")
                return number;
            // "2.5k" gives 2500. The pump rate accepts this form too, although format writes it in
            // plain hertz.
            if (suffix == "k" || suffix == "khz")
                return number * 1000.0;
            break;

        case Unit::plain:
            if (suffix.isEmpty())
                return number;
            break;

        case Unit::noteValue:
        case Unit::toggle:
        case Unit::table:
            break;
    }

    return std::nullopt;
}

juce::String formatNoteValue (double index, double feel)
{
    static const char* const marks[] { "", " D", " T" };
    // A feel that is not finite counts as 0, straight. The upper limit of 2 must match the last
    // index of marks.
    const auto feelIndex = std::isfinite (feel) ? juce::jlimit (0, 2, juce::roundToInt (feel)) : 0;
    return format (Parameters::timeParamSync, index) + marks[feelIndex];
}
} // namespace ValueText
