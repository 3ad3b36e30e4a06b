#include "plugin/Parameters.h"

#include <charconv>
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
    noteFeel,
    clockMode,
    milliseconds
};

struct Row
{
    const juce::Identifier& id;
    Kind kind;
    float minimum, maximum, step, defaultValue; // a toggle's default is 0 or 1, a note value's an index
};

// Row order is the order the host sees.
const Row table[] {
    //  id                       kind              min      max       step   default
    { onParam,                  Kind::toggle,     0.0f,    1.0f,     1.0f,  1.0f },
    { compswParam,              Kind::toggle,     0.0f,    1.0f,     1.0f,  0.0f },
    { syncOnParam,              Kind::toggle,     0.0f,    1.0f,     1.0f,  1.0f },
    { depthParam,               Kind::number,     0.0f,    1.0f,     0.01f, 0.5f },
    { gainParam,                Kind::number,    -12.0f,   12.0f,    0.1f,  0.0f },
    { compParam,                Kind::number,    -5.0f,    48.0f,    0.1f,  0.0f },
    { attackBiasParam,          Kind::number,     0.0f,    2.0f,     0.01f, 0.5f },
    { releaseBiasParam,         Kind::number,     0.0f,    2.0f,     0.01f, 0.5f },
    { attackAngleStartParam,    Kind::number,     0.0f,    1.0f,     0.01f, 0.1f },
    { attackAngleEndParam,      Kind::number,     0.0f,    1.0f,     0.01f, 1.0f },
    { releaseAngleStartParam,   Kind::number,     0.0f,    1.0f,     0.01f, 0.1f },
    { releaseAngleEndParam,     Kind::number,     0.0f,    1.0f,     0.01f, 1.0f },
    { rateParam,                Kind::number,     0.01f,   20.0f,    0.01f, 5.0f },
    { rateParamSync,            Kind::noteValue,  0.0f,    8.0f,     1.0f,  3.0f },
    { lowMidParam,              Kind::number,     20.0f,   20000.0f, 1.0f,  20.0f },
    { midHighParam,             Kind::number,     20.0f,   20000.0f, 1.0f,  20000.0f },
    { timeParamSync,            Kind::noteValue,  0.0f,    8.0f,     1.0f,  3.0f },
    { noteFeelParam,            Kind::noteFeel,   0.0f,    2.0f,     1.0f,  0.0f },
    { offsetParam,              Kind::milliseconds, -100.0f, 100.0f, 0.1f,  0.0f },
    { clockParam,               Kind::clockMode,  0.0f,    2.0f,     1.0f,  0.0f },
};

// "+12.0 ms", "-3.5 ms", "0.0 ms": the sign says which way the pump moves.
juce::String millisecondsText (float value, int)
{
    const auto rounded = std::round (value * 10.0f) / 10.0f;
    const auto text = juce::String (rounded == 0.0f ? 0.0f : rounded, 1) + " ms";
    return rounded > 0.0f ? "+" + text : text;
}

// Typed text: the number it starts with ("12", "+12.0 ms", "-3.5ms"); the unit is optional.
float millisecondsFromText (const juce::String& text)
{
    return text.trim().trimCharactersAtStart ("+").getFloatValue();
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Row& row)
{
    const auto id = row.id.toString();
    const juce::ParameterID parameterId { id };

    switch (row.kind)
    {
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (parameterId, id, row.defaultValue >= 0.5f);
        case Kind::noteValue:
            return std::make_unique<juce::AudioParameterChoice> (parameterId, id, choices, (int) row.defaultValue);
        case Kind::noteFeel:
            return std::make_unique<juce::AudioParameterChoice> (parameterId, id, noteFeels, (int) row.defaultValue);
        case Kind::clockMode:
            return std::make_unique<juce::AudioParameterChoice> (parameterId, id, clockModes, (int) row.defaultValue);
        case Kind::milliseconds:
            return std::make_unique<juce::AudioParameterFloat> (parameterId,
                                                                id,
                                                                juce::NormalisableRange<float> (row.minimum, row.maximum, row.step),
                                                                row.defaultValue,
                                                                juce::AudioParameterFloatAttributes()
                                                                    .withStringFromValueFunction (millisecondsText)
                                                                    .withValueFromStringFunction (millisecondsFromText));
        case Kind::number:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (parameterId,
                                                        id,
                                                        juce::NormalisableRange<float> (row.minimum, row.maximum, row.step),
                                                        row.defaultValue);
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

    for (const auto& child : newState)
    {
        // The state layer takes any child with an ID as a parameter's entry, whatever
        // its type; children without one mean nothing to it and are kept as they are.
        if (! child.hasProperty (idProperty))
        {
            normalised.appendChild (child.createCopy(), nullptr);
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
}
} // namespace Parameters
