// Note feels, the time offset and the clock modes of the synchronised pump, measured on
// the gains it writes.

#include "ProcessorTestSupport.h"
#include "PumpTestSupport.h"
#include "support/PumpGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using pumptest::PumpHost;

namespace
{
enum Feel
{
    straight,
    dotted,
    triplet
};

enum Clock
{
    song,
    restart,
    freeClock
};

constexpr int blockSize = 512;

void useNote (PumpHost& host, int noteIndex, int feel = straight)
{
    host.set (Parameters::syncOnParam, 1.0f);
    host.set (Parameters::timeParamSync, (float) noteIndex);
    host.set (Parameters::noteFeelParam, (float) feel);
}

// The gains of the next `numSamples`, in blocks of `size`, with `beforeBlock` called with
// the first sample of each block.
std::vector<float> gainsOf (PumpHost& host, int numSamples, int size = blockSize, const std::function<void (int)>& beforeBlock = {})
{
    std::vector<float> gains;

    for (int done = 0; done < numSamples; done += size)
    {
        const auto length = std::min (size, numSamples - done);

        if (beforeBlock)
            beforeBlock (done);

        host.run (length);
        const auto last = host.lastHistory (length);
        gains.insert (gains.end(), last.begin(), last.end());
    }

    return gains;
}

float largestStep (const std::vector<float>& gains, size_t from = 0, size_t to = SIZE_MAX)
{
    auto largest = 0.0f;

    for (auto i = std::max<size_t> (from, 1); i < std::min (to, gains.size()); ++i)
        largest = std::max (largest, std::abs (gains[i] - gains[i - 1]));

    return largest;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    auto largest = 0.0f;

    for (auto i = from; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));

    return largest;
}

// The delay in samples, within `radius` of `guess`, that best lines `moved` up with
// `reference`: moved[i] ~ reference[i - delay].
int delayBetween (const std::vector<float>& reference, const std::vector<float>& moved, int guess, int radius, size_t from)
{
    auto best = 0;
    auto bestError = std::numeric_limits<double>::max();

    for (int delay = guess - radius; delay <= guess + radius; ++delay)
    {
        auto error = 0.0;

        for (auto i = from; i < moved.size(); ++i)
        {
            const auto j = (long) i - delay;

            if (j >= 0 && j < (long) reference.size())
                error += std::abs ((double) moved[i] - (double) reference[(size_t) j]);
        }

        if (error < bestError)
        {
            bestError = error;
            best = delay;
        }
    }

    return best;
}
} // namespace

TEST (Groove, CycleLastsTheNoteValueTimesItsFeelAtEveryTempo)
{
    constexpr double sampleRate = 12000.0; // long cycles stay short in samples
    const double multipliers[] { 1.0, 1.5, 2.0 / 3.0 };

    for (const auto bpm : { 90.0, 120.0, 174.0 })
    {
        for (int note = 0; note < (int) Parameters::choices.size(); ++note)
        {
            for (int feel = straight; feel <= triplet; ++feel)
            {
                const auto beats = Config::stepDivisionMultiplier[(size_t) note] * multipliers[feel];
                const auto expectedSeconds = beats * 60.0 / bpm;
                SCOPED_TRACE (Parameters::choices[note] + " " + Parameters::noteFeels[feel] + " at " + juce::String (bpm) + " bpm");

                PumpHost host;
                host.bpm = bpm;
                host.prepare (sampleRate, blockSize);
                useNote (host, note, feel);
                host.set (Parameters::depthParam, 0.8f);

                const auto settle = (int) (1.2 * sampleRate);
                const auto numSamples = settle + (int) (3.6 * expectedSeconds * sampleRate) + blockSize;
                const auto gains = gainsOf (host, numSamples);
                const std::vector<double> level (gains.begin() + settle, gains.end());
                const auto measured = pumpgain::measureDips (level, sampleRate, 1.0);

                ASSERT_GE (measured.numDips, 3);
                EXPECT_NEAR (measured.periodSeconds, expectedSeconds, 1.01 / sampleRate);
                EXPECT_EQ (host.lfo().period, (int) (sampleRate * 60.0 * beats / bpm));
            }
        }
    }
}

TEST (Groove, CyclePhaseIsTheSongPositionOverTheCycleLength)
{
    struct Case
    {
        int note, feel;
        double songPosition, expectedPhase;
    };

    const Case cases[] = {
        { 3, dotted, 12.0, 0.0 },          // a dotted quarter meets the bar every third bar of 4/4
        { 3, dotted, 4.0, 2.0 / 3.0 },
        { 3, dotted, 13.125, 0.75 },
        { 2, dotted, 0.375, 0.5 },         // a dotted eighth is 0.75 beat
        { 3, triplet, 1.0, 0.5 },          // a triplet quarter is 2/3 beat
        { 3, triplet, 2.0, 0.0 },
        { 5, triplet, 4.0, 0.5 },          // a triplet whole is 8/3 beats
        { 1, triplet, 0.5, 0.0 },          // a triplet sixteenth is 1/6 beat
        { 8, dotted, 50.0, 50.0 / 48.0 - 1.0 },
        { 3, straight, 10000.25, 0.25 },   // exact far into a long song
        { 0, straight, 100000.0625, 0.5 },
        { 3, straight, -0.25, 0.75 },      // a count-in runs on the same grid
    };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (48000.0, blockSize);
        useNote (host, c.note, c.feel);
        host.ppqPosition = c.songPosition;
        host.run (1);

        // The position after one sample, back one sample, as a fraction of the cycle.
        const auto beats = Config::stepDivisionMultiplier[(size_t) c.note] * Config::noteFeelMultiplier[(size_t) c.feel];
        const auto wrapAt = beats > 1.0 ? host.lfo().period : (int) ((float) host.lfo().period * (float) beats);
        const auto stepPerSample = beats > 1.0 ? 1.0 : beats;
        auto phase = ((double) host.lfo().position - stepPerSample) / wrapAt;
        phase -= std::floor (phase);
        const auto distance = std::min (std::abs (phase - c.expectedPhase), 1.0 - std::abs (phase - c.expectedPhase));
        EXPECT_LT (distance, 2.0 / wrapAt) << Parameters::choices[c.note] << " " << Parameters::noteFeels[c.feel] << " at "
                                           << c.songPosition << ": phase " << phase;
    }
}

TEST (Groove, OffsetMovesTheDipAgainstTheBeatInBothModes)
{
    constexpr double sampleRate = 48000.0;

    struct Case
    {
        bool synchronised;
        float offsetMs;
    };

    const Case cases[] = {
        { true, 12.0f }, { true, -12.0f }, { true, 100.0f }, { true, -100.0f }, { true, 37.5f }, { true, -0.1f },
        { false, 12.0f }, { false, -25.3f }, { false, 100.0f }, { false, -100.0f },
    };

    auto render = [] (bool synchronised, float offsetMs) {
        PumpHost host;
        host.prepare (sampleRate, blockSize);

        if (synchronised)
            useNote (host, 3);
        else
            host.set (Parameters::syncOnParam, 0.0f), host.set (Parameters::rateParam, 2.0f);

        host.set (Parameters::depthParam, 0.9f);
        host.set (Parameters::offsetParam, offsetMs);
        return gainsOf (host, (int) (3.0 * sampleRate));
    };

    const auto from = (size_t) (1.5 * sampleRate);

    for (const auto synchronised : { true, false })
    {
        const auto reference = render (synchronised, 0.0f);

        for (const auto& c : cases)
        {
            if (c.synchronised != synchronised)
                continue;

            const auto moved = render (synchronised, c.offsetMs);
            const auto delay = delayBetween (reference, moved, juce::roundToInt (c.offsetMs * 48.0f), 100, from);
            const auto delayMs = delay * 1000.0 / sampleRate;
            std::printf ("%s, offset %+.1f ms: dips moved by %+.2f ms\n", synchronised ? "synchronised" : "free rate", (double) c.offsetMs, delayMs);

            EXPECT_NEAR (delayMs, c.offsetMs, 1000.0 / sampleRate) << (synchronised ? "synchronised" : "free rate") << ", offset " << c.offsetMs;
        }
    }
}

TEST (Groove, MovingTheOffsetGlidesWithoutAClick)
{
    for (const auto synchronised : { true, false })
    {
        for (const auto newOffset : { 100.0f, -100.0f, 3.0f })
        {
            PumpHost host;
            host.prepare (48000.0, blockSize);

            if (synchronised)
                useNote (host, 3);
            else
                host.set (Parameters::syncOnParam, 0.0f), host.set (Parameters::rateParam, 2.0f);

            host.set (Parameters::depthParam, 1.0f);
            gainsOf (host, 48000);
            const auto steady = largestStep (gainsOf (host, 48000));

            host.set (Parameters::offsetParam, newOffset);
            const auto moving = gainsOf (host, 48000);

            // The phase moves by at most 100 ms over the 250 ms glide: the pump runs at most
            // 1.4 times as fast meanwhile.
            EXPECT_LE (largestStep (moving), steady * 1.45f) << (synchronised ? "synchronised" : "free rate") << " to " << newOffset;
        }
    }
}

//==============================================================================
// Clock modes against transport events.

namespace
{
// A pump at 120 bpm and 48 kHz, depth 0.9, that has played for two seconds (four beats)
// up to `end`.
struct ClockedPump
{
    PumpHost host;

    ClockedPump (int clock, double end, int note = 3, int feel = straight)
    {
        host.prepare (48000.0, blockSize);
        useNote (host, note, feel);
        host.set (Parameters::depthParam, 0.9f);
        host.set (Parameters::clockParam, (float) clock);
        host.ppqPosition = end - 4.0;
        gainsOf (host, 96000);
    }
};

std::vector<float> steadyFrom (double start, int numSamples, int note = 3, int feel = straight)
{
    ClockedPump reference (song, start, note, feel);
    return gainsOf (reference.host, numSamples);
}
} // namespace

TEST (Groove, StoppedTransportRestsInSongAndRestartAndPumpsInFree)
{
    for (const auto clock : { song, restart, freeClock })
    {
        ClockedPump pump (clock, 0.0);
        pump.host.isPlaying = false;
        const auto gains = gainsOf (pump.host, 48000);
        const auto [lowest, highest] = std::minmax_element (gains.begin(), gains.end());

        if (clock == freeClock)
        {
            // It keeps its phase and tempo: exactly as if the transport still played.
            ClockedPump playing (song, 0.0);
            EXPECT_LT (*lowest, 0.2f);
            EXPECT_LT (largestDifference (gains, gainsOf (playing.host, 48000)), 1.0e-5f);
        }
        else
        {
            EXPECT_EQ (*lowest, 1.0f) << Parameters::clockModes[clock];
            EXPECT_EQ (*highest, 1.0f) << Parameters::clockModes[clock];
        }
    }
}

TEST (Groove, FreeClockPumpsAtTheLastTempoWithoutAHost)
{
    // A pump that never heard of a transport (the Standalone): 120 bpm from its first block.
    PumpHost host;
    host.prepare (48000.0, blockSize);
    useNote (host, 3, triplet);
    host.set (Parameters::depthParam, 0.8f);
    host.set (Parameters::clockParam, (float) freeClock);
    host.isPlaying = false;

    const auto gains = gainsOf (host, 5 * 48000);
    const std::vector<double> level (gains.begin() + 48000, gains.end());
    EXPECT_NEAR (pumpgain::measureDips (level, 48000.0, 1.0).periodSeconds, 1.0 / 3.0, 1.0 / 48000.0);

    // The tempo it last heard holds.
    host.bpm = 90.0;
    const auto slower = gainsOf (host, 5 * 48000);
    const std::vector<double> slowerLevel (slower.begin() + 48000, slower.end());
    EXPECT_NEAR (pumpgain::measureDips (slowerLevel, 48000.0, 1.0).periodSeconds, 4.0 / 9.0, 1.0 / 48000.0);
}

TEST (Groove, TransportStartPlacesTheCycleBySongOrFromItsBeginning)
{
    // Started at beat 5.37: the song clock's cycle is 0.37 into its beat, the restart
    // clock's at its beginning; both run on at the host's tempo.
    struct Case
    {
        int clock;
        double expectedPhaseStart; // where a steady song pump would stand
    };

    const Case cases[] = { { song, 5.37 }, { restart, 0.0 } };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (48000.0, blockSize);
        useNote (host, 3);
        host.set (Parameters::depthParam, 0.9f);
        host.set (Parameters::clockParam, (float) c.clock);
        host.isPlaying = false;
        gainsOf (host, 48000);

        host.ppqPosition = 5.37;
        host.isPlaying = true;
        const auto gains = gainsOf (host, 96000);
        const auto expected = steadyFrom (c.expectedPhaseStart, 96000);
        EXPECT_LT (largestDifference (gains, expected, 4800), 1.0e-4f) << Parameters::clockModes[c.clock];
    }
}

TEST (Groove, JumpsAndLoopWrapsRelockWithoutAStepLargerThanTheSteadyPumps)
{
    struct Case
    {
        const char* what;
        int clock, note, feel;
        double from, to;          // song positions before and after the jump
        double expectedStart;     // position of a steady song pump in phase after it
    };

    const Case cases[] = {
        { "loop wrap, 1/4",               song,      3, straight, 7.55, 4.05,  4.05 },
        { "loop wrap, 1/4 triplet",       song,      3, triplet,  7.5,  4.1,   4.1 },
        { "locate back, 1/16",            song,      1, straight, 9.31, 2.0,   2.0 },
        { "locate forward, 1/2 dotted",   song,      4, dotted,   3.2,  17.9,  17.9 },
        { "loop wrap restarts the cycle", restart,   3, straight, 7.55, 4.05,  0.0 },
        { "locate restarts, 1/8 dotted",  restart,   2, dotted,   9.31, 2.0,   0.0 },
        { "free clock ignores a wrap",    freeClock, 3, straight, 7.55, 4.05,  7.55 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        constexpr int cycleSamples = 48000; // longer than every cycle here

        // The steady pump's own largest step at these settings, over whole cycles.
        const auto steady = steadyFrom (c.from, 2 * cycleSamples, c.note, c.feel);
        const auto steadyStep = largestStep (steady);

        ClockedPump pump (c.clock, c.from, c.note, c.feel);
        pump.host.ppqPosition = c.to;
        const auto gains = gainsOf (pump.host, 3 * cycleSamples);

        std::printf ("%s: largest step across the jump %.6g, steady pump's largest step %.6g\n", c.what, largestStep (gains), steadyStep);
        EXPECT_LE (largestStep (gains), steadyStep * 1.0001f);

        // And in the new place once the gain has caught up.
        const auto expected = steadyFrom (c.expectedStart, 3 * cycleSamples, c.note, c.feel);
        EXPECT_LT (largestDifference (gains, expected, (size_t) (2 * cycleSamples)), 1.0e-4f);
    }
}

TEST (Groove, TempoRampFollowsWithoutPhaseJumpsAtBlockEdges)
{
    // 100 to 160 bpm over four seconds, the position given exactly by the host at each
    // block; blocks of 4096 let the most drift build up between reports. Cycles slower
    // than 8 Hz: faster ones are made shallower by their rate, so their depth follows
    // the tempo block by block.
    for (const auto clock : { song, restart, freeClock })
    {
        for (const auto note : { 3, 4 })
        {
            SCOPED_TRACE (Parameters::clockModes[clock] + " " + Parameters::choices[note]);
            constexpr double sampleRate = 48000.0;
            constexpr int rampBlock = 4096;

            PumpHost host;
            host.bpm = 100.0;
            host.prepare (sampleRate, rampBlock);
            useNote (host, note);
            host.set (Parameters::depthParam, 0.9f);
            host.set (Parameters::clockParam, (float) clock);
            gainsOf (host, 96000, rampBlock);

            auto position = host.ppqPosition;
            auto samples = 0.0;
            const auto tempoAt = [] (double seconds) { return 100.0 + 15.0 * std::min (seconds, 4.0); };

            const auto gains = gainsOf (host, (int) (4.0 * sampleRate), rampBlock, [&] (int start) {
                // The song advances by the tempo integrated over each sample.
                for (; samples < start; ++samples)
                    position += tempoAt (samples / sampleRate) / (60.0 * sampleRate);

                host.ppqPosition = position;
                host.bpm = tempoAt (start / sampleRate);
            });

            // No step at a block edge: the largest change of slope is the shape's own, as on
            // a steady pump at the top tempo.
            PumpHost fast;
            fast.bpm = 160.0;
            fast.prepare (sampleRate, rampBlock);
            useNote (fast, note);
            fast.set (Parameters::depthParam, 0.9f);
            gainsOf (fast, 96000, rampBlock);
            const auto steadyFast = gainsOf (fast, 96000, rampBlock);

            auto largestBend = [] (const std::vector<float>& g) {
                auto largest = 0.0f;
                for (size_t i = 2; i < g.size(); ++i)
                    largest = std::max (largest, std::abs (g[i] - 2.0f * g[i - 1] + g[i - 2]));
                return largest;
            };

            EXPECT_LE (largestBend (gains), largestBend (steadyFast) * 1.1f + 1.0e-6f);

            if (clock != freeClock)
            {
                // Still on the song's grid at the end of the ramp.
                for (; samples < 4.0 * sampleRate; ++samples)
                    position += tempoAt (samples / sampleRate) / (60.0 * sampleRate);

                const auto beats = Config::stepDivisionMultiplier[(size_t) note];
                auto phase = host.pumper.getClockBeat() / beats;
                auto songPhase = position / beats;
                auto distance = std::abs ((phase - std::floor (phase)) - (songPhase - std::floor (songPhase)));
                EXPECT_LT (std::min (distance, 1.0 - distance), 0.01);
            }
        }
    }
}

TEST (Groove, ModeChangesCarryTheGainOver)
{
    for (const auto& [from, to] : { std::pair { song, freeClock }, std::pair { freeClock, song }, std::pair { restart, song }, std::pair { song, restart } })
    {
        ClockedPump pump (from, 4.3);
        pump.host.ppqPosition += 7.3; // a locate only the song clock follows
        auto before = gainsOf (pump.host, 48000);
        const auto steadyStep = largestStep (steadyFrom (0.0, 48000));

        pump.host.set (Parameters::clockParam, (float) to);
        const auto after = gainsOf (pump.host, 48000);
        before.insert (before.end(), after.begin(), after.end());
        EXPECT_LE (largestStep (before, 48000 - 1), steadyStep * 1.0001f) << Parameters::clockModes[from] << " to " << Parameters::clockModes[to];
    }
}

TEST (Groove, AtTheirDefaultsTheNewParametersLeaveThePumpAsItWas)
{
    // Against the lock as it always was: at every block the cycle is placed at the song
    // position read in single precision and rounded to a whole position, then runs on
    // sample by sample. Tempos and blocks where a float position is exact enough for
    // both to agree, set explicitly to the defaults or never touched.
    for (const auto bpm : { 120.0, 90.0, 150.0 })
    {
        for (int note = 0; note < (int) Parameters::choices.size(); ++note)
        {
            for (const auto setExplicitly : { false, true })
            {
                SCOPED_TRACE (Parameters::choices[note] + " at " + juce::String (bpm) + (setExplicitly ? " bpm, set" : " bpm"));
                PumpHost host;
                host.bpm = bpm;
                host.prepare (48000.0, blockSize);
                host.set (Parameters::syncOnParam, 1.0f);
                host.set (Parameters::timeParamSync, (float) note);
                host.set (Parameters::depthParam, 0.7f);

                if (setExplicitly)
                {
                    host.set (Parameters::noteFeelParam, 0.0f);
                    host.set (Parameters::offsetParam, 0.0f);
                    host.set (Parameters::clockParam, 0.0f);
                }

                host.runBlocks (60, blockSize);

                auto plain = pumptest::plainLike (host.lfo());
                const auto period = host.lfo().period;
                const auto attackLength = host.lfo().attackLength;
                const auto length = (float) Config::stepDivisionMultiplier[(size_t) note];
                const auto wrapAt = length > 1.0f ? period : (int) ((float) period * length);
                const auto increment = std::min (1.0f, length);
                const auto depth = host.lfo().depth.load();

                for (int b = 0; b < 40; ++b)
                {
                    auto position = (float) pumptest::lockedPosition (period, note, (float) host.ppqPosition);
                    const auto out = host.run (blockSize);

                    for (int i = 0; i < blockSize; ++i)
                    {
                        float expected = 0.0f;
                        plain.write (expected, position, wrapAt, attackLength, increment, depth);
                        ASSERT_EQ (out.getSample (0, i), expected) << "block " << b << ", sample " << i;
                    }
                }
            }
        }
    }
}

TEST (Groove, FeelsKeepTheShapeOfTheirStraightNoteStretched)
{
    // The same curve over a longer or shorter cycle: no steeper than the straight one's
    // (whose steepest step is mostly where attack meets release), faster in proportion
    // for a shorter cycle, and no step where the straight curve has none.
    const double multipliers[] { 1.0, 1.5, 2.0 / 3.0 };

    auto steadyStep = [] (int note, int feel) {
        PumpHost host;
        host.prepare (48000.0, blockSize);
        useNote (host, note, feel);
        host.set (Parameters::depthParam, 0.9f);
        gainsOf (host, 96000);
        const auto cycleSamples = (int) (Config::stepDivisionMultiplier[(size_t) note] * 1.5 * 24000.0);
        return largestStep (gainsOf (host, 2 * cycleSamples + 48000));
    };

    for (int note = 0; note <= 5; ++note)
    {
        const auto straightStep = steadyStep (note, straight);

        for (const auto feel : { dotted, triplet })
        {
            const auto step = steadyStep (note, feel);
            EXPECT_LE (step, straightStep * std::max (1.0, 1.0 / multipliers[feel]) * 1.1) << Parameters::choices[note] << " " << Parameters::noteFeels[feel];
        }
    }
}
