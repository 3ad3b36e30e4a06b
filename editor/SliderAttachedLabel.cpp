#include "editor/SliderAttachedLabel.h"

#include "editor/EmbeddedFont.h"

#include <cmath>


SliderAttachedLabel::SliderAttachedLabel (juce::Slider& sliderToShow, Thumb thumbToShow)
    : slider (sliderToShow), thumb (thumbToShow), label ({}, {}), font (EmbeddedFont::getTypeface())
{
    slider.addListener (this);
    addAndMakeVisible (label);

    if (thumb != Thumb::only)
    {
        thumbValue.referTo (thumb == Thumb::lower ? slider.getMinValueObject() : slider.getMaxValueObject());
        thumbValue.addListener (this);
    }

    label.setFont (font.withPointHeight (14.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::antiquewhite);
    label.setEditable (false, true, false);

    // Runs once the label holds the finished edit (Return or loss of focus); the
    // label's own setText calls below do not notify, so this never re-enters.
    label.onTextChange = [this] { applyTypedText(); };
}

SliderAttachedLabel::~SliderAttachedLabel()
{
    slider.removeListener (this);
}

void SliderAttachedLabel::paint (juce::Graphics&)
{
}

void SliderAttachedLabel::resized()
{
    label.setBounds (getLocalBounds());
}

void SliderAttachedLabel::sliderValueChanged (juce::Slider*)
{
    showSliderValue();
}

void SliderAttachedLabel::valueChanged (juce::Value&)
{
    showSliderValue();
}

void SliderAttachedLabel::applyTypedText()
{
    const double typedValue = slider.getValueFromText (label.getText());

    // "nan" parses as a number but has no place in the range: the slider would pass
    // it on to its parameter. Infinities are fine, the slider clamps them to an end.
    if (! std::isnan (typedValue))
    {
        // One gesture, as a drag is: the host and the window's undo history take a typed
        // value (and a thumb it pushes along) as one change.
        const juce::Slider::ScopedDragNotification gesture (slider);

        switch (thumb)
        {
            case Thumb::only:  slider.setValue (typedValue, juce::sendNotificationSync); break;
            case Thumb::lower: slider.setMinValue (typedValue, juce::sendNotificationSync, true); break;
            case Thumb::upper: slider.setMaxValue (typedValue, juce::sendNotificationSync, true); break;
        }
    }

    // The value may not have changed (same value typed, or clamped to where it
    // already was), in which case no notification came back: show the slider's text
    // rather than the raw typed text either way.
    showSliderValue();
}

double SliderAttachedLabel::shownValue() const
{
    switch (thumb)
    {
        case Thumb::lower: return slider.getMinValue();
        case Thumb::upper: return slider.getMaxValue();
        case Thumb::only:  break;
    }

    return slider.getValue();
}

void SliderAttachedLabel::showSliderValue()
{
    label.setText (slider.getTextFromValue (shownValue()), juce::dontSendNotification);
}
