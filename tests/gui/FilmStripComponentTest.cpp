/*
 * Draws strip-based meters, knobs and buttons into images and reads the pixels back to learn which
 * frame was shown. Each test sets a value or state, renders the component once, then compares
 * colours, since the strips are made so that a frame can be recognised by its colour. Meters and
 * knobs turn a value into an index from 0 to the frame count minus one; buttons choose between two
 * frames, red and blue. The level and the look and feel are owned by the test and declared before
 * the component that uses them, so they outlive it.
 */
#include "GuiTestHelpers.h"
#include "editor/FilmStripComponent.h"

#include <gtest/gtest.h>

#include <limits>

using GuiTest::frameAt;
using GuiTest::makeStrip;
using GuiTest::render;

namespace
{
// One meter level with the zero-based frame it must show. The level may lie outside 0 to 1 or be
// NaN.
struct LevelCase
{
    float level;
    int numFrames;
    int expectedFrame;
};

// Drawn with a strip of non-square frames into bounds of another shape, so a wrong
// frame height or offset shows up as a foreign colour at the edges.
void expectWholeComponentShowsFrame (FilmStripComponent& component, int expectedFrame)
{
    // All five points are read from one rendering. Right and bottom are the last pixels inside the
    // bounds: for a 30 by 8 component the points are the corners up to (29, 7) and the middle (14,
    // 3).
    const auto image = render (component);
    const int right = component.getWidth() - 1;
    const int bottom = component.getHeight() - 1;

    for (auto point : { juce::Point<int> { 0, 0 }, { right, 0 }, { 0, bottom }, { right, bottom },
                        { right / 2, bottom / 2 } })
        EXPECT_EQ (frameAt (image, point.x, point.y), expectedFrame) << "at " << point.toString();
}
} // namespace

class FilmStripFrameChoice : public testing::TestWithParam<LevelCase>
{
};

TEST_P (FilmStripFrameChoice, ShowsTheFrameOfTheLevelAcrossItsWholeBounds)
{
    const auto param = GetParam();
    // The component keeps referring to this atomic instead of copying its value, so it has to be
    // declared first and destroyed last.
    std::atomic<float> level { param.level };

    FilmStripComponent component (level);
    // Frames of 12 by 5 go into bounds of 30 by 8, scaled 2.5 times across and 1.6 times down, so
    // mixing up the two axes cannot go unnoticed.
    component.setFilmstrip (makeStrip (12, 5, param.numFrames), param.numFrames);
    component.setSize (30, 8);

    expectWholeComponentShowsFrame (component, param.expectedFrame);
    // The same choice is checked without any drawing. If only the pixel check fails, the fault is
    // in how the frame is cut out or scaled, not in how it is chosen.
    EXPECT_EQ (FilmStripComponent::frameForValue (param.level, param.numFrames), param.expectedFrame);
}

INSTANTIATE_TEST_SUITE_P (
    Levels, FilmStripFrameChoice,
    testing::Values (LevelCase { 0.0f, 64, 0 },
                     LevelCase { 0.5f, 64, 32 }, // 31.5: the even neighbour
                     LevelCase { 1.0f, 64, 63 },
                     LevelCase { 1.7f, 64, 63 },
                     LevelCase { -0.3f, 64, 0 },
                     LevelCase { 1.0e30f, 64, 63 },
                     LevelCase { -1.0e30f, 64, 0 },
                     LevelCase { std::numeric_limits<float>::quiet_NaN(), 64, 0 },
                     LevelCase { std::numeric_limits<float>::infinity(), 64, 63 },
                     LevelCase { 0.25f, 64, 16 }, // 15.75
                     // With five frames these levels land exactly on halves.
                     LevelCase { 0.125f, 5, 0 },  // 0.5
                     LevelCase { 0.375f, 5, 2 },  // 1.5
                     LevelCase { 0.625f, 5, 2 },  // 2.5
                     LevelCase { 0.875f, 5, 4 })); // 3.5

TEST (FilmStripComponent, FollowsTheLevelAtEachPaint)
{
    std::atomic<float> level { 0.0f };
    FilmStripComponent component (level);
    component.setFilmstrip (makeStrip (10, 4, 64), 64);
    component.setSize (10, 4);

    for (auto [value, frame] : { std::pair { 0.0f, 0 }, { 0.5f, 32 }, { 1.0f, 63 }, { 0.1f, 6 } })
    {
        // Only the atomic changes; the component is not told. The new frame must come from reading
        // the level again during painting: 0.1 * 63 = 6.3 shows frame 6.
        level = value;
        EXPECT_EQ (frameAt (render (component), 5, 2), frame) << value;
    }
}

TEST (FilmStripComponent, IsInertUntilItHasAStrip)
{
    std::atomic<float> level { 0.5f };
    FilmStripComponent component (level);
    component.setSize (20, 20);

    // The timer must not start in the constructor or on resizing, as there is nothing to animate
    // yet. Setting a usable strip starts it, at 33 ms or about 30 ticks a second.
    EXPECT_FALSE (component.isTimerRunning());
    EXPECT_TRUE (GuiTest::isFullyTransparent (render (component)));

    component.setFilmstrip (makeStrip (4, 4, 64), 64);
    EXPECT_TRUE (component.isTimerRunning());
    EXPECT_EQ (component.getTimerInterval(), 33);
}

TEST (FilmStripComponent, DrawsNothingForAnUnusableStrip)
{
    std::atomic<float> level { 0.5f };

    struct Case
    {
        const char* name;
        juce::Image image;
        int frames;
    };

    // The two bad counts come with a good image, so the count alone has to stop the drawing. In
    // the last case the image is 8 pixels high for 64 frames, which leaves a whole-number frame
    // height of 0.
    for (const auto& c : { Case { "null image", juce::Image(), 64 },
                           Case { "no frames", makeStrip (4, 4, 2), 0 },
                           Case { "negative frame count", makeStrip (4, 4, 2), -3 },
                           Case { "frames thinner than a pixel", makeStrip (4, 1, 8), 64 } })
    {
        FilmStripComponent component (level);
        component.setFilmstrip (c.image, c.frames);
        component.setSize (20, 20);
        EXPECT_TRUE (GuiTest::isFullyTransparent (render (component))) << c.name;
    }
}

TEST (FilmStripComponent, AppliesItsOpacity)
{
    std::atomic<float> level { 0.0f };
    FilmStripComponent component (level, 0.5f);
    component.setFilmstrip (makeStrip (4, 4, 64), 64);
    component.setSize (8, 8);

    const auto pixel = render (component).getPixelAt (4, 4);
    // Half of 255 is 127.5, and the margin of 2 absorbs 8-bit rounding.
    EXPECT_NEAR (pixel.getAlpha(), 128, 2);
    // Reading a pixel undoes the premultiplication by alpha, so red comes back at about its full
    // value, not halved.
    EXPECT_NEAR (pixel.getRed(), GuiTest::frameColour (0).getRed(), 2);
}

//==============================================================================
namespace
{
// A slider set-up and the zero-based frame it must show. The name labels failures and also becomes
// part of the test's name, so it has to be unique.
struct KnobCase
{
    const char* name;
    double minimum, maximum, skew, value;
    int expectedFrame;
};

// GoogleTest finds this through the argument's type and prints the case name on failure; without
// it the struct would be dumped as raw bytes.
std::ostream& operator<< (std::ostream& os, const KnobCase& c) { return os << c.name; }
} // namespace

class FilmStripKnobFrameChoice : public testing::TestWithParam<KnobCase>
{
};

TEST_P (FilmStripKnobFrameChoice, ShowsTheFrameOfTheValueAcrossTheSliderBounds)
{
    const auto param = GetParam();
    FilmStripKnobLookAndFeel lookAndFeel (makeStrip (14, 6, 64), 14, 6);

    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // The range has to be set before the value, because a slider clamps to the range it has at
    // that moment: -12 or 20000 would be lost to the default 0 to 10. An interval of 0 leaves
    // values such as 0.999 unsnapped.
    slider.setRange (param.minimum, param.maximum, 0.0);
    slider.setSkewFactor (param.skew);
    slider.setValue (param.value, juce::dontSendNotification);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setSize (40, 25);

    const auto image = render (slider);

    for (auto point : { juce::Point<int> { 0, 0 }, { 39, 0 }, { 0, 24 }, { 39, 24 }, { 20, 12 } })
        EXPECT_EQ (frameAt (image, point.x, point.y), param.expectedFrame) << "at " << point.toString();

    // A slider does not own its look and feel, and JUCE asserts if one is destroyed while still in
    // use. Detaching it here keeps the test independent of the order of the declarations.
    slider.setLookAndFeel (nullptr);
}

// The frame follows the plain distance along the range, times 63 and rounded: -11.76 lies 0.24 /
// 24 = 0.01 above -12, and 0.63 gives 1. The skewed cases ignore the skew: (5015 - 20) / 19980 =
// 0.25, and 15.75 gives 16.
INSTANTIATE_TEST_SUITE_P (
    Values, FilmStripKnobFrameChoice,
    testing::Values (KnobCase { "minimum", 0.0, 1.0, 1.0, 0.0, 0 },
                     KnobCase { "one hundredth above the minimum", 0.0, 1.0, 1.0, 0.01, 1 },
                     KnobCase { "midpoint rounds up", 0.0, 1.0, 1.0, 0.5, 32 },
                     KnobCase { "just below the maximum", 0.0, 1.0, 1.0, 0.999, 63 },
                     KnobCase { "maximum", 0.0, 1.0, 1.0, 1.0, 63 },
                     KnobCase { "offset range minimum", -12.0, 12.0, 1.0, -12.0, 0 },
                     KnobCase { "offset range one hundredth up", -12.0, 12.0, 1.0, -11.76, 1 },
                     KnobCase { "offset range middle", -12.0, 12.0, 1.0, 0.0, 32 },
                     KnobCase { "skewed midpoint", 0.0, 10.0, 0.4, 5.0, 32 },
                     KnobCase { "skewed quarter", 20.0, 20000.0, 0.4, 5015.0, 16 }),
    [] (const auto& testInfo)
    {
        // GoogleTest accepts only letters, digits and underscores in these names, so the spaces
        // have to go.
        return juce::String (testInfo.param.name).replaceCharacter (' ', '_').toStdString();
    });

TEST (FilmStripKnobLookAndFeel, IgnoresTheSkewedDragPosition)
{
    // The position handed to the drawing code follows the skew; the frame must not.
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 10.0, 0.0);
    slider.setSkewFactor (0.4);
    slider.setValue (5.0, juce::dontSendNotification);

    // Makes sure the skew really moves the position, or the next check would prove nothing. Here
    // 0.5 to the power 0.4 is about 0.76, which would lead to frame 48 instead of 32.
    ASSERT_GT (slider.valueToProportionOfLength (5.0), 0.7);
    EXPECT_EQ (FilmStripKnobLookAndFeel::frameForSlider (slider), 32);
}

TEST (FilmStripKnobLookAndFeel, DrawsNothingWithANullImage)
{
    FilmStripKnobLookAndFeel lookAndFeel (juce::Image(), 14, 6);
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setSize (40, 25);

    // This also rules out falling back to the stock JUCE knob, which would leave visible pixels.
    EXPECT_TRUE (GuiTest::isFullyTransparent (render (slider)));
    slider.setLookAndFeel (nullptr);
}

TEST (FilmStripKnobLookAndFeel, DrawsTheFrameAtTheBoundsItIsGiven)
{
    FilmStripKnobLookAndFeel lookAndFeel (makeStrip (14, 6, 64), 14, 6);
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (1.0);

    juce::Image image (juce::Image::ARGB, 60, 40, true);
    {
        // The inner scope ends the graphics context before the pixels are read, as some JUCE
        // renderers finish drawing only then.
        juce::Graphics g (image);
        // The position passed is 0 while the slider stands at its maximum. Frame 63 can therefore
        // only come from the slider's own value.
        lookAndFeel.drawRotarySlider (g, 10, 5, 30, 20, 0.0f, 0.0f, 1.0f, slider);
    }

    // The first count shows that the given rectangle is filled completely; the second, over the
    // whole image, gives the same 600 and so proves that nothing was painted outside it.
    EXPECT_EQ (GuiTest::countPixels (image, { 10, 5, 30, 20 }, [] (juce::Colour c) { return GuiTest::looksLike (c, GuiTest::frameColour (63)); }), 30 * 20);
    EXPECT_EQ (GuiTest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 0; }), 30 * 20);
}

//==============================================================================
namespace
{
// Top frame red, bottom frame blue.
juce::Image twoFrameStrip (int width, int frameHeight)
{
    juce::Image strip (juce::Image::ARGB, width, 2 * frameHeight, true);
    juce::Graphics g (strip);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, width, frameHeight);
    g.setColour (juce::Colours::blue);
    g.fillRect (0, frameHeight, width, frameHeight);
    return strip;
}

// Returns a count and not a yes or no, so a failed comparison tells how much of the area was
// wrong.
int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    return GuiTest::countPixels (image, area, [colour] (juce::Colour c) { return GuiTest::looksLike (c, colour); });
}
} // namespace

TEST (StripSimpleButton, DrawsTheFrameOfItsStateInTheTopHalfOnly)
{
    struct Case
    {
        juce::Button::ButtonState state;
        juce::Colour expected;
    };

    // Hovering keeps the normal frame; only pressing shows the second one.
    for (auto c : { Case { juce::Button::buttonNormal, juce::Colours::red },
                    Case { juce::Button::buttonOver, juce::Colours::red },
                    Case { juce::Button::buttonDown, juce::Colours::blue } })
    {
        StripSimpleButton button ("save");
        button.strip = twoFrameStrip (16, 16);
        button.setSize (16, 32);
        button.setState (c.state);

        const auto image = render (button);
        EXPECT_EQ (countColour (image, { 0, 0, 16, 16 }, c.expected), 16 * 16) << (int) c.state;
        // The button is twice as high as a frame, and rows 16 to 31 must stay untouched, not be
        // filled by stretching.
        EXPECT_EQ (GuiTest::countPixels (image, { 0, 16, 16, 16 }, [] (juce::Colour p) { return p.getAlpha() != 0; }), 0)
            << (int) c.state;
    }
}

TEST (StripSimpleButton, DrawsNothingWithoutAStrip)
{
    StripSimpleButton button ("save");
    button.setSize (16, 32);
    button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (GuiTest::isFullyTransparent (render (button)));
}

TEST (StripToggleButton, ShowsItsToggleStateWhateverTheMouseDoes)
{
    struct Case
    {
        bool on;
        juce::Button::ButtonState state;
        juce::Colour expected;
    };

    // All six combinations are tried. Unlike the simple button, being pressed must not change the
    // frame.
    for (auto c : { Case { false, juce::Button::buttonNormal, juce::Colours::red },
                    Case { false, juce::Button::buttonOver, juce::Colours::red },
                    Case { false, juce::Button::buttonDown, juce::Colours::red },
                    Case { true, juce::Button::buttonNormal, juce::Colours::blue },
                    Case { true, juce::Button::buttonOver, juce::Colours::blue },
                    Case { true, juce::Button::buttonDown, juce::Colours::blue } })
    {
        StripToggleButton button ("poweR Button");
        button.strip = twoFrameStrip (37, 34);
        button.setSize (37, 34);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);

        EXPECT_EQ (countColour (render (button), button.getLocalBounds(), c.expected), 37 * 34)
            << "on " << c.on << " state " << (int) c.state;
    }
}

TEST (StripToggleButton, StretchesTheFrameOverTheWholeButton)
{
    StripToggleButton button ("comp Button");
    button.strip = twoFrameStrip (60, 54);
    button.setSize (30, 80);
    button.setToggleState (true, juce::dontSendNotification);

    // The frame is halved in width and made taller, without keeping its proportions. Since red
    // lies directly above the blue frame in the strip, counting every pixel also catches red
    // blended in along the top edge.
    EXPECT_EQ (countColour (render (button), button.getLocalBounds(), juce::Colours::blue), 30 * 80);
}

TEST (StripToggleButton, DrawsNothingWithoutAStrip)
{
    StripToggleButton button ("comp Button");
    button.setSize (60, 54);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (GuiTest::isFullyTransparent (render (button)));
}

TEST (StripToggleButton, ClickTogglesIt)
{
    StripToggleButton button ("poweR Button");
    button.setToggleState (true, juce::dontSendNotification);

    // A JUCE button does not toggle on a click by default and the test does not ask for it, so the
    // class has to turn that on itself. The button starts on, hence off is expected first.
    for (bool expected : { false, true })
    {
        button.triggerClick();

        // triggerClick only posts a message, so the state changes once messages are dispatched.
        // Waiting here also keeps the second click from being posted before the first has taken
        // effect.
        GuiTest::dispatchUntil ([&] { return button.getToggleState() == expected; });

        EXPECT_EQ (button.getToggleState(), expected);
    }
}

TEST (FilmStripKnobLookAndFeel, AFrameShownAtAFractionOfItsSizeIsAveragedNotSampled)
{
    // Stripes three pixels wide, shown at an eighth of their size: each pixel shown covers
    // three to five white columns of eight, a mid grey. Sampled from the four nearest
    // columns, as the framework stretches images, whole pixels come out black or white.
    constexpr int frameSize = 256;
    // The constructor is given no frame count, so the strip has to hold exactly the number the
    // class expects.
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * FilmStripKnobLookAndFeel::numFrames, true);
    {
        juce::Graphics g (strip);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);

        // The stripes run down the full height of the strip, which makes all frames alike, so the
        // knob's value does not matter.
        for (int x = 0; x < frameSize; x += 6)
            g.fillRect (x, 0, 3, strip.getHeight());
    }

    FilmStripKnobLookAndFeel look (strip, frameSize, frameSize);
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setBounds (0, 0, frameSize / 8, frameSize / 8);

    const auto image = render (knob);
    // Both start at the opposite extreme, so the first pixel read replaces them.
    int darkest = 255, brightest = 0;

    // Two pixels along each edge are left out, so only pixels averaged from well inside the frame
    // are judged.
    for (int y = 2; y < image.getHeight() - 2; ++y)
    {
        for (int x = 2; x < image.getWidth() - 2; ++x)
        {
            darkest = juce::jmin (darkest, (int) image.getPixelAt (x, y).getRed());
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());
        }
    }

    // Three white columns of eight average to about 96 and five to about 159. The limits leave
    // some 15 levels on either side for the filter, yet are far from the 0 and 255 that sampling
    // would give.
    EXPECT_GE (darkest, 80);
    EXPECT_LE (brightest, 175);
    knob.setLookAndFeel (nullptr);
}
