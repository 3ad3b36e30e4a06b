/*
 * Runs the command-line render tool in-process through render::runRender and checks its exit code,
 * printed text and the files it leaves in a fresh temporary folder. Table-driven suites cover
 * refused command lines and the shape of written files, while single tests cover formats, gain,
 * presets and warnings. Some tests pass a processor factory, whose processor notes into a vector
 * or a Recording what it was told in each block; that storage lives in the test and must outlive
 * the run. Tests using stored presets share one preset folder per process environment, which
 * PresetFolder fills and clears again. The last tests run the real processor on a steady tone and
 * read its gain curve from RMS levels.
 */
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetBox.h"
#include "render/DemoLoop.h"
#include "render/Render.h"
#include "support/BareProcessor.h"
#include "support/BufferChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// The smallest step of a signed 24-bit sample scaled to full scale 1.0: 2^23 - 1 = 8388607 steps,
// so about 1.2e-7. Comparisons across a file round trip allow this much and no more.
constexpr float oneStepOf24Bits = 1.0f / 8388607.0f;

// A folder of its own for each test, removed afterwards. The name is random because
// other test processes may be doing the same in the same temporary folder.
struct TempFolder
{
    // Only picks the path in the initialiser; the folder is created in the body, after the check
    // that nothing of that name is there yet.
    TempFolder() : folder (parent().getChildFile ("render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        // A folder left by another run would bring its files into contents() and upset the exact
        // listings the tests compare.
        EXPECT_FALSE (folder.exists());
        folder.createDirectory();
    }

    // The scratch folder from the environment comes first, so test files land inside the run's own
    // area; without it the system's temporary folder serves.
    static juce::File parent()
    {
        const auto scratch = juce::SystemStats::getEnvironmentVariable ("PLINDO2_TEST_SCRATCH", {});
        return scratch.isNotEmpty() ? juce::File (scratch) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    // Runs on a failed ASSERT as well, since that returns from the test and unwinds its locals.
    ~TempFolder() { folder.deleteRecursively(); }

    // Builds a path without touching the disk, so it serves equally for files to be written, files
    // expected from the tool and names that must stay absent.
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

    // Every file and folder below, relative and sorted.
    juce::StringArray contents() const
    {
        // The search is recursive and includes folders, so a subfolder is an entry of its own next
        // to the files in it: a demo run gives "demo" as well as the two "demo/..." files.
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));

        // Case-sensitive order. Directory iteration has no fixed order, so a list compared with
        // this one must be sorted with the same argument.
        names.sort (false);
        return names;
    }

    juce::File folder;
};

// The two sines have weights 0.8 and 0.2, so no sample exceeds `level` in magnitude: at 0.5 there
// are 6 dB of room before full scale.
juce::AudioBuffer<float> makeTone (int numChannels, double sampleRate, int numSamples, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            // The channel number is added to the phase in radians, which makes the channels
            // differ; swapped or merged channels would then change the samples.
            const auto sample = 0.8 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t + channel)
                                + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t);
            buffer.setSample (channel, i, level * (float) sample);
        }

    return buffer;
}

// Shared by the WAV, AIFF and FLAC inputs. The ASSERTs return from this helper alone, so after a
// failure the calling test runs on with the failure recorded.
void writeAudio (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    // FileOutputStream opens an existing file at its end and appends, so an old file has to go
    // first for the new header to stand at the start.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // A writer that was created owns the stream and deletes it, so the unique_ptr lets go here.
    // The release must follow the null check: when no writer is created the stream still belongs
    // to the caller.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate = 44100.0, int bits = 24)
{
    juce::WavAudioFormat wav;
    writeAudio (file, wav, audio, sampleRate, bits);
}

struct Audio
{
    juce::String formatName;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> samples;
};

// Reads a whole file into memory, choosing the format from the registered basic ones. Returns
// nullopt when no reader can be made, for example for a file that was not written, so tests assert
// on the optional before using it.
std::optional<Audio> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return std::nullopt;

    Audio audio;
    audio.formatName = reader->getFormatName();
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = (int) reader->bitsPerSample;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // The buffer was sized from the reader just before, so the full length is read from sample 0
    // into it, with both the left and right flags on.
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    return audio;
}

// Walks the shape of `a` and reads `b` at the same places, so `b` must have at least as many
// channels and samples; the callers compare lengths first where the two could differ.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return largest;
}

// One figure over all channels together, from `start` for `length` samples. The range must lie
// inside the buffer and hold at least one sample, since the sum is divided by channels times
// length.
double rms (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    // A negative length means up to the end, so rms (x, 2205) of a 44100-sample buffer measures
    // the last 41895.
    if (length < 0)
        length = buffer.getNumSamples() - start;

    double sum = 0.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return std::sqrt (sum / (buffer.getNumChannels() * (double) length));
}

// Presets in the user's preset folder for the duration of a test. The folder lies in the
// test's own HOME (see run-isolated.sh); anywhere else nothing is written, and tests that
// need presets must fail on `usable`.
struct PresetFolder
{
    // Each pair is a file name with its extension and the file's text. The text is written as
    // given, so a test can store a deliberately broken preset.
    explicit PresetFolder (std::initializer_list<std::pair<const char*, juce::String>> presets)
    {
        const juce::File scratch (juce::SystemStats::getEnvironmentVariable ("PLINDO2_TEST_SCRATCH", {}));
        // This condition is what keeps a developer's real presets from being deleted: the
        // recursive delete below and the one in the destructor run only when the preset folder
        // lies inside an existing scratch folder.
        usable = scratch.isDirectory() && folder.isAChildOf (scratch);

        if (! usable)
            return;

        // Presets from an earlier test in the same scratch folder, including installed factory
        // ones, would change listings and lookups, so each test starts from an empty folder.
        folder.deleteRecursively();
        folder.createDirectory();

        for (const auto& [fileName, content] : presets)
            folder.getChildFile (fileName).replaceWithText (content);
    }

    ~PresetFolder()
    {
        // The same condition as in the constructor: a folder that was not taken over is not
        // removed either.
        if (usable)
            folder.deleteRecursively();
    }

    // The initialiser runs before the constructor's body, which relies on the path already being
    // set when it works out `usable`.
    const juce::File folder = PresetManager::defaultDirectory;
    bool usable = false;
};

// A preset file's text: the state tree with just these values (the others keep theirs).
juce::String presetText (std::initializer_list<std::pair<const juce::Identifier*, float>> values)
{
    // The root carries the name of the plug-in's state type, and the values follow as PARAM
    // children with "id" and "value". An empty list gives a bare root, which is how the error
    // table's "Fine.preset" is made.
    juce::XmlElement root (Parameters::stateType.toString());

    for (const auto& [id, value] : values)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id->toString());
        child->setAttribute ("value", value);
    }

    return root.toString();
}

struct Run
{
    // Starts at a value that none of the tests expects, so a Run that was never filled in cannot
    // pass for a success or a known failure.
    int exitCode = -1;
    juce::String out, err;
};

// Calls the tool as a function, with memory streams in place of stdout and stderr, so the tests
// can tell apart what went to each.
Run runWith (const juce::StringArray& args, const render::ProcessorFactory& factory = {})
{
    juce::MemoryOutputStream out, err;
    Run run;
    // An empty factory selects the overload without one, so tests that pass none also cover the
    // tool's own way of making its processor.
    run.exitCode = factory ? render::runRender (args, out, err, factory) : render::runRender (args, out, err);
    run.out = out.toString();
    run.err = err.toString();
    return run;
}

//==============================================================================
// Bad command lines and bad files: a clear message, a failing exit and nothing written.

struct ErrorCase
{
    const char* what;
    juce::StringArray args; // {in} good stereo file, {dir} the test folder
    // Any part of the error text that identifies the cause, usually the rejected value in quotes,
    // so the rest of the wording may change without touching the table.
    const char* expectedInMessage;
    // In the table, 2 goes with a command line that is wrong as typed, such as a bad value or an
    // output extension that cannot be written, and 1 with what shows only at the files: missing,
    // unreadable or not writable.
    int expectedExitCode;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's description instead of
// the struct's raw bytes; it has to stay in the namespace of ErrorCase.
void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.what; }

class RenderToolErrors : public testing::TestWithParam<ErrorCase>
{
};

// Each row gets the same set of good and bad files, then runs one command line against them. The
// folder listing before and after must match, which is how partial outputs, temporary files and
// folders created too early are caught.
TEST_P (RenderToolErrors, FailWithAMessageAndLeaveNoFileBehind)
{
    const auto& row = GetParam();
    TempFolder temp;

    writeWav (temp / "in.wav", makeTone (2, 44100.0, 4410));
    writeWav (temp / "three.wav", makeTone (3, 44100.0, 4410));
    writeWav (temp / "empty.wav", juce::AudioBuffer<float> (2, 0));
    // 768 kHz is more than a FLAC stream can declare, while WAV stores it without trouble. The row
    // that writes FLAC from this file therefore fails at the output, after the input was read.
    writeWav (temp / "fast.wav", makeTone (1, 768000.0, 100), 768000.0);
    (temp / "notaudio.wav").replaceWithText ("these are words, not samples");
    (temp / "folder").createDirectory();
    (temp / "gain.preset").replaceWithText (presetText ({ { &Parameters::gainParam, -6.0f } }));
    // Taken after the last fixture file is in place; anything added to the folder later counts as
    // left behind by the tool.
    const auto before = temp.contents();
    // "Broken" stops in the middle of an element, so it is found but cannot be parsed. "Fine"
    // really exists, so rows such as "../Fine" and "a/b/Fine" are refused for their path and not
    // because the last part is unknown.
    const PresetFolder presets { { "Broken.preset", "<Plindo2><PARAM id=\"FlushGain\"" }, { "Fine.preset", presetText ({}) } };

    // The match is on the whole argument, so rows with "--preset-file" or "--preset=" do not ask
    // for the preset folder; they expect an error that does not depend on what is stored.
    if (row.args.contains ("--preset"))
    {
        ASSERT_TRUE (presets.usable) << "the preset folder is not inside a test scratch folder; run the tests through ctest";
    }

    juce::StringArray args;

    // Taken by value, and the placeholders are replaced only now, because the table is built
    // before any test folder exists.
    for (auto arg : row.args)
        args.add (arg.replace ("{in}", (temp / "in.wav").getFullPathName()).replace ("{dir}", temp.folder.getFullPathName()));

    const auto run = runWith (args);

    EXPECT_EQ (run.exitCode, row.expectedExitCode);
    EXPECT_TRUE (run.err.contains (row.expectedInMessage)) << "stderr: " << run.err;
    EXPECT_TRUE (run.err.contains ("error")) << "stderr: " << run.err;
    // Standard output is reserved for results: a failed run must say everything on the error
    // stream.
    EXPECT_TRUE (run.out.isEmpty()) << "stdout: " << run.out;
    // For the two failing rows that name "{dir}/demo" this also proves an order: the block size
    // and the preset are checked before the output folder is created.
    EXPECT_EQ (temp.contents(), before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RenderToolErrors, testing::Values (
    ErrorCase { "missing input",          { "{dir}/missing.wav" },                          "cannot find",              1 },
    ErrorCase { "input is a folder",      { "{dir}/folder" },                               "is a folder",              1 },
    ErrorCase { "input is not audio",     { "{dir}/notaudio.wav" },                         "not an audio file",        1 },
    ErrorCase { "three channels",         { "{dir}/three.wav" },                            "3 channels",               1 },
    ErrorCase { "input has no samples",   { "{dir}/empty.wav" },                            "no audio",                 1 },
    ErrorCase { "unknown parameter",      { "--set", "FlushDept=0.5", "{in}" },             "FlushDept",                2 },
    ErrorCase { "above range",            { "--set", "FlushDepth=1.5", "{in}" },            "out of range",             2 },
    ErrorCase { "below range",            { "--set", "FlushRate=0", "{in}" },               "out of range",             2 },
    ErrorCase { "crossover above range",  { "--set", "MidHighCrossoverFreq=20001", "{in}" }, "out of range",            2 },
    ErrorCase { "value is a word",        { "--set", "FlushDepth=deep", "{in}" },           "'deep'",                   2 },
    ErrorCase { "value is nan",           { "--set", "FlushGain=nan", "{in}" },             "'nan'",                    2 },
    ErrorCase { "value is inf",           { "--set", "FlushGain=inf", "{in}" },             "'inf'",                    2 },
    ErrorCase { "value is -inf",          { "--set", "FlushGain=-inf", "{in}" },            "'-inf'",                   2 },
    ErrorCase { "value overflows",        { "--set", "FlushGain=1e999", "{in}" },           "'1e999'",                  2 },
    ErrorCase { "value has a tail",       { "--set", "FlushDepth=0.5x", "{in}" },           "'0.5x'",                   2 },
    ErrorCase { "value is empty",         { "--set", "FlushDepth=", "{in}" },               "FlushDepth",               2 },
    ErrorCase { "setting without =",      { "--set", "FlushDepth", "{in}" },                "ID=value",                 2 },
    ErrorCase { "setting without ID",     { "--set", "=0.5", "{in}" },                      "ID is missing",            2 },
    ErrorCase { "switch set to half",     { "--set", "FlushOn=0.5", "{in}" },               "0 or 1",                   2 },
    ErrorCase { "switch set to 2",        { "--set", "CompOn=2", "{in}" },                  "0 or 1",                   2 },
    ErrorCase { "note index too large",   { "--set", "TimeRateSync=9", "{in}" },            "0 to 8",                   2 },
    ErrorCase { "note index fractional",  { "--set", "FlushRateSync=2.5", "{in}" },         "0 to 8",                   2 },
    ErrorCase { "note index negative",    { "--set", "TimeRateSync=-1", "{in}" },           "0 to 8",                   2 },
    ErrorCase { "choice name unknown",    { "--set", "FlushNoteFeel=Swing", "{in}" },       "Straight, Dotted, Triplet", 2 },
    ErrorCase { "clock index too large",  { "--set", "FlushClock=3", "{in}" },              "0 to 2",                   2 },
    ErrorCase { "word for a number",      { "--set", "FlushOffset=late", "{in}" },          "'late'",                   2 },
    ErrorCase { "block of zero",          { "--block", "0", "{in}" },                       "block size '0'",           2 },
    ErrorCase { "negative block",         { "--block", "-64", "{in}" },                     "block size '-64'",         2 },
    ErrorCase { "block is a word",        { "--block", "big", "{in}" },                     "block size 'big'",         2 },
    ErrorCase { "fractional block",       { "--block", "64.5", "{in}" },                    "block size '64.5'",        2 },
    ErrorCase { "absurd block",           { "--block", "1000000000", "{in}" },              "block size '1000000000'",  2 },
    ErrorCase { "block without value",    { "{in}", "--block" },                            "--block needs a value",    2 },
    ErrorCase { "tempo of zero",          { "--bpm", "0", "{in}" },                         "tempo '0'",                2 },
    ErrorCase { "negative tempo",         { "--bpm", "-120", "{in}" },                      "tempo '-120'",             2 },
    ErrorCase { "tempo is nan",           { "--bpm", "nan", "{in}" },                       "tempo 'nan'",              2 },
    ErrorCase { "absurd tempo",           { "--bpm", "100000", "{in}" },                    "tempo '100000'",           2 },
    ErrorCase { "negative position",      { "--start-ppq", "-1", "{in}" },                  "start position '-1'",      2 },
    ErrorCase { "infinite position",      { "--start-ppq", "inf", "{in}" },                 "start position 'inf'",     2 },
    ErrorCase { "absurd position",        { "--start-ppq", "1e12", "{in}" },                "start position '1e12'",    2 },
    ErrorCase { "unknown long option",    { "--depth", "0.5", "{in}" },                     "unknown option '--depth'", 2 },
    ErrorCase { "unknown short option",   { "-x", "{in}" },                                 "unknown option '-x'",      2 },
    ErrorCase { "flag given a value",     { "--stopped=yes", "{in}" },                      "takes no value",           2 },
    ErrorCase { "too many arguments",     { "{in}", "{dir}/a.wav", "{dir}/b.wav" },         "too many arguments",       2 },
    ErrorCase { "out-dir and OUTPUT",     { "--out-dir", "{dir}/x", "{in}", "{dir}/a.wav" }, "--out-dir",               2 },
    ErrorCase { "output over input",      { "{in}", "{in}" },                               "overwrite",                1 },
    ErrorCase { "output in no folder",    { "{in}", "{dir}/nowhere/out.wav" },              "cannot write",             1 },
    ErrorCase { "output is a folder",     { "{in}", "{dir}/folder" },                       "is a folder",              1 },
    ErrorCase { "output as mp3",          { "{in}", "{dir}/out.mp3" },                      "cannot write '.mp3' files", 2 },
    ErrorCase { "output as ogg",          { "{in}", "{dir}/out.ogg" },                      "cannot write '.ogg' files", 2 },
    ErrorCase { "output named .wav.txt",  { "{in}", "{dir}/out.wav.txt" },                  "cannot write '.txt' files", 2 },
    ErrorCase { "output without extension", { "{in}", "{dir}/out" },                        "has no extension",         2 },
    ErrorCase { "FLAC at a rate it lacks", { "{dir}/fast.wav", "{dir}/out.flac" },          "cannot write a 24-bit FLAC", 1 },
    ErrorCase { "out-dir is a file",      { "--out-dir", "{dir}/notaudio.wav", "{in}" },    "cannot create",            1 },
    ErrorCase { "demo with bad block",    { "--out-dir", "{dir}/demo", "--block", "0" },    "block size",               2 },
    ErrorCase { "demo into a file",       { "--out-dir", "{dir}/notaudio.wav" },            "cannot create",            1 },
    ErrorCase { "preset not stored",      { "--preset", "Missing", "{in}" },                "no preset named 'Missing'", 1 },
    ErrorCase { "stored preset broken",   { "--preset", "broken", "{in}" },                 "not a readable preset",    1 },
    ErrorCase { "preset name escapes",    { "--preset", "../Fine", "{in}" },                "not a valid preset name",  2 },
    ErrorCase { "preset folder escapes",  { "--preset", "Factory/..", "{in}" },             "not a valid preset name",  2 },
    ErrorCase { "preset path too deep",   { "--preset", "a/b/Fine", "{in}" },               "not a valid preset name",  2 },
    ErrorCase { "preset folder, no name", { "--preset", "Factory/", "{in}" },               "not a valid preset name",  2 },
    ErrorCase { "preset path absolute",   { "--preset", "/Fine", "{in}" },                  "not a valid preset name",  2 },
    ErrorCase { "preset in no folder",    { "--preset", "Nowhere/Fine", "{in}" },           "no preset named 'Nowhere/Fine'", 1 },
    ErrorCase { "factory preset missing", { "--preset", "Factory/Missing", "{in}" },        "no preset named 'Factory/Missing'", 1 },
    ErrorCase { "preset name empty",      { "--preset=", "{in}" },                          "not a valid preset name",  2 },
    ErrorCase { "preset without value",   { "{in}", "--preset" },                           "--preset needs a value",   2 },
    ErrorCase { "preset file missing",    { "--preset-file", "{dir}/none.preset", "{in}" }, "cannot find preset file",  1 },
    ErrorCase { "preset file is a folder", { "--preset-file", "{dir}/folder", "{in}" },     "is a folder",              1 },
    ErrorCase { "preset file not XML",    { "--preset-file", "{dir}/notaudio.wav", "{in}" }, "not a readable preset",   1 },
    ErrorCase { "two presets",            { "--preset", "Fine", "--preset-file", "{dir}/gain.preset", "{in}" }, "only one", 2 },
    ErrorCase { "demo with missing preset", { "--out-dir", "{dir}/demo", "--preset", "Missing" }, "no preset named",    1 }));
// clang-format on

//==============================================================================
// Rendering files.

struct FileCase
{
    const char* what;
    // The extension decides which format the test writes the input in; its base name reappears in
    // the default output name, as in "voice.wav" to "voice-pumped.wav".
    const char* inputName;
    int numChannels;
    double sampleRate;
    // With blocks of 64 the four lengths leave a last block of 4, 1, 63 and 31 samples (44100 =
    // 689 * 64 + 4, 48001 = 750 * 64 + 1), covering the shortest and the longest partial block.
    int numSamples;
    // Looked at first: when it is set, usesOutputFolder is ignored, because the tool refuses
    // OUTPUT together with --out-dir.
    bool namesOutput;     // OUTPUT given, or the default name
    bool usesOutputFolder; // --out-dir instead of beside the input
};

void PrintTo (const FileCase& c, std::ostream* os) { *os << c.what; }

class RenderToolFiles : public testing::TestWithParam<FileCase>
{
};

// The output must keep the input's rate, channel count and exact length whatever the input's
// format, and always be a 24-bit WAV here, since every expected name ends in .wav.
TEST_P (RenderToolFiles, WriteA24BitWavOfTheInputsShape)
{
    const auto& row = GetParam();
    TempFolder temp;
    const auto input = temp / row.inputName;
    const auto tone = makeTone (row.numChannels, row.sampleRate, row.numSamples);

    // All three branches write 16 bits, so the 24 bits found in the output come from the tool and
    // are not simply carried over from the input.
    if (input.hasFileExtension ("aiff"))
    {
        juce::AiffAudioFormat aiff;
        writeAudio (input, aiff, tone, row.sampleRate, 16);
    }
    else if (input.hasFileExtension ("flac"))
    {
        juce::FlacAudioFormat flac;
        writeAudio (input, flac, tone, row.sampleRate, 16);
    }
    else
    {
        writeWav (input, tone, row.sampleRate, 16);
    }

    juce::StringArray args { "--block", "64", input.getFullPathName() };
    juce::File expected;

    if (row.namesOutput)
    {
        expected = temp / "chosen name.wav";
        args.add (expected.getFullPathName());
    }
    else if (row.usesOutputFolder)
    {
        // The folder is not created by the test, so the row also covers the tool creating it.
        expected = (temp / "renders").getChildFile (input.getFileNameWithoutExtension() + "-pumped.wav");
        // Put in front of the arguments already there, which leaves the input as the last one.
        args.insert (0, "--out-dir");
        args.insert (1, (temp / "renders").getFullPathName());
    }
    else
    {
        expected = temp / (input.getFileNameWithoutExtension() + "-pumped.wav");
    }

    const auto run = runWith (args);

    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.isEmpty()) << run.err;
    EXPECT_TRUE (run.out.startsWith (expected.getFileName() + ":")) << run.out;
    EXPECT_TRUE (run.out.contains ("dBFS")) << run.out;

    const auto written = readAudio (expected);
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->formatName, juce::WavAudioFormat().getFormatName());
    EXPECT_EQ (written->bitsPerSample, 24);
    EXPECT_EQ (written->sampleRate, row.sampleRate);
    EXPECT_EQ (written->samples.getNumChannels(), row.numChannels);
    EXPECT_EQ (written->samples.getNumSamples(), row.numSamples);
    EXPECT_TRUE (bufferchecks::allFinite (written->samples));
    // A silent file of the right shape would satisfy the checks above; this one needs real signal
    // in it. The input's RMS is well over 0.2, so a pumped tone clears 0.01 easily.
    EXPECT_GT (rms (written->samples), 0.01);

    // Nothing else appeared: no temporary files left over.
    auto expectedContents = juce::StringArray { input.getFileName(), expected.getRelativePathFrom (temp.folder) };
    // contents() lists folders too, so the created output folder is an entry beside the file
    // inside it.
    if (row.usesOutputFolder)
        expectedContents.add ("renders");
    expectedContents.sort (false);
    EXPECT_EQ (temp.contents(), expectedContents);
}

// The lengths are not whole numbers of 64-sample blocks, so the last block is short.
// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RenderToolFiles, testing::Values (
    FileCase { "stereo wav, named output",   "song.wav",   2, 44100.0, 44100, true,  false },
    FileCase { "mono wav, default name",     "voice.wav",  1, 48000.0, 48001, false, false },
    FileCase { "stereo aiff, default name",  "loop.aiff",  2, 22050.0, 22079, false, false },
    FileCase { "mono flac, output folder",   "take.flac",  1, 96000.0, 96031, false, true }));
// clang-format on

// The output's extension picks the format; every one keeps all 24 bits.
TEST (RenderTool, OutputFormatFollowsTheExtension)
{
    struct Case
    {
        const char* outputName;
        juce::String expectedFormat;
    };

    const Case cases[] {
        { "out.wav", juce::WavAudioFormat().getFormatName() },
        { "OUT.WAV", juce::WavAudioFormat().getFormatName() },
        { "out.aif", juce::AiffAudioFormat().getFormatName() },
        { "out.Aiff", juce::AiffAudioFormat().getFormatName() },
        { "out.flac", juce::FlacAudioFormat().getFormatName() },
    };

    TempFolder temp;
    writeWav (temp / "in.wav", makeTone (2, 44100.0, 4410));
    // The other formats are compared with one WAV render of the same input instead of with the
    // input itself, since the pump changes the samples.
    ASSERT_EQ (runWith ({ (temp / "in.wav").getFullPathName(), (temp / "reference.wav").getFullPathName() }).exitCode, 0);
    const auto reference = readAudio (temp / "reference.wav");
    ASSERT_TRUE (reference.has_value());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outputName);
        const auto output = temp / c.outputName;
        const auto run = runWith ({ (temp / "in.wav").getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.startsWith (output.getFileName() + ":")) << run.out;

        const auto written = readAudio (output);
        ASSERT_TRUE (written.has_value());
        EXPECT_EQ (written->formatName, c.expectedFormat);
        EXPECT_EQ (written->bitsPerSample, 24);
        EXPECT_EQ (written->sampleRate, 44100.0);
        ASSERT_EQ (written->samples.getNumSamples(), reference->samples.getNumSamples());
        // Exact equality is possible because WAV, AIFF and FLAC all store the same 24-bit integers
        // without loss. It also requires two renders of the same input to be identical, so nothing
        // random may enter the output.
        EXPECT_EQ (largestDifference (written->samples, reference->samples), 0.0f);
        // Each output goes before the next case: on a file system that ignores case "out.wav" and
        // "OUT.WAV" are one file, and the listing at the end expects only the input and the
        // reference.
        output.deleteFile();
    }

    // Nothing but the files written on purpose.
    EXPECT_EQ (temp.contents(), juce::StringArray ({ "in.wav", "reference.wav" }));
}

TEST (RenderTool, SwitchedOffOutputEqualsInputToTheLastBit)
{
    for (const auto numChannels : { 1, 2 })
    {
        TempFolder temp;
        // Near full scale, so a stray gain change or limiter would show far above one 24-bit step.
        writeWav (temp / "in.wav", makeTone (numChannels, 44100.0, 44100, 0.9f));

        const auto run = runWith ({ "--block", "64", "--set", Parameters::onParam.toString() + "=0", (temp / "in.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto input = readAudio (temp / "in.wav");
        const auto output = readAudio (temp / "in-pumped.wav");
        ASSERT_TRUE (input && output);
        ASSERT_EQ (output->samples.getNumChannels(), numChannels);
        ASSERT_EQ (output->samples.getNumSamples(), input->samples.getNumSamples());
        // The samples go from 24-bit integers to float and back to 24 bits, and the tolerance
        // covers a rounding of one step in that trip.
        EXPECT_LE (largestDifference (input->samples, output->samples), oneStepOf24Bits);
    }
}

// With no dip, only the output gain changes the level; the last value given for an ID wins.
TEST (RenderTool, ParameterValuesReachTheProcessor)
{
    struct Case
    {
        // Each entry becomes a --set of its own, in this order. With "6" then "-6" the result
        // tells the rules apart: +6 dB if the first won, 0 dB if they added up, -6 dB when the
        // last wins.
        juce::StringArray gains;
        double expectedDecibels;
    };

    const Case cases[] { { { "0" }, 0.0 }, { { "-6" }, -6.0 }, { { "6", "-6" }, -6.0 }, { { "-12", "3.5" }, 3.5 } };

    for (const auto& c : cases)
    {
        TempFolder temp;
        // A quarter of full scale leaves 12 dB of room, so the largest boost in the table, 3.5 dB
        // or about 1.5 times, stays clear of clipping and the level change equals the gain.
        writeWav (temp / "in.wav", makeTone (2, 44100.0, 44100, 0.25f));

        juce::StringArray args { "--set", Parameters::depthParam.toString() + "=0" };

        for (const auto& gain : c.gains)
            args.addArray ({ "--set", Parameters::gainParam.toString() + "=" + gain });

        args.add ((temp / "in.wav").getFullPathName());
        const auto run = runWith (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto input = readAudio (temp / "in.wav");
        const auto output = readAudio (temp / "in-pumped.wav");
        ASSERT_TRUE (input && output);

        // Skip the first 50 ms, where the output gain glides to its value.
        const auto skip = 2205;
        // Both levels are measured over the same stretch, so the tone's own level cancels out. An
        // output at half the input's RMS gives about -6 dB.
        const auto change = juce::Decibels::gainToDecibels (rms (output->samples, skip) / rms (input->samples, skip));
        EXPECT_NEAR (change, c.expectedDecibels, 0.2) << c.gains.joinIntoString (" then ").toStdString();
    }
}

// The first preparation loads the stored "default"; a preset given on the command line
// comes after it, and every --set after the preset, wherever it stands on the line.
TEST (RenderTool, PresetsLoadAfterPreparationAndBeforeSettings)
{
    // The depth of 0 switches the dip off in the presets too, which leaves the output gain as the
    // only thing that alters the level.
    const auto withGain = [] (float decibels) {
        return presetText ({ { &Parameters::depthParam, 0.0f }, { &Parameters::gainParam, decibels } });
    };
    // Each source has a gain of its own: -12 dB stored default, -6 dB "Quiet", -3 dB the file
    // outside the folder, and 3.5 dB from --set. The measured change therefore names the source
    // that was applied last.
    const PresetFolder presets { { "default.preset", withGain (-12.0f) }, { "Quiet.preset", withGain (-6.0f) } };
    ASSERT_TRUE (presets.usable) << "the preset folder is not inside a test scratch folder; run the tests through ctest";
    TempFolder temp;
    (temp / "elsewhere.preset").replaceWithText (withGain (-3.0f));
    writeWav (temp / "in.wav", makeTone (2, 44100.0, 44100, 0.25f));

    struct Case
    {
        juce::StringArray options;
        double expectedDecibels;
    };

    const auto setGain = Parameters::gainParam.toString() + "=3.5";
    // "quiet" finds "Quiet.preset", so names match in any letter case. The last row puts --set
    // before the preset on the line and still expects 3.5 dB, which fails if options are applied
    // in the order typed.
    const Case cases[] {
        { {}, -12.0 },
        { { "--preset", "quiet" }, -6.0 },
        { { "--preset-file", (temp / "elsewhere.preset").getFullPathName() }, -3.0 },
        { { "--preset", "Quiet", "--set", setGain }, 3.5 },
        { { "--set", setGain, "--preset-file", (temp / "elsewhere.preset").getFullPathName() }, 3.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        auto args = c.options;
        args.add ((temp / "in.wav").getFullPathName());
        const auto run = runWith (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto input = readAudio (temp / "in.wav");
        // All rows write this same name into one folder, so from the second row on the tool has to
        // replace an existing output, and the level read belongs to the latest run.
        const auto output = readAudio (temp / "in-pumped.wav");
        ASSERT_TRUE (input && output);

        const auto skip = 2205; // the output gain's glide
        const auto change = juce::Decibels::gainToDecibels (rms (output->samples, skip) / rms (input->samples, skip));
        EXPECT_NEAR (change, c.expectedDecibels, 0.2);
    }

}

// The plug-in's processor, noting the depth it runs with.
class DepthWatchingProcessor final : public BrevantAudioProcessor
{
public:
    explicit DepthWatchingProcessor (std::vector<float>& depthsToFill) : depths (depthsToFill) {}

    using BrevantAudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Noted before the base class runs, so the first entry is the depth in force as the first
        // block arrives, after presets and settings were applied. One entry is added per block.
        depths.push_back (parameters.getRawParameterValue (Parameters::depthParam.toString())->load());
        BrevantAudioProcessor::processBlock (buffer, midi);
    }

private:
    // Refers to a vector in the test, because the tool makes and owns the processor; the vector
    // has to be declared before the run and outlive it.
    std::vector<float>& depths;
};

// --list-presets prints the names exactly as --preset takes them, in menu order, the
// factory presets (installed on the way) among them.
TEST (RenderToolPresets, ListsEveryPresetAsPresetTakesIt)
{
    const PresetFolder presets { { "Mine.preset", presetText ({ { &Parameters::depthParam, 0.2f } }) } };
    ASSERT_TRUE (presets.usable) << "the preset folder is not inside a test scratch folder; run the tests through ctest";
    // One preset at the top and one in a subfolder cover both printed forms: "Mine" and
    // "Drums/Kick".
    ASSERT_TRUE (presets.folder.getChildFile ("Drums").createDirectory().wasOk());
    ASSERT_TRUE (presets.folder.getChildFile ("Drums/Kick.preset").replaceWithText (presetText ({ { &Parameters::depthParam, 0.3f } })));
    TempFolder temp;
    writeWav (temp / "in.wav", makeTone (2, 44100.0, 512));

    const auto listing = runWith ({ "--list-presets" });
    ASSERT_EQ (listing.exitCode, 0) << listing.err;
    EXPECT_TRUE (listing.err.isEmpty()) << listing.err;
    // The trailing line break is trimmed first, so the line count equals the number of presets.
    const auto lines = juce::StringArray::fromLines (listing.out.trimEnd());

    // The same presets, in the same order, as the plug-in's menu.
    BrevantAudioProcessor processor;
    // Asked after the tool's run, so the list is compared with what a plug-in instance sees in the
    // same preset folder.
    const auto menu = processor.presetManager->getAllPresets();
    ASSERT_EQ (lines.size(), menu.size()) << listing.out;
    // The factory presets plus "Mine" and "Drums/Kick". No stored "default" exists here to be
    // counted.
    ASSERT_EQ (menu.size(), (int) FactoryPresets::all().size() + 2);

    // The menu's names come without their folder, so the part up to the last slash is dropped; a
    // name with no slash comes back whole. The index comparison is what checks the order.
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ (lines[i].fromLastOccurrenceOf ("/", false, false), menu[i]);

    EXPECT_TRUE (lines.contains ("Mine"));
    EXPECT_TRUE (lines.contains ("Drums/Kick"));

    for (const auto& preset : FactoryPresets::all())
        EXPECT_TRUE (lines.contains (FactoryPresets::folderName + "/" + preset.name)) << preset.name;

    // Each name loads, in any letter case.
    for (const auto& name : lines)
    {
        // For example "Drums/Kick" as printed and then "DRUMS/KICK": folder and name must both
        // match without regard to case.
        for (const auto& asTyped : { name, name.toUpperCase() })
        {
            const auto run = runWith ({ "--preset", asTyped, (temp / "in.wav").getFullPathName() });
            EXPECT_EQ (run.exitCode, 0) << asTyped << ": " << run.err;
        }
    }
}

// FOLDER/NAME is that folder's preset, even when another folder holds one of that name.
TEST (RenderToolPresets, AFolderPicksItsOwnPreset)
{
    // Renders the built-in demo, which needs no input file, and returns the depth of the first
    // block. The watching processor shows directly which preset was loaded, with no level to
    // measure.
    const auto depthOf = [] (const juce::String& presetName) {
        std::vector<float> depths;
        TempFolder temp;
        const auto run = runWith ({ "--preset", presetName, "--out-dir", temp.folder.getFullPathName() },
                                  [&depths] { return std::make_unique<DepthWatchingProcessor> (depths); });
        // An ASSERT cannot stand here because it returns nothing, and this lambda returns a float.
        // After a failure the depth check at the call reports as well.
        EXPECT_EQ (run.exitCode, 0) << run.err;
        // -1 lies outside the depths used here, so a run that processed no block cannot match an
        // expected value.
        return depths.empty() ? -1.0f : depths.front();
    };

    // Three presets share the name "Twin", with depths 0.2 at the top, 0.4 in A and 0.6 in B. A
    // lookup that ignored the folder would give the wrong one of these.
    const PresetFolder presets { { "Twin.preset", presetText ({ { &Parameters::depthParam, 0.2f } }) } };
    ASSERT_TRUE (presets.usable) << "the preset folder is not inside a test scratch folder; run the tests through ctest";

    for (const auto& [folder, depth] : { std::pair { "A", 0.4f }, std::pair { "B", 0.6f } })
    {
        ASSERT_TRUE (presets.folder.getChildFile (folder).createDirectory().wasOk());
        ASSERT_TRUE (presets.folder.getChildFile (folder).getChildFile ("Twin.preset").replaceWithText (presetText ({ { &Parameters::depthParam, depth } })));
    }

    EXPECT_FLOAT_EQ (depthOf ("A/Twin"), 0.4f);
    EXPECT_FLOAT_EQ (depthOf ("b/twin"), 0.6f);
}

// The demo brings settings of its own; a preset must come after them, and --set after the preset.
// The preset's 0.2 is far from the demo's depth, which another test requires to be above 0.5.
TEST (RenderToolDemo, APresetReplacesTheDemosOwnSettings)
{
    const PresetFolder presets { { "Shallow.preset", presetText ({ { &Parameters::depthParam, 0.2f } }) } };
    ASSERT_TRUE (presets.usable) << "the preset folder is not inside a test scratch folder; run the tests through ctest";
    TempFolder temp;

    struct Case
    {
        juce::StringArray options;
        float expectedDepth;
    };

    const Case cases[] {
        { { "--preset", "Shallow" }, 0.2f },
        { { "--preset", "Shallow", "--set", Parameters::depthParam.toString() + "=0.3" }, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        // Fresh for each case and filled by the processor during the run; front() would otherwise
        // still hold the previous case's depth.
        std::vector<float> depths;
        auto args = c.options;
        args.addArray ({ "--out-dir", temp.folder.getFullPathName() });
        const auto run = runWith (args, [&depths] { return std::make_unique<DepthWatchingProcessor> (depths); });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        ASSERT_FALSE (depths.empty());
        EXPECT_FLOAT_EQ (depths.front(), c.expectedDepth);
    }
}

TEST (RenderTool, NonFiniteOutputIsWrittenAsSilenceWithAWarning)
{
    TempFolder temp;
    auto tone = makeTone (2, 44100.0, 4410);
    // One bad sample per channel and of different kinds, a NaN on the left and an infinity on the
    // right, so the warning must count 2 across both channels.
    tone.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    tone.setSample (1, 200, std::numeric_limits<float>::infinity());
    writeWav (temp / "in.wav", tone, 44100.0, 32); // floating point keeps them

    // Switched off, the processor hands its input straight through.
    const auto run = runWith ({ "--set", Parameters::onParam.toString() + "=0", (temp / "in.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The exit code stays 0: the file is written and the problem is reported as a warning on the
    // error stream.
    EXPECT_TRUE (run.err.contains ("2 output samples were not finite")) << run.err;

    const auto output = readAudio (temp / "in-pumped.wav");
    ASSERT_TRUE (output.has_value());
    EXPECT_EQ (output->samples.getSample (0, 100), 0.0f);
    EXPECT_EQ (output->samples.getSample (1, 200), 0.0f);
    // The sample right after the NaN is untouched, so only the bad samples are silenced and not
    // the block around them.
    EXPECT_NEAR (output->samples.getSample (0, 101), tone.getSample (0, 101), oneStepOf24Bits);
}

TEST (RenderTool, WarnsWhenTheOutputClips)
{
    TempFolder temp;
    writeWav (temp / "in.wav", makeTone (2, 44100.0, 4410, 0.9f));

    // 12 dB is a factor of about 3.98. The tone reaches at least 0.9 * (0.8 - 0.2) = 0.54, which
    // becomes about 2.1, so clipping is certain with the dip switched off.
    const auto run = runWith ({ "--set", Parameters::depthParam.toString() + "=0", "--set", Parameters::gainParam.toString() + "=12",
                                (temp / "in.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.contains ("clipped")) << run.err;
}

TEST (RenderTool, WarnsWhenTheInputIsCutShort)
{
    TempFolder temp;
    const auto input = temp / "in.wav";
    writeWav (input, makeTone (2, 44100.0, 4410));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    // The header is at the front and stays as it was: it still declares 4410 stereo frames of 3
    // bytes a sample, 26460 bytes, while only about half of the file remains.
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    const auto run = runWith ({ input.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.contains ("holds less audio than its header declares")) << run.err;
}

// Recorders streaming to disk leave the size fields at their maximum: only the audio
// that is really there is rendered, not hours of silence.
TEST (RenderTool, StreamedWavWithOpenEndedSizeRendersWhatItHolds)
{
    TempFolder temp;
    const auto input = temp / "streamed.wav";
    writeWav (input, makeTone (2, 44100.0, 4410));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    int dataChunk = -1;
    // Starts after the 12 bytes of "RIFF", size and "WAVE", and stops while a tag and its 4-byte
    // size still fit. dataChunk stays -1 if no tag is found, which the check after the loop
    // catches before the bytes are patched.
    for (int i = 12; i + 8 <= (int) bytes.getSize() && dataChunk < 0; ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
            dataChunk = i;
    ASSERT_GT (dataChunk, 0);
    // The size field follows the 4-byte tag, here and in the data chunk. Four 0xff bytes give the
    // largest value the field can hold.
    std::memset (data + 4, 0xff, 4);             // RIFF size
    std::memset (data + dataChunk + 4, 0xff, 4); // data size
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = runWith ({ input.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto output = temp / "streamed-pumped.wav";
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
    ASSERT_NE (reader, nullptr);
    // The header's bytes may count as a few frames of silence, no more.
    EXPECT_GE (reader->lengthInSamples, 4410);
    // 64 stereo frames of 24 bits are 384 bytes, ample for a WAV header counted as audio, yet far
    // below the hours the size field claims.
    EXPECT_LE (reader->lengthInSamples, 4410 + 64);
}

TEST (RenderTool, ReportsProgressOnlyForLongInputs)
{
    // The two lengths stand just below and just above the tool's threshold. If
    // render::progressThresholdSeconds changes, they must be moved so that they still lie on both
    // sides of it.
    for (const auto seconds : { 29, 31 })
    {
        TempFolder temp;
        // At this rate 31 seconds are only 31000 samples. What decides is the length in seconds,
        // not the number of samples.
        const auto sampleRate = 1000.0; // keeps a long file small
        writeWav (temp / "long.wav", makeTone (1, sampleRate, seconds * (int) sampleRate), sampleRate);

        const auto run = runWith ({ (temp / "long.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (run.err.contains ("100%"), seconds > render::progressThresholdSeconds) << run.err;
        EXPECT_TRUE (run.out.contains ("long-pumped.wav")) << run.out;
    }
}

TEST (RenderTool, HelpListsEveryParameter)
{
    const auto run = runWith ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.err.isEmpty());

    BrevantAudioProcessor processor;
    const auto lines = juce::StringArray::fromLines (run.out);

    for (auto* parameter : processor.getParameters())
    {
        // The cast is to a reference, so a parameter that is not a RangedAudioParameter throws and
        // fails the test instead of being skipped.
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
        // The space after the ID matters: without it the line for "FlushRateSync" would also count
        // as one for "FlushRate".
        const auto listed = std::any_of (lines.begin(), lines.end(), [&] (const juce::String& line) { return line.trim().startsWith (id + " "); });
        EXPECT_TRUE (listed) << id;
    }
}

//==============================================================================
// The host side, seen from a processor that records what it is told.

struct Recording
{
    struct Block
    {
        int numSamples = 0, numChannels = 0;
        double bpm = 0.0, ppq = 0.0;
        bool playing = false;
        float level = 0.0f, depth = 0.0f;
    };

    // Sample rate and maximum block size of every prepareToPlay call, in order, so a second
    // preparation shows as a second entry.
    std::vector<std::pair<double, int>> preparations;
    std::vector<Block> blocks;
    // Once set it stays set, so a single block ahead of the first preparation is enough to fail
    // the test.
    bool blockBeforePreparation = false;
};

// Stands in for the plug-in and leaves the audio as it is. The tests read what the tool told it
// from the Recording, which is still there when the processor is gone.
class RecordingProcessor final : public BareProcessor
{
public:
    static constexpr float levelAfterPreparation = 0.25f; // as a stored default preset would set it

    explicit RecordingProcessor (Recording& recordingToUse)
        : BareProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          recording (recordingToUse)
    {
        // addParameter takes ownership, so the raw pointers stay valid as long as the processor
        // does. The default of 0.5 differs from levelAfterPreparation, which shows whether the
        // preparation's value was kept.
        addParameter (level = new juce::AudioParameterFloat (juce::ParameterID { "Level", 1 }, "Level", 0.0f, 1.0f, 0.5f));
        // Uses the plug-in's own depth ID, so the demo's depth setting and a --set of it reach
        // this processor too.
        addParameter (depth = new juce::AudioParameterFloat (juce::ParameterID { Parameters::depthParam.toString(), 1 },
                                                             Parameters::depthParam.toString(), 0.0f, 1.0f, 0.5f));
    }

    // Accepts mono or stereo with input and output alike, so the tool can match the layout to the
    // file; the transport test checks that a mono file is processed as one channel.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto output = layouts.getMainOutputChannelSet();
        return (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo())
               && layouts.getMainInputChannelSet() == output;
    }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        recording.preparations.emplace_back (sampleRate, maximumBlockSize);
        // Imitates a stored default preset loaded on preparation. The call takes a normalised
        // value, which equals the plain one here because the range is 0 to 1.
        level->setValueNotifyingHost (levelAfterPreparation);
    }

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        recording.blockBeforePreparation |= recording.preparations.empty();
        Recording::Block block;
        block.numSamples = buffer.getNumSamples();
        // The channel count of the bus layout, not of the buffer: this shows whether the tool set
        // up the layout for the file.
        block.numChannels = getTotalNumOutputChannels();
        block.level = level->get();
        block.depth = depth->get();

        // Asked afresh in each block, as a plug-in does. Without a play head or a position the
        // block keeps a tempo of 0 and "not playing", which no case of the transport test accepts
        // as a tempo.
        if (auto* host = getPlayHead())
            if (const auto position = host->getPosition())
            {
                block.bpm = position->getBpm().orFallback (0.0);
                // A missing song position becomes -1, because 0 is a valid start and would hide
                // that the tool reported none.
                block.ppq = position->getPpqPosition().orFallback (-1.0);
                block.playing = position->getIsPlaying();
            }

        recording.blocks.push_back (block);
    }


private:
    Recording& recording;
    juce::AudioParameterFloat* level = nullptr;
    juce::AudioParameterFloat* depth = nullptr;
};

// Holds a reference to the test's Recording, so the Recording must outlive the factory and the
// processors it makes.
render::ProcessorFactory recorderFactory (Recording& recording)
{
    return [&recording] { return std::make_unique<RecordingProcessor> (recording); };
}

TEST (RenderToolHost, TransportAdvancesByEachBlockAsAHostWould)
{
    struct Case
    {
        juce::StringArray options;
        int numChannels, blockSize;
        double bpm, startPpq;
        bool playing;
    };

    const Case cases[] {
        { {}, 2, 512, 120.0, 0.0, true },
        { { "--block", "64", "--bpm", "93.5", "--start-ppq", "8.25" }, 1, 64, 93.5, 8.25, true },
        { { "--block", "100", "--stopped", "--start-ppq", "3" }, 2, 100, 120.0, 3.0, false },
    };
    const auto sampleRate = 44100.0;
    // Chosen to leave a short last block at each size: 512 gives 19 full blocks and 279 samples,
    // 64 gives 156 and 23, and 100 gives 100 and 7.
    const auto numSamples = 10007;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        TempFolder temp;
        writeWav (temp / "in.wav", makeTone (c.numChannels, sampleRate, numSamples), sampleRate);

        Recording recording;
        auto args = c.options;
        args.add ((temp / "in.wav").getFullPathName());
        const auto run = runWith (args, recorderFactory (recording));
        ASSERT_EQ (run.exitCode, 0) << run.err;

        ASSERT_EQ (recording.preparations.size(), 1u);
        // The processor is prepared with the full block size, although the last block is shorter.
        EXPECT_EQ (recording.preparations[0], std::make_pair (sampleRate, c.blockSize));
        EXPECT_FALSE (recording.blockBeforePreparation);

        // Division rounded up: (10007 + 511) / 512 = 20 blocks.
        const auto expectedBlocks = (numSamples + c.blockSize - 1) / c.blockSize;
        ASSERT_EQ ((int) recording.blocks.size(), expectedBlocks);

        int samplesBefore = 0;

        for (const auto& block : recording.blocks)
        {
            EXPECT_EQ (block.numSamples, juce::jmin (c.blockSize, numSamples - samplesBefore));
            EXPECT_EQ (block.numChannels, c.numChannels);
            EXPECT_EQ (block.bpm, c.bpm);
            EXPECT_EQ (block.playing, c.playing);
            // Worked out from all samples before the block and not by adding up steps, so drift in
            // the tool would show. At 93.5 bpm from 8.25 the second block of 64 starts at 8.25 +
            // 64 * 93.5 / 2646000, about 8.25226. While stopped, the position stays at the start.
            const auto expectedPpq = c.playing ? c.startPpq + samplesBefore * c.bpm / (60.0 * sampleRate) : c.startPpq;
            EXPECT_NEAR (block.ppq, expectedPpq, 1.0e-9);
            samplesBefore += block.numSamples;
        }

        EXPECT_EQ (samplesBefore, numSamples);
    }
}

// The processor's first preparation may load the user's default preset; the command
// line must win over it, and leave alone what it does not mention.
TEST (RenderToolHost, SettingsAreAppliedAfterPreparation)
{
    struct Case
    {
        juce::StringArray options;
        float expectedLevel;
    };

    // Without options the value set during preparation must survive. The other rows overrule it,
    // and the last checks that the later of two settings wins even when it is the range's lower
    // end.
    const Case cases[] {
        { {}, RecordingProcessor::levelAfterPreparation },
        { { "--set", "Level=0.75" }, 0.75f },
        { { "--set", "Level=1", "--set", "Level=0" }, 0.0f },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        writeWav (temp / "in.wav", makeTone (2, 44100.0, 1000));

        Recording recording;
        auto args = c.options;
        args.add ((temp / "in.wav").getFullPathName());
        ASSERT_EQ (runWith (args, recorderFactory (recording)).exitCode, 0);
        ASSERT_FALSE (recording.blocks.empty());

        // Checks the first block as well, so the settings must be in place before any audio is
        // processed. The values used are exact in binary, which allows a plain comparison.
        for (const auto& block : recording.blocks)
            EXPECT_EQ (block.level, c.expectedLevel) << c.options.joinIntoString (" ");
    }
}

//==============================================================================
// The built-in demo.

TEST (RenderToolDemo, WritesTheDryLoopAndThePumpedLoop)
{
    TempFolder temp;
    const auto folder = temp / "demo"; // does not exist yet

    // An output folder without an input file is what selects the demo.
    const auto run = runWith ({ "--out-dir", folder.getFullPathName(), "--block", "256" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains (render::demoPumpedName)) << run.out;

    juce::StringArray expectedContents { "demo", "demo/" + render::demoDryName, "demo/" + render::demoPumpedName };
    expectedContents.sort (false);
    EXPECT_EQ (temp.contents(), expectedContents);

    const auto dry = readAudio (folder.getChildFile (render::demoDryName));
    const auto pumped = readAudio (folder.getChildFile (render::demoPumpedName));
    ASSERT_TRUE (dry && pumped);

    // Samples per beat, rounded to a whole number. The loop's length is checked as a multiple of
    // it, so it must be rounded per beat and not once for the whole loop.
    const auto beatLength = juce::roundToInt (render::demo::sampleRate * 60.0 / render::demo::bpm);

    // The optionals were asserted to be filled just before; the pointers avoid copying the audio
    // into the list.
    for (const auto* audio : { &*dry, &*pumped })
    {
        EXPECT_EQ (audio->formatName, juce::WavAudioFormat().getFormatName());
        EXPECT_EQ (audio->bitsPerSample, 24);
        EXPECT_EQ (audio->sampleRate, render::demo::sampleRate);
        EXPECT_EQ (audio->samples.getNumChannels(), 2);
        EXPECT_EQ (audio->samples.getNumSamples(), render::demo::numBeats * beatLength);
        EXPECT_TRUE (bufferchecks::allFinite (audio->samples));
    }

    // Loud enough to hear, with room left below full scale.
    const auto peak = dry->samples.getMagnitude (0, dry->samples.getNumSamples());
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (peak, 0.9f);
}

// Two loops built one after the other must agree exactly, so any noise in the loop has to start
// from the same state on each call.
TEST (RenderToolDemo, LoopIsTheSameEveryTime)
{
    const auto first = render::demo::createLoop();
    const auto second = render::demo::createLoop();
    ASSERT_EQ (first.getNumSamples(), second.getNumSamples());
    EXPECT_EQ (largestDifference (first, second), 0.0f);
}

TEST (RenderToolDemo, OwnSettingsGiveWayToTheCommandLine)
{
    // Looks the depth up in the demo's own settings, so the test follows when that value is
    // retuned. The -1 for a missing entry fails the check below.
    const auto demoDepth = [] {
        for (const auto& setting : render::demo::settings())
            if (setting.id == Parameters::depthParam.toString())
                return (float) setting.value;

        return -1.0f;
    }();
    // 0.5 is also the default depth of RecordingProcessor. A demo depth above it makes a setting
    // that never arrived visible.
    ASSERT_GT (demoDepth, 0.5f) << "the demo should dip deeper than the default";

    struct Case
    {
        juce::StringArray options;
        float expectedDepth;
    };

    const Case cases[] { { {}, demoDepth }, { { "--set", Parameters::depthParam.toString() + "=0.3" }, 0.3f } };

    for (const auto& c : cases)
    {
        TempFolder temp;
        Recording recording;
        auto args = c.options;
        args.addArray ({ "--out-dir", temp.folder.getFullPathName() });
        ASSERT_EQ (runWith (args, recorderFactory (recording)).exitCode, 0);
        ASSERT_FALSE (recording.blocks.empty());
        // No --bpm is given here, so the tempo the processor sees must be the demo's own.
        EXPECT_EQ (recording.blocks.front().bpm, render::demo::bpm);
        EXPECT_FLOAT_EQ (recording.blocks.front().depth, c.expectedDepth);
    }
}
} // namespace

//==============================================================================
// End to end: with the real processor, the tempo-locked pump follows the transport the
// tool reports. A steady tone makes the gain curve visible in the output level.

TEST (RenderToolWithPump, DipsFollowTheReportedTransport)
{
    struct Case
    {
        juce::StringArray options;
        double bpm, startPpq;
        bool pumps;
        // Length of one pump cycle in beats. A triplet is two thirds of the one-beat cycle, and a
        // dotted 1/8 is 0.5 * 1.5 = 0.75.
        double cycleBeats = 1.0;
    };

    const Case cases[] {
        { { "--bpm", "128" }, 128.0, 0.0, true },
        { { "--bpm", "90" }, 90.0, 0.0, true },
        { { "--bpm", "128", "--start-ppq", "0.5" }, 128.0, 0.5, true },
        { { "--bpm", "128", "--stopped" }, 128.0, 0.0, false },
        // The free clock pumps with the transport stopped; choices by name or by index.
        { { "--bpm", "128", "--stopped", "--set", "FlushClock=Free" }, 128.0, 0.0, true },
        { { "--bpm", "100", "--stopped", "--set", "FlushClock=2" }, 100.0, 0.0, true },
        { { "--bpm", "120", "--set", "FlushNoteFeel=triplet" }, 120.0, 0.0, true, 2.0 / 3.0 },
        { { "--bpm", "120", "--set", "TimeRateSync=1/8", "--set", "FlushNoteFeel=Dotted" }, 120.0, 0.0, true, 0.75 },
    };
    const auto sampleRate = 48000.0;
    // Four seconds. The first is left out of the measurements, and at the slowest tempo, 90 bpm,
    // four complete beats can still be checked after it.
    const auto numSamples = 4 * (int) sampleRate;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        TempFolder temp;
        juce::AudioBuffer<float> tone (1, numSamples);

        for (int i = 0; i < numSamples; ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));

        writeWav (temp / "tone.wav", tone, sampleRate);

        auto args = c.options;
        args.addArray ({ "--set", Parameters::depthParam.toString() + "=0.8", (temp / "tone.wav").getFullPathName() });
        ASSERT_EQ (runWith (args).exitCode, 0);

        const auto output = readAudio (temp / "tone-pumped.wav");
        ASSERT_TRUE (output.has_value());
        const auto& pumped = output->samples;

        const auto beat = sampleRate * 60.0 / c.bpm;
        // An eighth of a beat: at 120 bpm a beat is 24000 samples and the window 3000, or 62.5 ms.
        // That spans many periods of the 1 kHz tone, so the RMS follows the gain and not the
        // waveform.
        const auto window = juce::roundToInt (beat / 8.0);
        int beatsChecked = 0;

        // Cycles after the first second, when the depth has settled.
        for (auto k = std::ceil ((c.startPpq + c.bpm / 60.0) / c.cycleBeats) * c.cycleBeats; ; k += c.cycleBeats)
        {
            // `k` is a song position in beats and a multiple of the cycle length, beginning with
            // the first one at least a second into the file. At 128 bpm from 0.5 that is beat 3,
            // since 0.5 + 2.13 is rounded up, and it lies (3 - 0.5) * 22500 = 56250 samples in.
            const auto beatStart = (k - c.startPpq) * beat; // where the song position crosses a cycle's start
            // Centred on the cycle's start, half the window before it and half after.
            const auto dipStart = juce::roundToInt (beatStart) - window / 2;
            // Three tenths into the cycle, where the level has come back up enough to compare with
            // the dip. It scales with the cycle, so shorter triplet cycles are measured at the
            // same phase.
            const auto riseStart = juce::roundToInt (beatStart + 0.3 * c.cycleBeats * beat);

            // The loop has no end condition of its own; it stops at the first cycle whose later
            // window would run past the file.
            if (riseStart + window > numSamples)
                break;

            const auto dip = rms (pumped, dipStart, window);
            const auto crest = rms (pumped, riseStart, window);

            // A pumping case needs the dip at less than half the level of the later window. A
            // stopped one must hold the two within 0.5 dB, so a pump that runs on regardless
            // fails.
            if (c.pumps)
                EXPECT_LT (juce::Decibels::gainToDecibels (dip / crest), -6.0) << "beat " << k;
            else
                EXPECT_NEAR (juce::Decibels::gainToDecibels (dip / crest), 0.0, 0.5) << "beat " << k;

            ++beatsChecked;
        }

        // Without this a loop that broke off at once would pass with nothing measured.
        EXPECT_GE (beatsChecked, 3);
    }
}

// The side-chain and MIDI files reach the processor at their times: on the side-chain's
// kicks and on the notes' beats the pump dips, elsewhere it rests.
TEST (RenderToolWithPump, SideChainAndMidiFilesTriggerTheirCycles)
{
    const auto sampleRate = 48000.0;
    const auto numSamples = 3 * (int) sampleRate;
    // The first kick comes after one second, when the depth has settled, and the gaps of 0.7 s
    // leave time for the cycle to finish and the level to rest in between.
    const std::vector<double> kickSeconds { 1.2, 1.9, 2.6 };
    const std::vector<double> noteBeats { 2.5, 4.0, 5.25 }; // at 120 bpm: 1.25, 2.0 and 2.625 s

    TempFolder temp;
    juce::AudioBuffer<float> tone (1, numSamples), kicks (1, numSamples);
    // A new AudioBuffer does not have defined contents, and the kicks fill only parts of it.
    kicks.clear();

    for (int i = 0; i < numSamples; ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));

    for (const auto start : kickSeconds)
        for (int i = 0; i < (int) (0.2 * sampleRate); ++i)
        {
            // Time since this kick's start, so each one is the same 60 Hz burst, decaying by a
            // factor of e every 0.1 s. The last runs from 2.6 to 2.8 s and stays inside the
            // three-second buffer.
            const auto t = i / sampleRate;
            kicks.setSample (0, (int) (start * sampleRate) + i, 0.7f * (float) (std::exp (-t / 0.1) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * t)));
        }

    writeWav (temp / "tone.wav", tone, sampleRate);
    writeWav (temp / "kicks.wav", kicks, sampleRate);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (960);
    juce::MidiMessageSequence track;

    for (const auto beat : noteBeats)
    {
        // Times in the sequence are in ticks, and a beat is 960 of them: beat 2.5 stands at tick
        // 2400. The file holds no tempo, so the seconds follow from the --bpm 120 given below.
        track.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), beat * 960.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 36), beat * 960.0 + 100.0);
    }

    midiFile.addTrack (track);
    {
        // The enclosing braces close the stream, so the whole file is on disk before the tool
        // reads it.
        juce::FileOutputStream stream (temp / "notes.mid");
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

    struct Case
    {
        juce::StringArray options;
        std::vector<double> expectedSeconds;
        double detectionSeconds = 0.0; // a sub kick is found a few milliseconds in
    };

    std::vector<double> noteSeconds;

    for (const auto beat : noteBeats)
        noteSeconds.push_back (beat * 0.5);

    // The last row selects the MIDI trigger but gives no file: no dips are expected, and only the
    // resting level is checked.
    const Case cases[] {
        { { "--set", "FlushTrigger=Side-chain", "--sidechain", (temp / "kicks.wav").getFullPathName() }, kickSeconds, 0.004 },
        { { "--set", "FlushTrigger=MIDI", "--midi", (temp / "notes.mid").getFullPathName() }, noteSeconds },
        { { "--set", "FlushTrigger=MIDI" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        auto args = c.options;
        // An eighth note at 120 bpm is 0.25 s, so a cycle started at 1.9 s is over by 2.15 s. That
        // keeps the resting points and the stretch ahead of each trigger outside the cycles.
        args.addArray ({ "--bpm", "120", "--set", "FlushDepth=0.8", "--set", "TimeRateSync=1/8", (temp / "tone.wav").getFullPathName(),
                         (temp / "out.wav").getFullPathName() });
        const auto run = runWith (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto output = readAudio (temp / "out.wav");
        ASSERT_TRUE (output.has_value());

        // Output relative to the dry tone over the same stretch, so 1.0 means unity gain whatever
        // the tone's level. The shortest stretch used, 4 ms, is about four periods of the tone.
        auto level = [&] (double fromSeconds, double toSeconds) {
            const auto from = (int) (fromSeconds * sampleRate), length = (int) ((toSeconds - fromSeconds) * sampleRate);
            return rms (output->samples, from, length) / rms (tone, from, length);
        };

        for (const auto at : c.expectedSeconds)
        {
            // Ends 5 ms ahead of the trigger, so the level must still be at rest right up to it; a
            // dip that starts early fails here.
            EXPECT_GT (level (at - 0.03, at - 0.005), 0.9) << "before " << at;
            // Measured 2 to 6 ms after the trigger is due, plus the detection time. For the kick
            // at 1.2 s that is 1.206 to 1.210 s, so a dip that arrives clearly late fails.
            EXPECT_LT (level (at + c.detectionSeconds + 0.002, at + c.detectionSeconds + 0.006), 0.35) << "dip at " << at;
        }

        // Away from every trigger it rests at unity.
        for (const auto at : { 1.05, 1.6, 2.35 })
            EXPECT_GT (level (at, at + 0.05), 0.9) << "rest at " << at;
    }
}
