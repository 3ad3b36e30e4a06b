#include "HostedPlugin.h"

#include "plugin/Parameters.h"
#include "support/AllocationCounter.h"
#include "support/BareProcessor.h"
#include "support/BufferChecks.h"
#include "support/HostSequence.h"
#include "support/PumpGain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using bufferchecks::allFinite;
using hosted::Format;

namespace
{
// The parameters as the plug-in declares them, to compare with what a host sees.
struct DeclaredParameters : BareProcessor
{
    juce::AudioProcessorValueTreeState state { *this, nullptr, Parameters::stateType, Parameters::createLayout() };
};

// The plug-in's own parameters among those a host sees: the VST3 wrapper adds a bypass
// parameter and, for the programs, a program parameter; an LV2 host makes one of the
// plug-in's "enabled" port.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    auto parameters = plugin.getParameters();
    parameters.removeFirstMatchingValue (plugin.getBypassParameter());

    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == "Program" && plugin.getNumPrograms() > 1)
            parameters.removeFirstMatchingValue (parameter);

    return parameters;
}

// Processes blocks on its own thread, as a host's audio thread, with the transport
// moving, until it is stopped.
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& processorToRun, double sampleRateToUse, int blockSizeToUse)
        : processor (processorToRun), sampleRate (sampleRateToUse), blockSize (blockSizeToUse)
    {
        processor.setPlayHead (&transport);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop();
        processor.setPlayHead (nullptr);
    }

    void stop()
    {
        keepGoing = false;

        if (thread.joinable())
            thread.join();
    }

    int blocksProcessed() const { return blocks.load(); }
    bool outputStayedFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> scratch (2, blockSize);

        while (keepGoing)
        {
            hostsequence::processBlock (processor, transport, scratch, blockSize, sampleRate);

            if (! allFinite (scratch))
                finite = false;

            ++blocks;
        }
    }

    juce::AudioProcessor& processor;
    const double sampleRate;
    const int blockSize;
    hostsequence::Transport transport;
    std::atomic<bool> keepGoing { true }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

class HostedPlugin : public testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512,
                                                     const std::function<void (juce::AudioPluginInstance&)>& beforePreparing = {})
    {
        juce::String error;
        auto plugin = hosted::load (GetParam(), sampleRate, blockSize, error, beforePreparing);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // Writes the user's "default" preset into the preset folder, which must lie in the
    // test's scratch folder.
    static juce::File writeDefaultPreset (const juce::String& text);

    // Loads the plug-in and, as a host does between loading it and playing, runs the
    // message loop until the plug-in has applied "default" (the framework's LV2 hosting
    // replaces the instance at each preparation, handing the new one the old one's state).
    std::unique_ptr<juce::AudioPluginInstance> loadOnceDefaultIsApplied();
};
} // namespace

// What a DAW shows when it scans and inserts the plug-in, at the common rates: its
// name, the seventeen parameters in order with their names, defaults and, for switches
// and note values, every step's text; and a tempo-locked pump that dips at each beat
// of the host's song position (which starts between beats here).
TEST_P (HostedPlugin, LoadsAtEveryRateWithItsParametersAndPumpsOnTheBeat)
{
    DeclaredParameters declared;
    const auto& expected = declared.getParameters();

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        constexpr int blockSize = 512;
        auto plugin = load (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getName(), "Plindo2");

        const auto seen = ownParameters (*plugin);
        ASSERT_EQ (seen.size(), expected.size());

        for (int i = 0; i < expected.size(); ++i)
        {
            const auto id = expected[i]->getName (1024);
            SCOPED_TRACE (id);

            // LV2 parameters have no order of their own (hosts sort them); VST3 ones do.
            auto* parameter = GetParam() == Format::vst3 ? seen[i] : hostsequence::findParameter (*plugin, id);
            ASSERT_NE (parameter, nullptr);
            EXPECT_EQ (parameter->getName (1024), id);
            EXPECT_NEAR (parameter->getDefaultValue(), expected[i]->getDefaultValue(), 1.0e-6);
            EXPECT_NEAR (parameter->getValue(), expected[i]->getDefaultValue(), 1.0e-6);

            // Steps and their texts (the framework's LV2 hosting shows no steps; the LV2's
            // scale points are checked in plindo2_lv2_tests).
            if (expected[i]->isDiscrete() && GetParam() == Format::vst3)
            {
                const auto steps = expected[i]->getNumSteps();
                ASSERT_EQ (parameter->getNumSteps(), steps);

                for (int step = 0; step < steps; ++step)
                {
                    const auto value = (float) step / (float) (steps - 1);
                    EXPECT_EQ (parameter->getText (value, 1024), expected[i]->getText (value, 1024));
                }
            }
        }

        // A quarter-note pump at 128 bpm, 90 % deep, from song position 2.3.
        ASSERT_TRUE (hostsequence::setParameter (*plugin, "TimeRateSync", 3.0f, 0.0f, 8.0f));
        ASSERT_TRUE (hostsequence::setParameter (*plugin, "FlushDepth", 0.9f, 0.0f, 1.0f));

        hostsequence::Transport transport;
        transport.moveTo (2.3, sampleRate);
        plugin->setPlayHead (&transport);

        const auto length = (int) (4.0 * sampleRate);
        juce::AudioBuffer<float> input (2, length), output (2, length), scratch (2, blockSize);
        hostsequence::fillInput (input, transport.timeInSamples, sampleRate);

        for (int start = 0; start < length; start += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, length - start);
            hostsequence::processBlock (*plugin, transport, scratch, numSamples, sampleRate);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, scratch, channel, 0, numSamples);
        }

        plugin->setPlayHead (nullptr);
        EXPECT_TRUE (allFinite (output));

        // Past the depth's half-second glide, each beat starts with the gain at its
        // lowest and is back near unity halfway through.
        const auto samplesPerBeat = 60.0 / hostsequence::bpm * sampleRate;
        const auto window = (int) (0.05 * samplesPerBeat);

        for (auto beat = std::ceil (2.3 + 1.0); (beat - 2.3 + 1.0) * samplesPerBeat < length; beat += 1.0)
        {
            const auto beatStart = (int) std::lround ((beat - 2.3) * samplesPerBeat);
            const auto middle = beatStart + (int) (0.45 * samplesPerBeat);
            const auto dip = pumpgain::gainOver (output.getReadPointer (0), input.getReadPointer (0), beatStart, window);
            const auto top = pumpgain::gainOver (output.getReadPointer (0), input.getReadPointer (0), middle, window);
            EXPECT_GT (top / dip, 4.0) << "beat " << beat;
        }
    }
}

std::unique_ptr<juce::XmlElement> pluginStateIn (const juce::MemoryBlock& hostState);

// A host lists each value in its unit and reads typed values in units; its program
// menu offers "Init" and the factory presets, each setting what it stands for.
TEST_P (HostedPlugin, ShowsValuesInUnitsAndOffersTheFactoryPresetsAsPrograms)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    struct Row
    {
        const char* name;
        const char* defaultText;
        const char* typed;
        float normalisedForTyped;
    };

    const Row rows[] {
        { "Depth", "50%", "75%", 0.75f },
        { "Gain", "0.0 dB", "-3 dB", 9.0f / 24.0f },
        { "Rate", "5.00 Hz", "10 Hz", (10.0f - 0.01f) / (20.0f - 0.01f) },
        { "Low/Mid Crossover", "20 Hz", "2.5 kHz", (2500.0f - 20.0f) / 19980.0f },
        { "Mid/High Crossover", "20.0 kHz", "200", (200.0f - 20.0f) / 19980.0f },
        { "Attack Curve", "0.50", "1.5", 0.75f },
        { "Note Value", "1/4", "2 bars", 6.0f / 8.0f },
    };

    // The framework's LV2 hosting makes its own texts from the description's numbers:
    // the texts are the VST3's.
    if (GetParam() == Format::vst3)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            auto* parameter = hostsequence::findParameter (*plugin, row.name);
            ASSERT_NE (parameter, nullptr);
            EXPECT_EQ (parameter->getCurrentValueAsText(), row.defaultText);
            EXPECT_NEAR (parameter->getValueForText (row.typed), row.normalisedForTyped, 1.0e-4);
        }
    }

    // Programs, through the VST3's program list or the LV2's presets.
    const juce::StringArray factoryNames { "Quarter Pump Light", "Quarter Pump Medium", "Quarter Pump Hard", "Eighth Pump",
                                           "Sixteenth Chop", "Half-Note Swell", "One-Bar Swell", "Dotted Eighth Pump",
                                           "Triplet Quarter Pump", "Laid-Back Pump", "Free-Clock Pump", "Low-Band Duck",
                                           "Mid-Band Duck", "High-Band Duck", "Glue Pump", "Tremolo 6 Hz", "Gentle Breath",
                                           "Quarter Gate", "Half-Note Ramp", "Kick Trigger (side-chain)", "MIDI Duck" };
    ASSERT_EQ (plugin->getNumPrograms(), 1 + factoryNames.size());

    juce::StringArray programNames;

    for (int index = 0; index < plugin->getNumPrograms(); ++index)
        programNames.add (plugin->getProgramName (index));

    if (GetParam() == Format::vst3)
    {
        juce::StringArray expectedNames { "Init" };
        expectedNames.addArray (factoryNames);
        EXPECT_EQ (programNames, expectedNames);
    }

    const auto hard = programNames.indexOf ("Quarter Pump Hard");
    const auto tremolo = programNames.indexOf ("Tremolo 6 Hz");
    const auto init = programNames.indexOf ("Init");
    ASSERT_GE (hard, 0);
    ASSERT_GE (tremolo, 0);
    ASSERT_GE (init, 0);

    // After each pick: the values in the state the plug-in hands the host (what it
    // plays), and the values the host shows. The framework's VST3 hosting keeps showing
    // its own cached values after a program change it made itself (the wrapper passes
    // no change back from inside the host's own parameter call), so only the LV2's are
    // compared.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    const std::tuple<int, const char*, const char*, double, float> picks[] {
        { hard, "Quarter Pump Hard", "FlushDepth", 0.85, 0.85f },
        { tremolo, "Tremolo 6 Hz", "FlushRate", 6.0, (6.0f - 0.01f) / (20.0f - 0.01f) },
        { tremolo, "Tremolo 6 Hz", "FlushSyncOn", 0.0, 0.0f },
        { init, "", "FlushDepth", 0.5, 0.5f },
        { init, "", "FlushSyncOn", 1.0, 1.0f },
    };

    for (const auto& [program, presetName, id, expected, shownNormalised] : picks)
    {
        SCOPED_TRACE (programNames[program] + " / " + id);
        plugin->setCurrentProgram (program);

        // The program reaches the plug-in through the host's message thread or its next
        // blocks.
        for (int round = 0; round < 3; ++round)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            hosted::pumpMessages (50);
        }

        EXPECT_EQ (plugin->getCurrentProgram(), program);

        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto xml = pluginStateIn (hostState);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), presetName);

        const auto* entry = xml->getChildByAttribute ("id", id);
        ASSERT_NE (entry, nullptr);
        EXPECT_NEAR (entry->getDoubleAttribute ("value"), expected, 1.0e-4);
        if (GetParam() == Format::lv2)
        {
            EXPECT_NEAR (hostsequence::findParameter (*plugin, id)->getValue(), shownNormalised, 1.0e-4);
        }
    }
}

// The plug-in's own state inside what a host saved: a VST3 host of the framework keeps it
// in an "IComponent" element, its LV2 host as a string in a Turtle text.
std::unique_ptr<juce::XmlElement> pluginStateIn (const juce::MemoryBlock& hostState)
{
    juce::StringArray candidates;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            candidates.add (component->getAllSubText());

    const auto text = hostState.toString();

    for (auto start = text.indexOfChar ('"'); start >= 0;)
    {
        const auto end = text.indexOfChar (start + 1, '"');

        if (end < 0)
            break;

        candidates.add (text.substring (start + 1, end));
        start = text.indexOfChar (end + 1, '"');
    }

    for (const auto& candidate : candidates)
    {
        juce::MemoryBlock block;

        if (block.fromBase64Encoding (candidate.trim()))
            if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
                if (xml->hasTagName ("Plindo2"))
                    return xml;
    }

    return nullptr;
}

namespace
{
juce::File HostedPlugin::writeDefaultPreset (const juce::String& text)
{
    const auto presetFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile ("Application Support/Trelvik/Presets/Plindo2");
    EXPECT_TRUE (presetFolder.getFullPathName().startsWith (std::getenv ("PLINDO2_TEST_SCRATCH")));
    const auto defaultPreset = presetFolder.getChildFile ("default.preset");
    EXPECT_TRUE (presetFolder.createDirectory());
    EXPECT_TRUE (defaultPreset.replaceWithText (text));
    return defaultPreset;
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::loadOnceDefaultIsApplied()
{
    const auto presetNameOf = [] (juce::AudioPluginInstance& plugin) {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        const auto xml = pluginStateIn (state);
        return xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String();
    };

    return load (48000.0, 512, [&presetNameOf] (juce::AudioPluginInstance& plugin) {
        for (int pump = 0; pump < 250 && presetNameOf (plugin) != "default"; ++pump)
            hosted::pumpMessages (20);
    });
}
} // namespace

// A project saved and reopened: a fresh instance given the saved state shows the host
// every value the first one played and saves exactly the same state, the current
// preset's name included ("default", which the first instance loaded from the host's
// message loop).
TEST_P (HostedPlugin, RestoresEveryValueAndThePresetNameIntoAFreshInstance)
{
    const auto* scratch = std::getenv ("PLINDO2_TEST_SCRATCH");

    if (scratch == nullptr)
        GTEST_SKIP() << "writes a preset: run through tests/run-isolated.sh";

    const auto defaultPreset = writeDefaultPreset (R"(<?xml version="1.0" encoding="UTF-8"?>
<Plindo2 presetName="default"><PARAM id="FlushDepth" value="0.7"/><PARAM id="TimeRateSync" value="5"/></Plindo2>)");
    ASSERT_FALSE (HasFailure());

    auto original = loadOnceDefaultIsApplied();
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (defaultPreset.deleteFile()); // the reopened instance must not find it

    // The user moves a few controls to values on their step grids.
    DeclaredParameters expected;
    const std::pair<const char*, float> settings[] { { "FlushDepth", 0.7f }, { "TimeRateSync", 5.0f }, // the preset
                                                     { "CompOn", 1.0f }, { "FlushGain", -4.5f }, { "FlushRate", 2.5f }, { "LowMidCrossoverFreq", 250.0f } };

    for (const auto& [id, value] : settings)
    {
        auto* reference = expected.state.getParameter (id);
        reference->setValueNotifyingHost (reference->convertTo0to1 (value));

        if (std::string (id) != "FlushDepth" && std::string (id) != "TimeRateSync")
            hostsequence::findParameter (*original, id)->setValueNotifyingHost (reference->getValue());
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    original->processBlock (buffer, midi);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    const auto savedState = pluginStateIn (saved);
    ASSERT_NE (savedState, nullptr) << "no plug-in state in what the host saved";
    EXPECT_EQ (savedState->getStringAttribute ("presetName"), "default");

    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    // What a plug-in changes itself reaches a host with the next processed block and,
    // for some hosts, through their message thread.
    buffer.clear();
    reopened->processBlock (buffer, midi);
    hosted::pumpMessages (100);

    for (auto* reference : expected.getParameters())
    {
        const auto id = reference->getName (1024);
        EXPECT_NEAR (hostsequence::findParameter (*reopened, id)->getValue(), reference->getValue(), 1.0e-6) << id;
    }

    juce::MemoryBlock savedAgain;
    reopened->getStateInformation (savedAgain);
    EXPECT_TRUE (savedAgain == saved) << "the reopened instance saves another state (values or preset name differ)";
}

// Automation arriving on another thread than the audio, as hosts send it.
TEST_P (HostedPlugin, TakesAutomationFromAnotherThreadWhileProcessing)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin);

    AudioThread audio (*plugin, 48000.0, 256);

    std::thread automation ([&parameters] {
        std::minstd_rand random (3);

        for (int change = 0; change < 20000; ++change)
            parameters[(int) (random() % (unsigned) parameters.size())]->setValueNotifyingHost ((float) random() / (float) random.max());
    });

    while (audio.blocksProcessed() < 400)
        hosted::pumpMessages (10);

    automation.join();
    hosted::pumpMessages (50);
    audio.stop();

    EXPECT_TRUE (audio.outputStayedFinite());
}

// The window opened and closed repeatedly while the audio runs, as a producer does.
TEST_P (HostedPlugin, OpensAndClosesItsEditorWhileProcessing)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (xvfb-run -a)";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    AudioThread audio (*plugin, 48000.0, 512);

    for (int opening = 0; opening < 4; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        hosted::pumpMessages (200);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        editor.reset();
        hosted::pumpMessages (50);
    }

    audio.stop();
    EXPECT_GT (audio.blocksProcessed(), 0);
    EXPECT_TRUE (audio.outputStayedFinite());
}

// A bounce after playing a while: release, prepare and reset, then bar 1 again must come
// out exactly as from a fresh instance given the same settings.
TEST_P (HostedPlugin, RendersBarOneAgainLikeAFreshInstance)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    auto played = load (sampleRate, blockSize);
    ASSERT_NE (played, nullptr);
    ASSERT_TRUE (hostsequence::setUpPump (*played));
    hostsequence::playAWhile (*played, sampleRate, blockSize);

    juce::MemoryBlock state;
    played->getStateInformation (state);

    played->releaseResources();
    played->prepareToPlay (sampleRate, blockSize);
    played->reset();
    const auto again = hostsequence::renderFirstBar (*played, sampleRate, blockSize);

    auto fresh = load (sampleRate, blockSize);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    fresh->releaseResources();
    fresh->prepareToPlay (sampleRate, blockSize);
    fresh->reset();
    const auto first = hostsequence::renderFirstBar (*fresh, sampleRate, blockSize);

    EXPECT_GT (first.getMagnitude (0, first.getNumSamples()), 0.1f);
    EXPECT_EQ (bufferchecks::firstDifference (again, first), -1);
}

// Nothing on the audio thread allocates at the prepared block size, wrapper included.
TEST_P (HostedPlugin, AllocatesNothingWhileProcessing)
{
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (hostsequence::setUpPump (*plugin));

    hostsequence::Transport transport;
    plugin->setPlayHead (&transport);
    juce::AudioBuffer<float> scratch (2, 512);

    for (int block = 0; block < 20; ++block) // the host's parameter changes arrive
        hostsequence::processBlock (*plugin, transport, scratch, 512, 48000.0);

    const allocations::Scope scope;

    for (int block = 0; block < 200; ++block)
        hostsequence::processBlock (*plugin, transport, scratch, 512, 48000.0);

    EXPECT_EQ (scope.count(), 0);
    plugin->setPlayHead (nullptr);
}

// The mix and the loudness match reach the built plug-in: at mix 0 the 90 % pump is gone,
// at 100 % it is back, and the match leaves the output finite and near the input's level;
// the host shows the mix with its unit.
TEST_P (HostedPlugin, TakesTheMixAndTheLoudnessMatch)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = load (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    if (GetParam() == Format::vst3)
    {
        auto* mix = hostsequence::findParameter (*plugin, "FlushMix");
        ASSERT_NE (mix, nullptr);
        EXPECT_EQ (mix->getText (1.0f, 1024), "100%");
    }

    ASSERT_TRUE (hostsequence::setParameter (*plugin, "FlushDepth", 0.9f, 0.0f, 1.0f));

    // Level over the last of four beats, at its dip and halfway through it.
    auto dipAndTop = [&] (float mixPercent, bool match) {
        EXPECT_TRUE (hostsequence::setParameter (*plugin, "FlushMix", mixPercent, 0.0f, 100.0f));
        EXPECT_TRUE (hostsequence::setParameter (*plugin, "FlushMatch", match ? 1.0f : 0.0f, 0.0f, 1.0f));
        hostsequence::Transport transport;
        transport.moveTo (0.0, sampleRate);
        plugin->setPlayHead (&transport);
        const auto length = (int) (4.0 * 60.0 / hostsequence::bpm * sampleRate);
        juce::AudioBuffer<float> input (2, length), output (2, length), scratch (2, blockSize);
        hostsequence::fillInput (input, transport.timeInSamples, sampleRate);

        for (int start = 0; start < length; start += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, length - start);
            hostsequence::processBlock (*plugin, transport, scratch, numSamples, sampleRate);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, scratch, channel, 0, numSamples);
        }

        plugin->setPlayHead (nullptr);
        EXPECT_TRUE (allFinite (output));
        const auto samplesPerBeat = 60.0 / hostsequence::bpm * sampleRate;
        const auto beatStart = (int) (3.0 * samplesPerBeat), window = (int) (0.05 * samplesPerBeat);
        const auto middle = beatStart + (int) (0.45 * samplesPerBeat);
        return std::pair { pumpgain::gainOver (output.getReadPointer (0), input.getReadPointer (0), beatStart, window),
                           pumpgain::gainOver (output.getReadPointer (0), input.getReadPointer (0), middle, window) };
    };

    const auto [dipAtZero, topAtZero] = dipAndTop (0.0f, false);
    EXPECT_NEAR (dipAtZero / topAtZero, 1.0, 0.1);

    const auto [dipAtFull, topAtFull] = dipAndTop (100.0f, false);
    EXPECT_GT (topAtFull / dipAtFull, 4.0);

    const auto [dipMatched, topMatched] = dipAndTop (100.0f, true);
    EXPECT_GT (topMatched / dipMatched, 4.0);
    EXPECT_LT (topMatched, 4.0); // at most +12 dB of make-up
}

namespace
{
// The pump's gain every millisecond: the output's level over the input's, in 5 ms windows.
std::vector<double> gainEnvelope (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate)
{
    return pumpgain::gainEnvelope (input.getReadPointer (0), output.getReadPointer (0), (size_t) input.getNumSamples(),
                                   (size_t) (0.005 * sampleRate), (size_t) (0.001 * sampleRate));
}

// Milliseconds between successive dips of the envelope above, from `from` on.
double medianDipDistance (const std::vector<double>& gains, size_t from)
{
    const std::vector<double> level (gains.begin() + (long) from, gains.end());
    return 1000.0 * pumpgain::measureDips (level, 1000.0, 1.0).periodSeconds;
}
} // namespace

// A triplet feel, an offset and the free clock through the host's own parameter
// interface: the cycle lasts the feel's length, the offset moves the dips, and the free
// clock pumps with the transport stopped at the tempo the host reports.
TEST_P (HostedPlugin, PlaysFeelOffsetAndClockAsTheHostSetsThem)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto beatMs = 60000.0 / hostsequence::bpm;

    auto render = [&] (float feel, float offsetMs, float clock, bool playing) {
        auto plugin = load (sampleRate, blockSize);
        std::vector<double> gains;

        if (plugin == nullptr)
            return gains;

        EXPECT_TRUE (hostsequence::setParameter (*plugin, "FlushDepth", 0.9f, 0.0f, 1.0f));
        EXPECT_TRUE (hostsequence::setParameter (*plugin, "FlushNoteFeel", feel, 0.0f, 2.0f));
        EXPECT_TRUE (hostsequence::setParameter (*plugin, "FlushOffset", offsetMs, -100.0f, 100.0f));
        EXPECT_TRUE (hostsequence::setParameter (*plugin, "FlushClock", clock, 0.0f, 2.0f));

        hostsequence::Transport transport;
        transport.moveTo (1.0, sampleRate);
        transport.playing = playing;
        plugin->setPlayHead (&transport);

        // A steady 1 kHz tone: its level in a few milliseconds is the pump's gain alone.
        const auto length = (int) (4.0 * sampleRate);
        juce::AudioBuffer<float> input (2, length), output (2, length), scratch (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                input.setSample (channel, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));

        for (int start = 0; start < length; start += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, length - start);
            juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, numSamples);

            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, numSamples);

            juce::MidiBuffer midi;
            plugin->processBlock (block, midi);
            transport.advance (numSamples, sampleRate);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, numSamples);
        }

        plugin->setPlayHead (nullptr);
        EXPECT_TRUE (allFinite (output));
        return gainEnvelope (input, output, sampleRate);
    };

    // Triplet quarters, playing: two thirds of a beat.
    const auto triplet = render (2.0f, 0.0f, 0.0f, true);
    EXPECT_NEAR (medianDipDistance (triplet, 1000), beatMs * 2.0 / 3.0, 2.0);

    // The free clock with the transport stopped: a beat at the host's tempo.
    const auto stopped = render (0.0f, 0.0f, 2.0f, false);
    EXPECT_NEAR (medianDipDistance (stopped, 1000), beatMs, 2.0);

    // +20 ms: the same dips, 20 ms later.
    const auto onTheBeat = render (0.0f, 0.0f, 0.0f, true);
    const auto late = render (0.0f, 20.0f, 0.0f, true);
    auto bestDelay = 0;
    auto bestError = std::numeric_limits<double>::max();

    for (int delay = -40; delay <= 40; ++delay)
    {
        auto error = 0.0;

        for (size_t i = 1000; i + 40 < late.size(); ++i)
            error += std::abs (late[i] - onTheBeat[(size_t) ((long) i - delay)]);

        if (error < bestError)
            bestError = error, bestDelay = delay;
    }

    EXPECT_NEAR (bestDelay, 20, 1);
}

// A drawn pump shape in the plug-in's state: played, saved and restored by the host.
TEST_P (HostedPlugin, PlaysAndRestoresADrawnShapeInItsState)
{
    const auto* scratch = std::getenv ("PLINDO2_TEST_SCRATCH");

    if (scratch == nullptr)
        GTEST_SKIP() << "writes a preset: run through tests/run-isolated.sh";

    // Full depth on a flat drawn curve at a quarter: the whole signal at a quarter.
    const auto defaultPreset = writeDefaultPreset (R"(<?xml version="1.0" encoding="UTF-8"?>
<Plindo2 presetName="default"><PARAM id="FlushDepth" value="1.0"/><PARAM id="FlushShape" value="1"/><PARAM id="FlushSyncOn" value="0"/>
<CURVE><POINT time="0" gain="0.25" tension="0"/><POINT time="1" gain="0.25" tension="0"/></CURVE></Plindo2>)");
    ASSERT_FALSE (HasFailure());

    auto original = loadOnceDefaultIsApplied();
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (defaultPreset.deleteFile());

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float input = 0.0f, output = 0.0f;

    for (int block = 0; block < 200; ++block) // past the depth's half-second glide
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.13f * (float) (block * 512 + i)));

        input = buffer.getMagnitude (0, 0, 512);
        original->processBlock (buffer, midi);
        output = buffer.getMagnitude (0, 0, 512);
    }

    EXPECT_NEAR (output, 0.25f * input, 0.02f);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    const auto savedState = pluginStateIn (saved);
    ASSERT_NE (savedState, nullptr);
    const auto* curve = savedState->getChildByName ("CURVE");
    ASSERT_NE (curve, nullptr) << "the drawn curve is not in the saved state";
    EXPECT_EQ (curve->getNumChildElements(), 2);

    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    buffer.clear();
    reopened->processBlock (buffer, midi);
    hosted::pumpMessages (100);

    juce::MemoryBlock savedAgain;
    reopened->getStateInformation (savedAgain);
    EXPECT_TRUE (savedAgain == saved) << "the reopened instance saves another state";
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPlugin, testing::Values (Format::vst3, Format::lv2), [] (const auto& instance) { return std::string (hosted::nameOf (instance.param)); });
