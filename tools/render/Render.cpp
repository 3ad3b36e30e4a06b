/*
 * Carries out one command line offline: arguments are parsed and checked, then help is printed,
 * presets are listed, kicks are measured, or audio is rendered through the processor. A render
 * collects its choices in a Job, and renderFile moves the audio block by block from reader through
 * one shared buffer and the processor to a writer. The demo writes its dry loop first and then
 * takes the same path. Checks hand back text that is empty when nothing is wrong, and fail turns a
 * problem into a message and an exit code. Settings go on after the preset, so they override it.
 */
#include "render/Render.h"

#include "dsp/AlignListener.h"
#include "dsp/KickAlignment.h"
#include "dsp/KickDetector.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetBox.h"
#include "render/DemoLoop.h"
#include "render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace render
{
namespace
{
// Stands in when no tempo was given for a file, both for rendering and for --align; the demo falls
// back on its own tempo instead.
constexpr double defaultFileBpm = 120.0;
constexpr double minimumSampleRate = 1000.0;
constexpr double maximumSampleRate = 768000.0;
// A preference for rendered files, which fall back to 16 bits where the format does not offer 24;
// the demo's WAV file uses it directly.
constexpr int outputBitDepth = 24;

// Hands the code back so that a caller can report and leave in one statement, as in "return fail
// (...)".
int fail (juce::OutputStream& err, int code, const juce::String& message)
{
    err << "plindo2-render: error: " << message << "\n";

    // The hint is kept to command-line mistakes; for an unreadable file the usage text would not
    // help.
    if (code == badUsage)
        err << "Run plindo2-render --help for usage.\n";

    err.flush();
    return code;
}

// What a host's transport would tell the processor: a fixed tempo, and a song position
// that moves on by each block's length while playing.
class RenderPlayHead final : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double sampleRateToUse, double bpmToUse, double startPpqToUse, bool isPlayingToUse)
        : sampleRate (sampleRateToUse), bpm (bpmToUse), startPpq (startPpqToUse), playing (isPlayingToUse)
    {
    }

    // Time and beat are worked out afresh from the sample count instead of being added up block by
    // block, so rounding errors do not build up over a long file. At 120 bpm and 48000 Hz, 48000
    // elapsed samples give 48000 * 120 / (60 * 48000) = 2 beats after startPpq.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature {});
        info.setTimeInSamples (samplesElapsed);
        info.setTimeInSeconds ((double) samplesElapsed / sampleRate);
        info.setPpqPosition (startPpq + (double) samplesElapsed * bpm / (60.0 * sampleRate));
        info.setIsPlaying (playing);
        return info;
    }

    // Call this after a block is processed, so that the processor sees the position of the block's
    // first sample. With a stopped transport the position stays at zero while the audio still
    // runs.
    void advance (int numSamples)
    {
        if (playing)
            samplesElapsed += numSamples;
    }

private:
    double sampleRate, bpm, startPpq;
    bool playing;
    // 64 bits wide, because a 32-bit count would overflow after about 12 hours at 48000 Hz.
    juce::int64 samplesElapsed = 0;
};

// The play head lives on the stack of one render; the processor must not keep it.
class ScopedPlayHead
{
public:
    // Both references must outlive this object. Declare it after the play head: locals are
    // destroyed in reverse order, so the processor lets go of the pointer before the play head
    // disappears.
    ScopedPlayHead (juce::AudioProcessor& processorToUse, juce::AudioPlayHead& playHead) : processor (processorToUse)
    {
        processor.setPlayHead (&playHead);
    }

    ~ScopedPlayHead() { processor.setPlayHead (nullptr); }

private:
    juce::AudioProcessor& processor;

    // A copy would clear the processor's play head when it went out of scope, while the first
    // object was still in use.
    JUCE_DECLARE_NON_COPYABLE (ScopedPlayHead)
};

// Peak and RMS over all channels of everything it has been shown.
class LevelMeter
{
public:
    // Adds to the running totals, so block-by-block calls give the same figures as one call with
    // the whole signal, apart from rounding. A NaN sample would spoil the RMS for good, which is
    // why the render cleans its output before measuring it.
    void measure (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto magnitude = std::abs (samples[i]);
                peak = juce::jmax (peak, magnitude);
                // Summed in double, since a float total would soon be too large for small squares
                // to change it.
                sumOfSquares += (double) magnitude * magnitude;
            }
        }

        // Each channel's samples count separately: 512 stereo frames add 1024, which makes the RMS
        // an average over the channels and not their sum.
        count += (juce::int64) buffer.getNumChannels() * buffer.getNumSamples();
    }

    float getPeak() const { return peak; }

    juce::String describe() const
    {
        // Before anything is measured the count is zero; the RMS is then taken as 0 and printed as
        // -inf instead of dividing by zero.
        const auto rms = count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0;
        return "peak " + decibels (peak) + ", RMS " + decibels (rms);
    }

    // Takes a linear gain: 0.5 becomes "-6.0 dBFS" and 1.0 becomes "0.0 dBFS". Zero is caught
    // first because its logarithm is not finite.
    static juce::String decibels (double gain)
    {
        if (gain <= 0.0)
            return "-inf dBFS";

        const auto level = 20.0 * std::log10 (gain);
        // The plus sign starts at 0.05, where one decimal no longer rounds to zero. A gain of
        // 1.005 is about 0.04 dB and prints as "0.0", not "+0.0".
        return (level >= 0.05 ? "+" : "") + juce::String (level, 1) + " dBFS";
    }

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;
};

// Below a minute one decimal and a unit, above it minutes and seconds: 65 seconds leave a rest of
// 5.0, padded to four characters, which gives "1:05.0".
juce::String formatDuration (double seconds)
{
    if (seconds < 60.0)
        return juce::String (seconds, 1) + " s";

    const auto minutes = (int) (seconds / 60.0);
    const auto rest = seconds - 60.0 * minutes;
    return juce::String (minutes) + ":" + juce::String (rest, 1).paddedLeft ('0', 4);
}

// Matches the ID exactly, letter case included. Parameters without a range are passed over, and
// null means that no ranged parameter has this ID. The processor keeps ownership of the result.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

// Empty when the setting names a parameter and fits its range.
juce::String checkSetting (juce::AudioProcessor& processor, const ParameterSetting& setting)
{
    auto* parameter = findParameter (processor, setting.id);

    if (parameter == nullptr)
        return "unknown parameter ID '" + setting.id + "' (run --help for the list)";

    const auto value = setting.value;
    // Messages quote the value as text when the setting carries a name, otherwise as the number.
    const auto text = setting.id + "=" + (setting.name.isNotEmpty() ? setting.name : juce::String (value));
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);

    // A non-empty name means the value is text and not a number, which makes sense for a choice
    // parameter alone, so every other kind refuses it here.
    if (setting.name.isNotEmpty() && choice == nullptr)
        return "value '" + setting.name + "' for " + setting.id + " is not a finite number";

    // Switches are tested before the range check, which would let a value such as 0.5 through.
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return (value == 0.0 || value == 1.0) ? juce::String() : text + ": a switch takes 0 or 1";

    const auto& range = parameter->getNormalisableRange();

    if (choice != nullptr)
    {
        const auto last = choice->choices.size() - 1;
        // A choice is given by index or by name, names ignoring letter case. With three choices
        // the last index is 2, so 2 passes while 1.5, -1 and 3 are refused.
        const auto isIndex = setting.name.isEmpty() ? value == std::floor (value) && value >= 0.0 && value <= last
                                                    : choice->choices.contains (setting.name, true);
        return isIndex ? juce::String()
                       : text + ": takes a whole number from 0 to " + juce::String (last) + " or one of "
                             + choice->choices.joinIntoString (", ");
    }

    // Both ends of the range are allowed.
    if (value < range.start || value > range.end)
        return text + " is out of range (" + juce::String (range.start) + " to " + juce::String (range.end) + ")";

    return {};
}

// Null when the factory supplied another kind of processor, or when the plug-in holds no store, so
// callers test for it. The store stays owned by the plug-in.
PresetManager* presetStoreOf (juce::AudioProcessor& processor)
{
    auto* plugin = dynamic_cast<BrevantAudioProcessor*> (&processor);
    return plugin != nullptr ? plugin->presetManager.get() : nullptr;
}

// How --list-presets shows a preset and --preset takes it: "NAME" for a preset in the
// preset folder itself, "FOLDER/NAME" for one in a sub-folder.
juce::String listedName (const juce::File& presetFile)
{
    const auto folder = presetFile.getParentDirectory();
    const auto name = presetFile.getFileNameWithoutExtension();
    // Shows the name of the nearest folder alone: a preset "Deep" inside a sub-folder "Kicks" is
    // listed as "Kicks/Deep".
    return folder == PresetManager::defaultDirectory ? name : folder.getFileName() + "/" + name;
}

// The file --preset NAME means; File() when there is none. A plain name is looked up as
// the plug-in looks it up; FOLDER/NAME is one of the listed presets, letter case
// ignored (the last listed wins, as the store's own lookup).
juce::File findNamedPreset (const PresetManager& store, const juce::String& name)
{
    if (! name.containsChar ('/'))
        return store.findPreset (name);

    juce::File found;

    for (const auto& file : store.getAllPresetFiles())
        if (listedName (file).equalsIgnoreCase (name))
            found = file;

    return found;
}

// Names go to out and the notice about an empty folder to err, so a script reading the list gets
// names and nothing else. An empty list still counts as success.
int listPresets (const PresetManager& store, juce::OutputStream& out, juce::OutputStream& err)
{
    const auto files = store.getAllPresetFiles();

    for (const auto& file : files)
        out << listedName (file) << "\n";

    if (files.isEmpty())
        err << "plindo2-render: no presets in '" << PresetManager::defaultDirectory.getFullPathName() << "'\n";

    out.flush();
    err.flush();
    return success;
}

// Empty when the preset the options ask for exists and reads as a preset, so that a bad
// one is reported before anything is written.
juce::String checkPreset (juce::AudioProcessor& processor, const RenderOptions& options)
{
    if (presetStoreOf (processor) == nullptr)
        return "this processor keeps no presets";

    // A preset name takes precedence over a preset file, the same order loadPreset uses, so the
    // preset that is checked is the one that gets loaded.
    if (options.presetName.isNotEmpty())
    {
        const auto file = findNamedPreset (*presetStoreOf (processor), options.presetName);

        if (file == juce::File())
            return "no preset named '" + options.presetName + "' in '" + PresetManager::defaultDirectory.getFullPathName() + "'";

        if (! PresetManager::readPresetFile (file).isValid())
            return "preset '" + options.presetName + "' ('" + file.getFullPathName() + "') is not a readable preset file";

        return {};
    }

    const auto& file = options.presetFile;

    // Folder, missing file and unreadable contents are told apart so that the message names the
    // actual cause.
    if (file.isDirectory())
        return "preset file '" + file.getFullPathName() + "' is a folder";

    if (! file.existsAsFile())
        return "cannot find preset file '" + file.getFullPathName() + "'";

    if (! PresetManager::readPresetFile (file).isValid())
        return "'" + file.getFullPathName() + "' is not a readable preset file";

    return {};
}

// Loads the preset as the plug-in's own store does; empty on success.
juce::String loadPreset (juce::AudioProcessor& processor, const juce::String& presetName, const juce::File& presetFile)
{
    auto* store = presetStoreOf (processor);

    if (presetName.isNotEmpty())
    {
        // The slash decides the route, as in findNamedPreset: a name with a folder is resolved to
        // its file here, a plain one is left to the store's lookup. A missing store counts as a
        // failed load.
        const auto loaded = store != nullptr
                            && (presetName.containsChar ('/') ? store->loadPresetFile (findNamedPreset (*store, presetName))
                                                              : store->loadPreset (presetName));
        return loaded ? juce::String() : "cannot load preset '" + presetName + "'";
    }

    // With neither a name nor a file there is nothing to load, and that is success; renderFile
    // relies on this to call loadPreset without a condition.
    if (presetFile != juce::File())
        return store != nullptr && store->loadPresetFile (presetFile)
                   ? juce::String()
                   : "cannot load preset file '" + presetFile.getFullPathName() + "'";

    return {};
}

// Settings are applied in list order, so a later entry for the same ID wins. IDs the processor
// does not have are skipped; those the user typed have already been refused by checkSetting.
void applySettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    for (const auto& setting : settings)
    {
        auto* parameter = findParameter (processor, setting.id);

        if (parameter == nullptr)
            continue;

        auto value = (float) setting.value;

        // A choice given by name is turned into its index. A name that is not found would give -1,
        // which the lower limit turns into the first choice.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter); choice != nullptr && setting.name.isNotEmpty())
            value = (float) juce::jmax (0, choice->choices.indexOf (setting.name, true));

        // The parameter takes its value as 0 to 1, so the plain value goes through the parameter's
        // own range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// The main buses at `numChannels`; a side-chain (any input bus after the main one) at
// `sideChainChannels`, or off for 0.
bool setChannelCount (juce::AudioProcessor& processor, int numChannels, int sideChainChannels = 0)
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    // The changes are made to a copy; the processor sees nothing until the complete layout is
    // offered below, and false from there means that it refused the combination.
    auto layout = processor.getBusesLayout();

    for (int bus = 0; bus < layout.inputBuses.size(); ++bus)
        layout.inputBuses.getReference (bus) = bus == 0 ? channelSet
                                             : sideChainChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (sideChainChannels)
                                                                     : juce::AudioChannelSet::disabled();

    for (auto& bus : layout.outputBuses)
        bus = channelSet;

    return processor.setBusesLayout (layout);
}

juce::String describeChannels (int numChannels)
{
    return numChannels == 1 ? "mono" : numChannels == 2 ? "stereo" : juce::String (numChannels) + " channels";
}

// Everything one file render needs besides the processor.
struct Job
{
    juce::File input, output;
    // A default-constructed File in either field means that the option was not used.
    juce::File sideChain, midiFile;
    // At most one of these two takes effect: a non-empty name wins over the file.
    juce::String presetName;
    juce::File presetFile;
    // Applied in order after the preset; for the demo its own settings come first and the user's
    // after them.
    std::vector<ParameterSetting> settings;
    double bpm = defaultFileBpm;
    // The beat position reported for the first sample of the file.
    double startPpq = 0.0;
    bool playing = true;
    int blockSize = RenderOptions::defaultBlockSize;
    juce::File folderToCreate; // made only once there is something to write into it
};

// Empty on success, also when there is no folder to create.
juce::String createFolder (const juce::File& folder)
{
    // An empty File stands for no folder asked for. A folder that already exists is left as it is.
    if (folder == juce::File() || folder.isDirectory())
        return {};

    if (const auto result = folder.createDirectory(); result.failed())
        return "cannot create the output folder '" + folder.getFullPathName() + "': " + result.getErrorMessage();

    return {};
}

// Replaces samples a WAV file cannot hold, and says how many there were.
juce::int64 replaceNonFinite (juce::AudioBuffer<float>& buffer)
{
    juce::int64 replaced = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                ++replaced;
            }
        }
    }

    return replaced;
}

// The framework's readers fill in what a cut-short file lacks with silence, without a
// word. For the uncompressed formats the file size tells.
// Frames the file really holds. The header of an uncompressed file can declare far
// more: streamed recordings often leave their size fields at 0xFFFFFFFF, and the
// framework would then read gigabytes of silence.
juce::int64 framesPresent (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto format = reader.getFormatName();
    const auto isUncompressed = format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName();
    // For 24-bit stereo this is 3 * 2 = 6 bytes.
    const auto bytesPerFrame = (juce::int64) (reader.bitsPerSample / 8) * (juce::int64) reader.numChannels;

    // In a compressed file the size says nothing about the number of frames, so the reader's own
    // length is used; a frame size of zero would also make the division below impossible.
    if (! isUncompressed || bytesPerFrame <= 0)
        return reader.lengthInSamples;

    // The size sets an upper limit: a 24-bit stereo file of 6,000,000 bytes is held to 1,000,000
    // frames, whatever its header declares.
    return juce::jmin (reader.lengthInSamples, file.getSize() / bytesPerFrame);
}

// Input checks come first, then the temporary output, the processor's set-up, the block loop and
// the move into place. A return before that move leaves any file already at OUTPUT untouched. The
// Job must already hold usable values, above all a positive tempo and block size.
int renderFile (juce::AudioProcessor& processor, const Job& job, juce::OutputStream& out, juce::OutputStream& err)
{
    const auto& input = job.input;
    const auto& output = job.output;

    if (input.isDirectory())
        return fail (err, failed, "INPUT '" + input.getFullPathName() + "' is a folder, not an audio file");

    if (! input.existsAsFile())
        return fail (err, failed, "cannot find INPUT '" + input.getFullPathName() + "'");

    // The finished file replaces whatever is at OUTPUT, so the same path would cost the user the
    // source.
    if (output == input)
        return fail (err, failed, "OUTPUT '" + output.getFullPathName() + "' would overwrite INPUT");

    if (output.isDirectory())
        return fail (err, failed, "cannot write OUTPUT '" + output.getFullPathName() + "': it is a folder");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
    {
        // No reader can mean a file that will not open or a format that is not known. Opening it
        // once more tells the two apart.
        if (! input.hasReadAccess() || juce::FileInputStream (input).failedToOpen())
            return fail (err, failed, "cannot read INPUT '" + input.getFullPathName() + "'");

        juce::StringArray known;

        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            known.add (formats.getKnownFormat (i)->getFormatName());

        return fail (err, failed, "INPUT '" + input.getFullPathName() + "' is not an audio file this tool reads ("
                                      + known.joinIntoString (", ") + ")");
    }

    const auto numChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;
    // Kept beside the number of frames present so that a cut-short file can be reported.
    const auto declaredSamples = reader->lengthInSamples;
    const auto totalSamples = framesPresent (*reader, input);

    if (numChannels < 1 || numChannels > 2)
        return fail (err, failed, "INPUT '" + input.getFileName() + "' has " + juce::String (numChannels)
                                      + " channels; only mono and stereo files can be rendered");

    // Written as a negated "within range" test so that a NaN rate is refused too; comparing with
    // each limit for being outside would let it through.
    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
        return fail (err, failed, "INPUT '" + input.getFileName() + "' has an unusable sample rate ("
                                      + juce::String (sampleRate) + " Hz; " + juce::String (minimumSampleRate, 0) + " to "
                                      + juce::String (maximumSampleRate, 0) + " Hz can be rendered)");

    if (totalSamples <= 0)
        return fail (err, failed, "INPUT '" + input.getFileName() + "' contains no audio");

    // This is a warning and not an error: a recording that was cut off is still worth rendering as
    // far as it goes.
    if (totalSamples < declaredSamples)
        err << "plindo2-render: warning: INPUT '" << input.getFileName()
            << "' holds less audio than its header declares; only the audio present is rendered\n";

    // A failed run must never leave a cut-short file under the requested name: write
    // beside it and move into place at the end.
    if (const auto problem = createFolder (job.folderToCreate); problem.isNotEmpty())
        return fail (err, failed, problem);

    // Deletes its file on destruction if it was not moved into place. It is declared before the
    // writer so that on an early return the writer closes the file first.
    juce::TemporaryFile temporary (output);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        return fail (err, failed, "cannot write OUTPUT '" + output.getFullPathName() + "': " + stream->getStatus().getErrorMessage());

    // Kept to ask for the write position later; it dangles once the writer is gone.
    auto* fileStream = stream.get(); // owned by the writer from here on

    const auto format = createOutputFormat (output);

    if (format == nullptr) // the command line refuses these before any work
        return fail (err, badUsage, "cannot write '" + output.getFileExtension() + "' files");

    const auto bitDepth = format->getPossibleBitDepths().contains (outputBitDepth) ? outputBitDepth : 16;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitDepth, {}, 0));

    // Without a writer the stream still belongs to the unique_ptr, which closes it on return.
    if (writer == nullptr)
        return fail (err, failed, "cannot write a " + juce::String (bitDepth) + "-bit " + format->getFormatName() + " at "
                                      + juce::String (sampleRate) + " Hz to '" + output.getFullPathName() + "'");

    stream.release(); // the writer owns it now

    // Set up as a host would: layout and rate first, then prepare and let the plug-in
    // install its factory presets and load the user's default preset (which a host's
    // message loop would have it do by now), and only then the preset and the parameter
    // values.
    std::unique_ptr<juce::AudioFormatReader> sideChainReader;
    // Stays at 0 without a side-chain file, and setChannelCount then switches the side-chain bus
    // off.
    auto sideChainChannels = 0;

    if (job.sideChain != juce::File())
    {
        sideChainReader.reset (job.sideChain.existsAsFile() ? formats.createReaderFor (job.sideChain) : nullptr);

        if (sideChainReader == nullptr)
            return fail (err, failed, "cannot read the side-chain file '" + job.sideChain.getFullPathName() + "'");

        sideChainChannels = (int) sideChainReader->numChannels;

        if (sideChainChannels < 1 || sideChainChannels > 2)
            return fail (err, failed, "the side-chain file '" + job.sideChain.getFileName() + "' must be mono or stereo");

        // Nothing resamples here: both files are read at the same sample position, so differing
        // rates would let them drift apart.
        if (sideChainReader->sampleRate != sampleRate)
            return fail (err, failed, "the side-chain file '" + job.sideChain.getFileName() + "' is at "
                                          + juce::String (sideChainReader->sampleRate) + " Hz, INPUT at " + juce::String (sampleRate) + " Hz");

        if (processor.getBusCount (true) < 2)
            return fail (err, failed, "the processor has no side-chain input");
    }

    // Note-ons at their sample positions, the file's ticks taken as beats at the tempo.
    std::vector<std::pair<juce::int64, juce::MidiMessage>> notes;

    if (job.midiFile != juce::File())
    {
        juce::MidiFile midiFile;
        juce::FileInputStream midiStream (job.midiFile);

        // A time format of zero or below is not in ticks per beat (negative values mean SMPTE
        // frames) and could not be turned into beats.
        if (! midiStream.openedOk() || ! midiFile.readFrom (midiStream) || midiFile.getTimeFormat() <= 0)
            return fail (err, failed, "cannot read the MIDI file '" + job.midiFile.getFullPathName() + "' (a standard MIDI file in ticks per beat)");

        // At 48000 Hz, 120 bpm and 960 ticks per beat this is 60 * 48000 / (120 * 960) = 25
        // samples per tick.
        const auto samplesPerTick = 60.0 * sampleRate / (job.bpm * midiFile.getTimeFormat());

        for (int track = 0; track < midiFile.getNumTracks(); ++track)
            for (const auto* event : *midiFile.getTrack (track))
                if (event->message.isNoteOn())
                    notes.emplace_back ((juce::int64) std::llround (event->message.getTimeStamp() * samplesPerTick), event->message);

        // Tracks were appended one after another, while the block loop walks the list once from
        // front to back and needs it in time order. The stable sort keeps notes at the same sample
        // in track order.
        std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    }

    if (! setChannelCount (processor, numChannels, sideChainChannels))
        return fail (err, failed, "the processor does not accept " + describeChannels (numChannels) + " audio");

    RenderPlayHead playHead (sampleRate, job.bpm, job.startPpq, job.playing);
    const ScopedPlayHead attachPlayHead (processor, playHead);
    // Tells the processor that it runs offline, with no deadline for a block.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, job.blockSize);
    processor.prepareToPlay (sampleRate, job.blockSize);

    if (auto* plugin = dynamic_cast<BrevantAudioProcessor*> (&processor))
        plugin->setUpUserPresets();

    if (const auto problem = loadPreset (processor, job.presetName, job.presetFile); problem.isNotEmpty())
        return fail (err, failed, problem);

    // Must follow the preset, which would otherwise overwrite the values given on the command
    // line.
    applySettings (processor, job.settings);

    const auto showProgress = (double) totalSamples > progressThresholdSeconds * sampleRate;
    int nextTenth = 1;

    if (showProgress)
        err << "rendering " << input.getFileName() << ":";

    // One allocation for the whole render: the main channels come first, the side-chain channels
    // after them. The smaller buffers in the loop are views into this memory.
    juce::AudioBuffer<float> buffer (numChannels + sideChainChannels, job.blockSize);
    juce::MidiBuffer midi;
    size_t nextNote = 0;
    LevelMeter inputLevel, outputLevel;
    juce::int64 nonFiniteSamples = 0;
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    juce::String problem;

    // The position moves on only after a block has been read, processed and written. Errors in the
    // loop are noted and end it with a break, so that the processor is still released and the
    // progress line finished before the failure is reported.
    for (juce::int64 position = 0; position < totalSamples;)
    {
        // The last block is usually shorter: 1000 samples at a block size of 512 are processed as
        // 512 and 488.
        const auto numSamples = (int) juce::jmin ((juce::int64) job.blockSize, totalSamples - position);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);

        if (! reader->read (&block, 0, numSamples, position, true, true))
        {
            problem = "cannot read INPUT '" + input.getFileName() + "' beyond sample " + juce::String (position);
            break;
        }

        // The processor gets main and side-chain channels in one buffer, in bus order. The block
        // view covers the main channels of the same memory, so it holds the output after
        // processBlock.
        juce::AudioBuffer<float> withSideChain (buffer.getArrayOfWritePointers(), numChannels + sideChainChannels, numSamples);

        if (sideChainReader != nullptr)
        {
            // Past its end the reader fills silence.
            juce::AudioBuffer<float> sideChainPart (buffer.getArrayOfWritePointers() + numChannels, sideChainChannels, numSamples);
            sideChainReader->read (&sideChainPart, 0, numSamples, position, true, true);
        }

        // The buffer is reused, so events of the previous block would otherwise sound again.
        midi.clear();

        // Takes the notes that fall before the end of this block, each at an offset from its
        // start: a note at sample 700 in the block from 512 lands at 188. Notes beyond the end of
        // the audio are not sent.
        for (; nextNote < notes.size() && notes[nextNote].first < position + numSamples; ++nextNote)
            midi.addEvent (notes[nextNote].second, (int) juce::jmax ((juce::int64) 0, notes[nextNote].first - position));

        // The input has to be measured before processing, which overwrites it in place.
        inputLevel.measure (block);
        processor.processBlock (withSideChain, midi);
        playHead.advance (numSamples);
        // Comes before metering and writing, so that one NaN does not spoil the RMS and the
        // figures describe what goes to the writer.
        nonFiniteSamples += replaceNonFinite (block);
        outputLevel.measure (block);

        if (! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
        {
            problem = "writing OUTPUT '" + output.getFullPathName() + "' failed (disk full?)";
            break;
        }

        position += numSamples;

        // A loop and not a single test, because one large block can pass several tenths. With
        // 1,000,000 samples in all, "10%" appears once position reaches 100,000. The product stays
        // in integers, so the last step is exact.
        while (showProgress && nextTenth <= 10 && position * 10 >= nextTenth * totalSamples)
        {
            err << " " << nextTenth * 10 << "%";
            err.flush();
            ++nextTenth;
        }
    }

    if (showProgress)
        err << "\n";

    processor.releaseResources();

    // The writer cannot report a failure while closing; a file shorter than everything
    // handed to it (header included) shows it.
    const auto expectedBytes = fileStream->getPosition();
    writer.reset(); // completes the header and closes the file

    // Reported after the writer has closed; the temporary file is then removed on return.
    if (problem.isNotEmpty())
        return fail (err, failed, problem);

    // Catches data that was accepted but did not reach the disk when the file was closed.
    if (temporary.getFile().getSize() < expectedBytes)
        return fail (err, failed, "writing OUTPUT '" + output.getFullPathName() + "' failed (disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (err, failed, "cannot move the rendered file into place at '" + output.getFullPathName() + "'");

    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    const auto audioSeconds = (double) totalSamples / sampleRate;
    // The lower limit on the elapsed time keeps a render too quick for the clock from dividing by
    // zero.
    const auto realTimeFactor = audioSeconds / juce::jmax (elapsedSeconds, 1.0e-6);

    if (nonFiniteSamples > 0)
        err << "plindo2-render: warning: " << nonFiniteSamples << " output samples were not finite numbers and were written as silence\n";

    // Measured on the floating-point output, where levels above full scale still show; the file's
    // integer samples cannot hold them.
    if (outputLevel.getPeak() > 1.0f)
        err << "plindo2-render: warning: the output peaks at " << LevelMeter::decibels (outputLevel.getPeak())
            << " and is clipped in the file; lower " << Parameters::gainParam.toString() << "\n";

    // One decimal for slow renders, where it matters, and whole numbers from ten up: 9.87 prints
    // as "9.9", 42.3 as "42".
    const auto speed = realTimeFactor < 10.0 ? juce::String (realTimeFactor, 1) : juce::String (juce::roundToInt (realTimeFactor));

    out << output.getFileName() << ": " << formatDuration (audioSeconds) << ", " << describeChannels (numChannels) << " "
        << juce::String (juce::roundToInt (sampleRate)) << " Hz | in " << inputLevel.describe() << " | out "
        << outputLevel.describe() << " | " << juce::String (elapsedSeconds, 2) << " s, " << speed << "x real time\n";
    out.flush();
    err.flush();
    return success;
}

// Writes the demo loop under its final name; the pumped version is then rendered from
// that file, exactly as a user's file would be.
int writeDemoLoop (const juce::File& target, const juce::File& folderToCreate, juce::OutputStream& err)
{
    if (target.isDirectory())
        return fail (err, failed, "cannot write '" + target.getFullPathName() + "': it is a folder");

    if (const auto problem = createFolder (folderToCreate); problem.isNotEmpty())
        return fail (err, failed, problem);

    const auto loop = demo::createLoop();
    juce::TemporaryFile temporary (target);
    // Lives outside the block below because it is compared once the writer and its stream are
    // gone.
    juce::int64 expectedBytes = 0;

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        auto* fileStream = stream.get();

        if (stream->failedToOpen())
            return fail (err, failed, "cannot write '" + target.getFullPathName() + "': " + stream->getStatus().getErrorMessage());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), demo::sampleRate, (unsigned int) demo::numChannels, outputBitDepth, {}, 0));

        if (writer == nullptr)
            return fail (err, failed, "cannot write '" + target.getFullPathName() + "'");

        stream.release();

        if (! writer->writeFromAudioSampleBuffer (loop, 0, loop.getNumSamples()))
            return fail (err, failed, "writing '" + target.getFullPathName() + "' failed (disk full?)");

        // Taken while the writer still keeps the stream alive.
        expectedBytes = fileStream->getPosition();
    } // the writer completes the header and closes the file

    // The size means something only now that the block has ended and the file is closed.
    if (temporary.getFile().getSize() < expectedBytes)
        return fail (err, failed, "writing '" + target.getFullPathName() + "' failed (disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (err, failed, "cannot move the demo loop into place at '" + target.getFullPathName() + "'");

    return success;
}

// --align: the kicks of the side-chain file, or of INPUT, measured against the beats of
// the transport the render would report, with the detector set as the parameters are
// (after the preset and --set).
int measureAlignment (juce::AudioProcessor& processor, const RenderOptions& options, double bpm, juce::OutputStream& out,
                      juce::OutputStream& err)
{
    // The side-chain file comes first, since it carries the kicks when there is one.
    const auto& source = options.sideChain != juce::File() ? options.sideChain : options.input;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (source.existsAsFile() ? formats.createReaderFor (source) : nullptr);

    if (reader == nullptr)
        return fail (err, failed, "cannot read '" + source.getFullPathName() + "' as audio");

    const auto sampleRate = reader->sampleRate;
    // At most two channels are examined; further ones in the file are ignored, so unlike a render
    // this does not refuse them.
    const auto numChannels = (int) juce::jlimit (1u, 2u, reader->numChannels);

    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
        return fail (err, failed, "'" + source.getFileName() + "' has an unusable sample rate");

    // Parameters store 0 to 1 while the detector wants plain units, so the value is converted
    // back. A processor without the parameter yields 0.
    auto valueOf = [&processor] (const juce::Identifier& id) {
        auto* parameter = findParameter (processor, id.toString());
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
    };

    KickDetector detector;
    detector.prepare (sampleRate);
    detector.setThresholdDecibels (valueOf (Parameters::thresholdParam));
    detector.setHoldOffMilliseconds (valueOf (Parameters::holdOffParam));
    // Kicks are taken from where they begin, as the plug-in's Align takes them.
    const auto lag = AlignListener::detectionLag (sampleRate, valueOf (Parameters::thresholdParam));

    KickAlignment kicks;
    // At 120 bpm and 48000 Hz a beat lasts 24000 samples, so each sample is 1/24000 of a beat.
    const auto beatsPerSample = bpm / (60.0 * sampleRate);
    const auto total = framesPresent (*reader, source);
    juce::AudioBuffer<float> buffer (numChannels, RenderOptions::defaultBlockSize);

    // The position advances by a full buffer each time, and the length is cut for the last one.
    // The detector is carried over from block to block without being prepared again.
    for (juce::int64 position = 0; position < total; position += buffer.getNumSamples())
    {
        const auto length = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), total - position);
        reader->read (&buffer, 0, length, position, true, numChannels > 1);
        replaceNonFinite (buffer);

        detector.process (buffer.getArrayOfReadPointers(), numChannels, length, [&] (int sample) {
            // The detector reports a sample within the current block; adding the block's position
            // and taking off the lag gives the place in the file. With a lag of 100, sample 100 of
            // a block starting at 48000 is beat 2 after startPpq at 120 bpm.
            kicks.addKick (options.startPpq + (double) (position + sample - lag) * beatsPerSample, bpm);
        });
    }

    const auto result = kicks.measure();

    // Has its own exit code, so a script can tell "nothing measurable" from a file that could not
    // be read.
    if (! result.isAligned())
        return fail (err, unmeasured, "no offset measured on '" + source.getFileName() + "': " + KickAlignment::describe (result));

    out << juce::String (KickAlignment::describe (result)) << " (" << result.numKicks << " kicks)\n";
    out.flush();
    return success;
}

// The fallback depends on the caller: the working directory for the demo, INPUT's own folder for a
// file.
juce::File outputFolderFor (const RenderOptions& options, const juce::File& fallback)
{
    return options.outputFolder != juce::File() ? options.outputFolder : fallback;
}

// Built from the values the demo really uses, so the help text follows when they change.
juce::String demoDescription()
{
    juce::StringArray settings;

    for (const auto& setting : demo::settings())
        settings.add (setting.id + "=" + juce::String (setting.value));

    return "The demo renders at " + juce::String (demo::bpm, 0) + " bpm with " + settings.joinIntoString (", ")
           + " unless --set says otherwise;\na preset given with --preset or --preset-file replaces those settings.\n";
}
} // namespace

// The ordinary entry point: the same run with the real plug-in as its processor.
int runRender (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err)
{
    return runRender (args, out, err, [] { return std::make_unique<BrevantAudioProcessor>(); });
}

// The factory allows a run with another processor, which is why the plug-in's own features are
// reached through casts that may fail. Anything that can be refused from the command line or the
// preset is refused before audio is written.
int runRender (const juce::StringArray& args,
               juce::OutputStream& out,
               juce::OutputStream& err,
               const ProcessorFactory& createProcessor)
{
    const auto parsed = parseArguments (args);

    if (parsed.error.isNotEmpty())
        return fail (err, badUsage, parsed.error);

    const auto& options = parsed.options;
    // Created even for --help, because the help text is drawn up from the processor.
    const auto processor = createProcessor();

    if (options.showHelp)
    {
        out << helpText (*processor) << "\n" << demoDescription()
            << "\nExit status: 0 on success, 1 when a file cannot be read or written, 2 for a wrong command line.\n";
        out.flush();
        return success;
    }

    // As the plug-in does before its first preset lookup.
    if (options.listPresets || options.presetName.isNotEmpty())
        FactoryPresets::installMissing (PresetManager::defaultDirectory);

    // Listing ends the run here, even if the command line also asks for a render.
    if (options.listPresets)
    {
        if (const auto* store = presetStoreOf (*processor))
            return listPresets (*store, out, err);

        return fail (err, failed, "this processor keeps no presets");
    }

    // All settings are checked before the first is applied, and the first bad one ends the run as
    // a wrong command line.
    for (const auto& setting : options.settings)
        if (const auto problem = checkSetting (*processor, setting); problem.isNotEmpty())
            return fail (err, badUsage, problem);

    // A bad preset gives the code for file trouble and not the one for wrong usage, since the
    // command line itself was well formed.
    if (options.loadsPreset())
        if (const auto problem = checkPreset (*processor, options); problem.isNotEmpty())
            return fail (err, failed, problem);

    Job job;
    job.presetName = options.presetName;
    job.presetFile = options.presetFile;
    job.folderToCreate = options.outputFolder;
    job.startPpq = options.startPpq;
    job.playing = options.playing;
    job.blockSize = options.blockSize;

    if (options.align)
    {
        // The preset and the settings, for the detector's threshold and hold-off.
        if (options.loadsPreset())
            if (const auto problem = loadPreset (*processor, options.presetName, options.presetFile); problem.isNotEmpty())
                return fail (err, failed, problem);

        // As in a render, the settings go on top of the preset, so the detector gets the values a
        // render would use.
        applySettings (*processor, options.settings);
        return measureAlignment (*processor, options, options.bpm.value_or (defaultFileBpm), out, err);
    }

    if (options.rendersDemo())
    {
        const auto demoFolder = outputFolderFor (options, juce::File::getCurrentWorkingDirectory());
        // The dry loop is at once the demo's first result and the INPUT of the render that
        // follows.
        job.input = demoFolder.getChildFile (demoDryName);
        job.output = demoFolder.getChildFile (demoPumpedName);
        job.bpm = options.bpm.value_or (demo::bpm);
        // A preset stands in for the demo's own settings; --set still goes on top.
        if (! options.loadsPreset())
            job.settings = demo::settings();

        // Also creates the output folder; when renderFile asks for it again, it finds the folder
        // there and does nothing.
        if (const auto result = writeDemoLoop (job.input, job.folderToCreate, err); result != success)
            return result;

        out << "demo loop: " << job.input.getFullPathName() << "\n";
    }
    else
    {
        job.input = options.input;
        // An explicit OUTPUT wins over the output folder. Otherwise the name comes from INPUT with
        // the suffix added and is always a WAV file, whatever INPUT's format: "song.flac" becomes
        // "song", the suffix and ".wav".
        job.output = options.output != juce::File()
                         ? options.output
                         : outputFolderFor (options, options.input.getParentDirectory())
                               .getChildFile (options.input.getFileNameWithoutExtension() + outputSuffix + ".wav");
        job.bpm = options.bpm.value_or (defaultFileBpm);
    }

    job.sideChain = options.sideChain;
    job.midiFile = options.midiFile;

    // Appended after any demo settings: applySettings lets the last entry for an ID win, so --set
    // overrides the demo.
    job.settings.insert (job.settings.end(), options.settings.begin(), options.settings.end());
    return renderFile (*processor, job, out, err);
}
} // namespace render
