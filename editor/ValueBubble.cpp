#include "editor/ValueBubble.h"

#include "editor/EmbeddedFont.h"

#include <algorithm>

namespace
{
constexpr float fontHeight = 13.0f;
constexpr int horizontalPadding = 12;
constexpr int bubbleHeight = 18;

const juce::Colour fillColour = juce::Colours::black.withAlpha ((juce::uint8) 0xd8);
const juce::Colour outlineColour { 0x80e0409a };
const juce::Colour textColour = juce::Colours::antiquewhite;

bool isTwoValue (const juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

double valueOfThumb (const juce::Slider& slider, int thumb)
{
    if (thumb == 1)
        return slider.getMinValue();

    if (thumb == 2)
        return slider.getMaxValue();

    return slider.getValue();
}
} // namespace

ValueBubble::ValueBubble()
    : font (EmbeddedFont::withHeight (fontHeight))
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

ValueBubble::~ValueBubble()
{
    for (auto& slider : watched)
        if (slider != nullptr)
            slider->removeMouseListener (this);
}

void ValueBubble::watch (juce::Slider& slider)
{
    slider.addMouseListener (this, false);
    watched.emplace_back (&slider);
}

juce::Rectangle<int> ValueBubble::placeFor (const juce::Slider& slider, int thumb, juce::Point<int> textSize,
                                            const std::vector<juce::Rectangle<int>>& keepClear)
{
    const auto area = slider.getBounds();
    const auto size = juce::Point<int> (juce::jmin (area.getWidth(), textSize.x + horizontalPadding),
                                        juce::jmin (area.getHeight(), juce::jmax (textSize.y, bubbleHeight)));
    juce::Rectangle<int> bubble (size.x, size.y);

    if (! isTwoValue (slider) || thumb == 0)
    {
        bubble.setCentre (area.getCentre());

        // A fader's bubble rides above its cap; a column's covers the row it names.
        if (slider.getSliderStyle() == juce::Slider::LinearHorizontal)
            bubble.setPosition (area.getX() + juce::roundToInt (slider.getPositionOfValue (slider.getValue())) - size.x / 2, area.getY());
        else if (slider.getSliderStyle() == juce::Slider::LinearVertical)
            bubble.setCentre (area.getCentreX(), area.getY() + juce::roundToInt (slider.getPositionOfValue (slider.getValue())));
    }
    else
    {
        const auto position = juce::roundToInt (slider.getPositionOfValue (valueOfThumb (slider, thumb)));

        if (slider.getSliderStyle() == juce::Slider::TwoValueHorizontal)
        {
            // Above the thumb's ring, in the strip the bar's artwork leaves free.
            bubble.setPosition (area.getX() + position - size.x / 2, area.getY() + 1);
        }
        else
        {
            // The thumb hangs below its position with its ring about a quarter of the width
            // down; the bubble goes beside the ring on the side of the other thumb, where the
            // bar is (the far sides reach the ends of the travel and the slider's readouts).
            const auto ringCentre = area.getY() + position + area.getWidth() / 4;
            const auto offset = thumb == 2 ? bubbleHeight + 6 : -bubbleHeight - 6;

            // Both thumbs at one end: the other side, if that one would cover a readout.
            for (const auto side : { offset, -offset })
            {
                bubble.setCentre (area.getCentreX(), ringCentre + side);
                const auto placed = bubble.constrainedWithin (area);

                if (std::none_of (keepClear.begin(), keepClear.end(), [&] (auto r) { return r.intersects (placed); }))
                    return placed;
            }

            bubble.setCentre (area.getCentreX(), ringCentre + offset);
        }
    }

    return bubble.constrainedWithin (area);
}

void ValueBubble::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (fillColour);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    g.setColour (textColour);
    g.setFont (font);
    g.drawFittedText (text, getLocalBounds().reduced (2, 0), juce::Justification::centred, 1, 0.7f);
}

int ValueBubble::thumbFor (const juce::Slider& slider, juce::Point<float> position) const
{
    if (! isTwoValue (slider))
        return 0;

    if (const auto dragged = slider.getThumbBeingDragged(); dragged > 0 && slider.isMouseButtonDown())
        return dragged;

    // The nearer thumb; where they meet, the one that moves away from the other.
    const auto along = slider.getSliderStyle() == juce::Slider::TwoValueHorizontal ? position.x : position.y;
    const auto lower = slider.getPositionOfValue (slider.getMinValue());
    const auto upper = slider.getPositionOfValue (slider.getMaxValue());
    return std::abs (along - lower) < std::abs (along - upper) ? 1 : 2;
}

void ValueBubble::showFor (const juce::MouseEvent& e)
{
    auto* slider = dynamic_cast<juce::Slider*> (e.eventComponent);

    if (slider == nullptr || ! slider->isVisible())
    {
        hide();
        return;
    }

    const auto thumb = thumbFor (*slider, e.getEventRelativeTo (slider).position);
    text = slider->getTextFromValue (valueOfThumb (*slider, thumb));
    shown = slider;

    // A slider inside a container (a slot of the lower panel) is placed in its parent's
    // coordinates; the bubble lies in its own parent's, which the containers sit in
    // untransformed.
    juce::Point<int> origin;

    for (auto* container = slider->getParentComponent(); container != nullptr && container != getParentComponent();
         container = container->getParentComponent())
        origin += container->getPosition();

    std::vector<juce::Rectangle<int>> clearAreas;

    for (const auto& area : areasToKeepClear)
        clearAreas.push_back (area - origin);

    const juce::Point<int> textSize { juce::roundToInt (std::ceil (font.getStringWidthFloat (text))), juce::roundToInt (font.getHeight()) };
    setBounds (placeFor (*slider, thumb, textSize, clearAreas) + origin);
    setVisible (true);
    toFront (false);
    repaint();
}

void ValueBubble::hide()
{
    shown = nullptr;
    setVisible (false);
}

void ValueBubble::mouseEnter (const juce::MouseEvent& e) { showFor (e); }
void ValueBubble::mouseMove (const juce::MouseEvent& e) { showFor (e); }
void ValueBubble::mouseDown (const juce::MouseEvent& e) { showFor (e); }
void ValueBubble::mouseDrag (const juce::MouseEvent& e) { showFor (e); }
void ValueBubble::mouseDoubleClick (const juce::MouseEvent& e) { showFor (e); }
void ValueBubble::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) { showFor (e); }

void ValueBubble::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr && e.eventComponent->isMouseOver (true))
        showFor (e);
    else
        hide();
}

void ValueBubble::mouseExit (const juce::MouseEvent& e)
{
    // A drag that leaves the slider keeps its bubble until the button is released.
    if (e.eventComponent != nullptr && e.eventComponent->isMouseButtonDown())
        return;

    hide();
}
