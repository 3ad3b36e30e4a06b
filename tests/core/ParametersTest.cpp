/*
 * Builds a fresh plug-in processor in each test and pins what a host sees of its parameters:
 * order, IDs, ranges, defaults, displayed text and typed text. One table of expected parameters
 * serves both the host-list test and the state-tree count. Values travel in two scales: tables
 * hold them in the parameter's own units, while the host-side calls take and return 0 to 1, so the
 * checks convert on the way in and on the way out. Where the Parameters text functions are called
 * directly, they work in own units without that conversion. Reading a text does not set the
 * parameter, so refused text is recognised by the current value coming back.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// One row of the host's list, in the parameter's own units rather than 0 to 1. For a choice the
// range is the index, so nine entries give 0 to 8.
struct ExpectedParameter
{
    // Compared character for character, spelling included, and also the key by which the other
    // tests look a parameter up.
    const char* id;
    const char* name; // what hosts list
    const char* kind; // "bool", "float" or "choice"
    float minimum, maximum, interval, defaultValue;
};

// What the host must see, in this order.
const ExpectedParameter expectedParameters[] {
    { "FlushOn", "Power", "bool", 0, 1, 1, 1 },
    { "CompOn", "Compressor", "bool", 0, 1, 1, 0 },
    { "FlushSyncOn", "Tempo Sync", "bool", 0, 1, 1, 1 },
    { "FlushDepth", "Depth", "float", 0, 1, 0.01f, 0.5f },
    { "FlushGain", "Gain", "float", -12, 12, 0.1f, 0 },
    { "FlushComp", "Compressor Amount", "float", -5, 48, 0.1f, 0 },
    { "FlushAtackBias", "Attack Curve", "float", 0, 2, 0.01f, 0.5f },
    { "FlushReleaseBias", "Release Curve", "float", 0, 2, 0.01f, 0.5f },
    { "FlushAtackAngleStart", "Attack Window Start", "float", 0, 1, 0.01f, 0.1f },
    { "FlushAtackAngleEnd", "Attack Window End", "float", 0, 1, 0.01f, 1 },
    { "FlushReleaseAngleStart", "Release Window Start", "float", 0, 1, 0.01f, 0.1f },
    { "FlushReleaseAngleEnd", "Release Window End", "float", 0, 1, 0.01f, 1 },
    { "FlushRate", "Rate", "float", 0.01f, 20, 0.01f, 5 },
    { "FlushRateSync", "Note Value (unused)", "choice", 0, 8, 1, 3 },
    { "LowMidCrossoverFreq", "Low/Mid Crossover", "float", 20, 20000, 1, 20 },
    { "MidHighCrossoverFreq", "Mid/High Crossover", "float", 20, 20000, 1, 20000 },
    { "TimeRateSync", "Note Value", "choice", 0, 8, 1, 3 },
    { "FlushNoteFeel", "Note Feel", "choice", 0, 2, 1, 0 },
    { "FlushOffset", "Offset", "float", -100, 100, 0.1f, 0 },
    { "FlushClock", "Clock", "choice", 0, 2, 1, 0 },
    { "FlushMix", "Mix", "float", 0, 100, 1, 100 },
    { "FlushMatch", "Loudness Match", "bool", 0, 1, 1, 0 },
    { "FlushShape", "Shape", "choice", 0, 1, 1, 0 },
    { "FlushTrigger", "Trigger", "choice", 0, 3, 1, 0 },
    { "FlushTriggerNote", "Trigger Note", "float", -1, 127, 1, -1 },
    { "FlushVelocity", "Velocity", "float", 0, 1, 0.01f, 0 },
    { "FlushThreshold", "Threshold", "float", -60, 0, 0.1f, -24 },
    { "FlushHoldOff", "Hold-Off", "float", 10, 1000, 1, 100 },
};
} // namespace

// Position counts as well as content: a parameter inserted in the middle shifts each later one
// against its row, so the table must gain its row at the same place.
TEST (Parameters, HostSeesEveryParameterInOrderWithItsRangeAndDefault)
{
    BrevantAudioProcessor processor;
    const auto& hostView = processor.getParameters();
    // Must stop the test on a mismatch: the loop below runs to the host's count and would read
    // past the end of the table if the host had more.
    ASSERT_EQ (hostView.size(), (int) std::size (expectedParameters));

    for (int index = 0; index < hostView.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);
        // The host's list holds the base type; the ID and the range belong to the ranged type,
        // hence the cast.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostView[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getName (100), expected.name);
        // The unit is part of the text itself, as in "-3.0 dB", so a label as well would show it
        // twice in a host that appends one.
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getVersionHint(), 0);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        // A skew of 1 makes the mapping linear: a gain of 0 dB in -12 to 12 sits at 0.5. Another
        // skew would move the meaning of normalised automation even with the same end points.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // The default is kept as 0 to 1 and converted back: the rate's 5 Hz is stored as (5 -
        // 0.01) / 19.99, about 0.25. The line after checks that a new processor also starts there.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), expected.defaultValue);

        const juce::String kind (expected.kind);
        // A kind other than "bool" or "choice" falls through to the float branch.
        if (kind == "bool")
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        else if (kind == "choice")
            EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr);
        else
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
            // The step is compared for floats alone; for the other two kinds the table's 1 is
            // informative.
            EXPECT_FLOAT_EQ (range.interval, expected.interval);
        }
    }
}

// The index is what the state stores, so reordering or inserting a note value would change what an
// existing state means.
TEST (Parameters, NoteValueChoicesKeepTheirIndexAndNames)
{
    BrevantAudioProcessor processor;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("TimeRateSync"));
    ASSERT_NE (choice, nullptr);
    // These are the bare names of the choices. The text shown to a host differs for whole bars:
    // index 5 is named "1" here but reads "1 bar".
    EXPECT_EQ (choice->choices, juce::StringArray ({ "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8" }));
    EXPECT_EQ (choice->getCurrentChoiceName(), "1/4");

    for (int index = 0; index < 9; ++index)
    {
        // Takes the index itself, not a normalised value. The state must hold it in the same form:
        // index 4 is stored as 4, not as 0.5.
        testsupport::setParameter (processor, Parameters::timeParamSync, (float) index);
        EXPECT_EQ (choice->getIndex(), index);
        EXPECT_EQ (processor.parameters.copyState().getChildWithProperty ("id", "TimeRateSync").getProperty ("value"), juce::var (index));
    }

    // The multipliers share their index with the names above and count quarter notes: "1/4" at
    // index 3 is 1, and "1" at index 5 is a bar of four.
    EXPECT_EQ (Config::stepDivisionMultiplier[3], 1.0);
    EXPECT_EQ (Config::stepDivisionMultiplier[5], 4.0);
}

TEST (Parameters, StateTreeHasItsRootTypeAndAnEmptyPresetName)
{
    BrevantAudioProcessor processor;
    const auto state = processor.parameters.copyState();
    EXPECT_EQ (state.getType().toString(), "Plindo2");
    // Needed before the next check: a missing property also converts to an empty string, so the
    // comparison alone could not tell absent from empty.
    ASSERT_TRUE (state.hasProperty ("presetName"));
    EXPECT_EQ (state.getProperty ("presetName").toString(), "");
    // One child for each parameter and nothing else beside them.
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

    EXPECT_EQ (mix->getCurrentValueAsText(), "100%");
    // The argument is normalised, and the mix runs from 0 to 100, so 0.37 is 37 in its own units.
    EXPECT_EQ (mix->getText (0.0f, 100), "0%");
    EXPECT_EQ (mix->getText (0.37f, 100), "37%");
    // Typed text gives a normalised value: "50 %" becomes 0.5, which converts back to 50. The
    // space before the sign is accepted.
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("50 %")), 50.0f);
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("25")), 25.0f);

    EXPECT_EQ (match->getCurrentValueAsText(), "Off");
    EXPECT_EQ (match->getText (1.0f, 100), "On");
    // Two steps let a host treat the parameter as a switch.
    EXPECT_EQ (match->getNumSteps(), 2);
}

// What hosts, the generic editor and the window show for a value: in its unit.
TEST (Parameters, ValuesReadInTheirUnits)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // Frequencies change form with size to keep three figures: 999 stays in Hz, 2500 becomes "2.50
    // kHz" and 12500 becomes "12.5 kHz". Depth and the window angles are held as 0 to 1 but shown
    // as percent, and a choice is given by its index.
    const Case cases[] {
        { "FlushDepth", 0.5f, "50%" },
        { "FlushDepth", 0.0f, "0%" },
        { "FlushDepth", 1.0f, "100%" },
        { "FlushGain", -3.0f, "-3.0 dB" },
        { "FlushGain", 0.0f, "0.0 dB" },
        { "FlushGain", 12.0f, "12.0 dB" },
        { "FlushComp", -5.0f, "-5.0 dB" },
        { "FlushComp", 24.5f, "24.5 dB" },
        { "FlushAtackBias", 0.5f, "0.50" },
        { "FlushReleaseBias", 1.4f, "1.40" },
        { "FlushAtackAngleStart", 0.1f, "10%" },
        { "FlushReleaseAngleEnd", 1.0f, "100%" },
        { "FlushRate", 5.0f, "5.00 Hz" },
        { "FlushRate", 0.01f, "0.01 Hz" },
        { "LowMidCrossoverFreq", 20.0f, "20 Hz" },
        { "LowMidCrossoverFreq", 999.0f, "999 Hz" },
        { "LowMidCrossoverFreq", 2500.0f, "2.50 kHz" },
        { "MidHighCrossoverFreq", 12500.0f, "12.5 kHz" },
        { "MidHighCrossoverFreq", 20000.0f, "20.0 kHz" },
        { "TimeRateSync", 0.0f, "1/32" },
        { "TimeRateSync", 3.0f, "1/4" },
        { "TimeRateSync", 5.0f, "1 bar" },
        { "TimeRateSync", 6.0f, "2 bars" },
        { "TimeRateSync", 8.0f, "8 bars" },
        { "FlushRateSync", 7.0f, "4 bars" },
        { "FlushOn", 1.0f, "On" },
        { "CompOn", 0.0f, "Off" },
    };

    BrevantAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // The same text must come out by both routes: through the parameter, which wants the value
        // normalised, and through the function below, which takes it in own units.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 1024), c.text);
        EXPECT_EQ (Parameters::textForValue (juce::Identifier (c.id), c.value), c.text);

        // What a host shows is what it reads back.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)), c.value, 1.0e-4f);
    }
}

// Typed values: read in the unit they name (or, bare, in the unit shown), clamped to the
// range; text that is no value of the parameter leaves it where it is.
TEST (Parameters, TypedTextIsReadInItsUnitAndNonsenseChangesNothing)
{
    // Lies outside the range of each parameter, the lowest minimum being -100, so it cannot be
    // mistaken for an expected value.
    constexpr float unchanged = -999.0f;

    struct Case
    {
        const char* id;
        const char* typed;
        float expected; // in the parameter's own units, or `unchanged`
    };

    // A bare number counts in the shown unit, so "75" for depth is 0.75, not 75 clamped to 1.
    // Numbers out of range are clamped, infinities included: "250%" gives 1 and "-inf dB" gives
    // -12. A wrong unit, "nan" and exponent notation are refused. Case, spacing, a decimal comma
    // and singular or plural bars make no difference.
    const Case cases[] {
        { "FlushDepth", "75%", 0.75f },
        { "FlushDepth", " 75 % ", 0.75f },
        { "FlushDepth", "75", 0.75f },
        { "FlushDepth", "250%", 1.0f },
        { "FlushDepth", "abc", unchanged },
        { "FlushDepth", "", unchanged },
        { "FlushDepth", "-", unchanged },
        { "FlushDepth", "75 dB", unchanged },
        { "FlushDepth", "nan", unchanged },
        { "FlushDepth", "inf", 1.0f },
        { "FlushGain", "-inf dB", -12.0f },
        { "FlushDepth", "1e5", unchanged },
        { "FlushGain", "-3 dB", -3.0f },
        { "FlushGain", "-3dB", -3.0f },
        { "FlushGain", "+2.5", 2.5f },
        { "FlushGain", "2,5 db", 2.5f },
        { "FlushGain", "100", 12.0f },
        { "FlushGain", "loud", unchanged },
        { "FlushComp", "12 dB", 12.0f },
        { "FlushRate", "6 Hz", 6.0f },
        { "FlushRate", ".5", 0.5f },
        { "FlushRate", "7 bpm", unchanged },
        { "LowMidCrossoverFreq", "2.5 kHz", 2500.0f },
        { "LowMidCrossoverFreq", "2.5k", 2500.0f },
        { "LowMidCrossoverFreq", "150 hz", 150.0f },
        { "LowMidCrossoverFreq", "150", 150.0f },
        { "MidHighCrossoverFreq", "50 kHz", 20000.0f },
        { "FlushAtackBias", "1.5", 1.5f },
        { "FlushAtackBias", "1.5 dB", unchanged },
        { "TimeRateSync", "1/4", 3.0f },
        { "TimeRateSync", "1/16", 1.0f },
        { "TimeRateSync", "1 bar", 5.0f },
        { "TimeRateSync", "2 Bars", 6.0f },
        { "TimeRateSync", "2 bar", 6.0f },
        { "TimeRateSync", "8", 8.0f },
        { "TimeRateSync", "3.16", unchanged },
        { "TimeRateSync", "1/3", unchanged },
        { "FlushSyncOn", "off", 0.0f },
        { "FlushSyncOn", "On", 1.0f },
        { "FlushSyncOn", "perhaps", unchanged },
    };

    BrevantAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.typed + "'");
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);

        // Away from its default, so that "unchanged" is told apart from a reset.
        parameter->setValueNotifyingHost (0.3f);
        // Read back instead of assuming 0.3, because stepped parameters snap: with nine note
        // values 0.3 x 8 = 2.4 becomes index 2, which is 0.25.
        const auto current = parameter->getValue();
        const auto read = parameter->getValueForText (c.typed);
        // Unlike the call above, this reports refusal by an empty result and gives accepted values
        // in own units.
        const auto parsed = Parameters::valueForText (juce::Identifier (c.id), c.typed);

        if (c.expected == unchanged)
        {
            // Exact equality is meant: a refusal hands back the current value itself, with no
            // conversion to round it.
            EXPECT_EQ (read, current);
            EXPECT_FALSE (parsed.has_value());
        }
        else
        {
            EXPECT_NEAR (parameter->convertFrom0to1 (read), c.expected, 1.0e-4f);
            // Guards the dereference that follows.
            ASSERT_TRUE (parsed.has_value());
            EXPECT_NEAR (*parsed, c.expected, 1.0e-4);
        }
    }
}

// Every step of every parameter reads back as itself from its own text.
TEST (Parameters, EveryTextReadsBackAsItsValue)
{
    BrevantAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();

        // The crossovers show kHz to three figures: their texts are checked in the table.
        if (range.end > 1000.0f)
            continue;

        // Relies on a step above zero, or the loop would not end; the float steps in the table are
        // 0.01 or more.
        for (auto value = range.start; value <= range.end; value += range.interval)
        {
            const auto text = ranged->getText (ranged->convertTo0to1 (value), 1024);
            // Half a step is the widest tolerance that still tells neighbours apart: for depth,
            // 0.005 against a step of 0.01. A text rounded too coarsely would land on another step
            // and fail.
            EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValueForText (text)), value, range.interval * 0.5f) << text;
        }
    }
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

    // The offset shows a plus above zero and no sign at zero, whereas the gain shows "12.0 dB"
    // without one.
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
    // Typed values snap to the step of 0.1, so -12.34 becomes -12.3.
    EXPECT_NEAR (offsetRange->convertFrom0to1 (offset->getValueForText ("-12.34ms")), -12.3f, 1.0e-4f);
    EXPECT_NEAR (offsetRange->convertFrom0to1 (offset->getValueForText ("250 ms")), 100.0f, 1.0e-4f);
    // Refused text returns the current value, which is still the default 0, since the reads above
    // did not set anything.
    EXPECT_NEAR (offsetRange->convertFrom0to1 (offset->getValueForText ("early")), 0.0f, 1.0e-4f);
}

TEST (Parameters, ShapeReadsAsHostsShowIt)
{
    BrevantAudioProcessor processor;
    auto* shape = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (Parameters::shapeParam.toString()));
    ASSERT_NE (shape, nullptr);
    EXPECT_EQ (shape->choices, Parameters::pumpShapes);
    // Ties the enum to the list: the default shape must be the entry at index 0.
    EXPECT_EQ (shape->getIndex(), (int) Parameters::PumpShape::classic);

    struct TextCase
    {
        const char* typed;
        int index; // -1: not a value, nothing changes
    };

    // Digits are read as an index. One past the end is refused, not clamped as a number would be:
    // "2" has no entry in a list of two.
    const TextCase cases[] { { "Classic", 0 }, { "Drawn", 1 }, { "drawn", 1 }, { "1", 1 }, { "0", 0 }, { "wavy", -1 }, { "2", -1 } };

    for (const auto& c : cases)
    {
        // Starts from index 1, away from the default, so refused text must give 1 and not fall
        // back to 0.
        shape->setValueNotifyingHost (shape->convertTo0to1 (1.0f));
        // Called through the base class, where the text functions are public; the choice class
        // overrides them as private.
        const auto value = static_cast<juce::AudioProcessorParameter&> (*shape).getValueForText (c.typed);
        EXPECT_EQ (juce::roundToInt (shape->convertFrom0to1 (value)), c.index < 0 ? 1 : c.index) << c.typed;
        // Rows with -1 use index 0 here, which keeps the list from being indexed below its start.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter&> (*shape).getText (shape->convertTo0to1 ((float) juce::jmax (0, c.index)), 100), Parameters::pumpShapes[juce::jmax (0, c.index)]);
    }

    EXPECT_EQ (Parameters::textForValue (Parameters::shapeParam, 1.0), "Drawn");
    // An empty result compares unequal to 0.0, so this also proves that the text was accepted.
    EXPECT_EQ (Parameters::valueForText (Parameters::shapeParam, "Classic"), 0.0);
}

TEST (Parameters, TriggerParametersReadAsHostsShowThem)
{
    BrevantAudioProcessor processor;
    auto* mode = processor.parameters.getParameter ("FlushTrigger");
    auto* note = processor.parameters.getParameter ("FlushTriggerNote");
    auto* velocity = processor.parameters.getParameter ("FlushVelocity");
    auto* threshold = processor.parameters.getParameter ("FlushThreshold");
    auto* holdOff = processor.parameters.getParameter ("FlushHoldOff");
    ASSERT_TRUE (mode != nullptr && note != nullptr && velocity != nullptr && threshold != nullptr && holdOff != nullptr);

    struct TextCase
    {
        juce::AudioProcessorParameter* parameter;
        float value; // in the parameter's units
        const char* text;
    };

    // For the note, -1 stands for any note, while 0 is a MIDI note of its own and shows as a
    // number.
    const TextCase texts[] = {
        { mode, 0, "Tempo" }, { mode, 1, "MIDI" }, { mode, 2, "Side-chain" }, { mode, 3, "Input" },
        { note, -1, "Any" }, { note, 0, "0" }, { note, 36, "36" }, { note, 127, "127" },
        { velocity, 0, "0%" }, { velocity, 0.5f, "50%" }, { velocity, 1, "100%" },
        { threshold, -24, "-24.0 dB" }, { threshold, -60, "-60.0 dB" }, { threshold, 0, "0.0 dB" },
        { holdOff, 100, "100 ms" }, { holdOff, 10, "10 ms" }, { holdOff, 1000, "1000 ms" },
    };

    for (const auto& c : texts)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (c.parameter);
        EXPECT_EQ (c.parameter->getText (ranged->convertTo0to1 (c.value), 100), c.text);
        EXPECT_NEAR (ranged->convertFrom0to1 (c.parameter->getValueForText (c.text)), c.value, 1.0e-4f) << c.text;
    }

    // Typed in other ways, and beyond the range.
    auto read = [] (juce::AudioProcessorParameter* parameter, const char* text) {
        // Gives the value in own units and leaves the parameter as it was, so the checks below do
        // not depend on their order. The parameter passed in must be a ranged one.
        return dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValueForText (text));
    };

    EXPECT_FLOAT_EQ (read (mode, "side-chain"), 2.0f);
    EXPECT_FLOAT_EQ (read (mode, "3"), 3.0f);
    EXPECT_FLOAT_EQ (read (note, "any"), -1.0f);
    EXPECT_FLOAT_EQ (read (note, "200"), 127.0f);
    EXPECT_FLOAT_EQ (read (holdOff, "5 ms"), 10.0f);
    EXPECT_FLOAT_EQ (read (holdOff, "250ms"), 250.0f);
    EXPECT_FLOAT_EQ (read (threshold, "-30 dB"), -30.0f);
}
