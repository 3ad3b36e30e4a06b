// plindo2-render --align: the offset of a file's kicks against the beats, printed as
// FlushOffset takes it, and a refusal where there is nothing to measure.

#include "DrumPattern.h"

#include "render/Render.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// A folder of its own for each test, inside the run's scratch folder, removed afterwards.
struct TempFolder
{
    TempFolder()
        : where (parent().getChildFile ("render-align-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        where.createDirectory();
    }

    ~TempFolder() { where.deleteRecursively(); }

    static juce::File parent()
    {
        const auto scratch = juce::SystemStats::getEnvironmentVariable ("PLINDO2_TEST_SCRATCH", {});
        return scratch.isNotEmpty() ? juce::File (scratch) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    juce::File file (const juce::String& name) const { return where.getChildFile (name); }
    const juce::File& folder() const { return where; }

    juce::File where;
};

struct Run
{
    int exitCode = -1;
    juce::String out, err;
};

Run runTool (const juce::StringArray& args)
{
    juce::MemoryOutputStream out, err;
    Run run;
    run.exitCode = render::runRender (args, out, err);
    run.out = out.toString();
    run.err = err.toString();
    return run;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// A kick track whose kicks (on the beats, and a few off them as a break has) all sit
// `shiftMs` from where they belong; with `mix`, the pattern's snare and bass around them.
juce::AudioBuffer<float> mixWithKicksOff (double shiftMs, bool withKicks = true, double bpm = 120.0, bool mix = false)
{
    drumpattern::Pattern pattern;
    pattern.bpm = bpm;
    pattern.withKicks = withKicks;

    if (! mix)
    {
        pattern.snareBeats.clear();
        pattern.bass.clear();
    }

    pattern.kickBeats = { 1.0, 2.0, 3.0, 4.0, 5.5, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.5, 14.0, 15.0 };

    for (auto& beat : pattern.kickBeats)
        beat += shiftMs * bpm / 60000.0;

    return pattern.render();
}

// The number at the start of what the tool printed: "+12.0 ms, spread ...".
double printedOffset (const juce::String& out)
{
    return out.upToFirstOccurrenceOf (" ms", false, false).getDoubleValue();
}
} // namespace

TEST (RenderToolAlign, PrintsTheOffsetOfTheFilesKicks)
{
    TempFolder temp;

    struct Case
    {
        double shiftMs, bpm, startPpq;
        const char* sign;
    };

    // A file that starts at another song position than 0 is measured against the beats of
    // that position: half a beat in, every kick is measured half a beat further on.
    for (const auto& c : { Case { 12.0, 120.0, 0.0, "+" }, Case { -7.0, 120.0, 0.0, "-" }, Case { 12.0, 96.0, 0.0, "+" },
                           Case { 12.0, 120.0, 32.0, "+" } })
    {
        SCOPED_TRACE (juce::String (c.shiftMs) + " ms at " + juce::String (c.bpm) + " bpm from " + juce::String (c.startPpq));
        const auto file = temp.file ("mix.wav");
        file.deleteFile();
        writeWav (file, mixWithKicksOff (c.shiftMs, true, c.bpm), 48000.0);

        const auto run = runTool ({ "--align", "--bpm", juce::String (c.bpm), "--start-ppq", juce::String (c.startPpq), file.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.startsWith (c.sign)) << run.out;
        EXPECT_NEAR (printedOffset (run.out), c.shiftMs, 0.5) << run.out;
        EXPECT_TRUE (run.out.contains ("spread")) << run.out;
    }

    // Nothing but the measured file, and no rendered output beside it.
    EXPECT_EQ (temp.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (RenderToolAlign, ASideChainFileIsMeasuredInsteadOfInput)
{
    TempFolder temp;
    const auto input = temp.file ("mix.wav"), sideChain = temp.file ("kicks.wav");
    writeWav (input, mixWithKicksOff (12.0, true, 120.0, true), 48000.0);
    writeWav (sideChain, mixWithKicksOff (-5.0), 48000.0);

    const auto run = runTool ({ "--align", "--sidechain", sideChain.getFullPathName(), input.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NEAR (printedOffset (run.out), -5.0, 0.5) << run.out;
}

TEST (RenderToolAlign, AFileWithoutKicksIsRefused)
{
    TempFolder temp;
    const auto file = temp.file ("no kicks.wav");
    writeWav (file, mixWithKicksOff (0.0, false, 120.0, true), 48000.0);

    // At a threshold a kick must clear, the snare, hats and bass give nothing to measure;
    // silence neither.
    const auto run = runTool ({ "--align", file.getFullPathName() });
    EXPECT_EQ (run.exitCode, render::unmeasured);
    EXPECT_TRUE (run.out.isEmpty()) << run.out;
    EXPECT_TRUE (run.err.contains ("kicks")) << run.err;

    juce::AudioBuffer<float> silence (1, 48000);
    silence.clear();
    const auto quiet = temp.file ("silence.wav");
    writeWav (quiet, silence, 48000.0);
    EXPECT_EQ (runTool ({ "--align", quiet.getFullPathName() }).exitCode, render::unmeasured);

    // Without a file there is nothing to listen to at all.
    const auto bare = runTool ({ "--align" });
    EXPECT_EQ (bare.exitCode, render::badUsage);
    EXPECT_TRUE (bare.err.contains ("--align needs INPUT")) << bare.err;
}
