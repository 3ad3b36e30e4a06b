/*
 * Sizes and paints tooltip boxes. getTooltipBounds measures the text and returns a screen
 * rectangle offset from the mouse; drawTooltip fills and outlines a box of the size it is given
 * and writes the text inside. Only the placing step looks at the mouse position, and the parent
 * area is ignored.
 */
#include "editor/TooltipLookAndFeel.h"

namespace
{
// The uint8 cast picks the overload that takes alpha as 0 to 255: 0xe6 is 230, about 90 percent
// opaque.
const juce::Colour backgroundColour = juce::Colours::black.withAlpha ((juce::uint8) 0xe6);
const juce::Colour outlineColour = juce::Colours::white.withAlpha ((juce::uint8) 0x4c);
const juce::Colour textColour = juce::Colours::white;

constexpr float measuringFontHeight = 16.0f;
constexpr float drawingFontHeight = 18.0f;
} // namespace

juce::Rectangle<int> CustomLookAndFeelTT::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int>)
{
    const juce::Font font (measuringFontHeight);
    const auto textWidth = font.getStringWidth (tipText);

    int width, height;

    // A text 100 pixels wide gets a box of 120 by 36, as padding is the total for both sides. A
    // width of exactly maxTextWidth already takes the wrapped branch.
    if (textWidth < maxTextWidth)
    {
        width = textWidth + padding;
        height = (int) (font.getHeight() + (float) padding);
    }
    else
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::centredLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (0.0f);
        text.append (tipText, font, textColour);

        juce::TextLayout layout;
        layout.createLayout (text, (float) maxTextWidth);

        width = maxTextWidth + padding;
        // The cap applies before the padding is added, so the box is at most 200 high.
        height = juce::jmin ((int) layout.getHeight(), maxTextHeight) + padding;
    }

    // Deliberately not kept inside the parent area: the box always keeps its place
    // relative to the mouse.
    return { screenPos.x - mouseOffset, screenPos.y + mouseOffset, width, height };
}

void CustomLookAndFeelTT::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (backgroundColour);

    g.setColour (outlineColour);
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 5.0f, 1.0f);

    g.setColour (textColour);
    g.setFont (juce::Font (drawingFontHeight));
    g.drawFittedText (text, { 5, 2, width - 10, height - 4 }, juce::Justification::centredLeft, 1);
}
