#include "PumpTestSupport.h"

#include <gtest/gtest.h>

using pumptest::PlainOscillator;
using pumptest::ShapeSettings;

namespace
{
const ShapeSettings shapes[] = {
    // attack bias, release bias, attack start, attack end, release start, release end
    { 0.5f, 0.5f, 0.1f, 1.0f, 0.1f, 1.0f },    // defaults
    { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f },    // pure sine segments, full windows
    { 2.0f, 2.0f, 0.3f, 0.7f, 0.2f, 0.9f },    // bias beyond one
    { 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f },    // start == end: attack window capped, release not
    { 0.25f, 1.75f, 0.9f, 0.2f, 0.8f, 0.1f },  // end before start
    { 1.5f, 0.75f, 0.6f, 0.62f, 0.05f, 0.06f }, // narrow windows, long fade-in
};

// In each row attackLength is half of period / increment, not half of period. For the 1/16 row,
// 1500 / 0.25 gives 6000 and an attack of 3000, so the attack length may exceed the period.
struct CycleCase
{
    int period;        // samples, or beats × samples per beat for short notes
    int attackLength;
    float increment;
    float startPosition;
};

const CycleCase cycles[] = {
    { 9600, 4800, 1.0f, 0.0f },        // 5 Hz at 48 kHz
    { 24000, 12000, 1.0f, 20000.0f },  // a beat at 120 bpm, starting in the end blend
    { 4000, 2000, 1.0f, 100.0f },      // 12 Hz: faster than 8 Hz, shallower and smoother
    { 2400, 1200, 1.0f, 0.0f },        // 20 Hz
    { 1000, 500, 1.0f, 2600.5f },      // 48 Hz, starting more than two periods out
    { 1500, 3000, 0.25f, 0.0f },       // "1/16": a period of 6000 scaled by a quarter beat
    { 375, 1500, 0.125f, 300.0f },     // "1/32"
    { 6000, 6000, 0.5f, 5999.5f },     // "1/8"
};

const float depths[] = { 0.0f, 0.37f, 1.0f };

void setShape (LFO& lfo, const ShapeSettings& s)
{
    lfo.attackBias = s.attackBias;
    lfo.releaseBias = s.releaseBias;
    lfo.attackAngleStart = s.attackStart;
    lfo.attackAngleEnd = s.attackEnd;
    lfo.releaseAngleStart = s.releaseStart;
    lfo.releaseAngleEnd = s.releaseEnd;
}

// The LFO is constructed from the four members above it, so they must stay declared before it.
// Tests change isPlaying after construction and expect the LFO to follow.
struct Oscillators
{
    double bpm = 120.0;
    double ppqPosition = 0.0;
    bool isPlaying = true;
    GainHistory history;
    LFO shipped { bpm, ppqPosition, isPlaying, history };
    PlainOscillator plain;

    explicit Oscillators (double sampleRate)
    {
        shipped.prepare (sampleRate);
        // Free mode makes the output independent of the transport members; the test of the stopped
        // transport turns synchronisation on itself.
        shipped.syncOn = false;
        plain.sampleRate = sampleRate;
        plain.sampleRateF = (float) sampleRate;
    }
};
} // namespace

// Two sample rates, six shapes, eight cycles and three depths make 288 runs.
TEST (LFO, MatchesThePlainOscillatorSampleForSample)
{
    for (const auto sampleRate : { 48000.0, 44100.0 })
    {
        for (const auto& shape : shapes)
        {
            for (const auto& cycle : cycles)
            {
                for (const auto depth : depths)
                {
                    Oscillators o (sampleRate);
                    setShape (o.shipped, shape);
                    pumptest::applyTo (o.plain, shape);

                    // Each oscillator advances its own position, so a rounding difference would
                    // build up and show instead of being reset at each sample.
                    auto shippedPosition = cycle.startPosition, plainPosition = cycle.startPosition;
                    auto period = cycle.period, attackLength = cycle.attackLength;
                    // Runs for period / increment samples plus 200 to get past the wrap: 375 /
                    // 0.125 + 200 is 3200.
                    const auto numSamples = std::min (30000, (int) ((float) cycle.period / cycle.increment) + 200);
                    int mismatches = 0;

                    // Stopping after three mismatches keeps one divergence from flooding the log,
                    // since later samples would probably differ too.
                    for (int i = 0; i < numSamples && mismatches < 3; ++i)
                    {
                        // The starting values differ, so a sample that neither side writes counts
                        // as a mismatch.
                        float shippedOut = -1.0f, plainOut = -2.0f;
                        o.shipped.writeLFOSample (shippedOut, shippedPosition, period, attackLength, cycle.increment, depth);
                        o.plain.write (plainOut, plainPosition, cycle.period, cycle.attackLength, cycle.increment, depth);

                        // The smoothed shape is compared as well because at zero depth the output
                        // is 1 whatever the shape does.
                        if (shippedOut != plainOut || shippedPosition != plainPosition || o.shipped.smoothedShape != o.plain.smoothedShape)
                        {
                            ++mismatches;
                            ADD_FAILURE() << "sample " << i << " period " << cycle.period << " increment " << cycle.increment
                                          << " depth " << depth << " attack bias " << shape.attackBias << ": shipped " << shippedOut
                                          << " at " << shippedPosition << ", plain " << plainOut << " at " << plainPosition;
                        }
                    }

                    EXPECT_EQ (o.shipped.smoothingTime, o.plain.smoothingTime);
                    EXPECT_EQ (o.shipped.smoothingCoefficient, o.plain.smoothingCoefficient);
                    // The LFO is handed these as modifiable variables and must leave them as they
                    // were.
                    EXPECT_EQ (period, cycle.period);
                    EXPECT_EQ (attackLength, cycle.attackLength);
                }
            }
        }
    }
}

TEST (LFO, DepthZeroGivesExactlyUnity)
{
    for (const auto& shape : shapes)
    {
        for (const auto& cycle : cycles)
        {
            Oscillators o (48000.0);
            setShape (o.shipped, shape);
            auto position = cycle.startPosition;
            auto period = cycle.period, attackLength = cycle.attackLength;

            for (int i = 0; i < 5000; ++i)
            {
                // Starting from 0 makes a skipped write fail.
                float out = 0.0f;
                o.shipped.writeLFOSample (out, position, period, attackLength, cycle.increment, 0.0f);
                ASSERT_EQ (out, 1.0f) << "sample " << i << " period " << cycle.period;
            }
        }
    }
}

TEST (LFO, HeldAtUnityWithoutMovingWhileSynchronisedAndStopped)
{
    Oscillators o (48000.0);
    o.shipped.syncOn = true;
    o.isPlaying = false;

    auto position = 1234.0f;
    auto period = 9600, attackLength = 4800;

    for (int i = 0; i < 1000; ++i)
    {
        float out = 0.0f;
        o.shipped.writeLFOSample (out, position, period, attackLength, 1.0f, 1.0f);
        ASSERT_EQ (out, 1.0f);
    }

    EXPECT_EQ (position, 1234.0f);

    // In free mode a stopped transport does not matter.
    o.shipped.syncOn = false;
    // Starts at 1 here, so the check below fails unless a lower gain is really written.
    float out = 1.0f;
    o.shipped.writeLFOSample (out, position, period, attackLength, 1.0f, 1.0f);
    EXPECT_LT (out, 1.0f);
    EXPECT_EQ (position, 1235.0f);
}

TEST (LFO, FastCyclesAreSmoothedMoreAndMadeShallower)
{
    // At 2400 samples the scale is sqrt(2400 / 6000), about 0.632, and the smoothing time 0.02
    // times that, about 12.6 ms. The 6000 row fixes the boundary: exactly 8 Hz still gets the slow
    // cycle's 1 ms.
    struct Case
    {
        int period;
        float expectedDepthScale, expectedSmoothingTime;
    };

    // 48 kHz: 2400 samples is 20 Hz, 6000 is exactly 8 Hz, 9600 is 5 Hz.
    const Case cases[] = {
        { 2400, std::sqrt (0.4f), 0.02f * std::sqrt (0.4f) },
        { 6000, 1.0f, 0.001f },
        { 9600, 1.0f, 0.001f },
    };

    for (const auto& c : cases)
    {
        Oscillators o (48000.0);
        auto position = 0.0f;
        auto period = c.period, attackLength = c.period / 2;
        float out = 0.0f;
        o.shipped.writeLFOSample (out, position, period, attackLength, 1.0f, 1.0f);

        EXPECT_FLOAT_EQ (o.shipped.smoothingTime, c.expectedSmoothingTime) << c.period;
        // One-pole smoothing coefficient: 1 ms at 48 kHz is 48 samples, giving 1 - exp(-1/48),
        // about 0.0206.
        EXPECT_FLOAT_EQ (o.shipped.smoothingCoefficient, 1.0f - std::exp (-1.0f / (48000.0f * c.expectedSmoothingTime)));

        // Fast cycles are also made shallower by the same factor.
        const auto cycle = o.shipped.cycleFor (c.period, c.period / 2);
        EXPECT_FLOAT_EQ (cycle.depthScale, c.expectedDepthScale) << c.period;
    }
}

TEST (LFO, NarrowWindowsCapTheAttackButNotTheRelease)
{
    Oscillators o (48000.0);
    // Both windows have zero width, yet the expected limits differ, so sharing one limit between
    // attack and release would fail here.
    setShape (o.shipped, { 0.0f, 0.0f, 0.4f, 0.4f, 0.4f, 0.4f });
    const auto shape = o.shipped.readShape();
    EXPECT_FLOAT_EQ (shape.attackWindow, 10.0f);
    EXPECT_FLOAT_EQ (shape.releaseWindow, 100.0f);
}

TEST (LFO, DefaultShapeDipsAtTheCycleEdgesAndPeaksMidCycle)
{
    // Full depth, slow cycle: the gain is near 0 at the start, near 1 half way through
    // and back near 0 at the end.
    Oscillators o (48000.0);
    // One cycle per second is far below 8 Hz, so the depth is not scaled down and the dip can come
    // close to 0.
    const auto period = 48000;
    auto p = period, a = period / 2;
    auto position = 0.0f;
    std::vector<float> gains ((size_t) period);

    for (auto& g : gains)
        o.shipped.writeLFOSample (g, position, p, a, 1.0f, 1.0f);

    EXPECT_LT (gains[100], 0.05f);
    EXPECT_GT (gains[(size_t) period / 2], 0.95f);
    EXPECT_LT (gains[(size_t) period - 1], 0.05f);
}

TEST (LFO, BlockOfShapeValuesMatchesShapeAtToTheBit)
{
    // Every position a cycle's steps visit (from its start position, wrapping), an odd
    // count so the four-at-a-time loop leaves a tail, worked out in place as the pump
    // does and into a separate array.
    for (const auto& shapeSettings : shapes)
    {
        for (const auto& c : cycles)
        {
            Oscillators o (48000.0);
            setShape (o.shipped, shapeSettings);
            const auto shape = o.shipped.readShape();
            const auto cycle = o.shipped.cycleFor (c.period, c.attackLength);

            std::vector<float> positions;
            auto position = std::fmod (c.startPosition, (float) c.period);

            for (int i = 0; i < (int) ((float) c.period / c.increment) + 3; ++i)
            {
                positions.push_back (position);
                position += c.increment;

                if (position >= (float) c.period)
                    position -= (float) c.period;
            }

            const auto count = (int) positions.size();
            std::vector<float> separate ((size_t) count), inPlace = positions, work ((size_t) LFO::workPerSample * (size_t) count);
            LFO::shapesAt (shape, cycle, positions.data(), separate.data(), count, work.data());
            LFO::shapesAt (shape, cycle, inPlace.data(), inPlace.data(), count, work.data());
            int mismatches = 0;

            for (int i = 0; i < count && mismatches < 3; ++i)
            {
                const auto expected = LFO::shapeAt (shape, cycle, positions[(size_t) i]);

                if (separate[(size_t) i] != expected || inPlace[(size_t) i] != expected)
                {
                    ++mismatches;
                    ADD_FAILURE() << "period " << c.period << " attack bias " << shapeSettings.attackBias << " at " << positions[(size_t) i]
                                  << ": " << separate[(size_t) i] << " and " << inPlace[(size_t) i] << ", shapeAt " << expected;
                }
            }
        }
    }
}
