#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* kind; // "bool", "float" or "choice"
    float minimum, maximum, interval, defaultValue;
};

// What the host must see, in this order.
const ExpectedParameter expectedParameters[] {
    { "FlushOn", "bool", 0, 1, 1, 1 },
    { "CompOn", "bool", 0, 1, 1, 0 },
    { "FlushSyncOn", "bool", 0, 1, 1, 1 },
    { "FlushDepth", "float", 0, 1, 0.01f, 0.5f },
    { "FlushGain", "float", -12, 12, 0.1f, 0 },
    { "FlushComp", "float", -5, 48, 0.1f, 0 },
    { "FlushAtackBias", "float", 0, 2, 0.01f, 0.5f },
    { "FlushReleaseBias", "float", 0, 2, 0.01f, 0.5f },
    { "FlushAtackAngleStart", "float", 0, 1, 0.01f, 0.1f },
    { "FlushAtackAngleEnd", "float", 0, 1, 0.01f, 1 },
    { "FlushReleaseAngleStart", "float", 0, 1, 0.01f, 0.1f },
    { "FlushReleaseAngleEnd", "float", 0, 1, 0.01f, 1 },
    { "FlushRate", "float", 0.01f, 20, 0.01f, 5 },
    { "FlushRateSync", "choice", 0, 8, 1, 3 },
    { "LowMidCrossoverFreq", "float", 20, 20000, 1, 20 },
    { "MidHighCrossoverFreq", "float", 20, 20000, 1, 20000 },
    { "TimeRateSync", "choice", 0, 8, 1, 3 },
    { "FlushNoteFeel", "choice", 0, 2, 1, 0 },
    { "FlushOffset", "float", -100, 100, 0.1f, 0 },
    { "FlushClock", "choice", 0, 2, 1, 0 },
};
} // namespace

TEST (Parameters, HostSeesTheSeventeenInOrderWithTheirRangesAndDefaults)
{
    BrevantAudioProcessor processor;
    const auto& hostView = processor.getParameters();
    ASSERT_EQ (hostView.size(), (int) std::size (expectedParameters));

    for (int index = 0; index < hostView.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostView[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getName (100), expected.id);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getVersionHint(), 0);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), expected.defaultValue);

        const juce::String kind (expected.kind);
        if (kind == "bool")
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        else if (kind == "choice")
            EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr);
        else
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
            EXPECT_FLOAT_EQ (range.interval, expected.interval);
        }
    }
}

TEST (Parameters, NoteValueChoicesKeepTheirIndexAndNames)
{
    BrevantAudioProcessor processor;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("TimeRateSync"));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->choices, juce::StringArray ({ "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8" }));
    EXPECT_EQ (choice->getCurrentChoiceName(), "1/4");

    for (int index = 0; index < 9; ++index)
    {
        testsupport::setParameter (processor, Parameters::timeParamSync, (float) index);
        EXPECT_EQ (choice->getIndex(), index);
        EXPECT_EQ (processor.parameters.copyState().getChildWithProperty ("id", "TimeRateSync").getProperty ("value"), juce::var (index));
    }

    EXPECT_EQ (Config::stepDivisionMultiplier[3], 1.0);
    EXPECT_EQ (Config::stepDivisionMultiplier[5], 4.0);
}

TEST (Parameters, StateTreeHasItsRootTypeAndAnEmptyPresetName)
{
    BrevantAudioProcessor processor;
    const auto state = processor.parameters.copyState();
    EXPECT_EQ (state.getType().toString(), "Plindo2");
    ASSERT_TRUE (state.hasProperty ("presetName"));
    EXPECT_EQ (state.getProperty ("presetName").toString(), "");
    EXPECT_EQ (state.getNumChildren(), (int) std::size (expectedParameters));
}

TEST (Parameters, GrooveParametersReadAsHostsShowThem)
{
    BrevantAudioProcessor processor;
    auto* feel = processor.parameters.getParameter ("FlushNoteFeel");
    auto* offset = processor.parameters.getParameter ("FlushOffset");
    auto* clock = processor.parameters.getParameter ("FlushClock");
    ASSERT_TRUE (feel != nullptr && offset != nullptr && clock != nullptr);

    struct TextCase
    {
        juce::AudioProcessorParameter* parameter;
        float value; // in the parameter's units
        const char* text;
    };

    const TextCase texts[] = {
        { feel, 0, "Straight" }, { feel, 1, "Dotted" }, { feel, 2, "Triplet" },
        { clock, 0, "Song" }, { clock, 1, "Restart" }, { clock, 2, "Free" },
        { offset, 12.0f, "+12.0 ms" }, { offset, -3.5f, "-3.5 ms" }, { offset, 0.0f, "0.0 ms" },
        { offset, 100.0f, "+100.0 ms" }, { offset, -100.0f, "-100.0 ms" }, { offset, 0.1f, "+0.1 ms" },
    };

    for (const auto& c : texts)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (c.parameter);
        EXPECT_EQ (c.parameter->getText (ranged->convertTo0to1 (c.value), 100), c.text);
        EXPECT_NEAR (ranged->convertFrom0to1 (c.parameter->getValueForText (c.text)), c.value, 1.0e-4f) << c.text;
    }

    // Typed without the unit or the plus, and beyond the range.
    auto* offsetRange = dynamic_cast<juce::RangedAudioParameter*> (offset);
    EXPECT_NEAR (offsetRange->convertFrom0to1 (offset->getValueForText ("7")), 7.0f, 1.0e-4f);
    EXPECT_NEAR (offsetRange->convertFrom0to1 (offset->getValueForText ("-12.34ms")), -12.3f, 1.0e-4f);
    EXPECT_NEAR (offsetRange->convertFrom0to1 (offset->getValueForText ("250 ms")), 100.0f, 1.0e-4f);
    EXPECT_NEAR (offsetRange->convertFrom0to1 (offset->getValueForText ("early")), 0.0f, 1.0e-4f);
}
