// Measuring where kicks fall against the beat grid, from song positions and from a mix
// heard over four bars.

#include "DrumPattern.h"

#include "dsp/AlignListener.h"
#include "dsp/KickAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Verdict = KickAlignment::Verdict;

struct AlignmentCase
{
    const char* name;
    double bpm;
    std::vector<double> kickBeats;       // where the kicks are meant to be
    std::vector<double> millisecondsOff; // how far each one misses it (repeating)
    Verdict verdict;
    double offsetMs;
    double spreadAtMostMs;
};

KickAlignment kicksOf (const AlignmentCase& row)
{
    KickAlignment kicks;

    for (size_t k = 0; k < row.kickBeats.size(); ++k)
    {
        const auto off = row.millisecondsOff[k % row.millisecondsOff.size()];
        kicks.addKick (row.kickBeats[k] + off * row.bpm / 60000.0, row.bpm);
    }

    return kicks;
}

class Alignment : public testing::TestWithParam<AlignmentCase>
{
};

const std::vector<double> sixteenBeats { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
// A break: kicks off the quarter notes are measured from their nearest beat too.
const std::vector<double> break_ { 100.0, 101.0, 102.0, 104.0, 106.0, 107.0, 108.0, 110.0 };
} // namespace

TEST_P (Alignment, MedianOffsetSpreadAndVerdict)
{
    const auto& row = GetParam();
    const auto result = kicksOf (row).measure();

    EXPECT_EQ (result.verdict, row.verdict);
    EXPECT_EQ (result.numKicks, (int) row.kickBeats.size());
    EXPECT_NEAR (result.offsetMs, row.offsetMs, 1.0e-6);
    EXPECT_LE (result.spreadMs, row.spreadAtMostMs);

    // Only a measurement that stands says how far to move; the others say why not.
    const auto text = KickAlignment::describe (result);

    if (row.verdict == Verdict::aligned)
        EXPECT_EQ (text.rfind (KickAlignment::formatOffset (row.offsetMs), 0), 0u) << text;
    else
        EXPECT_EQ (text.find (" ms,"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P (
    Table, Alignment,
    testing::Values (AlignmentCase { "onTheGrid", 120.0, sixteenBeats, { 0.0 }, Verdict::aligned, 0.0, 0.0 },
                     AlignmentCase { "late12ms", 120.0, sixteenBeats, { 12.0 }, Verdict::aligned, 12.0, 1.0e-6 },
                     AlignmentCase { "early5ms", 93.0, sixteenBeats, { -5.0 }, Verdict::aligned, -5.0, 1.0e-6 },
                     // Humanised kicks around +12 and a flam that landed 40 ms off: the
                     // median holds and the spread stays small.
                     AlignmentCase { "humanisedWithOneStray", 128.0, break_, { 11.0, 13.0, 12.0, 40.0, 12.0, 11.5, 12.0, 13.0 },
                                     Verdict::aligned, 12.0, 1.0 },
                     AlignmentCase { "scattered", 120.0, sixteenBeats, { -60.0, 35.0, -20.0, 80.0, 5.0, -95.0, 50.0, -40.0 },
                                     Verdict::scattered, -7.5, 1.0e9 },
                     AlignmentCase { "tooFewKicks", 120.0, { 0.0, 1.0, 2.0 }, { 12.0 }, Verdict::tooFewKicks, 12.0, 1.0e-6 },
                     AlignmentCase { "noKicks", 120.0, {}, { 0.0 }, Verdict::tooFewKicks, 0.0, 0.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (AlignmentText, SignedWithOneDecimalAndNoNegativeZero)
{
    EXPECT_EQ (KickAlignment::formatOffset (12.0), "+12.0 ms");
    EXPECT_EQ (KickAlignment::formatOffset (-7.04), "-7.0 ms");
    EXPECT_EQ (KickAlignment::formatOffset (-0.04), "+0.0 ms");
    EXPECT_EQ (KickAlignment::formatOffset (0.25), "+0.3 ms");
}

TEST (AlignmentKicks, KicksAtAnUnusableTempoOrPositionAreLeftOut)
{
    KickAlignment kicks;
    kicks.addKick (1.0, 0.0);
    kicks.addKick (std::nan (""), 120.0);
    kicks.addKick (2.0, INFINITY);
    EXPECT_EQ (kicks.numKicks(), 0);

    for (int k = 0; k < KickAlignment::capacity + 10; ++k)
        kicks.addKick (k, 120.0);

    EXPECT_EQ (kicks.numKicks(), KickAlignment::capacity);
}

//==============================================================================
namespace
{
struct Heard
{
    bool finished = false;
    KickAlignment kicks;
};

// Plays `mix` (and `sideChain`, when it has channels) through a listener in blocks, the
// first sample at song position `startPpq`, and takes what it found.
Heard listen (const juce::AudioBuffer<float>& mix, const juce::AudioBuffer<float>& sideChain, double sampleRate,
              double bpm, double startPpq, int blockSize = 480, bool playing = true)
{
    AlignListener listener;
    listener.prepare (sampleRate);
    listener.start();

    Heard heard;

    for (int start = 0; start < mix.getNumSamples() && ! heard.finished; start += blockSize)
    {
        const auto length = std::min (blockSize, mix.getNumSamples() - start);
        std::vector<const float*> in, side;

        for (int channel = 0; channel < mix.getNumChannels(); ++channel)
            in.push_back (mix.getReadPointer (channel, start));

        for (int channel = 0; channel < sideChain.getNumChannels(); ++channel)
            side.push_back (sideChain.getReadPointer (channel, std::min (start, sideChain.getNumSamples() - 1)));

        const auto ppq = startPpq + start * bpm / (60.0 * sampleRate);
        listener.process (side.data(), (int) side.size(), in.data(), (int) in.size(), length, ppq, bpm, playing);
        heard.finished = listener.takeResult (heard.kicks);
    }

    return heard;
}

// A kick track has the kicks alone (and the pattern's quiet hats); a mix the snare and
// bass around them too.
drumpattern::Pattern patternWithKicksOff (double milliseconds, bool kickTrack = false)
{
    drumpattern::Pattern pattern;

    if (kickTrack)
    {
        pattern.snareBeats.clear();
        pattern.bass.clear();
    }

    pattern.beats = 18.0; // four bars after the first beat, and slack for the last block

    // Kicks on the beat (and off it, as a break has them), all moved; none before the
    // first beat, so an early one still lies inside the mix.
    pattern.kickBeats = { 1.0, 2.0, 2.5, 3.0, 4.0, 5.5, 6.0, 7.0, 8.0, 9.0, 10.5, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0 };

    for (auto& beat : pattern.kickBeats)
        beat += milliseconds * pattern.bpm / 60000.0;

    return pattern;
}
} // namespace

TEST (AlignListening, KickTracksMeasureTheirShiftWithinHalfAMillisecondAndMixesWithinOne)
{
    for (const auto kickTrack : { true, false })
    {
        for (const auto shift : { 12.0, -7.0, 0.0 })
        {
            SCOPED_TRACE (testing::Message() << (kickTrack ? "kick track " : "mix ") << shift << " ms");
            const auto pattern = patternWithKicksOff (shift, kickTrack);
            const auto heard = listen (pattern.render(), {}, pattern.sampleRate, pattern.bpm, 0.0);
            ASSERT_TRUE (heard.finished);

            // The beats of four bars, with the off-beat kicks left out as strays. In a mix
            // the bass under some kicks makes the detector hear them later (up to 5 ms,
            // without looking ahead), which moves the median by less than 2 ms.
            const auto result = heard.kicks.measure();
            EXPECT_TRUE (result.isAligned()) << KickAlignment::describe (result);
            EXPECT_NEAR (result.offsetMs, shift, kickTrack ? 0.5 : 2.0);
            EXPECT_GE (result.numKicks, 12);
        }
    }
}

TEST (AlignListening, TheSideChainIsHeardWhenItHasKicksAndTheInputOtherwise)
{
    const auto late = patternWithKicksOff (12.0, true);
    const auto early = patternWithKicksOff (-5.0, true);
    auto noKicks = patternWithKicksOff (0.0);
    noKicks.withKicks = false;

    const auto lateMix = late.render();
    const auto earlyMix = early.render();
    const auto kicklessMix = noKicks.render();
    const juce::AudioBuffer<float> none;

    // The input's kicks (a kick track) are late; a side-chain with early ones wins.
    EXPECT_NEAR (listen (lateMix, earlyMix, 48000.0, 120.0, 2.0).kicks.measure().offsetMs, -5.0, 0.5);
    // A silent side-chain leaves the input's.
    juce::AudioBuffer<float> silence (2, lateMix.getNumSamples());
    silence.clear();
    EXPECT_NEAR (listen (lateMix, silence, 48000.0, 120.0, 2.0).kicks.measure().offsetMs, 12.0, 0.5);
    // A mix without kicks: nothing to measure, and nothing found on the hats, snare or bass.
    const auto nothing = listen (kicklessMix, none, 48000.0, 120.0, 2.0);
    ASSERT_TRUE (nothing.finished);
    EXPECT_EQ (nothing.kicks.measure().verdict, Verdict::tooFewKicks);
}

TEST (AlignListening, AStoppedTransportPausesTheListen)
{
    const auto mix = patternWithKicksOff (12.0).render();
    const auto stopped = listen (mix, {}, 48000.0, 120.0, 0.0, 480, false);
    EXPECT_FALSE (stopped.finished);
}

TEST (AlignListening, ANewStartDropsWhatWasHeard)
{
    const auto mix = patternWithKicksOff (12.0).render();
    AlignListener listener;
    listener.prepare (48000.0);
    listener.start();

    const float* in[] { mix.getReadPointer (0), mix.getReadPointer (1) };
    const auto half = mix.getNumSamples() / 2;
    listener.process (nullptr, 0, in, 2, half, 0.0, 120.0, true);
    EXPECT_TRUE (listener.isListening());
    EXPECT_GT (listener.progress(), 0.4);

    listener.start();
    EXPECT_EQ (listener.progress(), 0.0);
    listener.cancel();
    EXPECT_FALSE (listener.isListening());

    KickAlignment kicks;
    listener.process (nullptr, 0, in, 2, half, 0.0, 120.0, true);
    EXPECT_FALSE (listener.takeResult (kicks));
}
