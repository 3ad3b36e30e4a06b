#include "PixelScan.h"

#include "editor/DoubleParameterSlider.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Both colours are opaque and differ by 150 in red and in blue (200, 50, 50 against 50, 50, 200),
// so bar and thumb pixels can't be mistaken for each other.
const juce::Colour barColour { 0xffc83232 };
const juce::Colour thumbColour { 0xff3232c8 };

// Records what the host would see of the parameters: gestures and value changes.
class HostLog : public juce::AudioProcessorListener
{
public:
    // Holds the processor by reference and unregisters in the destructor, so a log must be
    // destroyed before its processor.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    // The value itself is dropped: a log proves which parameters were written, how often and in
    // what order, while the tests read the values separately. JUCE calls this on the thread that
    // made the change.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + idOf (index)); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + idOf (index)); }
    // Pure virtual in the listener interface, so it needs a body even though these tests ignore
    // such changes.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // In order of arrival and without a lock, so a test that writes parameters from another thread
    // has to join it before reading this.
    juce::StringArray events;

private:
    juce::String idOf (int index) const
    {
        // A parameter without a string ID, or an index with no parameter, makes the cast null and
        // is logged by its index instead.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;

        return juce::String (index);
    }

    juce::AudioProcessor& processor;
};

class DoubleParameterSliderTest : public ::testing::Test
{
protected:
    // getParameter returns null for an unknown ID and the result is dereferenced unchecked, so
    // `id` must name an existing parameter.
    juce::RangedAudioParameter& parameter (const juce::Identifier& id) { return *processor.parameters.getParameter (id.toString()); }

    // getValue is normalised to 0..1; the conversion gives the parameter's own units, which the
    // assertions use.
    float valueOf (const juce::Identifier& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // A change from the host or a preset, outside any gesture of the editor.
    void setFromHost (const juce::Identifier& id, float value)
    {
        // The host-side setter takes a normalised value, hence the conversion. With no gesture
        // around it, this logs a single "set" without "begin" or "end".
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value));
    }

    // The target is both the event component and the original one, so positions are in its own
    // coordinates. The last two values are the click count and whether the mouse has moved since
    // the press.
    static juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                 downPosition, now, 1, dragged };
    }

    // A press at `from`, a drag to `to` and a release, as the mouse would deliver them.
    static void drag (juce::Slider& slider, juce::Point<float> from, juce::Point<float> to)
    {
        // The handlers are called directly, and all three events carry the same press position. A
        // single mouseDrag jumps straight to the end, which is why the logs expect one "set" per
        // changed parameter rather than a series.
        slider.mouseDown (mouseEvent (slider, from, from, false));
        slider.mouseDrag (mouseEvent (slider, to, from, true));
        slider.mouseUp (mouseEvent (slider, to, from, true));
        PixelScan::deliverPendingMessages();
    }

    // Built afresh for each test and destroyed after the test's local variables, so sliders and
    // logs may keep references to it.
    BrevantAudioProcessor processor;
};

// Paints the slider as the framework does, on a canvas with room around it so that
// parts drawn outside the component stay visible. `margin` is the component's offset.
constexpr int margin = 40;

juce::Image paintUnclipped (juce::Slider& slider)
{
    // The margin is added on both sides of each axis, so overflow to the right and below is kept
    // as well.
    auto image = PixelScan::blankImage (slider.getWidth() + 2 * margin, slider.getHeight() + 2 * margin);
    juce::Graphics g (image);
    // The slider's (0, 0) now falls on canvas pixel (40, 40). Calling paint directly sets no clip
    // to the component, so a bar starting at y -13 appears from row 27.
    g.setOrigin (margin, margin);
    slider.paint (g);
    return image;
}

// Edges of what was drawn, in component coordinates, compared with where they should be.
void expectEdges (juce::Rectangle<int> drawn, juce::Rectangle<float> expected, const juce::String& what)
{
    SCOPED_TRACE (what.toStdString());
    // A fatal assertion in a helper leaves only the helper: the calling test goes on to its next
    // case.
    ASSERT_FALSE (drawn.isEmpty());
    drawn.translate (-margin, -margin);
    // One pixel of tolerance, because the expected edges are fractional (28.28, for example) while
    // the measured ones are whole pixels.
    EXPECT_NEAR (drawn.getX(), expected.getX(), 1.0);
    EXPECT_NEAR (drawn.getRight(), expected.getRight(), 1.0);
    EXPECT_NEAR (drawn.getY(), expected.getY(), 1.0);
    EXPECT_NEAR (drawn.getBottom(), expected.getBottom(), 1.0);
}

// Takes runs along a row or a column alike, since the margin is the same on both axes.
void expectRun (juce::Range<int> run, float start, float end)
{
    EXPECT_NEAR (run.getStart() - margin, start, 1.0);
    EXPECT_NEAR (run.getEnd() - margin, end, 1.0);
}
} // namespace

//==============================================================================
TEST_F (DoubleParameterSliderTest, HorizontalLayoutLeavesRoomForTheThumbBodies)
{
    struct Case { int width, height; juce::Rectangle<int> sliderBounds; };
    // The left inset is half the height and the right one 0.6 of it. At 166 x 62 these are 31 and
    // 37 (from 37.2), leaving 98 of travel; at 300 x 20 they are 10 and 12, leaving 278. At width
    // 40 the right takes 37, the left the remaining 3, and the travel is 0.
    const Case cases[] {
        { 166, 62, { 31, 0, 98, 62 } },   // the editor's size
        { 300, 20, { 10, 0, 278, 20 } },
        { 40, 62, { 3, 0, 0, 62 } },      // right margin first, the left gets what is left
        { 30, 62, { 0, 0, 0, 62 } },      // narrower than the right margin
        { 166, 0, { 0, 0, 166, 0 } },
    };

    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });

    for (const auto& c : cases)
    {
        slider.setSize (c.width, c.height);
        const auto layout = slider.getDoubleParameterLookAndFeel().getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds) << c.width << " x " << c.height;
        EXPECT_TRUE (layout.textBoxBounds.isEmpty());
    }

    // The loop ended on a height of 0, so the size is set again. Positions are then 31 + value *
    // 98, which puts 0.5 at 80.
    slider.setSize (166, 62);
    EXPECT_FLOAT_EQ (slider.getPositionOfValue (0.0), 31.0f);
    EXPECT_FLOAT_EQ (slider.getPositionOfValue (0.5), 80.0f);
    EXPECT_FLOAT_EQ (slider.getPositionOfValue (1.0), 129.0f);
}

TEST_F (DoubleParameterSliderTest, VerticalLayoutKeepsTheBottomSquareForTheLowestThumb)
{
    struct Case { int width, height; juce::Rectangle<int> sliderBounds; };
    const Case cases[] {
        { 58, 221, { 0, 0, 58, 163 } },   // the editor's size
        { 20, 300, { 0, 0, 20, 280 } },
        { 100, 50, { 0, 0, 100, 0 } },    // wider than tall: no travel left
    };

    DoubleParameterSlider slider (processor.parameters, { 20.0, 20000.0 }, DoubleParameterSlider::Orientation::vertical);

    for (const auto& c : cases)
    {
        slider.setSize (c.width, c.height);
        const auto layout = slider.getDoubleParameterLookAndFeel().getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds) << c.width << " x " << c.height;
        EXPECT_TRUE (layout.textBoxBounds.isEmpty());
    }

    // The minimum sits at the bottom.
    slider.setSize (58, 221);
    EXPECT_FLOAT_EQ (slider.getPositionOfValue (20.0), 163.0f);
    EXPECT_FLOAT_EQ (slider.getPositionOfValue (20000.0), 0.0f);
}

TEST_F (DoubleParameterSliderTest, HorizontalBarSpansTheThumbsAndStartsAboveTheTop)
{
    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    slider.setSize (166, 62);
    auto& lookAndFeel = slider.getDoubleParameterLookAndFeel();
    lookAndFeel.barImage = PixelScan::solidImage (171, 94, barColour);
    lookAndFeel.thumbImage = {};

    const std::pair<double, double> ranges[] { { 0.0, 1.0 }, { 0.2, 0.8 }, { 0.5, 0.5 }, { 0.0, 0.3 }, { 0.75, 1.0 } };

    for (const auto& [low, high] : ranges)
    {
        slider.setMinAndMaxValues (low, high, juce::dontSendNotification);
        const auto minPos = 31.0f + (float) low * 98.0f;
        const auto maxPos = 31.0f + (float) high * 98.0f;

        const auto image = paintUnclipped (slider);
        // The bar reaches 0.36 of the height beyond each thumb position. For 0.2 .. 0.8 the
        // positions are 50.6 and 109.4, so it runs from 28.28 to 131.72, and from -13 to 49
        // vertically. With equal values it is still 44.64 wide.
        expectEdges (PixelScan::boundsOf (image, PixelScan::near (barColour, 100)),
                     { minPos - 0.36f * 62.0f, -13.0f, (maxPos - minPos) + 0.72f * 62.0f, 62.0f },
                     "bar at " + juce::String (low) + " .. " + juce::String (high));
    }

    // Inside its own bounds the bar is cut off at the top edge.
    slider.setMinAndMaxValues (0.2, 0.8, juce::dontSendNotification);
    const auto clipped = PixelScan::paint (slider);
    const auto bar = PixelScan::boundsOf (clipped, PixelScan::near (barColour, 100));
    EXPECT_EQ (bar.getY(), 0);
    // The bottom stays at -13 + 62 = 49: clipping takes away the top 13 rows but must not shift or
    // squash the bar.
    EXPECT_NEAR (bar.getBottom(), 49, 1);
}

TEST_F (DoubleParameterSliderTest, HorizontalThumbsAreSquaresOfTheSliderHeight)
{
    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    slider.setSize (166, 62);
    auto& lookAndFeel = slider.getDoubleParameterLookAndFeel();
    lookAndFeel.barImage = {};
    lookAndFeel.thumbImage = PixelScan::solidImage (102, 102, thumbColour);

    // The pairs are far enough apart for two separate runs. A span of 0.6 is 58.8 pixels and the
    // thumbs need 31 + 24.8 = 55.8, leaving a gap of 3; a span below about 0.57 would merge them
    // and fail the count of two.
    const std::pair<double, double> apart[] { { 0.0, 1.0 }, { 0.2, 0.8 }, { 0.0, 0.6 } };

    for (const auto& [low, high] : apart)
    {
        SCOPED_TRACE (juce::String (low).toStdString() + " .. " + juce::String (high).toStdString());
        slider.setMinAndMaxValues (low, high, juce::dontSendNotification);
        const auto minPos = 31.0f + (float) low * 98.0f;
        const auto maxPos = 31.0f + (float) high * 98.0f;
        const auto image = paintUnclipped (slider);

        // The lower thumb is centred on its position, the upper one sits 0.1 of a thumb
        // further right, so that at the ends both touch the component's edges.
        const auto runs = PixelScan::runsInRow (image, margin + 31, PixelScan::near (thumbColour, 100));
        // Fatal, because runs[0] and runs[1] are read next.
        ASSERT_EQ (runs.size(), 2u);
        expectRun (runs[0], minPos - 31.0f, minPos + 31.0f);
        // Half a thumb is 31 and the shift 6.2, giving 31 - 6.2 = 24.8 to the left and 31 + 6.2 =
        // 37.2 to the right.
        expectRun (runs[1], maxPos - 24.8f, maxPos + 37.2f);

        // A column five pixels inside the lower thumb, clear of its edge. The thumb covers rows 1
        // to 63, so its last row lies just below the 62 pixel high component.
        const auto rows = PixelScan::runsInColumn (image, runs[0].getStart() + 5, PixelScan::near (thumbColour, 100));
        ASSERT_EQ (rows.size(), 1u);
        expectRun (rows[0], 1.0f, 63.0f);
    }

    // At the two ends the thumbs meet the component's left and right edges.
    slider.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
    const auto inside = PixelScan::boundsOf (PixelScan::paint (slider), PixelScan::near (thumbColour, 100));
    EXPECT_EQ (inside.getX(), 0);
    // The upper thumb ends at 129 + 37.2 = 166.2, which the component's right edge cuts to 166.
    EXPECT_EQ (inside.getRight(), 166);
}

TEST_F (DoubleParameterSliderTest, VerticalBarAndThumbsFollowTheThumbPositions)
{
    DoubleParameterSlider slider (processor.parameters, { 20.0, 20000.0 }, DoubleParameterSlider::Orientation::vertical);
    slider.setSize (58, 221);
    auto& lookAndFeel = slider.getDoubleParameterLookAndFeel();

    const std::pair<double, double> ranges[] { { 20.0, 20000.0 }, { 5015.0, 15005.0 }, { 20.0, 4016.0 }, { 10010.0, 10010.0 } };

    for (const auto& [low, high] : ranges)
    {
        SCOPED_TRACE (juce::String (low).toStdString() + " .. " + juce::String (high).toStdString());
        slider.setMinAndMaxValues (low, high, juce::dontSendNotification);
        const auto minPos = slider.getPositionOfValue (low);
        const auto maxPos = slider.getPositionOfValue (high);
        EXPECT_NEAR (minPos, 163.0 * (1.0 - (low - 20.0) / 19980.0), 1.0e-3);

        lookAndFeel.barImage = PixelScan::solidImage (11, 171, barColour);
        lookAndFeel.thumbImage = {};
        const auto bar = PixelScan::boundsOf (paintUnclipped (slider), PixelScan::near (barColour, 100));

        if (low == high)
            EXPECT_TRUE (bar.isEmpty());
        else // 7 wide at x 33, starting 31 pixels below each thumb position
            expectEdges (bar, { 221.0f / 6.7f, maxPos + 31.0f, 7.0f, minPos - maxPos }, "bar");

        lookAndFeel.barImage = {};
        lookAndFeel.thumbImage = PixelScan::solidImage (102, 102, thumbColour);
        const auto image = paintUnclipped (slider);
        const auto rows = PixelScan::runsInColumn (image, margin + 29, PixelScan::near (thumbColour, 100));

        // Each thumb hangs below its position.
        if (minPos - maxPos > 58.0f)
        {
            ASSERT_EQ (rows.size(), 2u);
            expectRun (rows[0], maxPos, maxPos + 58.0f);
            expectRun (rows[1], minPos, minPos + 58.0f);
        }
        else
        {
            ASSERT_EQ (rows.size(), 1u);
            expectRun (rows[0], maxPos, minPos + 58.0f);
        }

        const auto columns = PixelScan::runsInRow (image, rows[0].getStart() + 5, PixelScan::near (thumbColour, 100));
        ASSERT_EQ (columns.size(), 1u);
        expectRun (columns[0], 0.0f, 58.0f);
    }
}

TEST_F (DoubleParameterSliderTest, NullImagesDrawNothing)
{
    DoubleParameterSlider horizontal (processor.parameters, { 0.0, 1.0 });
    DoubleParameterSlider vertical (processor.parameters, { 20.0, 20000.0 }, DoubleParameterSlider::Orientation::vertical);
    horizontal.setSize (166, 62);
    vertical.setSize (58, 221);
    horizontal.setMinAndMaxValues (0.2, 0.8);
    vertical.setMinAndMaxValues (100.0, 8000.0);

    horizontal.getDoubleParameterLookAndFeel().barImage = {};
    horizontal.getDoubleParameterLookAndFeel().thumbImage = {};
    vertical.getDoubleParameterLookAndFeel().barImage = {};
    vertical.getDoubleParameterLookAndFeel().thumbImage = {};

    for (auto* slider : { static_cast<juce::Slider*> (&horizontal), static_cast<juce::Slider*> (&vertical) })
    {
        const auto image = paintUnclipped (*slider);
        EXPECT_EQ (PixelScan::count (image, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
    }
}

TEST_F (DoubleParameterSliderTest, LoadsTheEmbeddedArtwork)
{
    DoubleParameterSlider horizontal (processor.parameters, { 0.0, 1.0 });
    DoubleParameterSlider vertical (processor.parameters, { 20.0, 20000.0 }, DoubleParameterSlider::Orientation::vertical);

    struct Case { const juce::Image& image; int width, height; };
    const Case cases[] {
        { horizontal.getDoubleParameterLookAndFeel().barImage, 171, 94 },
        { horizontal.getDoubleParameterLookAndFeel().thumbImage, 102, 102 },
        { vertical.getDoubleParameterLookAndFeel().barImage, 11, 171 },
        { vertical.getDoubleParameterLookAndFeel().thumbImage, 102, 102 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.image.isValid());
        EXPECT_EQ (c.image.getWidth(), c.width);
        EXPECT_EQ (c.image.getHeight(), c.height);
    }

    // Both sliders share the decoded thumb.
    EXPECT_EQ (horizontal.getDoubleParameterLookAndFeel().thumbImage.getPixelData(),
               vertical.getDoubleParameterLookAndFeel().thumbImage.getPixelData());
}

//==============================================================================
TEST_F (DoubleParameterSliderTest, AttachingShowsTheCurrentValuesWithoutWritingThem)
{
    setFromHost (Parameters::attackAngleStartParam, 0.3f);
    setFromHost (Parameters::attackAngleEndParam, 0.7f);

    HostLog host (processor);
    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    slider.setSize (166, 62);
    // The spelling "Atack" is part of the parameter IDs and must be kept in these strings, here
    // and in the expected logs.
    slider.setParams ("FlushAtackAngleStart", "FlushAtackAngleEnd");
    PixelScan::deliverPendingMessages();

    EXPECT_NEAR (slider.getMinValue(), 0.3, 1.0e-6);
    EXPECT_NEAR (slider.getMaxValue(), 0.7, 1.0e-6);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
}

TEST_F (DoubleParameterSliderTest, HostChangesMoveTheThumbsWithoutWritingBack)
{
    setFromHost (Parameters::releaseAngleStartParam, 0.2f);
    setFromHost (Parameters::releaseAngleEndParam, 0.6f);

    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    slider.setParams ("FlushReleaseAngleStart", "FlushReleaseAngleEnd");
    HostLog host (processor);

    // A first value above the upper thumb pushes that thumb on screen only.
    setFromHost (Parameters::releaseAngleStartParam, 0.9f);
    // The slider shows 0.9 for both thumbs while the end parameter stays at 0.6, so screen and
    // parameter differ until that parameter next changes.
    EXPECT_NEAR (slider.getMinValue(), 0.9, 1.0e-6);
    EXPECT_NEAR (slider.getMaxValue(), 0.9, 1.0e-6);
    EXPECT_FLOAT_EQ (valueOf (Parameters::releaseAngleEndParam), 0.6f);

    // The second parameter's own update then places the upper thumb.
    setFromHost (Parameters::releaseAngleEndParam, 0.95f);
    EXPECT_NEAR (slider.getMaxValue(), 0.95, 1.0e-6);

    // Changes made on another thread arrive on the message thread.
    std::thread automation ([this] { setFromHost (Parameters::releaseAngleStartParam, 0.4f); });
    // Joining makes the worker's log entry safe to read. The slider may still show the old value
    // until the queue is run on the next line.
    automation.join();
    PixelScan::deliverPendingMessages();
    EXPECT_NEAR (slider.getMinValue(), 0.4, 1.0e-6);

    // Three bare "set" entries, one per setFromHost call. A slider writing back would add further
    // entries.
    const juce::StringArray onlyTheHostsOwnChanges { "set FlushReleaseAngleStart", "set FlushReleaseAngleEnd", "set FlushReleaseAngleStart" };
    EXPECT_EQ (host.events, onlyTheHostsOwnChanges) << host.events.joinIntoString (", ");
}

TEST_F (DoubleParameterSliderTest, DraggingOneThumbWritesOnlyItsParameterAsOneGesture)
{
    setFromHost (Parameters::attackAngleStartParam, 0.2f);
    setFromHost (Parameters::attackAngleEndParam, 0.5f);

    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    slider.setSize (166, 62);
    slider.setParams ("FlushAtackAngleStart", "FlushAtackAngleEnd");
    HostLog host (processor);

    // Presses on the upper thumb, as 0.5 lies at 31 + 49 = 80. The y also moves from 31 to 20,
    // which must not affect a horizontal slider.
    drag (slider, { 80.0f, 31.0f }, { 31.0f + 0.9f * 98.0f, 20.0f });

    EXPECT_FLOAT_EQ (valueOf (Parameters::attackAngleStartParam), 0.2f);
    // One pixel is 1/98, about 0.01, so the tolerance is roughly half a pixel.
    EXPECT_NEAR (valueOf (Parameters::attackAngleEndParam), 0.9f, 0.005f);
    EXPECT_NEAR (slider.getMaxValue(), valueOf (Parameters::attackAngleEndParam), 1.0e-6);

    const juce::StringArray oneGesture { "begin FlushAtackAngleEnd", "set FlushAtackAngleEnd", "end FlushAtackAngleEnd" };
    EXPECT_EQ (host.events, oneGesture) << host.events.joinIntoString (", ");
}

TEST_F (DoubleParameterSliderTest, DraggingTheLowerThumbPastTheUpperPushesBothParameters)
{
    setFromHost (Parameters::attackAngleStartParam, 0.2f);
    setFromHost (Parameters::attackAngleEndParam, 0.5f);

    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    slider.setSize (166, 62);
    slider.setParams ("FlushAtackAngleStart", "FlushAtackAngleEnd");
    HostLog host (processor);

    const auto lowerThumb = slider.getPositionOfValue (0.2);
    // From 50.6 to 109.4, the position of 0.8, passing the upper thumb at 80 on the way.
    drag (slider, { lowerThumb, 31.0f }, { 31.0f + 0.8f * 98.0f, 31.0f });

    const auto first = valueOf (Parameters::attackAngleStartParam);
    const auto second = valueOf (Parameters::attackAngleEndParam);
    EXPECT_NEAR (first, 0.8f, 0.005f);
    EXPECT_LE (first, second);
    EXPECT_NEAR (slider.getMinValue(), first, 1.0e-6);
    EXPECT_NEAR (slider.getMaxValue(), second, 1.0e-6);

    // The gestures follow one another and are not nested: the first parameter's ends before the
    // pushed one's begins.
    const juce::StringArray twoGestures { "begin FlushAtackAngleStart", "set FlushAtackAngleStart", "end FlushAtackAngleStart",
                                          "begin FlushAtackAngleEnd", "set FlushAtackAngleEnd", "end FlushAtackAngleEnd" };
    EXPECT_EQ (host.events, twoGestures) << host.events.joinIntoString (", ");
}

TEST_F (DoubleParameterSliderTest, VerticalSliderDrivesTheCrossoverPair)
{
    DoubleParameterSlider slider (processor.parameters, { 20.0, 20000.0 }, DoubleParameterSlider::Orientation::vertical);
    slider.setSize (58, 221);
    slider.setParams ("LowMidCrossoverFreq", "MidHighCrossoverFreq");
    PixelScan::deliverPendingMessages();
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 20.0);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 20000.0);

    HostLog host (processor);

    // Up from the bottom by a quarter of the travel.
    drag (slider, { 29.0f, 163.0f }, { 29.0f, 163.0f * 0.75f });
    EXPECT_NEAR (valueOf (Parameters::lowMidParam), 5015.0f, 1.0f);
    EXPECT_FLOAT_EQ (valueOf (Parameters::midHighParam), 20000.0f);

    // The upper thumb dragged below the lower one takes it along.
    drag (slider, { 29.0f, 0.0f }, { 29.0f, 163.0f * 0.9f });
    const auto low = valueOf (Parameters::lowMidParam);
    const auto high = valueOf (Parameters::midHighParam);
    EXPECT_NEAR (high, 2018.0f, 1.0f);
    EXPECT_LE (low, high);

    EXPECT_EQ (host.events.size(), 9) << host.events.joinIntoString (", ");
    EXPECT_EQ (host.events[3], "begin LowMidCrossoverFreq");
    EXPECT_EQ (host.events[6], "begin MidHighCrossoverFreq");
}

TEST_F (DoubleParameterSliderTest, ValueChangesBeforeAttachingWriteNothing)
{
    HostLog host (processor);
    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    // The upper value goes first because, without nudging, JUCE holds the lower value to at most
    // the current upper one. Synchronous notification runs the slider's change handling at once,
    // so the empty log means it ran without writing.
    slider.setMaxValue (0.6, juce::sendNotificationSync);
    slider.setMinValue (0.4, juce::sendNotificationSync);
    PixelScan::deliverPendingMessages();

    EXPECT_DOUBLE_EQ (slider.getMinValue(), 0.4);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
}

TEST_F (DoubleParameterSliderTest, AttachingAgainReplacesTheBoundPair)
{
    setFromHost (Parameters::attackAngleStartParam, 0.1f);
    setFromHost (Parameters::releaseAngleStartParam, 0.3f);
    setFromHost (Parameters::releaseAngleEndParam, 0.4f);

    DoubleParameterSlider slider (processor.parameters, { 0.0, 1.0 });
    slider.setParams ("FlushAtackAngleStart", "FlushAtackAngleEnd");
    slider.setParams ("FlushReleaseAngleStart", "FlushReleaseAngleEnd");
    EXPECT_NEAR (slider.getMinValue(), 0.3, 1.0e-6);
    EXPECT_NEAR (slider.getMaxValue(), 0.4, 1.0e-6);

    HostLog host (processor);
    // This parameter belongs to the first pair, so the slider must no longer follow it and stays
    // at 0.3.
    setFromHost (Parameters::attackAngleStartParam, 0.35f);
    EXPECT_NEAR (slider.getMinValue(), 0.3, 1.0e-6);

    // The opposite direction: a change of the slider reaches only the second pair, leaving the
    // first pair's parameter at the 0.35 set above.
    slider.setMinValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (valueOf (Parameters::releaseAngleStartParam), 0.25f);
    EXPECT_FLOAT_EQ (valueOf (Parameters::attackAngleStartParam), 0.35f);
}
