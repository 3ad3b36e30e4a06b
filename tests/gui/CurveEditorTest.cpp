#include "GuiTestHelpers.h"

#include "editor/CurveEditor.h"

#include <gtest/gtest.h>

#include <vector>

// The curve editor driven with the mouse as the window drives it, on a component of the
// gain display's design size: every action lands where the pointer put it, reports its
// changes as they happen and ends in one finished edit with the curve it started from.

namespace
{
using Point = PumpCurve::Point;

PumpCurve curveOf (std::initializer_list<Point> points)
{
    return PumpCurve::fromPoints (points).value();
}

// Low at the ends, up in the middle: a rise and a fall, two straight segments.
const PumpCurve peak = curveOf ({ { 0.0f, 0.2f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.2f, 0.0f } });

class CurveEditing : public testing::Test
{
protected:
    void SetUp() override
    {
        editor.setBounds (0, 0, 187, 89);
        editor.setCurve (peak);
        editor.onCurveChanged = [this] (const PumpCurve& curve) { live.push_back (curve); };
        editor.onEditFinished = [this] (const PumpCurve& before, const juce::String& description) {
            finished.push_back ({ before, description });
        };
    }

    juce::MouseEvent event (juce::Point<float> position, juce::Point<float> downAt, int clicks, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now,
                 downAt, now, clicks, dragged };
    }

    juce::Point<float> at (float time, float gain) const { return editor.positionOf ({ time, gain, 0.0f }); }

    // Pressed at `from`, moved to `to` in a few steps, released there.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        editor.mouseDown (event (from, from, 1, false));

        for (int step = 1; step <= 4; ++step)
            editor.mouseDrag (event (from + (to - from) * ((float) step / 4.0f), from, 1, true));

        editor.mouseUp (event (to, from, 1, true));
    }

    void doubleClick (juce::Point<float> position)
    {
        editor.mouseDown (event (position, position, 1, false));
        editor.mouseUp (event (position, position, 1, false));
        editor.mouseDown (event (position, position, 2, false));
        editor.mouseDoubleClick (event (position, position, 2, false));
        editor.mouseUp (event (position, position, 2, false));
    }

    struct Finished
    {
        PumpCurve before;
        juce::String description;
    };

    CurveEditor editor;
    std::vector<PumpCurve> live;
    std::vector<Finished> finished;
};
} // namespace

TEST_F (CurveEditing, DraggingAPointMovesItThereAndEndsInOneEdit)
{
    drag (at (0.5f, 1.0f), at (0.3f, 0.6f));

    const auto& curve = editor.getCurve();
    ASSERT_EQ (curve.size(), 3);
    EXPECT_NEAR (curve[1].time, 0.3f, 1.0e-4f);
    EXPECT_NEAR (curve[1].gain, 0.6f, 1.0e-4f);
    EXPECT_EQ (curve[0], peak[0]);
    EXPECT_EQ (curve[2], peak[2]);

    EXPECT_GE (live.size(), 2u); // the point followed the pointer
    EXPECT_EQ (live.back(), curve);
    ASSERT_EQ (finished.size(), 1u);
    EXPECT_EQ (finished[0].before, peak);
}

TEST_F (CurveEditing, TheEndsMoveUpAndDownTogetherAndStayAtTheCycleEnds)
{
    for (const auto endTime : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (endTime);
        editor.setCurve (peak);
        drag (at (endTime, 0.2f), at (0.5f - (0.5f - endTime) * 0.8f, 0.7f));

        const auto& curve = editor.getCurve();
        EXPECT_EQ (curve[0].time, 0.0f);
        EXPECT_EQ (curve[2].time, 1.0f);
        EXPECT_NEAR (curve[0].gain, 0.7f, 1.0e-4f);
        EXPECT_EQ (curve[2].gain, curve[0].gain);
        EXPECT_EQ (curve[1], peak[1]);
    }
}

TEST_F (CurveEditing, ASnappedPointLandsOnTheNearestLineOfTheGrid)
{
    struct Case
    {
        int division;
        float dropTime, expectedTime;
    };

    const Case cases[] {
        { 0, 0.33f, 0.33f },    // no grid: where it was dropped
        { 4, 0.33f, 0.25f },
        { 8, 0.33f, 0.375f },
        { 16, 0.33f, 0.3125f },
        { 32, 0.33f, 0.34375f },
        { 32, 0.7f, 0.6875f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.division);
        editor.setCurve (peak);
        editor.setSnapDivision (c.division);
        drag (at (0.5f, 1.0f), at (c.dropTime, 0.9f));
        EXPECT_NEAR (editor.getCurve()[1].time, c.expectedTime, 1.0e-4f);

        // A point added by a double-click snaps too.
        editor.setCurve (peak);
        doubleClick (at (c.dropTime, 0.1f));
        ASSERT_EQ (editor.getCurve().size(), 4);
        const auto added = c.dropTime < 0.5f ? 1 : 2;
        EXPECT_NEAR (editor.getCurve()[added].time, c.expectedTime, 1.0e-4f);
    }
}

TEST_F (CurveEditing, APointStopsAtItsNeighbourAndNeverMakesAThirdPointAtOneTime)
{
    drag (at (0.5f, 1.0f), at (0.0f, 1.0f));
    EXPECT_EQ (editor.getCurve()[1].time, 0.0f); // a step at the cycle's start

    // Two points at 0.5 already: a third dragged onto them stops short of their time,
    // and its gain still follows the pointer.
    editor.setCurve (curveOf ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.8f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }));
    drag (at (0.8f, 1.0f), at (0.3f, 0.5f));
    ASSERT_EQ (editor.getCurve().size(), 5);
    EXPECT_GT (editor.getCurve()[3].time, 0.5f);
    EXPECT_LT (editor.getCurve()[3].time, 0.8f);
    EXPECT_NEAR (editor.getCurve()[3].gain, 0.5f, 1.0e-4f);
}

TEST_F (CurveEditing, DoubleClickAddsAPointWhereClickedAndRemovesOneClickedOn)
{
    doubleClick (at (0.25f, 0.3f));
    ASSERT_EQ (editor.getCurve().size(), 4);
    EXPECT_NEAR (editor.getCurve()[1].time, 0.25f, 1.0e-4f);
    EXPECT_NEAR (editor.getCurve()[1].gain, 0.3f, 1.0e-4f);
    ASSERT_EQ (finished.size(), 1u);
    EXPECT_EQ (finished[0].before, peak);

    const auto withFour = editor.getCurve();
    doubleClick (at (0.5f, 1.0f));
    ASSERT_EQ (editor.getCurve().size(), 3);
    EXPECT_NEAR (editor.getCurve()[1].time, 0.25f, 1.0e-4f); // the middle point went
    ASSERT_EQ (finished.size(), 2u);
    EXPECT_EQ (finished[1].before, withFour);

    // The ends are never removed.
    const auto before = editor.getCurve();
    doubleClick (at (0.0f, 0.2f));
    doubleClick (at (1.0f, 0.2f));
    EXPECT_EQ (editor.getCurve(), before);
    EXPECT_EQ (finished.size(), 2u);
}

TEST_F (CurveEditing, NoMoreThanTheLargestNumberOfPointsAreAdded)
{
    std::vector<Point> points;

    for (int i = 0; i < PumpCurve::maximumPoints; ++i)
        points.push_back ({ (float) i / (float) (PumpCurve::maximumPoints - 1), i == PumpCurve::maximumPoints - 1 ? 0.5f : (i % 2 == 0 ? 0.5f : 0.6f), 0.0f });

    const auto full = PumpCurve::fromPoints (points.data(), (int) points.size()).value();
    editor.setCurve (full);
    doubleClick (at (0.51f, 0.05f));
    EXPECT_EQ (editor.getCurve(), full);
    EXPECT_TRUE (finished.empty());
}

TEST_F (CurveEditing, DraggingASegmentUpBowsItUpWhicheverWayItRuns)
{
    struct Case
    {
        const char* name;
        float time;     // a place on the segment
        float dragUp;   // design units, negative for down
        int segment;
        bool tensionRises;
    };

    const Case cases[] {
        { "rising, up", 0.25f, 20.0f, 0, true },
        { "rising, down", 0.25f, -20.0f, 0, false },
        { "falling, up", 0.75f, 20.0f, 1, false },
        { "falling, down", 0.75f, -20.0f, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCurve (peak);
        finished.clear();
        const auto grabbed = at (c.time, 0.9f); // anywhere above or below the line
        drag (grabbed, grabbed - juce::Point<float> (0.0f, c.dragUp));

        const auto& curve = editor.getCurve();
        const auto tension = curve[c.segment].tension;
        EXPECT_EQ (tension > 0.0f, c.tensionRises) << tension;
        EXPECT_NE (tension, 0.0f);
        // Up means the middle of the segment is drawn higher, down lower.
        EXPECT_EQ (curve.valueAt (c.time) > peak.valueAt (c.time), c.dragUp > 0.0f);

        // Only the tension changed, in one edit.
        for (int i = 0; i < curve.size(); ++i)
        {
            EXPECT_EQ (curve[i].time, peak[i].time);
            EXPECT_EQ (curve[i].gain, peak[i].gain);
        }

        ASSERT_EQ (finished.size(), 1u);
        EXPECT_EQ (finished[0].before, peak);
    }

    // As far as a drag goes, the tension stays in its range.
    editor.setCurve (peak);
    drag (at (0.25f, 0.5f), at (0.25f, 0.5f) - juce::Point<float> (0.0f, 500.0f));
    EXPECT_EQ (editor.getCurve()[0].tension, PumpCurve::largestTension);
}

TEST_F (CurveEditing, AClickThatMovesNothingMakesNoEdit)
{
    const auto middle = at (0.5f, 1.0f);
    editor.mouseDown (event (middle, middle, 1, false));
    editor.mouseUp (event (middle, middle, 1, false));

    const auto onSegment = at (0.25f, 0.4f);
    editor.mouseDown (event (onSegment, onSegment, 1, false));
    editor.mouseUp (event (onSegment, onSegment, 1, false));

    EXPECT_EQ (editor.getCurve(), peak);
    EXPECT_TRUE (live.empty());
    EXPECT_TRUE (finished.empty());
}

TEST_F (CurveEditing, DrawsTheCurveOverTheDimmedDisplayAndTheGridWhenSnapping)
{
    const auto lit = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 180 && c.getGreen() < 120; };

    editor.setSnapDivision (0);
    const auto plain = GuiTest::render (editor);
    editor.setSnapDivision (8);
    const auto gridded = GuiTest::render (editor);

    // The curve's line crosses the middle of the first segment, in the magenta of the art.
    const auto onLine = at (0.25f, peak.valueAt (0.25f)).toInt();
    EXPECT_GT (GuiTest::countPixels (plain, juce::Rectangle<int> (5, 5).withCentre (onLine), lit), 0);

    // A grid line at each eighth: the column at 3/8 brightens where it has no curve.
    const auto gridX = juce::roundToInt (at (0.375f, 1.0f).x);
    EXPECT_GT (gridded.getPixelAt (gridX, 80).getBrightness(), plain.getPixelAt (gridX, 80).getBrightness());

    // The backdrop dims whatever is behind without hiding it.
    EXPECT_GT (plain.getPixelAt (3, 45).getAlpha(), 0);
    EXPECT_LT (plain.getPixelAt (3, 45).getAlpha(), 255);
}
