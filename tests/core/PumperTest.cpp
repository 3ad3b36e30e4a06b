#include "PumpTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/BaselineVectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using pumptest::PlainOscillator;
using pumptest::PumpHost;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Long enough for the depth to finish its 0.5 s glide and for the first block's
// crossfade to complete.
void settle (PumpHost& host, int numSamples = blockSize)
{
    // 60 blocks of 512 are 30720 samples, 0.64 s at 48 kHz, against the 24000 that the glide
    // needs. With fewer than 400 samples per block the glide would still be under way when this
    // returns, and tests that read the depth once would compare against a moving value.
    host.runBlocks (60, numSamples);
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed)
{
    // The seed fixes the samples, so the same arguments give the same buffer in every run. Callers
    // pass the block index as seed, which makes successive blocks differ and a stale output easy
    // to tell from a fresh one.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    return buffer;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The comparison is exact, with no tolerance. A NaN differs from itself, so a buffer holding
    // one never matches even its own copy, while two buffers of equal shape with no samples do
    // match.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;

    return true;
}

void useFreeRate (PumpHost& host, float hertz)
{
    host.set (Parameters::syncOnParam, 0.0f);
    host.set (Parameters::rateParam, hertz);
}

void useNote (PumpHost& host, int noteIndex)
{
    // The index picks an entry of Config::stepDivisionMultiplier: 0 is a 1/32 note, 3 a quarter, 5
    // a whole note. It travels as a float because parameters are set that way.
    host.set (Parameters::syncOnParam, 1.0f);
    host.set (Parameters::timeParamSync, (float) noteIndex);
}

float noteLength (int noteIndex)
{
    // The table entry is a length in beats, so a quarter note is 1 and a sixteenth 0.25. Below 1
    // it also serves as the distance the cycle moves per sample.
    return (float) Config::stepDivisionMultiplier[(size_t) noteIndex];
}

// Period a cycle of `period` samples wraps at, in position units, for a note value.
int scaledPeriod (int period, int noteIndex)
{
    // A sixteenth at 120 bpm and 48 kHz has a period of 6000 samples but wraps at 6000 * 0.25 =
    // 1500. It moves 0.25 per sample, so one cycle still takes 6000 samples. Notes of a beat or
    // longer move by 1 and keep their period.
    const auto length = noteLength (noteIndex);
    return length > 1.0f ? period : (int) ((float) period * length);
}

// Distance between two cycle positions, across the wrap.
int cyclicDistance (int a, int b, int period)
{
    // With a period of 24000, positions 23999 and 1 are 23998 apart directly but only 2 across the
    // wrap, so the result is 2. The period must not be zero, as it is the divisor of the
    // remainder.
    const auto d = std::abs (a - b) % period;
    return std::min (d, period - d);
}
} // namespace

TEST (Pumper, PeriodComesFromTheRateOrFromTheNoteValueAndTempo)
{
    struct Case
    {
        bool sync;
        // Holds hertz in free mode and a note index in synchronised mode, where it is cast back to
        // int before use.
        float rateOrNote;
        double bpm, sampleRate;
        int expectedPeriod;
    };

    // The periods follow from sampleRate * 60 / bpm * beats, or sampleRate / hertz. At 90 bpm and
    // 44100 Hz a beat is 44100 * 60 / 90 = 29400 samples; at 20 Hz a cycle is 44100 / 20 = 2205.
    const Case cases[] = {
        { true, 3, 120.0, 48000.0, 24000 },   // "1/4": one beat
        { true, 5, 120.0, 48000.0, 96000 },   // "1": four beats
        { true, 0, 120.0, 48000.0, 3000 },    // "1/32"
        { true, 8, 120.0, 48000.0, 768000 },  // "8": thirty-two beats
        { true, 3, 90.0, 44100.0, 29400 },
        { false, 5.0f, 120.0, 48000.0, 9600 },
        { false, 20.0f, 120.0, 44100.0, 2205 },
        { false, 0.01f, 120.0, 48000.0, 4800000 },
    };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.bpm = c.bpm;
        host.prepare (c.sampleRate, blockSize);

        if (c.sync)
            useNote (host, (int) c.rateOrNote);
        else
            useFreeRate (host, c.rateOrNote);

        // The period is read from the oscillator only after a block has run, because the new
        // settings are applied while processing.
        host.run (blockSize);
        EXPECT_EQ (host.lfo().period, c.expectedPeriod) << c.rateOrNote << (c.sync ? " (note)" : " Hz");
        // The shape is left at its defaults here, for which the attack takes half the period,
        // rounded down: 2205 gives 1102.
        EXPECT_EQ (host.lfo().attackLength, c.expectedPeriod / 2);
    }
}

TEST (Pumper, SynchronisedCycleIsPlacedBySongPosition)
{
    struct Case
    {
        int note;
        double sampleRate;
        float ppq;
        int expectedPosition; // after one sample
    };

    // The elapsed part of the note is scaled to the wrap length. For 5.5 beats and a four-beat
    // note that is 1.5 / 4 * 96000 = 36000, plus one step. For the sixteenth, 0.05 / 0.25 * 1500 =
    // 300, and the step of 0.25 is lost when the position is stored whole. At 32768 Hz the 1/32
    // note wraps at 256, so its positions are exact in binary and 2.5 really is 2.5.
    const Case cases[] = {
        { 3, 48000.0, 2.25f, 6001 },             // a quarter into the beat, then one step
        { 5, 48000.0, 5.5f, 36001 },             // bar of four beats: 1.5 of them elapsed
        { 4, 48000.0, 3.5f, 36001 },             // half notes start on even beats
        { 1, 48000.0, 1.3f, 300 },               // 0.05 beats into a sixteenth, steps of a quarter
        { 0, 32768.0, 5.0f / 4096.0f, 2 },       // 2.5, then 2.625: a place between whole positions is kept,
        { 0, 32768.0, 7.0f / 4096.0f, 3 },       // not rounded (3.5, then 3.625), so blocks of any size agree
    };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (c.sampleRate, blockSize);
        useNote (host, c.note);
        host.ppqPosition = c.ppq;
        host.run (1);
        EXPECT_EQ (host.lfo().position, c.expectedPosition) << "note " << c.note << " at " << c.ppq;
    }
}

TEST (Pumper, FreeRunningGainsMatchThePlainOscillator)
{
    const pumptest::ShapeSettings shapes[] = {
        { 0.5f, 0.5f, 0.1f, 1.0f, 0.1f, 1.0f },
        { 1.3f, 0.2f, 0.45f, 0.45f, 0.3f, 0.8f },
    };

    for (const auto& shape : shapes)
    {
        for (const auto hertz : { 0.5f, 5.0f, 12.0f, 20.0f })
        {
            PumpHost host;
            host.prepare (sampleRate, blockSize);
            useFreeRate (host, hertz);
            host.setShape (shape);
            host.set (Parameters::depthParam, 0.8f);
            settle (host);

            // The clone has to be taken after settling, so that it starts with the shape and
            // smoothing state the host has reached. From here both must take the same steps in the
            // same order for the exact comparisons below to hold.
            auto plain = pumptest::plainLike (host.lfo());
            auto position = (float) host.lfo().position;
            const auto period = host.lfo().period;
            const auto attackLength = host.lfo().attackLength;
            // One reading serves all twenty blocks because the depth glide has ended by now.
            const auto depth = host.lfo().depth.load();

            for (int b = 0; b < 20; ++b)
            {
                const auto out = host.run (blockSize);
                const auto history = host.lastHistory (blockSize);

                for (int i = 0; i < blockSize; ++i)
                {
                    float expected = 0.0f;
                    // The call advances position itself, wrapping at the period, so the loop has
                    // no increment of its own. Calling it twice for one sample would shift every
                    // later expectation.
                    plain.write (expected, position, period, attackLength, 1.0f, depth);
                    ASSERT_EQ (out.getSample (0, i), expected) << hertz << " Hz, block " << b << ", sample " << i;
                    ASSERT_EQ (out.getSample (1, i), expected);
                    ASSERT_EQ (history[(size_t) i], expected);
                }

                position = std::trunc (position); // positions are whole samples between blocks
            }
        }
    }
}

TEST (Pumper, RateChangeCrossfadesOverThirteenBlocksFromTheSamePhase)
{
    PumpHost host;
    host.prepare (sampleRate, blockSize);
    useFreeRate (host, 5.0f);
    host.set (Parameters::depthParam, 0.9f);
    settle (host);

    // Everything about the running cycle is read before the rate changes, since it is needed to
    // predict both the old cycle and the start of the new one.
    auto plain = pumptest::plainLike (host.lfo());
    auto position = (float) host.lfo().position;
    auto period = host.lfo().period;
    auto attackLength = host.lfo().attackLength;
    const auto depth = host.lfo().depth.load();
    ASSERT_EQ (period, 9600);

    host.set (Parameters::rateParam, 2.0f);

    // The incoming 2 Hz cycle starts at the running cycle's fraction of its period.
    const auto incomingPeriod = 24000;
    // A cycle at 2400 of 9600 is a quarter through, so the incoming one starts at 6000 of 24000.
    // Dropping the fraction loses less than one sample, hence the tolerance of one part in 24000
    // on the next line.
    auto incomingPosition = std::trunc ((float) incomingPeriod * (position / (float) period));
    EXPECT_NEAR (incomingPosition / (float) incomingPeriod, position / (float) period, 1.0f / (float) incomingPeriod);

    for (int b = 0; b < Pumper::crossfadeBlocks; ++b)
    {
        const auto out = host.run (blockSize);
        const auto history = host.lastHistory (blockSize);
        // The weight is fixed within a block and rises by 0.08 per block. Block 0 therefore still
        // sounds like the old cycle alone, and block 12 carries 0.96 of the new one before the
        // swap.
        const auto weight = 0.08f * (float) b;

        EXPECT_EQ (host.lfo().pendingPeriod, incomingPeriod);
        EXPECT_EQ (host.lfo().period, 9600) << "block " << b << ": the old cycle still runs";

        for (int i = 0; i < blockSize; ++i)
        {
            float running = 0.0f, incoming = 0.0f;
            // The two cycles share one smoother, so the running one must be written before the
            // incoming one for every sample. Swapping the calls, or computing one whole block
            // after the other, would give different values.
            plain.write (running, position, period, attackLength, 1.0f, depth);
            plain.write (incoming, incomingPosition, incomingPeriod, incomingPeriod / 2, 1.0f, depth);

            // The history holds the plain mean of the two cycles whatever the weight, while the
            // output holds the weighted mix. The mix is compared with a small tolerance because
            // rounding depends on how the weighted sum is formed.
            ASSERT_EQ (history[(size_t) i], (running + incoming) / 2.0f) << "block " << b << ", sample " << i;
            ASSERT_NEAR (out.getSample (0, i), running * (1.0f - weight) + incoming * weight, 1.0e-6f) << "block " << b;
            ASSERT_EQ (out.getSample (1, i), out.getSample (0, i));
        }

        position = std::trunc (position);
        incomingPosition = std::trunc (incomingPosition);
    }

    // The next block runs the new cycle alone.
    position = incomingPosition;
    // After the swap the former incoming cycle continues from where the crossfade left it, with no
    // restart and no new alignment to the phase of the old one.
    period = incomingPeriod;
    attackLength = incomingPeriod / 2;

    for (int b = 0; b < 3; ++b)
    {
        const auto out = host.run (blockSize);
        EXPECT_EQ (host.lfo().period, incomingPeriod);

        for (int i = 0; i < blockSize; ++i)
        {
            float expected = 0.0f;
            plain.write (expected, position, period, attackLength, 1.0f, depth);
            ASSERT_EQ (out.getSample (0, i), expected) << "block " << b << " after the swap";
        }

        position = std::trunc (position);
    }
}

TEST (Pumper, SynchronisedGainsMatchThePlainOscillatorAtTheLockedPosition)
{
    // Notes shorter than a beat step by their length in beats over a scaled period,
    // and half the unscaled period is at least the scaled one: the whole cycle
    // follows the attack curve.
    for (const auto note : { 0, 1, 2, 3, 5 })
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        useNote (host, note);
        host.set (Parameters::depthParam, 0.7f);
        settle (host);

        auto plain = pumptest::plainLike (host.lfo());
        const auto period = host.lfo().period;
        const auto attackLength = host.lfo().attackLength;
        // The plain oscillator gets the wrap length and the step separately from the period, since
        // for notes under a beat they differ while attackLength still refers to the unscaled
        // period.
        const auto wrapAt = scaledPeriod (period, note);
        const auto increment = std::min (1.0f, noteLength (note));
        const auto depth = host.lfo().depth.load();

        if (noteLength (note) < 1.0f)
        {
            // The eighth note is the tight case: its period of 12000 gives an attack of 6000 and a
            // wrap at 6000. The 1/32 has 1500 against 375.
            EXPECT_GE (attackLength, wrapAt) << "note " << note;
        }

        for (int b = 0; b < 12; ++b)
        {
            // The position is taken afresh for every block and before the run, because running a
            // block moves the song position on. Read afterwards, it would belong to the next
            // block.
            auto position = (float) pumptest::lockedPosition (period, note, host.ppqPosition);
            const auto out = host.run (blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                float expected = 0.0f;
                plain.write (expected, position, wrapAt, attackLength, increment, depth);
                ASSERT_EQ (out.getSample (0, i), expected) << "note " << note << ", block " << b << ", sample " << i;
            }
        }
    }
}

TEST (Pumper, StoppedTransportInSyncModeGivesUnityAndFillsTheHistoryWithOne)
{
    PumpHost host;
    host.prepare (sampleRate, blockSize);
    useNote (host, 3);
    host.set (Parameters::depthParam, 1.0f);
    settle (host);

    // A reference, not a copy, so the final count sees what the stopped blocks have written. The
    // check that some entries are below 1 keeps that final count from passing on a ring that never
    // changed.
    const auto& ring = host.pumper.history.ring;
    ASSERT_LT (std::count (ring.begin(), ring.end(), 1.0f), (long) ring.size()) << "the playing pump should have dipped";

    host.isPlaying = false;
    const auto position = host.lfo().position;

    // The division rounds down, so the two extra blocks make sure the whole ring is overwritten
    // even when its size is no multiple of the block size.
    for (int b = 0; b < GainHistory::ringSize / blockSize + 2; ++b)
    {
        auto buffer = noise (2, blockSize, b);
        const auto input = buffer;
        host.process (buffer);
        ASSERT_TRUE (identical (buffer, input)) << "block " << b;
        // The position freezes rather than running on silently, so a stopped transport leaves the
        // oscillator where it was.
        ASSERT_EQ (host.lfo().position, position);
    }

    EXPECT_EQ (std::count (ring.begin(), ring.end(), 1.0f), (long) ring.size());
}

TEST (Pumper, LeavesTheBlockAloneAndRecordsNothingWhenItCannotRun)
{
    struct Case
    {
        const char* what;
        std::function<void (PumpHost&)> setUp;
        int numSamples;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    // Unlike a stopped transport, which records ones, these cases must record nothing. A tempo of
    // 0 stops the pump in free mode too, although the period there comes from hertz. The 0 Hz case
    // prepares a second time, after the normal preparation in the loop.
    const Case cases[] = {
        { "switched off", [] (PumpHost& h) { h.set (Parameters::onParam, 0.0f); }, blockSize },
        { "tempo 0", [] (PumpHost& h) { h.bpm = 0.0; }, blockSize },
        { "negative tempo", [] (PumpHost& h) { h.bpm = -120.0; }, blockSize },
        { "tempo NaN", [nan] (PumpHost& h) { h.bpm = nan; }, blockSize },
        { "tempo infinite", [infinity] (PumpHost& h) { h.bpm = infinity; }, blockSize },
        { "tempo 0 in free mode", [] (PumpHost& h) { useFreeRate (h, 5.0f); h.bpm = 0.0; }, blockSize },
        { "prepared at 0 Hz", [] (PumpHost& h) { h.prepare (0.0, blockSize); }, blockSize },
        { "empty block", [] (PumpHost&) {}, 0 },
    };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        c.setUp (host);

        for (int b = 0; b < 20; ++b)
        {
            auto buffer = noise (2, c.numSamples, b);
            const auto input = buffer;
            host.process (buffer);
            EXPECT_TRUE (identical (buffer, input)) << c.what;
        }

        // For the empty block the buffer comparison holds trivially, so these two checks carry
        // that case: neither a written entry nor one waiting to be written may be left behind.
        EXPECT_EQ (host.pumper.history.writeIndex, 0) << c.what;
        EXPECT_FALSE (host.pumper.history.hasPending) << c.what;
    }

    // Never prepared at all.
    PumpHost unprepared;
    // No call to prepare precedes this block, so processing has to cope with an oscillator that
    // has no sample rate yet.
    auto buffer = noise (2, blockSize, 1);
    const auto input = buffer;
    unprepared.process (buffer);
    EXPECT_TRUE (identical (buffer, input));
    EXPECT_EQ (unprepared.pumper.history.writeIndex, 0);
}

TEST (Pumper, DepthZeroGivesUnityGainWhateverTheCycle)
{
    struct Case
    {
        bool sync;
        float rateOrNote, changeTo;
    };

    const Case cases[] = { { false, 5.0f, 20.0f }, { false, 20.0f, 0.5f }, { true, 1, 6 }, { true, 3, 0 } };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        host.set (Parameters::depthParam, 0.0f);
        // A strongly curved, lopsided shape makes any leak of the cycle into the gain visible,
        // where a gentle one might hide it.
        host.setShape ({ 2.0f, 0.0f, 0.7f, 0.2f, 0.5f, 0.5f });

        if (c.sync)
            useNote (host, (int) c.rateOrNote);
        else
            useFreeRate (host, c.rateOrNote);

        for (int b = 0; b < 60; ++b)
        {
            // Half way through, the value in use changes, which starts a crossfade of two cycles
            // that both have unity gain.
            if (b == 30)
                host.set (c.sync ? Parameters::timeParamSync : Parameters::rateParam, c.changeTo);

            auto buffer = noise (2, blockSize, b);
            const auto input = buffer;
            host.process (buffer);

            // The history stays exactly 1 even during a crossfade, since (1 + 1) / 2 has no
            // rounding error.
            for (auto g : host.lastHistory (blockSize))
                ASSERT_EQ (g, 1.0f) << "block " << b;

            // Outside a crossfade the block passes bit for bit.
            if (b >= 14 && b < 30)
            {
                // The start-up crossfade fills blocks 0 to 12 and block 30 starts the next one, so
                // 14 to 29 lie clear of both. Within a crossfade the weights 1 - w and w need not
                // add up to exactly 1 in float, so the samples are not compared there.
                ASSERT_TRUE (identical (buffer, input)) << "block " << b;
            }
        }
    }
}

TEST (Pumper, ShapesAStereoPairOrElseTheFirstChannelOnly)
{
    for (const auto numChannels : { 1, 2, 3, 4 })
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize, numChannels);
        useFreeRate (host, 5.0f);
        host.set (Parameters::depthParam, 1.0f);
        settle (host);

        for (int b = 0; b < 4; ++b)
        {
            const auto out = host.run (blockSize, numChannels, 1.0f);
            const auto gains = host.lastHistory (blockSize);
            // Three and four channels are treated like mono: only channel 0 is shaped and the rest
            // keep their input of 1.
            const auto numShaped = numChannels == 2 ? 2 : 1;

            // If the gain sat at 1, shaped and untouched channels would look alike and the loop
            // below would prove nothing.
            ASSERT_LT (*std::min_element (gains.begin(), gains.end()), 0.9f) << "the pump should be dipping";

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (out.getSample (c, i), c < numShaped ? gains[(size_t) i] : 1.0f)
                        << numChannels << " channels, channel " << c;
        }
    }
}

//==============================================================================
// Faults mended in the period logic.

TEST (Pumper, TempoChangeResizesTheNoteCycleAndKeepsItOnTheBeat)
{
    struct Case
    {
        int note;
        double newBpm;
    };

    const Case cases[] = { { 3, 150.0 }, { 3, 90.0 }, { 4, 174.0 }, { 1, 100.0 }, { 0, 133.0 } };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        useNote (host, c.note);
        settle (host);

        host.bpm = c.newBpm;
        // A quarter at 150 bpm gives 48000 / 2.5 = 19200. A half note at 174 bpm gives 48000 /
        // (2.9 / 2), about 33103.4, which is cut to 33103.
        const auto expectedPeriod = (int) (sampleRate / ((c.newBpm / 60.0) / Config::stepDivisionMultiplier[(size_t) c.note]));

        for (int b = 0; b < 40; ++b)
        {
            host.run (blockSize);
            ASSERT_EQ (host.lfo().period, expectedPeriod) << "note " << c.note << " at " << c.newBpm << " bpm";

            // Where the cycle ran to on its own is where the song position puts it
            // next: no correction, no jump.
            const auto next = pumptest::lockedPosition (expectedPeriod, c.note, host.ppqPosition);
            // The allowance of 2 absorbs what is lost by cutting the period and the stored
            // position to whole numbers. The distance is measured across the wrap, because one
            // side may already have started the next cycle.
            ASSERT_LE (cyclicDistance (host.lfo().position, next, scaledPeriod (expectedPeriod, c.note)), 2)
                << "note " << c.note << " at " << c.newBpm << " bpm, block " << b;
        }

        // The start-up crossfade ended while settling, so a value above zero here could only come
        // from the tempo change.
        EXPECT_FALSE (host.lfo().crossfade > 0.0f) << "a tempo change alone starts no crossfade";
    }
}

TEST (Pumper, NewSampleRateResizesTheCycle)
{
    struct Case
    {
        bool sync;
        float rateOrNote;
        int expectedAt48k, expectedAt96k;
    };

    const Case cases[] = { { false, 5.0f, 9600, 19200 }, { true, 3, 24000, 48000 }, { true, 1, 6000, 12000 } };

    for (const auto& c : cases)
    {
        auto useCase = [&c] (PumpHost& pump) {
            if (c.sync)
                useNote (pump, (int) c.rateOrNote);
            else
                useFreeRate (pump, c.rateOrNote);
        };

        PumpHost host;
        host.prepare (48000.0, blockSize);
        useCase (host);
        settle (host);
        ASSERT_EQ (host.lfo().period, c.expectedAt48k);

        // A new preparation starts the pump afresh at the new rate: it then runs exactly
        // like a pump prepared at 96 kHz from the start, at the same song position.
        PumpHost fresh;
        fresh.prepare (96000.0, blockSize);
        useCase (fresh);
        // The fresh pump has not played, so it must take over the song position before either
        // runs, or synchronised cycles would start at different places.
        fresh.ppqPosition = host.ppqPosition;
        host.prepare (96000.0, blockSize);

        // Twenty blocks span the thirteen of the start-up crossfade and some after it. Both hosts
        // run once per pass, which keeps their song positions equal.
        for (int block = 0; block < 20; ++block)
        {
            const auto gains = host.run (blockSize);
            EXPECT_TRUE (identical (gains, fresh.run (blockSize))) << c.rateOrNote << ", block " << block;
        }

        EXPECT_EQ (host.lfo().period, c.expectedAt96k) << c.rateOrNote;
        EXPECT_EQ (host.lfo().crossfade, fresh.lfo().crossfade);
    }
}

TEST (Pumper, SwitchingModeAlwaysStartsAChange)
{
    // Rate 5 Hz and note index 5 ("1") are the same number.
    struct Case
    {
        bool fromSync;
        int expectedBefore, expectedAfter;
    };

    const Case cases[] = { { false, 9600, 96000 }, { true, 96000, 9600 } };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        host.set (Parameters::timeParamSync, 5.0f);
        host.set (Parameters::syncOnParam, c.fromSync ? 1.0f : 0.0f);
        // The rate is not set by this test, so this pins the default that it relies on. With any
        // other rate the two numbers would differ and a change detector that compares only the
        // numbers would pass unnoticed.
        ASSERT_EQ (dynamic_cast<juce::AudioParameterFloat*> (host.parameters.getParameter ("FlushRate"))->get(), 5.0f);
        settle (host);
        ASSERT_EQ (host.lfo().period, c.expectedBefore);

        // Only the mode flips. The period must then hold its old value for thirteen blocks and
        // take the new one in the fourteenth.
        host.set (Parameters::syncOnParam, c.fromSync ? 0.0f : 1.0f);

        for (int b = 0; b < Pumper::crossfadeBlocks; ++b)
        {
            host.run (blockSize);
            ASSERT_EQ (host.lfo().period, c.expectedBefore) << "block " << b;
            ASSERT_EQ (host.lfo().pendingPeriod, c.expectedAfter) << "block " << b;
        }

        host.run (blockSize);
        EXPECT_EQ (host.lfo().period, c.expectedAfter);
    }
}

TEST (Pumper, DuringANoteChangeEachCycleRunsAtItsOwnSpeedOnTheBeat)
{
    struct Case
    {
        int from, to;
    };

    const Case cases[] = { { 3, 1 }, { 3, 5 }, { 1, 4 }, { 0, 2 }, { 6, 0 } };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        useNote (host, c.from);
        settle (host);
        const auto runningPeriod = host.lfo().period;

        host.set (Parameters::timeParamSync, (float) c.to);

        for (int b = 0; b < Pumper::crossfadeBlocks; ++b)
        {
            host.run (blockSize);
            // Read after the run, since the oscillator takes up the new note only while processing
            // a block.
            const auto incomingPeriod = host.lfo().pendingPeriod;

            const auto runningNext = pumptest::lockedPosition (runningPeriod, c.from, host.ppqPosition);
            const auto incomingNext = pumptest::lockedPosition (incomingPeriod, c.to, host.ppqPosition);

            // Each position is compared in its own units. For a change from a quarter to a
            // sixteenth the running cycle moves by 1 and wraps at 24000, the incoming one moves by
            // 0.25 and wraps at 1500.
            ASSERT_LE (cyclicDistance (host.lfo().position, runningNext, scaledPeriod (runningPeriod, c.from)), 2)
                << c.from << " -> " << c.to << ", running cycle, block " << b;
            ASSERT_LE (cyclicDistance (host.lfo().pendingPosition, incomingNext, scaledPeriod (incomingPeriod, c.to)), 2)
                << c.from << " -> " << c.to << ", incoming cycle, block " << b;
        }
    }
}

TEST (Pumper, NoteChangeCrossfadesTwoCyclesThatEachKeepTheirOwnSpeed)
{
    // Both cycles computed by the plain oscillator, each with its own note value's
    // stride and lock, interleaved sample by sample on the shared smoother.
    struct Case
    {
        int from, to;
    };

    const Case cases[] = { { 3, 1 }, { 1, 0 }, { 2, 5 }, { 5, 3 } };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        useNote (host, c.from);
        host.set (Parameters::depthParam, 1.0f);
        settle (host);

        auto plain = pumptest::plainLike (host.lfo());
        const auto runningPeriod = host.lfo().period;
        // Worked out here because the host learns of the new note only in its next block. A
        // sixteenth gives 48000 / (2 / 0.25) = 6000.
        const auto incomingPeriod = (int) (sampleRate / ((host.bpm / 60.0) / Config::stepDivisionMultiplier[(size_t) c.to]));
        const auto depth = host.lfo().depth.load();

        host.set (Parameters::timeParamSync, (float) c.to);

        for (int b = 0; b < Pumper::crossfadeBlocks; ++b)
        {
            // Both positions are locked to the same song position before the run, each with its
            // own period and note. Sharing one lock between them would put the incoming cycle off
            // the beat.
            auto running = (float) pumptest::lockedPosition (runningPeriod, c.from, host.ppqPosition);
            auto incoming = (float) pumptest::lockedPosition (incomingPeriod, c.to, host.ppqPosition);
            host.run (blockSize);
            ASSERT_EQ (host.lfo().pendingPeriod, incomingPeriod);
            const auto history = host.lastHistory (blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                float g = 0.0f, incomingGain = 0.0f;
                plain.write (g, running, scaledPeriod (runningPeriod, c.from), runningPeriod / 2,
                             std::min (1.0f, noteLength (c.from)), depth);
                plain.write (incomingGain, incoming, scaledPeriod (incomingPeriod, c.to), incomingPeriod / 2,
                             std::min (1.0f, noteLength (c.to)), depth);
                ASSERT_EQ (history[(size_t) i], (g + incomingGain) / 2.0f) << c.from << " -> " << c.to << ", block " << b << ", sample " << i;
            }
        }
    }
}

//==============================================================================

TEST (Pumper, BadValuesGiveFiniteGains)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        std::function<void (PumpHost&)> setUp;
    };

    // Goes straight to the parameter with a normalised value, past the conversion from real units,
    // so that a NaN can reach it.
    auto setRaw = [] (PumpHost& h, const juce::Identifier& id, float normalised) {
        h.parameters.getParameter (id.toString())->setValue (normalised);
    };

    // Several cases push the period out of range. A rate of 20 Hz at 8 Hz sampling gives 0.4
    // samples, which cuts to 0, and the 1/32 note at 1e12 bpm is shorter still. The lambdas that
    // capture by reference run only inside this test, while nan and setRaw still exist.
    const Case cases[] = {
        { "NaN rate", [&] (PumpHost& h) { useFreeRate (h, 5.0f); setRaw (h, Parameters::rateParam, nan); } },
        { "NaN depth and bias", [&] (PumpHost& h) { setRaw (h, Parameters::depthParam, nan); setRaw (h, Parameters::attackBiasParam, nan); } },
        { "NaN angles", [&] (PumpHost& h) { setRaw (h, Parameters::attackAngleStartParam, nan); setRaw (h, Parameters::releaseAngleEndParam, nan); } },
        { "NaN note", [&] (PumpHost& h) { setRaw (h, Parameters::timeParamSync, nan); } },
        { "NaN song position", [nan] (PumpHost& h) { h.ppqPosition = nan; } },
        { "negative song position", [] (PumpHost& h) { h.ppqPosition = -3.3f; } },
        { "huge song position", [] (PumpHost& h) { h.ppqPosition = 3.0e9f; } },
        { "tiny tempo", [] (PumpHost& h) { h.bpm = 1.0e-9; } },
        { "huge tempo", [] (PumpHost& h) { h.bpm = 1.0e12; } },
        { "huge tempo, short note", [] (PumpHost& h) { h.bpm = 1.0e12; useNote (h, 0); } },
        { "1 Hz sample rate", [] (PumpHost& h) { h.prepare (1.0, blockSize); } },
        { "fast rate at a low sample rate", [] (PumpHost& h) { h.prepare (8.0, blockSize); useFreeRate (h, 20.0f); } },
    };

    for (const auto& c : cases)
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        host.set (Parameters::depthParam, 1.0f);
        c.setUp (host);

        for (int b = 0; b < 40; ++b)
        {
            // Both the note and the rate change, so a crossfade is provoked whichever mode the
            // case is in. By block 20 the thirteen start-up blocks are over.
            if (b == 20) // and through a change
                host.set (Parameters::timeParamSync, 6.0f), host.set (Parameters::rateParam, 13.0f);

            const auto out = host.run (blockSize);

            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << c.what << ", block " << b << ", sample " << i;
        }
    }
}

TEST (Pumper, OddBlockSizesRunTheSameCycle)
{
    // The same stretch of audio cut into blocks of 1, of the prepared size and of
    // more than prepared gives the same period and a dipping gain.
    for (const auto numSamples : { 1, 7, blockSize, 4 * blockSize })
    {
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        useFreeRate (host, 5.0f);
        host.set (Parameters::depthParam, 1.0f);

        auto lowest = 1.0f;

        // 48000 samples are one second: five cycles at 5 Hz, and twice the depth glide, so full
        // depth is reached well before the end. With 7 samples per block the last one runs
        // slightly past the second.
        for (int done = 0; done < 48000; done += numSamples)
        {
            const auto out = host.run (numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
                lowest = std::min (lowest, out.getSample (0, i));
            }
        }

        EXPECT_EQ (host.lfo().period, 9600) << numSamples;
        EXPECT_LT (lowest, 0.2f) << numSamples;
    }
}

TEST (Pumper, BaselineAndAvx2FormsGiveTheSameGains)
{
    // A dotted note at an odd tempo far into a song, the offset gliding, then a note
    // change crossfading and a jump of the song position: the positions on the clock and
    // the gains applied in the loop that makes them, in both forms.
    auto render = [] (bool baselineOnly) {
        std::optional<testsupport::BaselineVectorsOnly> baseline;

        if (baselineOnly)
            baseline.emplace();

        PumpHost host;
        host.bpm = 131.7;
        host.prepare (sampleRate, blockSize);
        useNote (host, 4);
        host.set (Parameters::noteFeelParam, 1.0f);
        host.set (Parameters::depthParam, 0.9f);
        host.ppqPosition = 10003.37;
        std::vector<float> gains;

        for (int b = 0; b < 40; ++b)
        {
            if (b == 5)
                host.set (Parameters::offsetParam, 37.5f);

            if (b == 20)
                useNote (host, 2);

            if (b == 30)
                host.ppqPosition += 3.21;

            const auto out = host.run (b % 3 == 0 ? 301 : blockSize);
            gains.insert (gains.end(), out.getReadPointer (1), out.getReadPointer (1) + out.getNumSamples());
        }

        return gains;
    };

    const auto wide = render (false), baseline = render (true);
    ASSERT_EQ (wide.size(), baseline.size());

    for (size_t i = 0; i < wide.size(); ++i)
        ASSERT_EQ (wide[i], baseline[i]) << "sample " << i;
}

TEST (Pumper, AllocatesNothingWhileBlocksStayWithinThePreparedSize)
{
    PumpHost host;
    host.prepare (sampleRate, blockSize, 2);
    useNote (host, 3);
    // The first block may build up state that later blocks reuse, so it stays outside the count.
    host.run (blockSize); // warm up

    // The buffers are made before counting starts, as building them allocates. The sizes include a
    // single sample and an empty block, and the loop below cycles through all five.
    std::vector<juce::AudioBuffer<float>> buffers;

    for (const auto size : { blockSize, 100, 1, 0, blockSize })
        buffers.emplace_back (2, size);

    allocations::Scope scope;

    for (int b = 0; b < 200; ++b)
    {
        // The disturbances are at least 20 blocks apart, which leaves a thirteen-block crossfade
        // room to end even with empty blocks in between. The transport stops last, as the
        // synchronised cycle stands still from then on.
        if (b == 20)
            host.set (Parameters::timeParamSync, 1.0f); // crossfade
        if (b == 50)
            host.bpm = 97.0;                            // tempo change
        if (b == 70)
            host.set (Parameters::syncOnParam, 0.0f);   // mode switch
        if (b == 100)
            host.set (Parameters::rateParam, 11.0f);
        if (b == 130)
            host.set (Parameters::syncOnParam, 1.0f), host.isPlaying = false;

        host.process (buffers[(size_t) b % buffers.size()]);
    }

    EXPECT_EQ (scope.count(), 0);

    // A block larger than prepared may grow the buffers (and the counter sees it).
    juce::AudioBuffer<float> bigger (2, 4 * blockSize);
    // Opened after the larger buffer exists, so only growth inside the pump is counted. A count
    // above zero also shows that the zero before it came from a working counter.
    allocations::Scope growing;
    host.process (bigger);
    EXPECT_GT (growing.count(), 0);
}
