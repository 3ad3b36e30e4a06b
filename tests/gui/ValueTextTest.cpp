/*
 * Checks the two functions that turn a parameter's value into text and typed text back into a
 * value, with the parameter's id deciding the unit. Values are in the parameter's own terms: 0.5
 * for 50%, 2500 for 2.5 kHz, and a position in the list for note values. Tables cover writing and
 * reading on their own, and a last test sweeps whole ranges through both, so a change to one
 * function that the other does not follow shows up there. No editor or processor is needed.
 */
#include "editor/ValueText.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace P = Parameters;

TEST (ValueText, WritesEachValueInItsUnit)
{
    struct Row
    {
        const juce::Identifier& id;
        double value;
        const char* text;
    };

    // Several rows sit where rounding decides: 999.6 would round to 1000 Hz and therefore has to
    // move on to "1.0 kHz", while 999 stays in hertz. For the synced parameters the number is an
    // index, so 3 is "1/4" and 5 is "1 bar".
    const Row rows[] {
        { P::rateParam, 5.0, "5.00 Hz" },
        { P::rateParam, 0.01, "0.01 Hz" },
        { P::gainParam, -3.0, "-3.0 dB" },
        { P::gainParam, -0.04, "0.0 dB" }, // never "-0.0"
        { P::compParam, 48.0, "48.0 dB" },
        { P::depthParam, 0.5, "50%" },
        { P::depthParam, 1.0, "100%" },
        { P::attackAngleStartParam, 0.1, "10%" },
        { P::releaseAngleEndParam, 0.26, "26%" },
        { P::lowMidParam, 20.0, "20 Hz" },
        { P::lowMidParam, 250.0, "250 Hz" },
        { P::lowMidParam, 999.0, "999 Hz" },
        { P::lowMidParam, 999.6, "1.0 kHz" },
        { P::midHighParam, 2500.0, "2.5 kHz" },
        { P::midHighParam, 1234.0, "1.23 kHz" },
        { P::midHighParam, 12500.0, "12.5 kHz" },
        { P::midHighParam, 20000.0, "20.0 kHz" },
        { P::timeParamSync, 0, "1/32" },
        { P::timeParamSync, 3, "1/4" },
        { P::timeParamSync, 4, "1/2" },
        { P::timeParamSync, 5, "1 bar" },
        { P::timeParamSync, 6, "2 bars" },
        { P::rateParamSync, 7, "4 bars" },
        { P::timeParamSync, 8, "8 bars" },
        { P::attackBiasParam, 0.5, "0.50" },
        { P::releaseBiasParam, 1.25, "1.25" },
        { P::onParam, 1.0, "On" },
        { P::compswParam, 0.0, "Off" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (ValueText::format (row.id, row.value), row.text) << row.id.toString() << " " << row.value;
}

TEST (ValueText, ReadsTypedTextInItsUnitAndRefusesWhatIsNotAValue)
{
    // Used only as a marker and compared exactly, so it must never be a value that a row really
    // expects.
    constexpr double none = -1.0e300; // stands for "no value"

    struct Row
    {
        const juce::Identifier& id;
        const char* typed;
        double expected;
    };

    // A bare number for a synced parameter is read as a count of bars, not as an index: "8" gives
    // index 8 because that is 8 bars, while "3" is refused although index 3 exists. A comma is
    // taken as a decimal point, and the case of a unit does not matter.
    const Row rows[] {
        // Percent: with or without the sign, in percent.
        { P::depthParam, "75%", 0.75 },
        { P::depthParam, " 75 % ", 0.75 },
        { P::depthParam, "75", 0.75 },
        { P::depthParam, "12.5%", 0.125 },
        { P::attackAngleEndParam, "40%", 0.4 },
        { P::depthParam, "abc", none },
        { P::depthParam, "", none },
        { P::depthParam, "75 dB", none }, // a unit of another kind
        { P::depthParam, "%", none },
        // Decibels.
        { P::gainParam, "-3 dB", -3.0 },
        { P::gainParam, "-3dB", -3.0 },
        { P::gainParam, "+6", 6.0 },
        { P::gainParam, "2,5 db", 2.5 },
        { P::compParam, "10 dB", 10.0 },
        { P::gainParam, "-3 Hz", none },
        { P::gainParam, "nan", none },
        { P::gainParam, "inf", none },
        { P::gainParam, "-inf dB", none },
        { P::gainParam, "dB", none },
        // Frequencies: hertz unless kilo is said.
        { P::lowMidParam, "250 Hz", 250.0 },
        { P::lowMidParam, "250", 250.0 },
        { P::midHighParam, "2.5k", 2500.0 },
        { P::midHighParam, "2.5 kHz", 2500.0 },
        { P::midHighParam, "2.5KHZ", 2500.0 },
        { P::midHighParam, "1e3", 1000.0 },
        { P::midHighParam, "2.5 kg", none },
        { P::midHighParam, "k", none },
        { P::rateParam, "5 Hz", 5.0 },
        { P::rateParam, "0.5", 0.5 },
        // Note values: the names in the box, with or without "bar(s)".
        { P::timeParamSync, "1/4", 3.0 },
        { P::timeParamSync, " 1/16 ", 1.0 },
        { P::timeParamSync, "1 bar", 5.0 },
        { P::timeParamSync, "2 bars", 6.0 },
        { P::timeParamSync, "8", 8.0 },
        { P::rateParamSync, "4 Bars", 7.0 },
        { P::timeParamSync, "1/3", none },
        { P::timeParamSync, "3", none },
        { P::timeParamSync, "", none },
        { P::timeParamSync, "abc", none },
        // Plain numbers.
        { P::attackBiasParam, "1.25", 1.25 },
        { P::attackBiasParam, "1.25 dB", none },
        { P::attackBiasParam, "", none },
        // Switches.
        { P::onParam, "off", 0.0 },
        { P::onParam, "On", 1.0 },
        { P::onParam, "maybe", none },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id.toString() + " \"" + row.typed + "\"");
        const auto parsed = ValueText::parse (row.id, row.typed);

        if (row.expected == none)
        {
            // The message is evaluated only when the check fails, which is when there is a value
            // to print.
            EXPECT_FALSE (parsed.has_value()) << *parsed;
        }
        else
        {
            // Has to stop the test on failure, since the next line reads the value.
            ASSERT_TRUE (parsed.has_value());
            EXPECT_NEAR (*parsed, row.expected, 1.0e-9);
        }
    }
}

TEST (ValueText, ReadsBackEveryTextItWrites)
{
    struct Row
    {
        const juce::Identifier& id;
        // The tolerance is half of the last digit shown. For 12345 Hz the readout says "12.3 kHz",
        // which reads back as 12300, 45 off and within 50. Note values must come back exactly,
        // hence 0.
        double minimum, maximum, step, tolerance;
    };

    // What a readout shows, typed back, lands on the value shown (within its rounding).
    const Row rows[] {
        { P::depthParam, 0.0, 1.0, 0.01, 0.005 },
        { P::gainParam, -12.0, 12.0, 0.1, 0.05 },
        { P::compParam, -5.0, 48.0, 0.1, 0.05 },
        { P::rateParam, 0.01, 20.0, 0.01, 0.005 },
        { P::attackBiasParam, 0.0, 2.0, 0.01, 0.005 },
        { P::lowMidParam, 20.0, 20000.0, 1.0, 50.001 }, // one decimal of kHz above 10 kHz
        { P::timeParamSync, 0.0, 8.0, 1.0, 0.0 },
    };

    // Adding a step such as 0.1 over and over gathers rounding errors; the small margin keeps the
    // maximum itself from being skipped.
    for (const auto& row : rows)
        for (auto value = row.minimum; value <= row.maximum + 1.0e-9; value += row.step)
        {
            const auto text = ValueText::format (row.id, value);
            const auto back = ValueText::parse (row.id, text);
            ASSERT_TRUE (back.has_value()) << row.id.toString() << " " << text;
            ASSERT_NEAR (*back, value, row.tolerance) << row.id.toString() << " " << text;
        }
}
