#include "FileSizeLimit.h"
#include "PumpProbe.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetBox.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

namespace
{
using FactoryPresets::Preset;

juce::File scratchFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("PLINDO2_TEST_SCRATCH", {}));
}

std::string contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

std::string bytesOf (const Preset& preset)
{
    return std::string (preset.data, (size_t) preset.size);
}

// Every file and folder below `folder`: relative path, size and modification time.
juce::StringArray snapshot (const juce::File& folder)
{
    juce::StringArray entries;

    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        entries.add (entry.getRelativePathFrom (folder)
                     + (entry.isDirectory() ? "/" : " " + juce::String (entry.getSize()) + " " + juce::String (entry.getLastModificationTime().toMilliseconds())));

    entries.sort (false);
    return entries;
}

void writeFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk()) << file.getFullPathName();
    ASSERT_TRUE (file.replaceWithText (text)) << file.getFullPathName();
}

std::vector<juce::String> namesOf (const std::vector<Preset>& presets)
{
    std::vector<juce::String> names;

    for (const auto& preset : presets)
        names.push_back (preset.name);

    std::sort (names.begin(), names.end());
    return names;
}

//==============================================================================
// What ships.

TEST (FactoryPresetSet, NamesAreValidDistinctAndNoneIsTheDefault)
{
    const auto presets = FactoryPresets::all();
    EXPECT_GE (presets.size(), 12u);

    std::set<juce::String> lowerCaseNames;

    for (const auto& preset : presets)
    {
        EXPECT_TRUE (PresetManager::isValidPresetName (preset.name)) << preset.name;
        EXPECT_FALSE (preset.name.equalsIgnoreCase ("default")) << "a user's own default must keep loading first";
        EXPECT_TRUE (lowerCaseNames.insert (preset.name.toLowerCase()).second) << preset.name;
        EXPECT_GT (preset.size, 0);
    }
}

//==============================================================================
// Installation into a preset folder of the test's own.

class FactoryInstall : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (scratchFolder().isDirectory()) << "run the tests through ctest";
        root = scratchFolder().getChildFile ("factory-install-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        presetFolder = root.getChildFile ("Trelvik/Presets/Plindo2");
    }

    void TearDown() override { root.deleteRecursively(); }

    int install() { return FactoryPresets::installMissing (presetFolder); }
    juce::File factoryFolder() const { return presetFolder.getChildFile (FactoryPresets::folderName); }
    juce::File fileOf (const juce::String& name) const { return PresetManager::fileFor (name, factoryFolder()); }
    juce::File recordFile() const { return presetFolder.getChildFile (FactoryPresets::recordFileName); }

    // Every factory file present is exactly one of the embedded presets, whole.
    void expectOnlyWholePresets()
    {
        for (const auto& file : factoryFolder().findChildFiles (juce::File::findFiles, false, "*"))
        {
            const auto name = file.getFileNameWithoutExtension();
            const auto preset = std::find_if (presets.begin(), presets.end(), [&] (const Preset& p) { return p.name == name; });
            ASSERT_NE (preset, presets.end()) << "stray file " << file.getFileName();
            EXPECT_EQ (contentOf (file), bytesOf (*preset)) << file.getFileName();
        }
    }

    const std::vector<Preset> presets = FactoryPresets::all();
    juce::File root, presetFolder;
};

TEST_F (FactoryInstall, WritesEveryPresetOnceThenNothingMore)
{
    EXPECT_EQ (install(), (int) presets.size());

    for (const auto& preset : presets)
        EXPECT_EQ (contentOf (fileOf (preset.name)), bytesOf (preset)) << preset.name;

    // Besides the presets only the record, which the listing never shows.
    juce::StringArray entries;

    for (const auto& entry : presetFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        entries.add (entry.getFileName());

    entries.sort (false);
    EXPECT_EQ (entries.joinIntoString (", "), recordFile().getFileName() + ", " + factoryFolder().getFileName());
    EXPECT_FALSE (PresetManager::isPresetFile (recordFile()));

    // Aged, so that a rewrite would show in the times as well.
    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, true, "*"))
        file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));

    const auto before = snapshot (presetFolder);
    EXPECT_EQ (install(), 0);
    EXPECT_EQ (snapshot (presetFolder), before);
}

TEST_F (FactoryInstall, DeletedEditedAndTheUsersOwnFilesStayAsTheUserLeftThem)
{
    ASSERT_GE (presets.size(), 3u);
    const auto& own = presets[0].name;
    const auto& deleted = presets[1].name;
    const auto& edited = presets[2].name;

    // A preset of the user's own under a factory name, before anything was installed.
    writeFile (fileOf (own), "mine");
    EXPECT_EQ (install(), (int) presets.size() - 1);
    EXPECT_EQ (contentOf (fileOf (own)), "mine");

    ASSERT_TRUE (fileOf (deleted).deleteFile());
    writeFile (fileOf (edited), "edited");
    EXPECT_EQ (install(), 0);
    EXPECT_FALSE (fileOf (deleted).exists());
    EXPECT_EQ (contentOf (fileOf (edited)), "edited");
    EXPECT_EQ (contentOf (fileOf (own)), "mine");

    // The whole folder too.
    ASSERT_TRUE (factoryFolder().deleteRecursively());
    EXPECT_EQ (install(), 0);
    EXPECT_FALSE (factoryFolder().exists());
}

TEST_F (FactoryInstall, ALaterSetAddsOnlyItsNewPresets)
{
    ASSERT_GE (presets.size(), 3u);
    const auto& kept = presets[0].name;
    const auto& deleted = presets[1].name;

    // What an earlier set with only the first two presets left behind; one of them has
    // been edited since, the other deleted.
    writeFile (recordFile(), "<FactoryPresets version=\"0\"><Preset name=\"" + kept + "\" version=\"0\"/><Preset name=\"" + deleted
                                 + "\" version=\"0\"/></FactoryPresets>");
    writeFile (fileOf (kept), "edited");

    EXPECT_EQ (install(), (int) presets.size() - 2);
    EXPECT_EQ (contentOf (fileOf (kept)), "edited");
    EXPECT_FALSE (fileOf (deleted).exists());

    for (size_t i = 2; i < presets.size(); ++i)
        EXPECT_EQ (contentOf (fileOf (presets[i].name)), bytesOf (presets[i])) << presets[i].name;

    // The record now lists everything, each with the set that brought it.
    const auto record = juce::XmlDocument::parse (recordFile());
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getIntAttribute ("version"), FactoryPresets::setVersion);
    std::map<juce::String, int> versions;

    for (const auto* entry : record->getChildWithTagNameIterator ("Preset"))
        versions[entry->getStringAttribute ("name")] = entry->getIntAttribute ("version");

    ASSERT_EQ (versions.size(), presets.size());
    EXPECT_EQ (versions[kept], 0);
    EXPECT_EQ (versions[deleted], 0);
    EXPECT_EQ (versions[presets[2].name], FactoryPresets::setVersion);
}

// Without a trustworthy record, installing could bring back presets the user deleted;
// without a writable folder there is nowhere to put them. Either way: nothing changes.
TEST_F (FactoryInstall, ABadFolderOrRecordChangesNothing)
{
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
    };

    const Case cases[] {
        { "the preset folder is a file", [this] { writeFile (presetFolder, "x"); } },
        { "a parent of the preset folder is a file", [this] { writeFile (presetFolder.getParentDirectory(), "x"); } },
        { "the factory folder is a file", [this] { writeFile (factoryFolder(), "x"); } },
        { "the record is a folder", [this] { ASSERT_TRUE (recordFile().createDirectory().wasOk()); } },
        { "the record is not XML", [this] { writeFile (recordFile(), "not a record"); } },
        { "the record is some other XML", [this] { writeFile (recordFile(), "<Plindo2/>"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        root.deleteRecursively();
        c.spoil();
        const auto before = snapshot (root);

        EXPECT_EQ (install(), 0);
        EXPECT_EQ (snapshot (root), before);
    }
}

TEST_F (FactoryInstall, AFullDiskLeavesNoPartFileAndALaterRunCompletes)
{
    for (const rlim_t limit : { rlim_t (0), rlim_t (presets[0].size / 2) })
    {
        SCOPED_TRACE (testing::Message() << "files limited to " << limit << " bytes");
        root.deleteRecursively();

        {
            testsupport::FileSizeLimit fileSizeLimit (limit);
            ASSERT_TRUE (fileSizeLimit.active);
            EXPECT_EQ (install(), 0);
        }

        expectOnlyWholePresets();
        EXPECT_FALSE (recordFile().exists());

        EXPECT_EQ (install(), (int) presets.size());
        expectOnlyWholePresets();
        EXPECT_EQ (factoryFolder().getNumberOfChildFiles (juce::File::findFiles), (int) presets.size());
    }
}

//==============================================================================
// In the plug-in, with the real preset folder (inside the test's own HOME).

class FactoryPresetsInThePlugIn : public testing::Test
{
protected:
    void SetUp() override
    {
        if (scratchFolder() == juce::File() || ! PresetManager::defaultDirectory.isAChildOf (scratchFolder()))
            FAIL() << "the preset folder " << PresetManager::defaultDirectory.getFullPathName()
                   << " is not inside a test scratch folder; run the tests through ctest";

        vendorFolder().deleteRecursively();
    }

    void TearDown() override
    {
        if (PresetManager::defaultDirectory.isAChildOf (scratchFolder()))
            vendorFolder().deleteRecursively();
    }

    static juce::File vendorFolder() { return PresetManager::defaultDirectory.getParentDirectory().getParentDirectory(); }
};

namespace
{
// Every file below HOME, hidden ones included, with its size and time: a write anywhere
// shows.
std::map<juce::String, std::pair<juce::int64, juce::int64>> homeSnapshot()
{
    std::map<juce::String, std::pair<juce::int64, juce::int64>> files;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFilesAndDirectories))
        files[entry.getFile().getFullPathName()] = { entry.getFileSize(), entry.getModificationTime().toMilliseconds() };

    return files;
}
} // namespace

// Hosts, scanners and the LV2 build step construct instances just to look at them, and
// some hosts prepare on their audio thread: the presets are installed by the message
// loop, once it runs, and never by an instance deleted before it does.
TEST_F (FactoryPresetsInThePlugIn, InstalledByTheMessageLoopNeitherAtConstructionNorAtPreparation)
{
    ASSERT_TRUE (scratchFolder().isDirectory()) << "run the tests through ctest";
    const auto before = homeSnapshot();

    std::make_unique<BrevantAudioProcessor>().reset();
    BrevantAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (PresetManager::defaultDirectory.exists());
    EXPECT_EQ (homeSnapshot(), before);

    testsupport::deliverPendingMessages();
    auto listed = processor.presetManager->getAllPresets();
    listed.sort (false);
    EXPECT_EQ (std::vector<juce::String> (listed.begin(), listed.end()), namesOf (FactoryPresets::all()));

    // Also after a state restore, which skips the default preset.
    vendorFolder().deleteRecursively();
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    BrevantAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    restored.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (PresetManager::defaultDirectory.exists());
    testsupport::deliverPendingMessages();
    EXPECT_EQ (restored.presetManager->getAllPresets().size(), (int) FactoryPresets::all().size());
}

TEST_F (FactoryPresetsInThePlugIn, AnUnwritableFolderLeavesThePlugInWorking)
{
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
        rlim_t fileSizeLimit;
    };

    const Case cases[] {
        { "a file where the preset folder should be",
          [] { ASSERT_TRUE (PresetManager::defaultDirectory.getParentDirectory().createDirectory().wasOk());
               ASSERT_TRUE (PresetManager::defaultDirectory.replaceWithText ("x")); },
          RLIM_INFINITY },
        { "a full disk", [] {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vendorFolder().deleteRecursively();
        c.spoil();

        BrevantAudioProcessor processor;
        testsupport::ProbeResult pumped;

        {
            testsupport::FileSizeLimit fileSizeLimit (c.fileSizeLimit);
            testsupport::deliverPendingMessages(); // tries to install
            pumped = testsupport::probePump (processor, 1000.0, 120.0, 3.0);
        }

        EXPECT_TRUE (processor.presetManager->getAllPresets().isEmpty());

        // The default pump: a quarter note at 120 bpm.
        EXPECT_LT (pumped.dipDecibels, -3.0);
        EXPECT_NEAR (pumped.periodSeconds, 0.5, 0.005);
    }
}

//==============================================================================
// Each factory preset, loaded through the store from where it was installed.

class EachFactoryPreset : public FactoryPresetsInThePlugIn, public testing::WithParamInterface<Preset>
{
protected:
    void SetUp() override
    {
        FactoryPresetsInThePlugIn::SetUp();
        processor.prepareToPlay (48000.0, 512);
        testsupport::deliverPendingMessages(); // installs the factory presets
    }

    BrevantAudioProcessor processor;
};

TEST_P (EachFactoryPreset, LoadsAndSetsEveryParameterItNames)
{
    const auto& preset = GetParam();
    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (preset.data, preset.size));
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (processor.presetManager->loadPreset (preset.name));
    EXPECT_EQ (processor.presetManager->getCurrentPresetName(), preset.name);

    // Every parameter, so that nothing of the sound loaded before stays behind.
    std::set<juce::String> named;

    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        EXPECT_TRUE (named.insert (id).second) << id << " twice";
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_NEAR (range.convertFrom0to1 (parameter->getValue()), param->getDoubleAttribute ("value"), 1.0e-5 * range.getRange().getLength()) << id;
    }

    EXPECT_EQ (named.size(), (size_t) processor.getParameters().size());

    // An ordinary preset file: byte for byte what the store writes for that state.
    ASSERT_TRUE (processor.presetManager->savePreset (preset.name));
    EXPECT_EQ (contentOf (PresetManager::fileFor (preset.name)), bytesOf (preset));
}

// A preset's name as a test name: letters and digits only.
std::string testNameFor (const juce::String& presetName)
{
    std::string name;

    for (const auto c : presetName.toStdString())
        if (std::isalnum ((unsigned char) c))
            name += c;

    return name;
}

INSTANTIATE_TEST_SUITE_P (Factory, EachFactoryPreset, testing::ValuesIn (FactoryPresets::all()),
                          [] (const testing::TestParamInfo<Preset>& row) { return testNameFor (row.param.name); });

//==============================================================================
// What each preset promises (its name, the README), heard on steady tones at 120 bpm.

enum class Band
{
    full,
    low,
    mid,
    high
};

struct Promise
{
    const char* name;
    double beats;       // per cycle, when locked to the tempo
    double hertz;       // the free rate otherwise
    double dipDecibels; // the level at the bottom of the dip against the top
    Band band;          // where it pumps; the rest passes unchanged
};

void PrintTo (const Promise& promise, std::ostream* out) { *out << promise.name; }

// clang-format off
const Promise promises[] {
    { "Quarter Pump Light",  1.0,  0.0,  -5.0, Band::full },
    { "Quarter Pump Medium", 1.0,  0.0, -10.0, Band::full },
    { "Quarter Pump Hard",   1.0,  0.0, -20.0, Band::full },
    { "Eighth Pump",         0.5,  0.0,  -8.0, Band::full },
    { "Sixteenth Chop",      0.25, 0.0, -17.0, Band::full },
    { "Half-Note Swell",     2.0,  0.0, -12.0, Band::full },
    { "One-Bar Swell",       4.0,  0.0, -18.0, Band::full },
    { "Low-Band Duck",       1.0,  0.0, -12.0, Band::low },
    { "Mid-Band Duck",       1.0,  0.0, -10.0, Band::mid },
    { "High-Band Duck",      1.0,  0.0, -10.0, Band::high },
    { "Glue Pump",           1.0,  0.0,  -6.0, Band::full },
    { "Tremolo 6 Hz",        0.0,  6.0,  -6.0, Band::full },
    { "Gentle Breath",       1.0,  0.0,  -3.0, Band::full },
    { "Dotted Eighth Pump",  0.75, 0.0,  -8.0, Band::full },
    { "Triplet Quarter Pump", 2.0 / 3.0, 0.0, -10.0, Band::full },
    { "Free-Clock Pump",     1.0,  0.0, -10.0, Band::full },
    { "Laid-Back Pump",      1.0,  0.0,  -6.0, Band::full },
    { "Quarter Gate",        1.0,  0.0, -12.0, Band::full },
    { "Half-Note Ramp",      2.0,  0.0,  -6.0, Band::full },
};
// clang-format on

// The presets that pump on triggers rather than the grid, heard on a steady tone with
// their triggers: note-ons, or kicks on the side-chain.
struct TriggeredPromise
{
    const char* name;
    Parameters::TriggerMode mode;
    double dipDecibels; // the deepest the cycle a trigger starts goes, against the dry tone
};

const TriggeredPromise triggeredPromises[] {
    { "Kick Trigger (side-chain)", Parameters::TriggerMode::sideChain, -10.5 },
    { "MIDI Duck", Parameters::TriggerMode::midi, -13.0 },
};

TEST (FactoryPresetSet, EveryPresetMakesAPromise)
{
    std::vector<juce::String> promised;

    for (const auto& promise : promises)
        promised.push_back (promise.name);

    for (const auto& promise : triggeredPromises)
        promised.push_back (promise.name);

    std::sort (promised.begin(), promised.end());
    EXPECT_EQ (promised, namesOf (FactoryPresets::all()));
}

class FactoryPresetPromise : public FactoryPresetsInThePlugIn, public testing::WithParamInterface<Promise>
{
};

TEST_P (FactoryPresetPromise, DipsByItsDepthAtItsRateInItsBandOnly)
{
    constexpr double bpm = 120.0, settleSeconds = 1.0;
    const auto& promise = GetParam();
    const auto period = promise.beats > 0.0 ? promise.beats * 60.0 / bpm : 1.0 / promise.hertz;

    // A tone squarely inside each band of the band presets' crossovers.
    const std::pair<Band, double> probes[] { { Band::low, 60.0 }, { Band::mid, 1000.0 }, { Band::high, 12000.0 } };

    for (const auto& [band, frequency] : probes)
    {
        SCOPED_TRACE (testing::Message() << frequency << " Hz");
        BrevantAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        testsupport::deliverPendingMessages();
        ASSERT_TRUE (processor.presetManager->loadPreset (promise.name));
        const auto heard = testsupport::probePump (processor, frequency, bpm, settleSeconds + juce::jmax (3.0, 4.0 * period), settleSeconds);

        const auto pumpsHere = promise.band == band || promise.band == Band::full;

        if (! pumpsHere)
        {
            EXPECT_GT (heard.dipDecibels, -1.0);
            continue;
        }

        // The full-range presets are held to their promise in the middle; elsewhere they
        // must plainly pump too.
        if (promise.band == Band::full && band != Band::mid)
        {
            EXPECT_LT (heard.dipDecibels, promise.dipDecibels / 2.0);
            continue;
        }

        EXPECT_NEAR (heard.dipDecibels, promise.dipDecibels, 1.5);
        EXPECT_NEAR (heard.periodSeconds, period, 0.01 * period);
        EXPECT_LT (heard.peakDecibels, 2.5); // no loudness jump over the dry sound
    }
}

INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetPromise, testing::ValuesIn (promises),
                          [] (const testing::TestParamInfo<Promise>& row) { return testNameFor (row.param.name); });

class TriggeredPresetPromise : public FactoryPresetsInThePlugIn, public testing::WithParamInterface<TriggeredPromise>
{
};

TEST_P (TriggeredPresetPromise, DipsAfterEachTriggerAndRestsAtUnityWithoutOne)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto& promise = GetParam();
    const auto numSamples = (int) (3.0 * sampleRate);
    const int triggerSamples[] { (int) (1.0 * sampleRate) + 100, (int) (2.0 * sampleRate) + 311 };

    BrevantAudioProcessor processor;
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (sampleRate, blockSize);
    testsupport::deliverPendingMessages();
    ASSERT_TRUE (processor.presetManager->loadPreset (promise.name));
    EXPECT_EQ (juce::roundToInt (processor.parameters.getRawParameterValue (Parameters::triggerParam.toString())->load()), (int) promise.mode);

    // A 1 kHz tone on the main input; kicks on the side-chain or notes at the triggers.
    juce::AudioBuffer<float> tone (2, numSamples), kicks (2, numSamples), output (2, numSamples);
    kicks.clear();
    juce::MidiBuffer notes;

    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            tone.setSample (channel, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));

    for (const auto at : triggerSamples)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), at);

        for (int i = 0; i < (int) (0.2 * sampleRate); ++i)
        {
            const auto t = i / sampleRate;
            for (int channel = 0; channel < 2; ++channel)
                kicks.setSample (channel, at + i, 0.7f * (float) (std::exp (-t / 0.1) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * t)));
        }
    }

    juce::AudioBuffer<float> block (4, blockSize);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 4, length);

        for (int channel = 0; channel < 2; ++channel)
        {
            part.copyFrom (channel, 0, tone, channel, start, length);
            part.copyFrom (2 + channel, 0, kicks, channel, start, length);
        }

        juce::MidiBuffer midi;
        midi.addEvents (notes, start, length, -start);
        processor.processBlock (part, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, part, channel, 0, length);
    }

    auto levelDecibels = [&] (double fromSeconds, double toSeconds) {
        const auto from = (int) (fromSeconds * sampleRate), length = (int) ((toSeconds - fromSeconds) * sampleRate);
        return juce::Decibels::gainToDecibels (output.getRMSLevel (0, from, length) / tone.getRMSLevel (0, from, length));
    };

    // No grid pumping: the tone passes at its level until the first trigger.
    EXPECT_NEAR (levelDecibels (0.3, 0.95), 0.0, 0.5);

    for (const auto at : triggerSamples)
    {
        const auto seconds = at / sampleRate;
        SCOPED_TRACE (seconds);
        EXPECT_NEAR (levelDecibels (seconds - 0.08, seconds - 0.01), 0.0, 0.5);

        // Down at once (no lookahead, a millisecond's glide), then to the cycle's depth.
        EXPECT_LT (levelDecibels (seconds + 0.002, seconds + 0.006), -3.0);
        auto deepest = 0.0;

        for (auto from = seconds; from < seconds + 0.2; from += 0.002)
            deepest = std::min (deepest, (double) levelDecibels (from, from + 0.005));

        EXPECT_NEAR (deepest, promise.dipDecibels, 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P (Factory, TriggeredPresetPromise, testing::ValuesIn (triggeredPromises),
                          [] (const testing::TestParamInfo<TriggeredPromise>& row) { return testNameFor (row.param.name); });
} // namespace

//==============================================================================
// The order people look for them in, and the host's programs.

TEST (FactoryPresetSet, MenuOrderNamesEveryPresetOnceAndTheSetFollowsIt)
{
    const auto presets = FactoryPresets::all();
    ASSERT_EQ ((int) presets.size(), FactoryPresets::menuOrder.size());

    for (size_t index = 0; index < presets.size(); ++index)
        EXPECT_EQ (presets[index].name, FactoryPresets::menuOrder[(int) index]);

    EXPECT_EQ (FactoryPresets::menuOrder[0], "Quarter Pump Light");
    EXPECT_EQ (FactoryPresets::menuOrder[1], "Quarter Pump Medium");
    EXPECT_EQ (FactoryPresets::menuOrder[2], "Quarter Pump Hard");
    EXPECT_EQ (FactoryPresets::menuRank ("Not One Of Them"), FactoryPresets::menuOrder.size());
}

TEST_F (FactoryPresetsInThePlugIn, TheFactoryMenuIsInTheSetsOrder)
{
    BrevantAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    testsupport::deliverPendingMessages();

    juce::StringArray expected;

    for (const auto& preset : FactoryPresets::all())
        expected.add (preset.name);

    EXPECT_EQ (processor.presetManager->getAllPresets(), expected);
}

// Hosts list "Init" and the factory presets as programs; each sets every value its file
// holds and becomes the current preset; "Init" gives every parameter its default.
TEST_F (FactoryPresetsInThePlugIn, ProgramsAreInitAndTheFactoryPresets)
{
    BrevantAudioProcessor processor;
    const auto presets = FactoryPresets::all();
    ASSERT_EQ (processor.getNumPrograms(), 1 + (int) presets.size());
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    for (int index = 1; index < processor.getNumPrograms(); ++index)
    {
        const auto& preset = presets[(size_t) index - 1];
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (processor.getProgramName (index), preset.name);

        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        EXPECT_EQ (processor.presetManager->getCurrentPresetName(), preset.name);

        const auto xml = juce::parseXML (juce::String::fromUTF8 (preset.data, preset.size));
        ASSERT_NE (xml, nullptr);

        for (const auto* entry : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = entry->getStringAttribute ("id");
            auto* parameter = processor.parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), entry->getDoubleAttribute ("value"), 1.0e-4) << id;
        }
    }

    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.presetManager->getCurrentPresetName(), "");

    for (auto* parameter : processor.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (100);

    // Indices outside the list change nothing.
    processor.setCurrentProgram (3);

    for (const auto index : { -1, processor.getNumPrograms(), 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_EQ (processor.presetManager->getCurrentPresetName(), presets[2].name);
    }
}

// A program the host picks before the message loop runs is what plays, not the user's
// "default" preset; without a pick, "default" still applies.
TEST_F (FactoryPresetsInThePlugIn, AProgramPickedBeforeTheMessageLoopRunsStays)
{
    PresetManager::defaultDirectory.createDirectory();
    PresetManager::fileFor ("default").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Plindo2><PARAM id=\"FlushDepth\" value=\"0.11\"/></Plindo2>\n");

    BrevantAudioProcessor picked;
    picked.setCurrentProgram (3);
    picked.prepareToPlay (48000.0, 512);
    testsupport::deliverPendingMessages();
    EXPECT_EQ (picked.presetManager->getCurrentPresetName(), FactoryPresets::all()[2].name);

    BrevantAudioProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    testsupport::deliverPendingMessages();
    EXPECT_EQ (fresh.presetManager->getCurrentPresetName(), "default");
    EXPECT_NEAR (fresh.parameters.getRawParameterValue ("FlushDepth")->load(), 0.11f, 1.0e-6f);
}
