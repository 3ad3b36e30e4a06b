#include "PixelScan.h"

#include "editor/TooltipLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Made when needed: a font built during static initialisation would reach the
// framework's typeface cache before that is constructed.
juce::Font measuringFont()
{
    return juce::Font (16.0f);
}

// Height of `text` wrapped at 255 pixels in the measuring font.
int wrappedHeight (const juce::String& text)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, measuringFont());
    juce::TextLayout layout;
    layout.createLayout (s, 255.0f);
    return (int) layout.getHeight();
}

// A text exactly 255 pixels wide in the measuring font, found by trading wide letters
// for narrow ones.
juce::String textOfWidth (int wanted)
{
    const juce::String letters ("mwaeoisntl.i'");

    for (int i = 0; i < letters.length(); ++i)
        for (int j = 0; j < letters.length(); ++j)
        {
            juce::String text;

            while (measuringFont().getStringWidth (text + letters[i]) <= wanted)
                text += letters[i];

            while (measuringFont().getStringWidth (text + letters[j]) <= wanted)
                text += letters[j];

            if (measuringFont().getStringWidth (text) == wanted)
                return text;
        }

    return {};
}

juce::String longText (int words)
{
    juce::StringArray s;

    for (int i = 0; i < words; ++i)
        s.add ("crossover");

    return s.joinIntoString (" ");
}
} // namespace

TEST (TooltipLookAndFeel, ShortTipsAreMeasuredOnOneLine)
{
    CustomLookAndFeelTT lookAndFeel;

    for (const auto* text : { "", "Depth", "Sets the pump's curve", "A tip with several words in it" })
    {
        const auto width = measuringFont().getStringWidth (text);
        ASSERT_LT (width, 255) << text;

        const auto bounds = lookAndFeel.getTooltipBounds (text, { 500, 300 }, { 0, 0, 1000, 1000 });
        EXPECT_EQ (bounds, juce::Rectangle<int> (450, 350, width + 20, 36)) << text;
    }

    EXPECT_EQ (lookAndFeel.getTooltipBounds ({}, { 0, 0 }, {}).getWidth(), 20);
}

TEST (TooltipLookAndFeel, TipsFrom255PixelsAreWrappedInAFixedWidth)
{
    CustomLookAndFeelTT lookAndFeel;

    const auto exactly255 = textOfWidth (255);
    ASSERT_EQ (measuringFont().getStringWidth (exactly255), 255) << "no text of exactly 255 pixels found";
    const auto justBelow = textOfWidth (254);
    ASSERT_EQ (measuringFont().getStringWidth (justBelow), 254);

    EXPECT_EQ (lookAndFeel.getTooltipBounds (justBelow, { 100, 100 }, {}), juce::Rectangle<int> (50, 150, 274, 36));

    struct Case { juce::String text; int height; };
    const Case cases[] {
        { exactly255, juce::jmin (wrappedHeight (exactly255), 180) + 20 },
        { longText (8), wrappedHeight (longText (8)) + 20 },
        { longText (200), 200 },   // taller than the cap
    };

    for (const auto& c : cases)
    {
        const auto bounds = lookAndFeel.getTooltipBounds (c.text, { 100, 100 }, {});
        EXPECT_EQ (bounds, juce::Rectangle<int> (50, 150, 275, c.height)) << c.text;
    }

    // Wrapping adds lines: a few words more than a line make the box taller than one line.
    EXPECT_GT (lookAndFeel.getTooltipBounds (longText (8), {}, {}).getHeight(), 36);
}

TEST (TooltipLookAndFeel, BoxKeepsItsOffsetFromTheMouseAtTheScreenEdges)
{
    CustomLookAndFeelTT lookAndFeel;
    const juce::Rectangle<int> screen (0, 0, 800, 600);

    const juce::Point<int> positions[] { { 10, 10 }, { 790, 590 }, { 0, 0 } };

    for (auto position : positions)
    {
        const auto bounds = lookAndFeel.getTooltipBounds (longText (20), position, screen);
        EXPECT_EQ (bounds.getPosition(), position + juce::Point<int> (-50, 50));
    }
}

TEST (TooltipLookAndFeel, DrawsATranslucentBoxWithOneLineOfWhiteText)
{
    CustomLookAndFeelTT lookAndFeel;
    const int width = 275, height = 80;

    for (const auto& text : { juce::String ("Depth"), longText (30) })
    {
        auto image = PixelScan::blankImage (width, height);
        {
            juce::Graphics g (image);
            lookAndFeel.drawTooltip (g, text, width, height);
        }

        // Background: black at about 90 % opacity, everywhere the text and outline are not.
        EXPECT_EQ (image.getPixelAt (width / 2, 3).getARGB(), 0xe6000000u);
        EXPECT_EQ (image.getPixelAt (width - 3, height / 2).getARGB(), 0xe6000000u);

        // Outline: a faint white edge, with the corners rounded off.
        const auto edge = image.getPixelAt (width / 2, 0);
        EXPECT_GT (edge.getBrightness(), 0.05f);
        EXPECT_LT (edge.getBrightness(), 0.5f);
        EXPECT_LT (image.getPixelAt (0, 0).getBrightness(), edge.getBrightness());

        // Text: white, inside the text area, on one line centred vertically.
        const auto textPixels = PixelScan::boundsOf (image, [] (juce::Colour c) { return c.getBrightness() > 0.6f; });
        ASSERT_FALSE (textPixels.isEmpty()) << text;
        EXPECT_GE (textPixels.getX(), 5);
        EXPECT_LE (textPixels.getRight(), width - 5);
        EXPECT_LE (textPixels.getHeight(), 20) << text;
        EXPECT_NEAR (textPixels.getCentreY(), height / 2, 5) << text;
    }
}
