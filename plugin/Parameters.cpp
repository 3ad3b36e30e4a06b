#include "plugin/Parameters.h"

namespace Parameters
{
namespace
{
enum class Kind
{
    toggle,
    number,
    noteValue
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
};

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
        case Kind::number:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (parameterId,
                                                        id,
                                                        juce::NormalisableRange<float> (row.minimum, row.maximum, row.step),
                                                        row.defaultValue);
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
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    for (auto child : newState)
    {
        const auto& value = child.getProperty (valueProperty);
        const auto looksNumeric = value.isInt() || value.isInt64() || value.isDouble() || value.isBool()
                                  || value.toString().trim().containsOnly ("0123456789+-.eE");

        if (value.isVoid() || (looksNumeric && std::isfinite ((double) value)))
            continue;

        if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }

    parameters.replaceState (newState);
}
} // namespace Parameters
