#include "plugin/Parameters.h"

#include "dsp/Pumper.h"
#include "plugin/CurveState.h"

#include <charconv>
#include <limits>
#include <optional>
#include <set>

namespace Parameters
{
namespace
{
enum class Kind
{
    toggle,
    number,
    noteValue,
    noteFeel, // a choice among Parameters::noteFeels
    clockMode, // a choice among Parameters::clockModes
    pumpShape,  // a choice among Parameters::pumpShapes
    triggerMode // a choice among Parameters::triggerModes
};

// How a value reads: in the host's parameter list, the generic editor and the window.
enum class Unit
{
    none,      // "0.50"
    percent,   // a fraction from 0 to 1 as "50%"
    wholePercent, // a value from 0 to 100 as "50%"
    decibels,  // "-3.0 dB"
    hertz,     // "5.00 Hz"
    frequency, // "200 Hz", "2.50 kHz", "12.5 kHz"
    onOff,     // "On", "Off"
    noteValue, // "1/4", "1 bar", "2 bars"
    milliseconds, // "+12.0 ms", "-3.5 ms", "0.0 ms": the sign says which way the pump moves
    noteFeel,  // "Straight", "Dotted", "Triplet"
    clockMode, // "Song", "Restart", "Free"
    pumpShape,   // "Classic", "Drawn"
    triggerMode, // "Tempo", "MIDI", "Side-chain", "Input"
    midiNote,  // "Any" for -1, else the note number: "36"
    duration   // "100 ms": a length of time, never signed
};

struct Row
{
    const juce::Identifier& id;
    const char* name; // what hosts list; the ID stays what states and presets store
    Kind kind;
    float minimum, maximum, step, defaultValue; // a toggle's default is 0 or 1, a note value's an index
    Unit unit;
};

// Row order is the order the host sees. New parameters go at the end.
const Row table[] {
    //  id                       name                     kind              min      max       step   default   unit
    { onParam,                  "Power",                 Kind::toggle,     0.0f,    1.0f,     1.0f,  1.0f,     Unit::onOff },
    { compswParam,              "Compressor",            Kind::toggle,     0.0f,    1.0f,     1.0f,  0.0f,     Unit::onOff },
    { syncOnParam,              "Tempo Sync",            Kind::toggle,     0.0f,    1.0f,     1.0f,  1.0f,     Unit::onOff },
    { depthParam,               "Depth",                 Kind::number,     0.0f,    1.0f,     0.01f, 0.5f,     Unit::percent },
    { gainParam,                "Gain",                  Kind::number,    -12.0f,   12.0f,    0.1f,  0.0f,     Unit::decibels },
    { compParam,                "Compressor Amount",     Kind::number,    -5.0f,    48.0f,    0.1f,  0.0f,     Unit::decibels },
    { attackBiasParam,          "Attack Curve",          Kind::number,     0.0f,    2.0f,     0.01f, 0.5f,     Unit::none },
    { releaseBiasParam,         "Release Curve",         Kind::number,     0.0f,    2.0f,     0.01f, 0.5f,     Unit::none },
    { attackAngleStartParam,    "Attack Window Start",   Kind::number,     0.0f,    1.0f,     0.01f, 0.1f,     Unit::percent },
    { attackAngleEndParam,      "Attack Window End",     Kind::number,     0.0f,    1.0f,     0.01f, 1.0f,     Unit::percent },
    { releaseAngleStartParam,   "Release Window Start",  Kind::number,     0.0f,    1.0f,     0.01f, 0.1f,     Unit::percent },
    { releaseAngleEndParam,     "Release Window End",    Kind::number,     0.0f,    1.0f,     0.01f, 1.0f,     Unit::percent },
    { rateParam,                "Rate",                  Kind::number,     0.01f,   20.0f,    0.01f, 5.0f,     Unit::hertz },
    { rateParamSync,            "Note Value (unused)",   Kind::noteValue,  0.0f,    8.0f,     1.0f,  3.0f,     Unit::noteValue },
    { lowMidParam,              "Low/Mid Crossover",     Kind::number,     20.0f,   20000.0f, 1.0f,  20.0f,    Unit::frequency },
    { midHighParam,             "Mid/High Crossover",    Kind::number,     20.0f,   20000.0f, 1.0f,  20000.0f, Unit::frequency },
    { timeParamSync,            "Note Value",            Kind::noteValue,  0.0f,    8.0f,     1.0f,  3.0f,     Unit::noteValue },
    { noteFeelParam,            "Note Feel",             Kind::noteFeel,   0.0f,    2.0f,     1.0f,  0.0f,     Unit::noteFeel },
    { offsetParam,              "Offset",                Kind::number,    -100.0f,  100.0f,   0.1f,  0.0f,     Unit::milliseconds },
    { clockParam,               "Clock",                 Kind::clockMode,  0.0f,    2.0f,     1.0f,  0.0f,     Unit::clockMode },
    { mixParam,                 "Mix",                   Kind::number,     0.0f,    100.0f,   1.0f,  100.0f,   Unit::wholePercent },
    { matchParam,               "Loudness Match",        Kind::toggle,     0.0f,    1.0f,     1.0f,  0.0f,     Unit::onOff },
    { shapeParam,               "Shape",                 Kind::pumpShape,  0.0f,    1.0f,     1.0f,  0.0f,     Unit::pumpShape },
    { triggerParam,             "Trigger",               Kind::triggerMode, 0.0f,   3.0f,     1.0f,  0.0f,     Unit::triggerMode },
    { triggerNoteParam,         "Trigger Note",          Kind::number,    -1.0f,    127.0f,   1.0f, -1.0f,     Unit::midiNote },
    { velocityParam,            "Velocity",              Kind::number,     0.0f,    1.0f,     0.01f, 0.0f,     Unit::percent },
    { thresholdParam,           "Threshold",             Kind::number,    -60.0f,   0.0f,     0.1f, -24.0f,    Unit::decibels },
    { holdOffParam,             "Hold-Off",              Kind::number,     10.0f,   1000.0f,  1.0f,  100.0f,   Unit::duration },
};

const Row* rowOf (const juce::String& id)
{
    for (const auto& row : table)
        if (row.id.toString() == id)
            return &row;

    return nullptr;
}

// A number written the way people type one: "0.25", "-3", "+2.5", ".5", "3,5", or "inf"
// for an end of the range; nothing else (no exponent, no hex, no "nan"). Returns the
// number and what follows it.
std::optional<std::pair<double, juce::String>> leadingNumber (const juce::String& text)
{
    auto rest = text.trim().toLowerCase().toStdString();
    std::string digits;
    size_t i = 0;

    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
        digits += rest[i++] == '-' ? "-" : "";

    for (const std::string infinity : { "infinity", "inf" })
    {
        if (rest.compare (i, infinity.size(), infinity) == 0)
        {
            const auto sign = digits == "-" ? -1.0 : 1.0;
            return std::pair { sign * std::numeric_limits<double>::infinity(), juce::String (rest.substr (i + infinity.size())).trim() };
        }
    }

    bool anyDigit = false, point = false;

    for (; i < rest.size(); ++i)
    {
        const auto c = rest[i];

        if (c >= '0' && c <= '9')
        {
            digits += c;
            anyDigit = true;
        }
        else if ((c == '.' || c == ',') && ! point)
        {
            digits += '.';
            point = true;
        }
        else
        {
            break;
        }
    }

    if (! anyDigit)
        return std::nullopt;

    double number = 0.0;

    if (const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), number); error != std::errc() || ! std::isfinite (number))
        return std::nullopt;

    return std::pair { number, juce::String (rest.substr (i)).trim().toLowerCase() };
}

juce::String withoutNegativeZero (juce::String text)
{
    return text.startsWith ("-") && text.containsOnly ("-0.") ? text.substring (1) : text;
}

juce::String noteValueText (int index)
{
    const auto choice = choices[juce::jlimit (0, choices.size() - 1, index)];

    if (choice.contains ("/"))
        return choice;

    return choice + (choice == "1" ? " bar" : " bars");
}

juce::String format (Unit unit, double value)
{
    switch (unit)
    {
        case Unit::percent:
            return juce::String (juce::roundToInt (value * 100.0)) + "%";
        case Unit::wholePercent:
            return juce::String (juce::roundToInt (value)) + "%";
        case Unit::decibels:
            return withoutNegativeZero (juce::String (value, 1)) + " dB";
        case Unit::hertz:
            return juce::String (value, 2) + " Hz";
        case Unit::frequency:
            if (value < 999.5)
                return juce::String (juce::roundToInt (value)) + " Hz";
            return juce::String (value / 1000.0, value < 9995.0 ? 2 : 1) + " kHz";
        case Unit::onOff:
            return value >= 0.5 ? "On" : "Off";
        case Unit::noteValue:
            return noteValueText (juce::roundToInt (value));
        case Unit::milliseconds:
        {
            const auto text = withoutNegativeZero (juce::String (value, 1));
            return (text.startsWith ("-") || text == "0.0" ? text : "+" + text) + " ms";
        }
        case Unit::noteFeel:
            return noteFeels[juce::jlimit (0, noteFeels.size() - 1, juce::roundToInt (value))];
        case Unit::clockMode:
            return clockModes[juce::jlimit (0, clockModes.size() - 1, juce::roundToInt (value))];
        case Unit::pumpShape:
            return pumpShapes[juce::jlimit (0, pumpShapes.size() - 1, juce::roundToInt (value))];
        case Unit::triggerMode:
            return triggerModes[juce::jlimit (0, triggerModes.size() - 1, juce::roundToInt (value))];
        case Unit::midiNote:
            return juce::roundToInt (value) < 0 ? juce::String ("Any") : juce::String (juce::roundToInt (value));
        case Unit::duration:
            return juce::String (juce::roundToInt (value)) + " ms";
        case Unit::none:
            break;
    }

    return withoutNegativeZero (juce::String (value, 2));
}

std::optional<double> parse (Unit unit, const juce::String& typed)
{
    const auto text = typed.trim().toLowerCase();

    if (unit == Unit::onOff)
    {
        if (text == "on" || text == "1" || text == "true" || text == "yes")
            return 1.0;
        if (text == "off" || text == "0" || text == "false" || text == "no")
            return 0.0;
        return std::nullopt;
    }

    if (unit == Unit::midiNote && text == "any")
        return -1.0;

    if (unit == Unit::noteFeel || unit == Unit::clockMode || unit == Unit::pumpShape || unit == Unit::triggerMode)
    {
        const auto& names = unit == Unit::noteFeel    ? noteFeels
                            : unit == Unit::clockMode ? clockModes
                            : unit == Unit::pumpShape ? pumpShapes
                                                      : triggerModes;

        for (int index = 0; index < names.size(); ++index)
            if (text == names[index].toLowerCase() || text == juce::String (index))
                return (double) index;

        return std::nullopt;
    }

    if (unit == Unit::noteValue)
    {
        for (int index = 0; index < choices.size(); ++index)
            if (text == choices[index] || text == noteValueText (index).toLowerCase()
                || (! choices[index].contains ("/") && text == choices[index] + " bar"))
                return (double) index;

        return std::nullopt;
    }

    const auto number = leadingNumber (text);

    if (! number.has_value())
        return std::nullopt;

    const auto& [value, suffix] = *number;

    switch (unit)
    {
        case Unit::percent: // what is shown is a percentage, so a bare number is one too
            return suffix.isEmpty() || suffix == "%" ? std::optional<double> (value / 100.0) : std::nullopt;
        case Unit::wholePercent:
            return suffix.isEmpty() || suffix == "%" ? std::optional<double> (value) : std::nullopt;
        case Unit::decibels:
            return suffix.isEmpty() || suffix == "db" ? std::optional<double> (value) : std::nullopt;
        case Unit::hertz:
        case Unit::frequency:
            if (suffix.isEmpty() || suffix == "hz")
                return value;
            if (suffix == "k" || suffix == "khz")
                return value * 1000.0;
            return std::nullopt;
        case Unit::milliseconds:
        case Unit::duration:
            return suffix.isEmpty() || suffix == "ms" ? std::optional<double> (value) : std::nullopt;
        case Unit::midiNote:
            return suffix.isEmpty() ? std::optional<double> (value) : std::nullopt;
        case Unit::none:
            return suffix.isEmpty() ? std::optional<double> (value) : std::nullopt;
        case Unit::onOff:
        case Unit::noteValue:
        case Unit::noteFeel:
        case Unit::clockMode:
        case Unit::pumpShape:
        case Unit::triggerMode:
            break;
    }

    return std::nullopt;
}

// The parameter types the host sees, reading and writing values in their units. Text
// that is not a value leaves the parameter where it is.
class NumberParameter final : public juce::AudioParameterFloat
{
public:
    explicit NumberParameter (const Row& rowToUse)
        : juce::AudioParameterFloat (juce::ParameterID { rowToUse.id.toString() }, rowToUse.name,
                                     juce::NormalisableRange<float> (rowToUse.minimum, rowToUse.maximum, rowToUse.step),
                                     rowToUse.defaultValue),
          row (rowToUse)
    {
    }

private:
    juce::String getText (float normalised, int maximumLength) const override
    {
        const auto text = format (row.unit, convertFrom0to1 (normalised));
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    float getValueForText (const juce::String& text) const override
    {
        const auto parsed = parse (row.unit, text);
        return parsed.has_value() ? convertTo0to1 ((float) juce::jlimit ((double) row.minimum, (double) row.maximum, *parsed)) : currentValue();
    }

    // The framework keeps getValue() private in this class; the base's is the same.
    float currentValue() const { return static_cast<const juce::AudioProcessorParameter&> (*this).getValue(); }

    const Row& row;
};

class NoteValueParameter final : public juce::AudioParameterChoice
{
public:
    explicit NoteValueParameter (const Row& row)
        // Qualified: inside this class "choices" is the base's member, not yet built here.
        : juce::AudioParameterChoice (juce::ParameterID { row.id.toString() }, row.name, Parameters::choices, (int) row.defaultValue)
    {
    }

private:
    juce::String getText (float normalised, int maximumLength) const override
    {
        const auto text = noteValueText (juce::roundToInt (convertFrom0to1 (normalised)));
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    float getValueForText (const juce::String& text) const override
    {
        const auto index = parse (Unit::noteValue, text);
        return index.has_value() ? convertTo0to1 ((float) *index) : currentValue();
    }

    float currentValue() const { return static_cast<const juce::AudioProcessorParameter&> (*this).getValue(); }
};

// A choice hosts list by its names ("Dotted", "Free"); typed text is a name or an index.
class NamedChoiceParameter final : public juce::AudioParameterChoice
{
public:
    NamedChoiceParameter (const Row& rowToUse, const juce::StringArray& names)
        : juce::AudioParameterChoice (juce::ParameterID { rowToUse.id.toString() }, rowToUse.name, names, (int) rowToUse.defaultValue),
          row (rowToUse)
    {
    }

private:
    float getValueForText (const juce::String& text) const override
    {
        const auto index = parse (row.unit, text);
        return index.has_value() ? convertTo0to1 ((float) *index) : currentValue();
    }

    float currentValue() const { return static_cast<const juce::AudioProcessorParameter&> (*this).getValue(); }

    const Row& row;
};

class SwitchParameter final : public juce::AudioParameterBool
{
public:
    explicit SwitchParameter (const Row& row)
        : juce::AudioParameterBool (juce::ParameterID { row.id.toString() }, row.name, row.defaultValue >= 0.5f)
    {
    }

private:
    float getValueForText (const juce::String& text) const override
    {
        const auto parsed = parse (Unit::onOff, text);
        return parsed.has_value() ? (float) *parsed : currentValue();
    }

    float currentValue() const { return static_cast<const juce::AudioProcessorParameter&> (*this).getValue(); }
};

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Row& row)
{
    switch (row.kind)
    {
        case Kind::toggle:
            return std::make_unique<SwitchParameter> (row);
        case Kind::noteValue:
            return std::make_unique<NoteValueParameter> (row);
        case Kind::noteFeel:
            return std::make_unique<NamedChoiceParameter> (row, noteFeels);
        case Kind::clockMode:
            return std::make_unique<NamedChoiceParameter> (row, clockModes);
        case Kind::pumpShape:
            return std::make_unique<NamedChoiceParameter> (row, pumpShapes);
        case Kind::triggerMode:
            return std::make_unique<NamedChoiceParameter> (row, triggerModes);
        case Kind::number:
            break;
    }

    return std::make_unique<NumberParameter> (row);
}

// A stored value as a finite number, or nothing. Text is read strictly ("0.25", "-3",
// "1e-05", an optional leading "+"): the framework's own number reader overflows a signed
// integer on a long exponent, and a parameter must never take NaN or infinity.
std::optional<double> finiteNumber (const juce::var& value)
{
    std::optional<double> number;

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = (double) value;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim().toStdString();
        const auto* first = text.data() + (text.size() > 1 && text[0] == '+' && text[1] != '-' ? 1 : 0);
        const auto* last = text.data() + text.size();
        double parsed = 0.0;

        if (const auto [end, error] = std::from_chars (first, last, parsed); error == std::errc() && end == last)
            number = parsed;
    }

    if (number.has_value() && ! std::isfinite (*number))
        number.reset();

    return number;
}

// What the parameter holds for a number in its own units: clamped (in double precision,
// as a float could not hold every finite double) and snapped to its steps. Stored as
// such, the state reads back exactly what the parameter holds.
double legalValue (const juce::RangedAudioParameter& parameter, double number)
{
    const auto& range = parameter.getNormalisableRange();
    const auto clamped = (float) juce::jlimit ((double) range.start, (double) range.end, number);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (clamped));
}

double defaultValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

double currentValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace

juce::String nameOf (const juce::String& id)
{
    const auto* row = rowOf (id);
    return row != nullptr ? juce::String (row->name) : juce::String();
}

juce::String textForValue (const juce::Identifier& id, double value)
{
    const auto* row = rowOf (id.toString());
    return row != nullptr ? format (row->unit, value) : juce::String (value);
}

std::optional<double> valueForText (const juce::Identifier& id, const juce::String& text)
{
    const auto* row = rowOf (id.toString());

    if (row == nullptr)
        return std::nullopt;

    const auto value = parse (row->unit, text);

    if (! value.has_value())
        return std::nullopt;

    return juce::jlimit ((double) row->minimum, (double) row->maximum, *value);
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : table)
        layout.add (makeParameter (row));

    return layout;
}

void replaceState (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree newState)
{
    static const juce::Identifier parameterType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };

    // A document may name a property twice; the framework would restore the first and
    // save over it with the last. Each name keeps its first value, once.
    juce::ValueTree normalised (newState.getType());

    for (int i = 0; i < newState.getNumProperties(); ++i)
        if (const auto name = newState.getPropertyName (i); ! normalised.hasProperty (name))
            normalised.setProperty (name, newState.getProperty (name), nullptr);

    std::set<juce::String> parameterIds;
    bool curveSeen = false;

    for (const auto& child : newState)
    {
        // The state layer takes any child with an ID as a parameter's entry, whatever
        // its type; children without one mean nothing to it and are kept as they are,
        // except the drawn curve: the first one counts, whole and checked, or not at all.
        if (! child.hasProperty (idProperty))
        {
            if (! child.hasType (CurveState::curveType))
                normalised.appendChild (child.createCopy(), nullptr);
            else if (! std::exchange (curveSeen, true))
                if (const auto curve = CurveState::fromTree (child))
                    CurveState::setCurve (normalised, *curve);

            continue;
        }

        // One entry per parameter: the first with its ID.
        const auto id = child.getProperty (idProperty).toString();

        if (! parameterIds.insert (id).second)
            continue;

        auto* parameter = parameters.getParameter (id);
        const auto& stored = child.getProperty (valueProperty);
        const auto number = finiteNumber (stored);
        juce::ValueTree entry (parameterType);
        entry.setProperty (idProperty, id, nullptr);

        if (parameter == nullptr)
        {
            if (number.has_value()) // kept for whichever build knows the parameter
                entry.setProperty (valueProperty, *number, nullptr);
        }
        else if (number.has_value())
        {
            entry.setProperty (valueProperty, legalValue (*parameter, *number), nullptr);
        }
        else
        {
            entry.setProperty (valueProperty, stored.isVoid() ? defaultValue (*parameter) : currentValue (*parameter), nullptr);
        }

        normalised.appendChild (entry, nullptr);
    }

    // Every parameter has its entry with its value, so a state saved after this one holds
    // all of them.
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged != nullptr && parameterIds.count (ranged->getParameterID()) == 0)
            normalised.appendChild (juce::ValueTree (parameterType, { { idProperty, ranged->getParameterID() },
                                                                      { valueProperty, defaultValue (*ranged) } }),
                                    nullptr);
    }

    parameters.replaceState (normalised);

    // The framework moves a parameter only when the state's value differs from the one
    // it reads as: a switch a host left at 0.46 reads as "off" and stays at 0.46 when the
    // state says 0, so the host would read back something the state does not hold.
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        if (const auto* value = parameters.getRawParameterValue (ranged->getParameterID()))
            if (const auto exact = ranged->convertTo0to1 (value->load()); std::abs (ranged->getValue() - exact) > 1.0e-6f)
                ranged->setValueNotifyingHost (exact);
    }
}

PumpControls pumpControls (juce::AudioProcessorValueTreeState& state)
{
    PumpControls controls;
    controls.rateParameter = find<juce::AudioParameterFloat> (state, rateParam);
    controls.depthParameter = find<juce::AudioParameterFloat> (state, depthParam);
    controls.attackBiasParameter = find<juce::AudioParameterFloat> (state, attackBiasParam);
    controls.releaseBiasParameter = find<juce::AudioParameterFloat> (state, releaseBiasParam);
    controls.attackAngleStartParameter = find<juce::AudioParameterFloat> (state, attackAngleStartParam);
    controls.attackAngleEndParameter = find<juce::AudioParameterFloat> (state, attackAngleEndParam);
    controls.releaseAngleStartParameter = find<juce::AudioParameterFloat> (state, releaseAngleStartParam);
    controls.releaseAngleEndParameter = find<juce::AudioParameterFloat> (state, releaseAngleEndParam);
    controls.noteValueParameter = find<juce::AudioParameterChoice> (state, timeParamSync);
    controls.syncParameter = find<juce::AudioParameterBool> (state, syncOnParam);
    controls.onParameter = find<juce::AudioParameterBool> (state, onParam);
    controls.noteFeelParameter = find<juce::AudioParameterChoice> (state, noteFeelParam);
    controls.offsetParameter = find<juce::AudioParameterFloat> (state, offsetParam);
    controls.clockParameter = find<juce::AudioParameterChoice> (state, clockParam);
    controls.shapeParameter = find<juce::AudioParameterChoice> (state, shapeParam);
    controls.triggerParameter = find<juce::AudioParameterChoice> (state, triggerParam);
    return controls;
}
} // namespace Parameters
