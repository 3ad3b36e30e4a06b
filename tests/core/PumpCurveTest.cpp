/*
 * Checks a gain curve drawn over one cycle as points of time, gain and tension, along with the
 * ready-made shapes built from such curves. Tables of cases drive most of it: a curve is made from
 * points, read at a phase between 0 and 1, and compared with a gain worked out by hand.
 * Validation, grid snapping and the softening of steps are covered separately. The last test
 * samples the older oscillator shape into points and compares the two, so the oscillator itself is
 * the reference there.
 */
#include "dsp/PumpCurve.h"
#include "dsp/ShapePresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using Point = PumpCurve::Point;

namespace
{
// Builds a curve the test needs to be valid. The function returns a value, so it can't use gtest's
// ASSERT macros, which need a void function. A rejected list is reported as a failure and the test
// carries on with a default-constructed curve instead of reading an empty optional.
PumpCurve curveOf (std::initializer_list<Point> points)
{
    const auto curve = PumpCurve::fromPoints (points);
    EXPECT_TRUE (curve.has_value());
    return curve.value_or (PumpCurve());
}

// A gate: unity for the first half, silent for the second, steps at 0.5 and at the end.
PumpCurve gate()
{
    // Two points at the same time make a step, the first holding the gain before it and the second
    // the gain after. The pair at 1.0 brings the gain back to 1, because a curve must end at the
    // gain it starts with.
    return curveOf ({ { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
}
} // namespace

TEST (PumpCurve, EvaluatesPointsAndTensionsAtPhases)
{
    const auto straight = curveOf ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    const auto bentEarly = curveOf ({ { 0.0f, 0.0f, 1.0f }, { 0.5f, 1.0f, -1.0f }, { 1.0f, 0.0f, 0.0f } });
    const auto bentLate = curveOf ({ { 0.0f, 0.0f, -1.0f }, { 0.5f, 1.0f, 1.0f }, { 1.0f, 0.0f, 0.0f } });
    const auto gated = gate();

    struct Case
    {
        const char* what;
        const PumpCurve& curve;
        // A tolerance of 0 demands the exact float, used where a point's gain or a flat stretch
        // must come through without rounding.
        float phase, expected, tolerance;
    };

    // The tension rows spell out the bend as u / (u + exp (-4 * tension) * (1 - u)), with u the
    // fraction of the segment passed. Phase 0.05 in a segment from 0 to 0.5 gives u = 0.1. Tension
    // 1 then yields 0.1 / (0.1 + 0.0165), about 0.86, and tension -1 about 0.002. On the falling
    // segment the bend is subtracted from 1, so phase 0.55 is still at about 0.998.
    const Case cases[] {
        { "a point's own gain", straight, 0.5f, 1.0f, 0.0f },
        { "half way up a straight segment", straight, 0.25f, 0.5f, 1.0e-6f },
        { "half way down", straight, 0.75f, 0.5f, 1.0e-6f },
        { "the start", straight, 0.0f, 0.0f, 0.0f },
        { "a phase past the cycle wraps", straight, 1.25f, 0.5f, 1.0e-5f },
        { "a negative phase wraps", straight, -0.25f, 0.5f, 1.0e-5f },
        { "positive tension moves early", bentEarly, 0.05f, 0.1f / (0.1f + std::exp (-4.0f) * 0.9f), 1.0e-5f },
        { "negative tension moves late on a fall too", bentEarly, 0.55f, 1.0f - 0.1f / (0.1f + std::exp (4.0f) * 0.9f), 1.0e-5f },
        { "negative tension moves late", bentLate, 0.05f, 0.1f / (0.1f + std::exp (4.0f) * 0.9f), 1.0e-5f },
        { "tension keeps the segment's ends", bentLate, 0.5f, 1.0f, 0.0f },
        { "on a step, the later point's gain", gated, 0.5f, 0.0f, 0.0f },
        { "just before a step, the earlier one's", gated, 0.4999f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.curve.valueAt (c.phase), c.expected, c.tolerance) << c.what;

    // Bent segments stay between their ends and keep moving one way.
    for (const auto tension : { -1.0f, -0.3f, 0.0f, 0.4f, 1.0f })
    {
        // Starts below the range of gains, so the first value passes the comparison whatever it
        // is.
        auto previous = -1.0f;

        for (int i = 0; i <= 100; ++i)
        {
            const auto value = PumpCurve::bend ((float) i / 100.0f, tension);
            EXPECT_GE (value, previous) << tension;
            EXPECT_GE (value, 0.0f);
            EXPECT_LE (value, 1.0f);
            previous = value;
        }

        EXPECT_EQ (PumpCurve::bend (0.0f, tension), 0.0f);
        EXPECT_NEAR (PumpCurve::bend (1.0f, tension), 1.0f, 1.0e-6f);
    }
}

TEST (PumpCurve, AcceptsOnlyWholeCurves)
{
    struct Case
    {
        const char* what;
        std::vector<Point> points;
        bool valid;
    };

    // Both lists are spread evenly from exactly 0 to exactly 1 at one gain. The longest has
    // maximumPoints entries and the other one more, so the count is what tells the valid list from
    // the invalid one.
    std::vector<Point> longest, tooMany;

    for (int i = 0; i < PumpCurve::maximumPoints; ++i)
        longest.push_back ({ (float) i / (float) (PumpCurve::maximumPoints - 1), 0.5f, 0.0f });

    for (int i = 0; i <= PumpCurve::maximumPoints; ++i)
        tooMany.push_back ({ (float) i / (float) PumpCurve::maximumPoints, 0.5f, 0.0f });

    // Comparisons with NaN are false, so a range check that looks for values outside the limits
    // would let it through. Time, gain and tension are tried separately for that reason.
    const auto nan = std::nanf ("");

    // Times 0 and 1 are the same instant once the cycle wraps. A step at one end is therefore
    // accepted, while steps at both ends would put two jumps on one instant and are refused.
    const Case cases[] {
        { "two points, flat", { { 0, 0.3f, 0 }, { 1, 0.3f, 0 } }, true },
        { "sixty-four points", longest, true },
        { "a step in the middle", { { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 1, 1, 0 } }, true },
        { "a step at the start", { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } }, true },
        { "a step at the end", { { 0, 0, 0 }, { 1, 1, 0 }, { 1, 0, 0 } }, true },
        { "one point", { { 0, 1, 0 } }, false },
        { "sixty-five points", tooMany, false },
        { "times going back", { { 0, 1, 0 }, { 0.6f, 0, 0 }, { 0.4f, 0, 0 }, { 1, 1, 0 } }, false },
        { "not starting at 0", { { 0.1f, 1, 0 }, { 1, 1, 0 } }, false },
        { "not ending at 1", { { 0, 1, 0 }, { 0.9f, 1, 0 } }, false },
        { "ends at different gains", { { 0, 1, 0 }, { 1, 0.5f, 0 } }, false },
        { "three points at one time", { { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 0.5f, 1, 0 }, { 1, 1, 0 } }, false },
        { "steps at both ends (one instant)", { { 0, 0, 0 }, { 0, 1, 0 }, { 0.5f, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 } }, false },
        { "gain above unity", { { 0, 1, 0 }, { 0.5f, 1.5f, 0 }, { 1, 1, 0 } }, false },
        { "gain below 0", { { 0, 1, 0 }, { 0.5f, -0.1f, 0 }, { 1, 1, 0 } }, false },
        { "tension beyond 1", { { 0, 1, 2.0f }, { 1, 1, 0 } }, false },
        { "a NaN time", { { 0, 1, 0 }, { nan, 0, 0 }, { 1, 1, 0 } }, false },
        { "a NaN gain", { { 0, 1, 0 }, { 0.5f, nan, 0 }, { 1, 1, 0 } }, false },
        { "a NaN tension", { { 0, 1, nan }, { 1, 1, 0 } }, false },
    };

    for (const auto& c : cases)
    {
        // The check and the factory must give the same answer, so that a list passed by isValid
        // can be relied on to produce a curve.
        EXPECT_EQ (PumpCurve::isValid (c.points.data(), (int) c.points.size()), c.valid) << c.what;
        EXPECT_EQ (PumpCurve::fromPoints (c.points.data(), (int) c.points.size()).has_value(), c.valid) << c.what;
    }

    EXPECT_FALSE (PumpCurve::fromPoints (nullptr, 2).has_value());
    EXPECT_TRUE (PumpCurve::isValid (PumpCurve::defaultCurve().begin(), PumpCurve::defaultCurve().size()));
}

TEST (PumpCurve, SnapsTimesToTheGrid)
{
    struct Case
    {
        float time;
        int division;
        float expected;
    };

    // The time is rounded to the nearest grid line and held within 0 to 1: 0.38 on quarters is
    // 1.52 steps, which rounds to 2 and gives 0.5. The last two rows show the division being
    // limited first. On 64 the time 0.3 would land on 19/64, about 0.297, but on thirty-seconds it
    // is 9.6 steps, so 10/32 = 0.3125.
    const Case cases[] {
        { 0.3f, 4, 0.25f },   { 0.38f, 4, 0.5f },  { 0.3f, 8, 0.25f },    { 0.32f, 16, 0.3125f },
        { 0.32f, 32, 0.3125f }, { 0.99f, 4, 1.0f }, { 0.01f, 32, 0.0f },  { 1.2f, 8, 1.0f },
        { -0.2f, 8, 0.0f },   { 0.3f, 2, 0.25f } /* coarser than quarters: quarters */,
        { 0.3f, 64, 0.3125f } /* finer than thirty-seconds: thirty-seconds */,
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (PumpCurve::snapToGrid (c.time, c.division), c.expected) << c.time << " on " << c.division;
}

TEST (PumpCurve, AStepBecomesARampOfTheGivenWidth)
{
    const auto curve = gate();
    // The whole width of the ramp, centred on the step: it runs from 0.495 to 0.505, which leaves
    // 0.49 and 0.51 outside it.
    constexpr float width = 0.01f;

    // Outside the ramp the curve is as drawn; across it, it moves in small steps from one
    // side to the other, half way at the step's time.
    EXPECT_EQ (curve.valueAt (0.5f - width, width), 1.0f);
    EXPECT_EQ (curve.valueAt (0.5f + width, width), 0.0f);
    EXPECT_NEAR (curve.valueAt (0.5f, width), 0.5f, 1.0e-6f);
    EXPECT_NEAR (curve.valueAt (0.0f, width), 0.5f, 1.0e-6f); // the step at the cycle's end, across the wrap

    // The scan from 0.4 to 0.6 moves 0.0002 per sample, so the ramp of 0.01 is crossed in 50
    // samples.
    constexpr int samples = 1000;
    auto largestStep = 0.0f;
    auto previous = curve.valueAt (0.4f, width);

    for (int i = 1; i <= samples; ++i)
    {
        const auto value = curve.valueAt (0.4f + 0.2f * (float) i / (float) samples, width);
        largestStep = std::max (largestStep, std::abs (value - previous));
        EXPECT_LE (value, previous + 1.0e-6f) << "falls only";
        previous = value;
    }

    // A raised cosine over 50 steps moves at most pi/2 / 50 per step; a step would be 1.
    EXPECT_LT (largestStep, 0.035f);
    // The lower bound catches a ramp that is too wide: at twice the width the largest move would
    // be about 0.016.
    EXPECT_GT (largestStep, 0.02f);

    // A ramp wider than the room around a step is narrowed to half the neighbouring
    // segments, so it never runs into the points beside it.
    const auto narrow = curveOf ({ { 0.0f, 1.0f, 0.0f }, { 0.45f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 0.55f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    // Without narrowing, a width of 0.5 would reach from 0.25 to 0.75 and change the gains at 0.45
    // and 0.55.
    EXPECT_EQ (narrow.valueAt (0.45f, 0.5f), 1.0f);
    EXPECT_EQ (narrow.valueAt (0.55f, 0.5f), 0.0f);
    EXPECT_NEAR (narrow.valueAt (0.5f, 0.5f), 0.5f, 1.0e-6f);

    // Without steps, the width changes nothing.
    const auto smooth = PumpCurve::defaultCurve();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (smooth.valueAt ((float) i / 100.0f, 0.05f), smooth.valueAt ((float) i / 100.0f));
}

TEST (ShapePresets, TwelveOrMoreNamedValidShapes)
{
    const auto presets = ShapePresets::all();
    EXPECT_GE (presets.size(), 12u);

    std::set<std::string> names;

    for (const auto& preset : presets)
    {
        // The insertion reports false for a name already seen. Names must be unique because lookup
        // goes by name alone.
        EXPECT_TRUE (names.insert (preset.name).second) << preset.name;
        EXPECT_TRUE (PumpCurve::isValid (preset.curve.begin(), preset.curve.size())) << preset.name;
        EXPECT_EQ (ShapePresets::named (preset.name), preset.curve);
    }

    // What each is meant to do, read off its gains.
    auto at = [] (const char* name, float phase) { return ShapePresets::named (name).valueAt (phase); };

    struct Case
    {
        const char* name;
        float phase, expected, tolerance;
    };

    // An unknown name falls back to the default curve, so a misspelt name here would test that
    // curve instead of failing by itself. The wide tolerance on the last "Soft Square" row accepts
    // 0.05 to 0.95, which shows the middle is on neither plateau.
    const Case cases[] {
        { "Pump Light", 0.0f, 0.6f, 0.0f },   { "Pump Medium", 0.0f, 0.3f, 0.0f }, { "Pump Hard", 0.0f, 0.0f, 0.0f },
        { "Pump Hard", 0.5f, 1.0f, 0.0f },    { "Hard Gate", 0.25f, 1.0f, 0.0f },  { "Hard Gate", 0.75f, 0.0f, 0.0f },
        { "Double Dip", 0.5f, 0.0f, 0.0f },   { "Double Dip", 0.4f, 1.0f, 0.0f },  { "Swell", 0.85f, 1.0f, 0.0f },
        { "Ramp Up", 0.25f, 0.25f, 1.0e-6f }, { "Ramp Up", 0.75f, 0.75f, 1.0e-6f }, { "Ramp Down", 0.25f, 0.75f, 1.0e-6f },
        { "Stutter", 0.1f, 1.0f, 0.0f },      { "Stutter", 0.2f, 0.0f, 0.0f },     { "Stutter", 0.85f, 1.0f, 0.0f },
        { "Stutter", 0.95f, 0.0f, 0.0f },     { "Hold Then Release", 0.3f, 0.0f, 0.0f }, { "Hold Then Release", 0.93f, 1.0f, 0.0f },
        { "Sine", 0.5f, 1.0f, 1.0e-6f },      { "Sine", 0.25f, 0.5f, 1.0e-3f },    { "Soft Square", 0.25f, 1.0f, 0.0f },
        { "Soft Square", 0.75f, 0.0f, 0.0f }, { "Soft Square", 0.5f, 0.5f, 0.45f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (at (c.name, c.phase), c.expected, c.tolerance) << c.name << " at " << c.phase;

    EXPECT_EQ (ShapePresets::named ("no such shape"), PumpCurve::defaultCurve());
}

TEST (ShapePresets, TheClassicShapeCopiedIntoPoints)
{
    struct Case
    {
        const char* what;
        float attackBias, releaseBias, attackStart, attackEnd, releaseStart, releaseEnd;
    };

    const Case cases[] {
        { "the defaults", 0.5f, 0.5f, 0.1f, 1.0f, 0.1f, 1.0f },
        { "sine curves, full windows", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f },
        { "steep attack", 1.0f, 0.5f, 0.6f, 0.8f, 0.1f, 1.0f },
        { "late, short release", 0.5f, 1.2f, 0.1f, 1.0f, 0.5f, 0.9f },
    };

    // One cycle in samples. It turns a curve time from 0 to 1 into the position shapeAt expects,
    // so 0.25 becomes sample 12000.
    constexpr float period = 48000.0f;

    for (const auto& c : cases)
    {
        const auto curve = ShapePresets::fromClassic (c.attackBias, c.releaseBias, c.attackStart, c.attackEnd, c.releaseStart, c.releaseEnd);
        // Stops the test here on a mismatch, before the points are compared one by one.
        ASSERT_EQ (curve.size(), PumpCurve::maximumPoints) << c.what;

        // The classic shape itself, from the oscillator.
        double bpm = 120.0, ppq = 0.0;
        bool playing = true;
        GainHistory history;
        LFO lfo (bpm, ppq, playing, history);
        lfo.attackBias = c.attackBias;
        lfo.releaseBias = c.releaseBias;
        lfo.attackAngleStart = c.attackStart;
        lfo.attackAngleEnd = c.attackEnd;
        lfo.releaseAngleStart = c.releaseStart;
        lfo.releaseAngleEnd = c.releaseEnd;
        lfo.prepare (48000.0);
        const auto shape = lfo.readShape();
        // The loop below leaves out the last point. Its time of 1 maps to position 48000, just
        // past the cycle's last sample, and its gain has to repeat the first point's for the curve
        // to be valid.
        const auto cycle = lfo.cycleFor ((int) period, (int) (period * 0.5f));

        // Every point lies on the classic shape (within 0..1); between the points the
        // straight segments stay close to it.
        for (int i = 0; i + 1 < curve.size(); ++i)
            EXPECT_NEAR (curve[i].gain, juce::jlimit (0.0f, 1.0f, LFO::shapeAt (shape, cycle, curve[i].time * period)), 1.0e-4f) << c.what << " point " << i;

        auto largestError = 0.0f;

        for (int i = 0; i < 1000; ++i)
        {
            const auto phase = (float) i / 1000.0f;
            // The classic formula can exceed unity, while a curve's gains can't, so it is limited
            // before comparing. With the "late, short release" settings, the release formula in
            // PlainOscillator gives about 2.2 at mid-cycle.
            const auto classic = juce::jlimit (0.0f, 1.0f, LFO::shapeAt (shape, cycle, phase * period));
            largestError = std::max (largestError, std::abs (curve.valueAt (phase) - classic));
        }

        EXPECT_LT (largestError, 0.12f) << c.what;
    }
}
