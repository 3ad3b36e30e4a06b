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
    { "FlushMix", "float", 0, 100, 1, 100 },
    { "FlushMatch", "bool", 0, 1, 1, 0 },
};
} // namespace

TEST (Parameters, HostSeesEveryParameterInOrderWithItsRangeAndDefault)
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

// What a host shows for the mix and the loudness match, and reads back from typed text.
TEST (Parameters, MixAndMatchShowTheirValuesWithUnits)
{
    BrevantAudioProcessor processor;
    auto* mix = processor.parameters.getParameter (Parameters::mixParam.toString());
    auto* match = processor.parameters.getParameter (Parameters::matchParam.toString());
    ASSERT_NE (mix, nullptr);
    ASSERT_NE (match, nullptr);

    EXPECT_EQ (mix->getCurrentValueAsText(), "100 %");
    EXPECT_EQ (mix->getText (0.0f, 100), "0 %");
    EXPECT_EQ (mix->getText (0.37f, 100), "37 %");
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("50 %")), 50.0f);
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("25")), 25.0f);

    EXPECT_EQ (match->getCurrentValueAsText(), "Off");
    EXPECT_EQ (match->getText (1.0f, 100), "On");
    EXPECT_EQ (match->getNumSteps(), 2);
}
