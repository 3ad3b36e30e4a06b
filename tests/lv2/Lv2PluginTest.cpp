#include "FloatWav.h"
#include "Lv2Host.h"
#include "support/AllocationCounter.h"
#include "support/PumpGain.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
// The plug-in's parameters: this program links none of its code to count them.
constexpr size_t parameterCount = 28;

constexpr const char* pluginUri = PLINDO2_LV2_URI;
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";

std::string parameterUri (const std::string& id)
{
    return std::string (pluginUri) + ":" + id;
}

// The built bundle's folder, from the binary path the build passes in.
std::string bundleFolder()
{
    const auto* binary = std::getenv ("PLINDO2_LV2_BINARY");

    if (binary == nullptr)
        return {};

    const std::string path (binary);
    return path.substr (0, path.find_last_of ('/'));
}

class Lv2Plugin : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (bundleFolder().empty()) << "PLINDO2_LV2_BINARY is not set";
        const auto* plugin = world.plugin (pluginUri);
        ASSERT_NE (plugin, nullptr) << "no " << pluginUri << " in " << bundleFolder();

        // lilv reads the description's other files (dsp.ttl) only on demand.
        lilv_world_load_resource (world.get(), lilv_plugin_get_uri (plugin));
    }

    // The parameters the description declares writable, with their defaults.
    std::map<std::string, float> declaredDefaults()
    {
        std::map<std::string, float> result;

        for (const auto* parameter : world.objects (world.uri (pluginUri), LV2_PATCH__writable))
            result[lilv_node_as_uri (parameter)] = world.number (parameter, LV2_CORE__default).value_or (NAN);

        return result;
    }

    // A new instance whose report after instantiation has been taken.
    std::unique_ptr<lv2host::Instance> instantiate()
    {
        auto instance = std::make_unique<lv2host::Instance> (world, pluginUri, 48000.0);
        EXPECT_TRUE (instance->isValid());

        if (instance->isValid())
            instance->run (256);

        return instance;
    }

    // The same properties with the same values (the description writes numbers as text).
    static testing::AssertionResult sameValues (const std::vector<lv2host::PatchSet>& sets, const std::map<std::string, float>& expected)
    {
        std::map<std::string, float> sent;

        for (const auto& set : sets)
            sent[set.property] = set.value;

        for (const auto& [property, value] : sent)
            if (expected.count (property) == 0)
                return testing::AssertionFailure() << "sent " << property << " = " << value << ", which was not asked for";

        for (const auto& [property, value] : expected)
        {
            const auto it = sent.find (property);

            if (it == sent.end())
                return testing::AssertionFailure() << "did not send " << property;

            if (! (std::abs (it->second - value) <= 1.0e-5f * std::max (1.0f, std::abs (value))))
                return testing::AssertionFailure() << "sent " << property << " = " << it->second << ", expected " << value;
        }

        return testing::AssertionSuccess();
    }

    lv2host::World world { bundleFolder() };
};
} // namespace

// Hosts offer a note value or a switch from its scale points: each must carry the
// value that selects it, in the parameter's own units like its range.
TEST_F (Lv2Plugin, ScalePointsCarryTheValuesThatSelectThem)
{
    const std::vector<std::string> noteValues { "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars", "8 bars" };
    const std::map<std::string, std::vector<std::string>> expectedLabels {
        { "TimeRateSync", noteValues },
        { "FlushRateSync", noteValues },
        { "FlushOn", { "Off", "On" } },
        { "CompOn", { "Off", "On" } },
        { "FlushSyncOn", { "Off", "On" } },
        { "FlushNoteFeel", { "Straight", "Dotted", "Triplet" } },
        { "FlushClock", { "Song", "Restart", "Free" } },
        { "FlushMatch", { "Off", "On" } },
        { "FlushTrigger", { "Tempo", "MIDI", "Side-chain", "Input" } },
    };

    for (const auto& [id, labels] : expectedLabels)
    {
        SCOPED_TRACE (id);
        const auto* parameter = world.uri (parameterUri (id));
        std::map<float, std::string> labelAt;

        for (const auto* point : world.objects (parameter, LV2_CORE__scalePoint))
            labelAt[world.number (point, rdfValue).value_or (NAN)] = world.string (point, rdfsLabel);

        ASSERT_EQ (labelAt.size(), labels.size());

        for (size_t index = 0; index < labels.size(); ++index)
            EXPECT_EQ (labelAt[(float) index], labels[index]) << "value " << index;
    }

    // And no parameter has a scale point outside its range.
    for (const auto& [uri, defaultValue] : declaredDefaults())
    {
        const auto* parameter = world.uri (uri);
        const auto minimum = world.number (parameter, LV2_CORE__minimum).value_or (NAN);
        const auto maximum = world.number (parameter, LV2_CORE__maximum).value_or (NAN);
        EXPECT_TRUE (minimum <= defaultValue && defaultValue <= maximum) << uri;

        for (const auto* point : world.objects (parameter, LV2_CORE__scalePoint))
        {
            const auto value = world.number (point, rdfValue).value_or (NAN);
            EXPECT_TRUE (minimum <= value && value <= maximum) << uri << " has a scale point at " << value;
        }
    }
}

// Hosts list each parameter by its name, show hertz and decibels with their unit, and
// offer the note values as whole numbers (a choice, not a continuous control).
TEST_F (Lv2Plugin, DescribesParametersByNameWithUnitsAndWholeNoteValues)
{
    struct Row
    {
        const char* id;
        const char* label;
        const char* unit; // "" for none
        bool wholeNumbers;
    };

    const Row rows[] {
        { "FlushOn", "Power", "", false },
        { "FlushDepth", "Depth", "", false },
        { "FlushGain", "Gain", LV2_UNITS__db, false },
        { "FlushComp", "Compressor Amount", LV2_UNITS__db, false },
        { "FlushAtackBias", "Attack Curve", "", false },
        { "FlushReleaseAngleEnd", "Release Window End", "", false },
        { "FlushRate", "Rate", LV2_UNITS__hz, false },
        { "LowMidCrossoverFreq", "Low/Mid Crossover", LV2_UNITS__hz, false },
        { "MidHighCrossoverFreq", "Mid/High Crossover", LV2_UNITS__hz, false },
        { "TimeRateSync", "Note Value", "", true },
        { "FlushRateSync", "Note Value (unused)", "", true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        const auto* parameter = world.uri (parameterUri (row.id));
        EXPECT_EQ (world.string (parameter, rdfsLabel), row.label);

        std::set<std::string> units, ranges, properties;

        for (const auto* node : world.objects (parameter, LV2_UNITS__unit))
            units.insert (lilv_node_as_uri (node));

        for (const auto* node : world.objects (parameter, rdfsRange))
            ranges.insert (lilv_node_as_uri (node));

        for (const auto* node : world.objects (parameter, LV2_CORE__portProperty))
            properties.insert (lilv_node_as_uri (node));

        EXPECT_EQ (units, std::string (row.unit).empty() ? std::set<std::string> {} : std::set<std::string> { row.unit });
        EXPECT_EQ (ranges, std::set<std::string> { row.wholeNumbers ? LV2_ATOM__Int : LV2_ATOM__Float });
        EXPECT_EQ (properties.count (LV2_CORE__integer), row.wholeNumbers ? 1u : 0u);

        if (row.wholeNumbers)
        {
            EXPECT_EQ (properties.count (LV2_CORE__enumeration), 1u);
        }
    }
}

// The bundle offers "Init" and the factory presets, by name, and each sets the values it
// stands for.
TEST_F (Lv2Plugin, OffersInitAndTheFactoryPresets)
{
    const std::set<std::string> expectedNames {
        "Init", "Quarter Pump Light", "Quarter Pump Medium", "Quarter Pump Hard", "Eighth Pump", "Sixteenth Chop",
        "Half-Note Swell", "One-Bar Swell", "Dotted Eighth Pump", "Triplet Quarter Pump", "Laid-Back Pump",
        "Free-Clock Pump", "Low-Band Duck", "Mid-Band Duck", "High-Band Duck", "Glue Pump",
        "Tremolo 6 Hz", "Gentle Breath", "Quarter Gate", "Half-Note Ramp", "Kick Trigger (side-chain)", "MIDI Duck",
    };

    std::map<std::string, const LilvNode*> presetNamed;
    auto* presets = lilv_plugin_get_related (world.plugin (pluginUri), world.uri (LV2_PRESETS__Preset));

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world.get(), preset);
        presetNamed[world.string (preset, rdfsLabel)] = preset;
    }

    std::set<std::string> names;

    for (const auto& entry : presetNamed)
        names.insert (entry.first);

    EXPECT_EQ (names, expectedNames);

    struct Row
    {
        const char* preset;
        std::map<std::string, float> values;
    };

    const Row rows[] {
        { "Quarter Pump Hard", { { "FlushDepth", 0.85f }, { "FlushSyncOn", 1.0f }, { "TimeRateSync", 3.0f } } },
        { "Tremolo 6 Hz", { { "FlushRate", 6.0f }, { "FlushSyncOn", 0.0f } } },
        { "Init", { { "FlushDepth", 0.5f }, { "FlushRate", 5.0f }, { "FlushSyncOn", 1.0f } } },
    };

    auto instance = instantiate();
    instance->run (256, [&] (LV2_Atom_Forge& forge) {
        instance->writePatchSet (forge, parameterUri ("FlushDepth"), 0.12f);
        instance->writePatchSet (forge, parameterUri ("FlushRate"), 1.5f);
    });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.preset);
        ASSERT_EQ (presetNamed.count (row.preset), 1u);
        auto* state = lilv_state_new_from_world (world.get(), &world.urids.mapFeature, presetNamed[row.preset]);
        ASSERT_NE (state, nullptr);
        instance->restoreState (state);
        lilv_state_free (state);
        instance->run (256);

        std::map<std::string, float> sent;

        for (const auto& set : instance->patchSets())
            sent[set.property] = set.value;

        for (const auto& [id, value] : row.values)
        {
            ASSERT_EQ (sent.count (parameterUri (id)), 1u) << id;
            EXPECT_NEAR (sent[parameterUri (id)], value, 1.0e-5f) << id;
        }
    }

    lilv_nodes_free (presets);
}

// Presets the bundle lists are offered by name; an empty one shows as a blank entry.
TEST_F (Lv2Plugin, EveryListedPresetHasAName)
{
    auto* presets = lilv_plugin_get_related (world.plugin (pluginUri), world.uri (LV2_PRESETS__Preset));

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world.get(), preset);
        EXPECT_FALSE (world.string (preset, rdfsLabel).empty()) << lilv_node_as_uri (preset);
    }

    lilv_nodes_free (presets);
}

// A host learns what a new instance plays from the patch:Set messages of its first run;
// after that, nothing is sent while nothing changes.
TEST_F (Lv2Plugin, ReportsEveryValueOnceAfterInstantiation)
{
    lv2host::Instance instance (world, pluginUri, 48000.0);
    ASSERT_TRUE (instance.isValid());

    instance.run (256);
    const auto first = instance.patchSets();
    const auto declared = declaredDefaults();
    ASSERT_EQ (declared.size(), parameterCount);
    EXPECT_EQ (first.size(), declared.size());
    EXPECT_TRUE (sameValues (first, declared));

    instance.run (256);
    EXPECT_TRUE (instance.patchSets().empty());
}

// patch:Get is answered with patch:Set of the current values: of one property, or of
// all when none is named, for the plug-in itself as subject (or none).
TEST_F (Lv2Plugin, AnswersPatchGet)
{
    const auto depth = parameterUri ("FlushDepth");
    const auto all = declaredDefaults();

    struct Case
    {
        const char* name;
        std::function<void (lv2host::Instance&, LV2_Atom_Forge&)> ask;
        std::map<std::string, float> answer;
    };

    auto withDepth = [&all, &depth] (float value) { auto values = all; values[depth] = value; return values; };

    const std::vector<Case> cases {
        { "one property", [&] (auto& i, auto& f) { i.writePatchGet (f, depth); }, { { depth, all.at (depth) } } },
        { "all properties", [&] (auto& i, auto& f) { i.writePatchGet (f, std::nullopt); }, all },
        { "all, the plug-in named as subject", [&] (auto& i, auto& f) { i.writePatchGet (f, std::nullopt, std::string (pluginUri)); }, all },
        { "another subject", [&] (auto& i, auto& f) { i.writePatchGet (f, std::nullopt, std::string ("urn:example:other")); }, {} },
        { "a property it does not have", [&] (auto& i, auto& f) { i.writePatchGet (f, parameterUri ("NoSuchParameter")); }, {} },
        { "a value set in the same run", [&] (auto& i, auto& f) { i.writePatchSet (f, depth, 0.25f); i.writePatchGet (f, depth); }, { { depth, 0.25f } } },
        { "all after a set", [&] (auto& i, auto& f) { i.writePatchSet (f, depth, 0.75f); i.writePatchGet (f, std::nullopt); }, withDepth (0.75f) },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        auto instance = instantiate();
        instance->run (256, [&] (LV2_Atom_Forge& forge) { testCase.ask (*instance, forge); });
        const auto sets = instance->patchSets();
        EXPECT_EQ (sets.size(), testCase.answer.size()) << "each asked value is sent once";
        EXPECT_TRUE (sameValues (sets, testCase.answer));
    }
}

// A session reload: the values restored from the saved state are sent to the host.
TEST_F (Lv2Plugin, ReportsEveryValueAfterAStateRestore)
{
    const std::map<std::string, float> changed {
        { parameterUri ("FlushDepth"), 0.3f },
        { parameterUri ("TimeRateSync"), 6.0f },
        { parameterUri ("FlushSyncOn"), 0.0f },
        { parameterUri ("FlushGain"), -4.5f },
    };

    auto saved = instantiate();
    saved->run (256, [&] (LV2_Atom_Forge& forge) {
        for (const auto& [property, value] : changed)
            saved->writePatchSet (forge, property, value);
    });

    auto* state = saved->saveState();
    ASSERT_NE (state, nullptr);

    auto reloaded = instantiate();
    reloaded->run (256);
    ASSERT_TRUE (reloaded->patchSets().empty());
    reloaded->restoreState (state);
    lilv_state_free (state);
    reloaded->run (256);

    auto expected = declaredDefaults();

    for (const auto& [property, value] : changed)
        expected[property] = value;

    const auto sets = reloaded->patchSets();
    EXPECT_EQ (sets.size(), expected.size());
    EXPECT_TRUE (sameValues (sets, expected));
}

// The plug-in's run() allocates nothing at the rates and block sizes validators try,
// from the very first run of a new instance given a saved state (the run that sends
// every value), through patch:Get, automation and a moving song position, to runs with
// nothing to send. Hosts that re-create the instance for every preparation (as the
// framework's own LV2 hosting does) hit that first run at every preparation.
TEST_F (Lv2Plugin, RunAllocatesNothingFromTheFirstRunOn)
{
    const auto depth = parameterUri ("FlushDepth");
    auto saved = instantiate();
    saved->run (256, [&] (LV2_Atom_Forge& forge) {
        saved->writePatchSet (forge, parameterUri ("FlushSyncOn"), 1.0f);
        saved->writePatchSet (forge, depth, 0.7f);
        saved->writePatchSet (forge, parameterUri ("CompOn"), 1.0f);
    });
    auto* state = saved->saveState();
    ASSERT_NE (state, nullptr);

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockSize : { 64u, 128u, 256u, 512u, 1024u })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << blockSize << " samples");
            lv2host::Instance instance (world, pluginUri, sampleRate, blockSize);
            ASSERT_TRUE (instance.isValid());
            instance.restoreState (state);

            for (uint32_t i = 0; i < blockSize; ++i)
                instance.input (0)[i] = instance.input (1)[i] = 0.5f * (float) std::sin (0.05 * i);

            int allocations = 0;
            size_t firstRunReports = 0;
            lv2host::Instance::Position transport;

            for (int block = 0; block < 40; ++block)
            {
                instance.writeInput ([&] (LV2_Atom_Forge& forge) {
                    if (block == 1)
                        instance.writePatchGet (forge, std::nullopt);

                    if (block % 3 == 2)
                        instance.writePatchSet (forge, depth, 0.2f + 0.01f * (float) block);

                    transport.frame = (int64_t) block * blockSize;
                    transport.beat = (double) transport.frame * transport.bpm / (60.0 * sampleRate);
                    instance.writePosition (forge, transport);
                });

                const allocations::Scope scope;
                instance.process (blockSize);
                allocations += scope.count();

                if (block == 0)
                    firstRunReports = instance.patchSets().size();
            }

            EXPECT_EQ (firstRunReports, parameterCount) << "the first run sends every value";
            EXPECT_EQ (allocations, 0);
        }
    }

    lilv_state_free (state);
}

// Note-ons on the event input trigger the pump; the wrapper and the plug-in must take
// them on the audio thread without allocating.
TEST_F (Lv2Plugin, NoteOnsOnTheEventInputTriggerWithoutAllocating)
{
    constexpr double sampleRate = 48000.0;
    constexpr uint32_t blockSize = 256;
    lv2host::Instance instance (world, pluginUri, sampleRate, blockSize);
    ASSERT_TRUE (instance.isValid());
    const auto midiEvent = instance.map ("http://lv2plug.in/ns/ext/midi#MidiEvent");

    for (uint32_t i = 0; i < blockSize; ++i)
        instance.input (0)[i] = instance.input (1)[i] = 0.5f;

    instance.run (blockSize, [&] (LV2_Atom_Forge& forge) {
        instance.writePatchSet (forge, parameterUri ("FlushTrigger"), 1.0f);
        instance.writePatchSet (forge, parameterUri ("FlushDepth"), 0.8f);
    });

    int allocations = 0;
    auto quietBlocks = 0, duckedBlocks = 0;

    for (int block = 0; block < 60; ++block)
    {
        instance.writeInput ([&] (LV2_Atom_Forge& forge) {
            if (block % 4 == 0)
            {
                const uint8_t noteOn[] { 0x90, 36, 100 };
                lv2_atom_forge_frame_time (&forge, 17);
                lv2_atom_forge_atom (&forge, sizeof (noteOn), midiEvent);
                lv2_atom_forge_write (&forge, noteOn, sizeof (noteOn));
            }
        });

        const allocations::Scope scope;
        instance.process (blockSize);
        allocations += scope.count();

        const auto last = instance.output (0)[blockSize - 1];
        (last < 0.45f ? duckedBlocks : quietBlocks) += 1;
    }

    EXPECT_GT (duckedBlocks, 0) << "the notes trigger the pump";
    EXPECT_EQ (allocations, 0);
}

namespace
{
// How a host tells the plug-in where the song is.
enum class PositionForm
{
    beatEveryBlock,       // time:beat, as most hosts
    barBeatEveryBlock,    // time:bar and time:barBeat only, as Ardour 7 and jalv
    barBeatInFirstBlock,  // the same, once, as hosts that send it only on changes
};

// Four seconds of a 700 Hz tone through a quarter-note pump at 120 bpm (80 % deep),
// starting at bar 3, beat 1.5 (song position 13.5 quarter notes).
std::vector<float> renderTempoLocked (lv2host::World& world, PositionForm form, std::vector<float>& input)
{
    constexpr double sampleRate = 48000.0, bpm = 120.0, startPosition = 13.5;
    constexpr uint32_t blockSize = 512;
    const auto length = (size_t) (4.0 * sampleRate);

    lv2host::Instance instance (world, pluginUri, sampleRate);
    std::vector<float> output;

    if (! instance.isValid())
        return output;

    input.clear();

    for (size_t start = 0; start < length; start += blockSize)
    {
        const auto position = startPosition + (double) start * bpm / (60.0 * sampleRate);
        lv2host::Instance::Position transport;
        transport.bpm = bpm;
        transport.frame = (int64_t) start;

        if (form == PositionForm::beatEveryBlock)
            transport.beat = position;
        else
            transport.barAndBarBeat = std::make_pair ((int64_t) std::floor (position / 4.0), position - 4.0 * std::floor (position / 4.0));

        for (size_t i = 0; i < blockSize; ++i)
        {
            const auto sample = 0.5f * (float) std::sin (2.0 * M_PI * 700.0 * (double) (start + i) / sampleRate);
            instance.input (0)[i] = instance.input (1)[i] = sample;
            input.push_back (sample);
        }

        instance.run (blockSize, [&] (LV2_Atom_Forge& forge) {
            if (start == 0)
            {
                instance.writePatchSet (forge, parameterUri ("FlushSyncOn"), 1.0f);
                instance.writePatchSet (forge, parameterUri ("TimeRateSync"), 3.0f);
                instance.writePatchSet (forge, parameterUri ("FlushDepth"), 0.8f);
            }

            if (start == 0 || form != PositionForm::barBeatInFirstBlock)
                instance.writePosition (forge, transport);
        });

        output.insert (output.end(), instance.output (0), instance.output (0) + blockSize);
    }

    return output;
}
} // namespace

// Hosts that give the song position as bar and beat within the bar, every block or only
// when it changes, get the same tempo-locked pump as hosts that give it in beats.
TEST_F (Lv2Plugin, FollowsTheSongPositionGivenAsBarAndBeat)
{
    std::vector<float> input;
    const auto reference = renderTempoLocked (world, PositionForm::beatEveryBlock, input);
    ASSERT_FALSE (reference.empty());

    const auto referencePump = pumpgain::measurePump (input, reference, 48000.0, 1.0);
    EXPECT_NEAR (referencePump.periodSeconds, 0.5, 0.005);
    EXPECT_GT (referencePump.depthDecibels, 10.0);

    for (const auto form : { PositionForm::barBeatEveryBlock, PositionForm::barBeatInFirstBlock })
    {
        SCOPED_TRACE (form == PositionForm::barBeatEveryBlock ? "bar and beat in every block" : "bar and beat in the first block");
        const auto output = renderTempoLocked (world, form, input);
        ASSERT_EQ (output.size(), reference.size());

        auto largestDifference = 0.0f;

        for (size_t i = 0; i < output.size(); ++i)
            largestDifference = std::max (largestDifference, std::abs (output[i] - reference[i]));

        // Only the rounding of the float bar beat may differ.
        EXPECT_LT (largestDifference, 1.0e-3f);
    }
}

namespace
{
struct BenchRender
{
    const char* name;
    const char* transport; // lv2bench's transport options
};

// Renders 6 s of lv2bench's test signal through the LV2 and returns the left channel.
std::vector<float> renderWithLv2bench (const std::string& lv2bench, const std::string& transport, const std::string& settings, const std::string& wavPath)
{
    const auto command = "LV2_PATH='" + bundleFolder() + "/..' '" + lv2bench + "' -r 48000 -b 512 -s 6 -n 1 -w 0 --bpm 120 "
                       + transport + " --wav '" + wavPath + "' " + pluginUri + " " + settings + " > '" + wavPath + ".log' 2>&1";

    if (std::system (command.c_str()) != 0)
        return {};

    const auto wav = floatwav::readFloatWav (wavPath);
    return wav.has_value() ? wav->channel (0) : std::vector<float>();
}
} // namespace

// The pump as lv2bench renders it, with the transport as most hosts send it and as
// Ardour 7 and jalv send it (--no-beat), in every block or only in the first.
TEST_F (Lv2Plugin, PumpsOnTheBeatInLv2benchWithAndWithoutTimeBeat)
{
    const auto* lv2bench = std::getenv ("PLINDO2_LV2BENCH");

    if (lv2bench == nullptr || *lv2bench == 0)
        GTEST_SKIP() << "lv2bench was not built (no ../shared/tools/lv2bench): renders skipped";

    const auto* scratch = std::getenv ("PLINDO2_TEST_SCRATCH");
    const std::string folder = scratch != nullptr ? scratch : "/tmp";

    // The reference goes through the same crossover, with a pump of depth 0: the ratio of
    // the two is the pump's gain alone.
    const auto dry = renderWithLv2bench (lv2bench, "--time every", "FlushDepth=0", folder + "/dry.wav");
    ASSERT_FALSE (dry.empty()) << "see " << folder << "/dry.wav.log";

    const BenchRender renders[] {
        { "time:beat in every block", "--time every" },
        { "bar and barBeat in every block", "--time every --no-beat" },
        { "time:beat in the first block", "--time first" },
        { "bar and barBeat in the first block", "--time first --no-beat" },
    };

    for (const auto& render : renders)
    {
        SCOPED_TRACE (render.name);
        const auto wav = folder + "/pumped.wav";
        const auto wet = renderWithLv2bench (lv2bench, render.transport, "FlushSyncOn=1 TimeRateSync=3 FlushDepth=0.8", wav);
        ASSERT_FALSE (wet.empty()) << "see " << wav << ".log";

        const auto pump = pumpgain::measurePump (dry, wet, 48000.0, 1.0);
        std::cout << "[ lv2bench ] " << render.name << ": period " << pump.periodSeconds << " s, depth " << pump.depthDecibels << " dB, " << pump.dips << " dips\n";
        EXPECT_NEAR (pump.periodSeconds, 0.5, 0.005);
        EXPECT_GT (pump.depthDecibels, 10.0);
    }

    // Feels, an offset and the free clock, which pumps with lv2bench's transport stopped
    // (speed 0) at the tempo it reports.
    struct GrooveRender
    {
        const char* name;
        const char* transport;
        const char* settings;
        double periodSeconds;
    };

    const GrooveRender grooves[] {
        { "triplet quarter, time:beat", "--time every", "FlushSyncOn=1 TimeRateSync=3 FlushNoteFeel=2 FlushDepth=0.8", 1.0 / 3.0 },
        { "triplet quarter, bar and barBeat", "--time every --no-beat", "FlushSyncOn=1 TimeRateSync=3 FlushNoteFeel=2 FlushDepth=0.8", 1.0 / 3.0 },
        { "dotted eighth 15 ms late, time:beat in the first block", "--time first", "FlushSyncOn=1 TimeRateSync=2 FlushNoteFeel=1 FlushOffset=15 FlushDepth=0.8", 0.375 },
        { "dotted eighth 15 ms early, bar and barBeat in the first block", "--time first --no-beat", "FlushSyncOn=1 TimeRateSync=2 FlushNoteFeel=1 FlushOffset=-15 FlushDepth=0.8", 0.375 },
        { "free clock, transport stopped", "--time every --speed 0", "FlushSyncOn=1 TimeRateSync=3 FlushClock=2 FlushDepth=0.8", 0.5 },
        { "free clock, transport stopped, no beat", "--time every --speed 0 --no-beat", "FlushSyncOn=1 TimeRateSync=3 FlushClock=2 FlushDepth=0.8", 0.5 },
    };

    for (const auto& groove : grooves)
    {
        SCOPED_TRACE (groove.name);
        const auto wav = folder + "/groove.wav";
        const auto wet = renderWithLv2bench (lv2bench, groove.transport, groove.settings, wav);
        ASSERT_FALSE (wet.empty()) << "see " << wav << ".log";

        const auto pump = pumpgain::measurePump (dry, wet, 48000.0, 1.0);
        std::cout << "[ lv2bench ] " << groove.name << ": period " << pump.periodSeconds << " s, depth " << pump.depthDecibels << " dB, " << pump.dips << " dips\n";
        EXPECT_NEAR (pump.periodSeconds, groove.periodSeconds, 0.01 * groove.periodSeconds);
        EXPECT_GT (pump.depthDecibels, 10.0);
    }

    // And a song-clock pump with the transport stopped rests.
    const auto resting = renderWithLv2bench (lv2bench, "--time every --speed 0", "FlushSyncOn=1 TimeRateSync=3 FlushDepth=0.8", folder + "/resting.wav");
    ASSERT_FALSE (resting.empty());
    EXPECT_LT (pumpgain::measurePump (dry, resting, 48000.0, 1.0).depthDecibels, 0.5);
}

// The side-chain's ports are marked as one (hosts map a side-chain to them only then) and
// optional; left unconnected, they are silence and the main signal plays on.
TEST_F (Lv2Plugin, SideChainPortsAreMarkedOptionalAndMayStayUnconnected)
{
    const auto* plugin = world.plugin (pluginUri);
    ASSERT_NE (plugin, nullptr);
    auto* audioClass = world.uri (LV2_CORE__AudioPort);
    auto* inputClass = world.uri (LV2_CORE__InputPort);
    auto* sideChain = world.uri ("http://lv2plug.in/ns/lv2core#isSideChain");
    auto* optional = world.uri (LV2_CORE__connectionOptional);
    std::vector<bool> marked, optionalPorts;

    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);

        if (lilv_port_is_a (plugin, port, audioClass) && lilv_port_is_a (plugin, port, inputClass))
        {
            marked.push_back (lilv_port_has_property (plugin, port, sideChain));
            optionalPorts.push_back (lilv_port_has_property (plugin, port, optional));
        }
    }

    EXPECT_EQ (marked, (std::vector<bool> { false, false, true, true }));
    EXPECT_EQ (optionalPorts, (std::vector<bool> { false, false, true, true }));

    lv2host::Instance instance (world, pluginUri, 48000.0, 512);
    ASSERT_TRUE (instance.isValid());
    ASSERT_EQ (instance.numInputs(), 4);
    instance.disconnectInput (2);
    instance.disconnectInput (3);

    for (int block = 0; block < 20; ++block)
    {
        for (uint32_t i = 0; i < 512; ++i)
            instance.input (0)[i] = instance.input (1)[i] = 0.5f * (float) std::sin (0.05 * (block * 512 + (int) i));

        instance.run (512);
    }

    auto energy = 0.0;

    for (uint32_t i = 0; i < 512; ++i)
        energy += (double) instance.output (0)[i] * instance.output (0)[i];

    EXPECT_GT (energy, 1.0);
    EXPECT_TRUE (std::isfinite (energy));
}
