/*
 * Checks the level meter from its decibel arithmetic up to its place in the plug-in window. Where
 * a test needs levels, it stores them in the two Level objects the meter was built on, calls
 * refresh with a time of its own choosing, and then reads the proportions, the lamps or painted
 * pixels. A refresh takes the peaks and leaves zero behind, so each step has to store new ones
 * first. One test leaves refreshing to the meter's timer by running the message loop, and the last
 * opens the whole editor to see which component a point reaches.
 */
#include "EditorTestSupport.h"
#include "GuiTestHelpers.h"
#include "editor/DesignLayout.h"
#include "editor/MeterComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every ordered comparison with this value is false, so plain range checks do not catch it by
// themselves. The scale has to turn it into an empty bar, and the lamps must not take it for an
// over.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// The amplitude for a decibel value, with full scale at 1: -20 gives 0.1 and -6 gives about 0.501.
float decibelsToLevel (float decibels) { return std::pow (10.0f, decibels / 20.0f); }

// The levels are declared before the meter because it goes on reading them after construction.
// Members are built in this order and destroyed in reverse, so the levels outlive it.
struct MeterFixture
{
    BrevantAudioProcessor::Level left, right;
    MeterComponent meter { left, right };

    // The bar and lamp areas follow from the component's size, so it is set before any test asks
    // for them.
    MeterFixture() { meter.setSize (Layout::meter.getWidth(), Layout::meter.getHeight()); }
};

// The meter drawn four times its design size, as at a large window scale.
juce::Image renderAtFourTimes (MeterComponent& meter)
{
    // The transform lets the meter paint in design coordinates while each design pixel covers four
    // by four image pixels, so a design position times four is an image position.
    juce::Image image (juce::Image::ARGB, meter.getWidth() * 4, meter.getHeight() * 4, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (4.0f));
    meter.paintEntireComponent (g, false);
    return image;
}

// The brightness limit separates a lit bar from the darker, equally opaque background.
bool isLitBar (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.3f; }
} // namespace

TEST (MeterComponent, ScaleIsLinearInDecibelsFromMinusSixtyToFullScale)
{
    struct Case
    {
        float decibels, proportion;
    };

    // The expected share is (dB + 60) / 60, held between 0 and 1: -48 gives 12 / 60 = 0.2, while
    // -100 and +6 end at the limits. Not-a-number and minus infinity count as silence.
    for (const auto c : { Case { -100.0f, 0.0f }, Case { -60.0f, 0.0f }, Case { -48.0f, 0.2f }, Case { -30.0f, 0.5f },
                          Case { -14.0f, 46.0f / 60.0f }, Case { -6.0f, 0.9f }, Case { 0.0f, 1.0f }, Case { 6.0f, 1.0f },
                          Case { notANumber, 0.0f }, Case { -std::numeric_limits<float>::infinity(), 0.0f } })
    {
        EXPECT_FLOAT_EQ (MeterScale::proportionForDecibels (c.decibels), c.proportion) << c.decibels << " dBFS";

        // Only finite values make the round trip through an amplitude. The tolerance covers the
        // rounding of the power and the logarithm.
        if (std::isfinite (c.decibels))
        {
            EXPECT_NEAR (MeterScale::proportionForLevel (decibelsToLevel (c.decibels)), c.proportion, 1.0e-5f) << c.decibels << " dBFS";
        }
    }

    // None of these has a usable logarithm, so each must give an empty bar.
    for (const auto level : { 0.0f, -0.5f, notANumber })
        EXPECT_EQ (MeterScale::proportionForLevel (level), 0.0f) << level;

    EXPECT_EQ (MeterScale::proportionForLevel (std::numeric_limits<float>::infinity()), 1.0f);

    // A -14 dBFS sine (its envelope is its peak) fills three quarters of the bar, not a fifth.
    EXPECT_GT (MeterScale::proportionForLevel (0.2f), 0.75f);
}

TEST (MeterComponent, MarksSitAtTheirDecibelsAlongTheBar)
{
    MeterFixture f;

    // At the design size the bars run from x = 4 to 68 (64 pixels for 60 dB), the clip
    // lamps from 70 to 76; the left bar on rows 4 … 8, the right on 13 … 17.
    EXPECT_EQ (f.meter.barArea (0), juce::Rectangle<float> (4.0f, 4.0f, 64.0f, 4.0f));
    EXPECT_EQ (f.meter.barArea (1), juce::Rectangle<float> (4.0f, 13.0f, 64.0f, 4.0f));
    EXPECT_EQ (f.meter.clipLampArea (0), juce::Rectangle<float> (70.0f, 4.0f, 6.0f, 4.0f));
    EXPECT_EQ (f.meter.clipLampArea (1), juce::Rectangle<float> (70.0f, 13.0f, 6.0f, 4.0f));

    struct Mark
    {
        float decibels, x;
    };

    // Each x is 4 + 64 * (dB + 60) / 60, so -48 dB lies at 4 + 12.8 = 16.8.
    const Mark marks[] { { -48.0f, 16.8f }, { -36.0f, 29.6f }, { -24.0f, 42.4f }, { -18.0f, 48.8f },
                         { -12.0f, 55.2f }, { -6.0f, 61.6f }, { 0.0f, 68.0f } };
    // Stops the test on a differing count, since the loop below indexes both lists together.
    ASSERT_EQ (std::size (marks), MeterScale::marks.size());

    for (size_t i = 0; i < std::size (marks); ++i)
    {
        EXPECT_EQ (MeterScale::marks[i], marks[i].decibels);
        EXPECT_NEAR (f.meter.xForDecibels (marks[i].decibels), marks[i].x, 1.0e-4f);
    }

    // Each mark is drawn as a tick between the bars, and nothing else is.
    const auto image = renderAtFourTimes (f.meter);
    auto isTick = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.4f; };
    // Image row 42 is design y = 10.5, halfway between the left bar's end at 8 and the right bar's
    // start at 13.
    const int row = 4 * 10 + 2; // the middle of the gap between the bars

    for (const auto& mark : marks)
        EXPECT_TRUE (isTick (image.getPixelAt ((int) (mark.x * 4.0f), row))) << mark.decibels << " dBFS";

    int ticked = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        ticked += isTick (image.getPixelAt (x, row)) ? 1 : 0;

    // Allows four image pixels, one design pixel, for each tick and two more for soft edges: 30
    // for the seven marks.
    EXPECT_LE (ticked, 4 * (int) std::size (marks) + 2);
}

TEST (MeterComponent, BarsFollowTheLevelsOnTheScale)
{
    MeterFixture f;

    // The pairs set the channels apart, so swapped channels would show, and they include a level
    // below the scale and one above it.
    for (const auto& [leftDecibels, rightDecibels] : { std::pair { -14.0f, -100.0f }, { 0.0f, -6.0f }, { -48.0f, 3.0f } })
    {
        f.left.second = decibelsToLevel (leftDecibels);
        f.right.second = decibelsToLevel (rightDecibels);
        f.meter.refresh (0.0);

        const auto image = renderAtFourTimes (f.meter);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto decibels = channel == 0 ? leftDecibels : rightDecibels;
            const auto row = juce::roundToInt (f.meter.barArea (channel).getCentreY() * 4.0f);
            // Ends up one past the last lit pixel, or stays at -1 if none is lit. The scan stops
            // at design x = 68, before the clip lamps, which would otherwise count as bar.
            int litEnd = -1;

            for (int x = 0; x < 4 * 68; ++x)
                if (isLitBar (image.getPixelAt (x, row)))
                    litEnd = x + 1;

            // The length in image pixels: -14 dB gives 46 / 60 * 256, about 196. The bar starts at
            // image x = 16, so its end is expected near 212, give or take 5 pixels for its edge.
            const auto expectedEnd = MeterScale::proportionForDecibels (decibels) * 64.0f * 4.0f;
            EXPECT_NEAR (f.meter.shownProportion (channel), MeterScale::proportionForDecibels (decibels), 1.0e-5f);

            if (expectedEnd < 1.0f)
                EXPECT_EQ (litEnd, -1) << "channel " << channel << " at " << decibels << " dBFS";
            else
                EXPECT_NEAR ((float) litEnd, 16.0f + expectedEnd, 5.0f) << "channel " << channel << " at " << decibels << " dBFS";
        }
    }
}

TEST (MeterComponent, ClipLampHoldsAfterTheLastOverAndAClickClearsIt)
{
    MeterFixture f;

    // One refresh at the given time in seconds, with the peaks found then and the lamps expected
    // after it. The lamps remember earlier overs, so the steps only make sense in order.
    struct Step
    {
        double time;
        float leftPeak, rightPeak;
        bool leftLit, rightLit;
    };

    // Peaks are what the audio thread left since the previous read; the meter takes them.
    const Step steps[] {
        { 0.0, 0.5f, 0.99f, false, false },
        { 0.1, 1.0f, 0.0f, true, false },  // exactly full scale is an over
        { 1.0, 0.2f, 0.0f, true, false },
        { 3.09, 0.2f, 1.7f, true, true },
        { 3.11, 0.2f, 0.0f, false, true }, // three seconds after the left over
        { 6.0, notANumber, 0.0f, false, true },
        { 6.2, 0.0f, 0.0f, false, false },
        { 7.0, 1.2f, 1.2f, true, true },
    };

    // The hold runs from each channel's own last over. The left one, at 0.1, is still lit at 3.09
    // and out at 3.11; the right one, at 3.09, is still lit at 6.0 and out at 6.2.
    for (const auto& step : steps)
    {
        f.left.peak = step.leftPeak;
        f.right.peak = step.rightPeak;
        f.meter.refresh (step.time);

        EXPECT_EQ (f.meter.isClipLit (0), step.leftLit) << "at " << step.time << " s";
        EXPECT_EQ (f.meter.isClipLit (1), step.rightLit) << "at " << step.time << " s";
        EXPECT_EQ (f.left.peak.load(), 0.0f) << "the meter takes the peak it has seen";
    }

    // Lit lamps are drawn lit.
    auto lampColour = [&f] (int channel) {
        // Paints afresh on each call, so the colour belongs to the lamp's present state.
        const auto image = GuiTest::render (f.meter);
        return image.getPixelAt ((int) f.meter.clipLampArea (channel).getCentreX(), (int) f.meter.clipLampArea (channel).getCentreY());
    };

    // Relies on the last step above, which left both lamps lit.
    EXPECT_GT (lampColour (0).getRed(), 200);

    // The click lands at x = 10, far from the lamps at 70, because a click anywhere in the well
    // clears both.
    juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &f.meter, &f.meter, juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    f.meter.mouseDown (click);

    EXPECT_FALSE (f.meter.isClipLit (0));
    EXPECT_FALSE (f.meter.isClipLit (1));
    EXPECT_LT (lampColour (0).getRed(), 100);
    // This is only 0.1 seconds after the last over, well within the hold, so the clear has to
    // forget that over and not just darken the lamp until the next refresh.
    f.meter.refresh (7.1);
    EXPECT_FALSE (f.meter.isClipLit (0));
}

TEST (MeterComponent, TakesClicksOnlyInsideItsWell)
{
    MeterFixture f;

    // The well is 80 by 21 pixels. The middles of its edges belong to it, its rounded corners do
    // not, and x = 80 and y = 21 are the first positions outside.
    EXPECT_TRUE (f.meter.hitTest (40, 10));
    EXPECT_TRUE (f.meter.hitTest (0, 10));
    EXPECT_TRUE (f.meter.hitTest (40, 0));
    EXPECT_TRUE (f.meter.hitTest (79, 20) == false); // the rounded corner is not drawn
    EXPECT_FALSE (f.meter.hitTest (0, 0));
    EXPECT_FALSE (f.meter.hitTest (80, 10));
    EXPECT_FALSE (f.meter.hitTest (40, 21));
    EXPECT_FALSE (f.meter.hitTest (-1, 10));
}

TEST (MeterComponent, TellsItsLevelsInTheTooltip)
{
    MeterFixture f;
    // 20 * log10 (0.2) is -13.98, shown as -14.0. A level of zero has no decibel value, so the
    // tooltip names the bottom of the scale for it.
    f.left.second = 0.2f;
    f.right.second = 0.0f;
    f.meter.refresh (0.0);

    const auto tip = f.meter.getTooltip();
    EXPECT_TRUE (tip.contains ("L -14.0 dBFS")) << tip;
    EXPECT_TRUE (tip.contains ("R below -60 dBFS")) << tip;
}

TEST (MeterComponent, RepaintsOnItsOwnTimerFromConstruction)
{
    MeterFixture f;
    EXPECT_EQ (f.meter.getNumChildComponents(), 0);

    f.left.second = 0.5f;
    f.left.peak = 1.5f;
    // Nothing here calls refresh; the timer fires only while messages are dispatched. Ten
    // intervals leave room for late ticks. A level of 0.5 is -6.02 dB, a share of about 0.8997,
    // hence the tolerance below.
    GuiTest::dispatchFor (10 * MeterComponent::refreshIntervalMs);

    EXPECT_NEAR (f.meter.shownProportion (0), 0.9f, 0.001f);
    EXPECT_TRUE (f.meter.isClipLit (0));
    EXPECT_EQ (f.left.peak.load(), 0.0f);
}

//==============================================================================
// In the window: the meter lies over nothing it does not draw, and the note value box
// beside it takes clicks everywhere on it.
class MeterInTheWindow : public EditorTest::Fixture
{
};

TEST_F (MeterInTheWindow, NoteValueBoxTakesClicksAllOverAndTheMeterOnlyOnItsWell)
{
    auto& window = openEditor();
    window.setVisible (true); // the mouse reaches only what is visible

    for (const auto size : { juce::Point<int> (401, 854), { 802, 1708 } })
    {
        window.setSize (size.x, size.y);
        const auto scale = (float) size.x / 401.0f;
        auto& meter = *EditorTest::findChild<MeterComponent> (window);
        auto& syncTimeBox = noteValueBox();
        // The bounds stay at their design values at both window sizes, so the points below are
        // multiplied by the scale before they are looked up in the window.
        ASSERT_EQ (syncTimeBox.getBounds(), Layout::syncTimeBox);

        // Takes a point in design coordinates and asks the window what lies there. A child of the
        // target counts as the target.
        auto reaches = [&window] (juce::Point<float> designPoint, juce::Component& target, float scaleNow) {
            auto* hit = window.getComponentAt ((designPoint * scaleNow).roundToInt());
            return hit == &target || (hit != nullptr && target.isParentOf (hit));
        };

        const auto box = Layout::syncTimeBox.toFloat();

        // Samples every second pixel, starting half a pixel inside the edge, so the whole box is
        // covered without testing each point.
        for (float y = box.getY() + 0.5f; y < box.getBottom(); y += 2.0f)
            for (float x = box.getX() + 0.5f; x < box.getRight(); x += 2.0f)
                ASSERT_TRUE (reaches ({ x, y }, syncTimeBox, scale))
                    << "design point " << x << ", " << y << " at scale " << scale << " reaches "
                    << [&] { auto* c = window.getComponentAt (juce::Point<float> (x * scale, y * scale).roundToInt()); return c == nullptr ? juce::String ("nothing") : c->getName() + " " + typeid (*c).name() + " " + c->getBounds().toString(); }();

        // Around the meter nothing is the meter's; inside the well it is.
        const auto well = Layout::meter.toFloat();

        for (float y = well.getY() - 20.0f; y < well.getBottom() + 20.0f; y += 1.0f)
        {
            for (float x = well.getX() - 20.0f; x < well.getRight() + 20.0f; x += 1.0f)
            {
                const bool onMeter = reaches ({ x + 0.25f, y + 0.25f }, meter, scale);
                // Two overlapping rectangles, one trimmed at the sides and one at the top and
                // bottom, cover the well except for a 4 by 4 square in each corner. Points in
                // those squares are neither inside nor outside here and are not judged, because
                // the rounding runs through them.
                const bool inside = well.reduced (4.0f, 0.0f).contains (x, y) || well.reduced (0.0f, 4.0f).contains (x, y);
                const bool outside = ! well.contains (x, y);

                if (inside)
                {
                    ASSERT_TRUE (onMeter) << x << ", " << y << " at scale " << scale;
                }

                if (outside)
                {
                    ASSERT_FALSE (onMeter) << x << ", " << y << " at scale " << scale;
                }
            }
        }
    }
}
