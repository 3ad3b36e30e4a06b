#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using testsupport::getParameter;
using testsupport::setParameter;

namespace
{
// Keyed by ID and in real units, so two processors can be compared with one ==, which demands
// exact float equality. Parameters that are not ranged are passed over.
std::map<juce::String, float> parameterValues (BrevantAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// Expects every parameter to be a RangedAudioParameter, since the cast result is used unchecked.
void moveEveryParameterOffItsDefault (BrevantAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Lands at least 0.37 from the default in normalised terms: 0.5 goes to 0.87 and 1.0 to
        // 0.13. That is also enough to flip an on/off parameter, as 0.13 rounds to off and 0.87 to
        // on.
        const auto moved = ranged->getDefaultValue() > 0.5f ? 0.13f : 0.87f;
        ranged->setValueNotifyingHost (moved);
    }
}

// Writes the marker and length as little-endian integers, then the UTF-8 text and a closing zero,
// 9 bytes more than the text. The length is the caller's to choose, so a test can make it disagree
// with the text.
juce::MemoryBlock blockWithText (const juce::String& text, juce::uint32 lengthField)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) lengthField);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A block around raw bytes, with a correct length field.
juce::MemoryBlock blockWithBytes (const std::string& bytes)
{
    // Takes a std::string because the bytes need not be valid UTF-8, and writes them unconverted.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A depth of 2 gives <Plindo2><a><a></a></a></Plindo2>. Each level adds 7 bytes, so 30,000 levels
// make a well-formed text of 210,019 bytes whose only difficulty is its depth.
std::string deeplyNested (int depth)
{
    std::string text = "<Plindo2>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</Plindo2>";
}
} // namespace

TEST (State, BlockLayoutOfAFreshInstance)
{
    BrevantAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // The header takes 8 bytes and the closing zero 1. Anything larger leaves some text and keeps
    // the `getSize() - 9` below from wrapping around.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts the text alone, without the header and the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Plindo2"));
    EXPECT_TRUE (xml->hasAttribute ("presetName"));
    EXPECT_EQ (xml->getNumChildElements(), processor.getParameters().size()); // one entry per parameter
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasTagName ("PARAM") && child->hasAttribute ("id") && child->hasAttribute ("value"));
}

TEST (State, RoundTripRestoresEveryValueAndThePresetName)
{
    BrevantAudioProcessor original;
    moveEveryParameterOffItsDefault (original);
    // The last character takes two bytes in UTF-8, so the name has 11 characters but 12 bytes. A
    // length counted in characters would cut the text short.
    original.parameters.state.setProperty ("presetName", juce::String (juce::CharPointer_UTF8 ("Warm Pump \xc3\xbc")), nullptr);
    juce::MemoryBlock block;
    original.getStateInformation (block);

    BrevantAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    // Exact equality, so no value may lose precision on its way through the XML text.
    EXPECT_EQ (parameterValues (restored), parameterValues (original));
    EXPECT_EQ (restored.parameters.state.getProperty ("presetName").toString(), juce::String (juce::CharPointer_UTF8 ("Warm Pump \xc3\xbc")));
}

// A host may leave a switch or a choice between its steps (0.46 reads as "off"); a state
// restore then puts it exactly where the state says, as a host reading the parameter
// back expects, even when the state's value is the one it already reads as.
TEST (State, ARestorePutsSwitchesAndChoicesLeftBetweenStepsOnTheStatesValue)
{
    struct Case
    {
        const juce::Identifier& id;
        float saved, leftAt;
    };

    for (const auto& [id, saved, leftAt] : { Case { Parameters::compswParam, 0.0f, 0.46f }, Case { Parameters::syncOnParam, 1.0f, 0.76f },
                                             Case { Parameters::triggerParam, 1.0f / 3.0f, 0.4f } })
    {
        SCOPED_TRACE (id.toString());
        BrevantAudioProcessor processor;
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (saved);
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        parameter->setValueNotifyingHost (leftAt);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_NEAR (parameter->getValue(), saved, 1.0e-6f);
    }
}

TEST (State, BadBlocksChangeNothing)
{
    juce::MemoryBlock valid;
    {
        // The donor's values are far from the defaults, so even a partial restore from a block
        // derived from it would show in the comparison.
        BrevantAudioProcessor donor;
        moveEveryParameterOffItsDefault (donor);
        donor.getStateInformation (valid);
    }

    const auto validText = juce::String::fromUTF8 ((const char*) valid.getData() + 8, (int) valid.getSize() - 9);
    auto withWrongMagic = valid;
    // Flips every bit of the marker's lowest byte, 0x56 to 0xa9, and leaves the length and text
    // intact, so the marker alone is what makes this block bad.
    static_cast<juce::uint8*> (withWrongMagic.getData())[0] ^= 0xff;

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // Each block has its own defect. "Eight bytes" is a header with no text after it, 0x80000000
    // becomes negative once read as a signed int, and the truncated XML carries a correct length
    // so that only its missing end counts. The garbage block announces 16 bytes and holds 4.
    const Case cases[] {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "other magic", withWrongMagic },
        { "length zero", blockWithText (validText, 0) },
        { "negative length", blockWithText (validText, 0x80000000u) },
        { "not XML", blockWithText ("this is not xml", 15) },
        { "truncated XML", blockWithText (validText.substring (0, 200), 200) },
        { "binary garbage after the header", juce::MemoryBlock ("\x56\x43\x32\x21\x10\x00\x00\x00\xff\xfe\x00\x01", 12) },
        // These made the framework's parser hang, read past its buffer or overflow its stack.
        { "processing instruction followed by text", blockWithBytes ("<Plindo2><?p?>x</Plindo2>") },
        { "byte that is not UTF-8", blockWithBytes ("<Plindo2>\xfe") },
        { "30,000 nested elements", blockWithBytes (deeplyNested (30000)) },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        BrevantAudioProcessor processor;
        setParameter (processor, Parameters::depthParam, 0.77f);
        processor.parameters.state.setProperty ("presetName", "Before", nullptr);
        // Taken after the changes above and covering all ranged parameters, so a bad block may
        // neither restore its own values nor reset any to the defaults.
        const auto before = parameterValues (processor);

        processor.setStateInformation (testCase.block.getData(), (int) testCase.block.getSize());

        EXPECT_EQ (parameterValues (processor), before);
        EXPECT_EQ (processor.parameters.state.getProperty ("presetName").toString(), "Before");
    }
}

TEST (State, LengthFieldBeyondTheBlockUsesTheBytesPresent)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Plindo2 presetName=\"Short\">"
                              "<PARAM id=\"FlushDepth\" value=\"0.25\"/></Plindo2>";
    // Claims 100,000 bytes where the text has only 113. Such a block is still restored, unlike
    // those with a zero or negative length.
    auto block = blockWithText (text, 100000);
    BrevantAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::depthParam), 0.25f);
    EXPECT_EQ (processor.parameters.state.getProperty ("presetName").toString(), "Short");
}

TEST (State, ValuesThatAreNotNumbersKeepTheCurrentValue)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Plindo2 presetName=\"\">"
                              "<PARAM id=\"FlushRate\" value=\"nan\"/><PARAM id=\"FlushGain\" value=\"loud\"/>"
                              "<PARAM id=\"FlushDepth\" value=\"0.3\"/><PARAM id=\"FlushComp\" value=\"1e9\"/>"
                              // The framework's own number reader overflows on these exponents.
                              "<PARAM id=\"FlushReleaseBias\" value=\"1e9999999999\"/><PARAM id=\"FlushAtackAngleEnd\" value=\"-1e-9999999999\"/>"
                              "<PARAM id=\"FlushReleaseAngleStart\" value=\" +0.75 \"/>"
                              // The framework takes any child with an ID as a parameter's entry.
                              "<pARAM id=\"FlushReleaseAngleEnd\" value=\"1e9999999999\"/></Plindo2>";
    auto block = blockWithText (text, (juce::uint32) text.getNumBytesAsUTF8());
    BrevantAudioProcessor processor;
    // Values set beforehand make "kept" visible, as an entry that can't be read must leave these
    // in place. attackBiasParam is moved as well but has no entry in the text, and so must fall
    // back to its default of 0.5 instead of staying at 1.5.
    setParameter (processor, Parameters::rateParam, 2.0f);
    setParameter (processor, Parameters::gainParam, 3.0f);
    setParameter (processor, Parameters::attackBiasParam, 1.5f);
    setParameter (processor, Parameters::releaseBiasParam, 1.25f);
    setParameter (processor, Parameters::attackAngleEndParam, 0.4f);
    setParameter (processor, Parameters::releaseAngleEndParam, 0.6f);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::rateParam), 2.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::gainParam), 3.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::releaseBiasParam), 1.25f);
    // The entry's exponent is hugely negative, so it stands for a number next to zero. It is
    // refused like the overflowing ones and does not become 0.
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::attackAngleEndParam), 0.4f);
    // Spaces around a number and a leading plus sign are accepted.
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::releaseAngleStartParam), 0.75f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::releaseAngleEndParam), 0.6f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::depthParam), 0.3f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::compParam), 48.0f); // clamped to the range
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::attackBiasParam), 0.5f); // missing: default
    // Still one child per parameter, so the oddly spelled pARAM entry has not been left in the
    // tree as an extra.
    EXPECT_EQ (processor.parameters.copyState().getNumChildren(), processor.getParameters().size());
}

// A document may name an attribute or a parameter twice. The framework would restore
// the first "value" and save over it with the last (0.2 restored, 0.9 saved): the first
// of each counts, and what is saved is what was restored.
TEST (State, RepeatedNamesCountOnceWithTheirFirstValue)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Plindo2 presetName=\"First\" presetName=\"Second\">"
                              "<PARAM id=\"FlushDepth\" value=\"0.2\" value=\"0.9\"/>"
                              "<PARAM id=\"FlushDepth\" value=\"0.7\"/></Plindo2>";
    auto block = blockWithText (text, (juce::uint32) text.getNumBytesAsUTF8());
    BrevantAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // Three candidates compete here: 0.2, the repeated attribute's 0.9 and the second entry's 0.7.
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::depthParam), 0.2f);
    EXPECT_EQ (processor.parameters.state.getProperty ("presetName").toString(), "First");

    // A second round through save and restore shows whether the saved text holds the same values
    // as the live parameters, or one of the repeats that were passed over.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    BrevantAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (parameterValues (restored), parameterValues (processor));
    EXPECT_EQ (restored.parameters.state.getProperty ("presetName").toString(), "First");

    const auto savedText = juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9);
    // The first and the last place found are the same, so the attribute is not written twice.
    EXPECT_EQ (savedText.indexOf ("presetName="), savedText.lastIndexOf ("presetName="));
    EXPECT_EQ (processor.parameters.copyState().getNumChildren(), processor.getParameters().size());
}

// A project saved before the mix and the loudness match existed plays as it did then:
// both come back at their defaults, whatever the instance held before.
TEST (State, StatesWithoutTheMixAndMatchRestoreThemAtTheirDefaults)
{
    // Builds a state with every listed entry at 1.0 except the depth, whose 0.25 shows later that
    // the block was really read.
    juce::String oldText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Plindo2 presetName=\"Old\">";
    for (const auto* id : { "FlushOn", "CompOn", "FlushSyncOn", "FlushDepth", "FlushGain", "FlushComp", "FlushAtackBias",
                            "FlushReleaseBias", "FlushAtackAngleStart", "FlushAtackAngleEnd", "FlushReleaseAngleStart",
                            "FlushReleaseAngleEnd", "FlushRate", "FlushRateSync", "LowMidCrossoverFreq", "MidHighCrossoverFreq", "TimeRateSync" })
        oldText << "<PARAM id=\"" << id << "\" value=\"" << (juce::String (id) == "FlushDepth" ? "0.25" : "1.0") << "\"/>";
    oldText << "</Plindo2>";
    const auto oldBlock = blockWithText (oldText, (juce::uint32) oldText.getNumBytesAsUTF8());

    BrevantAudioProcessor processor;
    // Both are moved off their defaults of 100 and 0 first, so that finding the defaults
    // afterwards proves a reset.
    setParameter (processor, Parameters::mixParam, 40.0f);
    setParameter (processor, Parameters::matchParam, 1.0f);
    processor.setStateInformation (oldBlock.getData(), (int) oldBlock.getSize());
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::depthParam), 0.25f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::mixParam), 100.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::matchParam), 0.0f);

    // And a state that has them keeps them, in and out of range.
    struct Case
    {
        const char* mix;
        const char* match;
        float expectedMix, expectedMatch;
    };
    // Values beyond the range are clamped, 250 to 100 and -3 to 0, and those between steps are
    // rounded, 49.6 to 50 and a match of 0.4 to 0. The stored mix of 0 must stay 0 and not be
    // taken for a missing entry, which would give 100.
    const Case cases[] { { "37", "1", 37.0f, 1.0f }, { "0", "0", 0.0f, 0.0f }, { "250", "7", 100.0f, 1.0f }, { "-3", "-1", 0.0f, 0.0f }, { "49.6", "0.4", 50.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        // Putting the two entries in front of the closing tag keeps the XML well-formed and the
        // rest of the old state unchanged.
        const auto text = oldText.replace ("</Plindo2>", juce::String ("<PARAM id=\"FlushMix\" value=\"") + c.mix + "\"/><PARAM id=\"FlushMatch\" value=\"" + c.match + "\"/></Plindo2>");
        const auto block = blockWithText (text, (juce::uint32) text.getNumBytesAsUTF8());
        BrevantAudioProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (getParameter (restored, Parameters::mixParam), c.expectedMix);
        EXPECT_FLOAT_EQ (getParameter (restored, Parameters::matchParam), c.expectedMatch);
    }
}
