#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A numeric readout for one slider: shows the slider's value exactly as the slider
// formats it (suffix and decimal places included), follows every notified change, and
// lets the user type a value after a double-click. The typed text goes through the
// slider, which clamps and snaps it, and the readout then shows the slider's own text
// for the result rather than what was typed.
//
// On a two-thumb slider it shows and sets one of the thumbs; a typed value may push the
// other thumb along, as dragging does.
//
// The slider must outlive the label.
class SliderAttachedLabel : public juce::Component,
                            private juce::Slider::Listener,
                            private juce::Value::Listener
{
public:
    enum class Thumb
    {
        only,
        lower,
        upper
    };

    explicit SliderAttachedLabel (juce::Slider& sliderToShow, Thumb thumbToShow = Thumb::only);
    ~SliderAttachedLabel() override;

    // Shown when the pointer rests on the readout, which lies over or beside its slider.
    void setTooltip (const juce::String& text) { label.setTooltip (text); }
    // 14 points unless a tight spot asks for less.
    void setFontPointHeight (float height) { label.setFont (font.withPointHeight (height)); }
    // Room left beside the text, 5 pixels unless a narrow readout needs it for the text.
    void setSideInset (int inset) { label.setBorderSize ({ 1, inset, 1, inset }); }
    juce::String getText() const { return label.getText(); }

    // Shows the slider's current value now, for an owner that attaches the slider to its
    // parameter before creating the label (the value may then never change again).
    void showSliderValue();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider* changedSlider) override;
    // A thumb moved by its parameter (host, preset) notifies no slider listener.
    void valueChanged (juce::Value&) override;
    void applyTypedText();
    double shownValue() const;

    juce::Slider& slider;
    const Thumb thumb;
    juce::Value thumbValue;
    juce::Label label;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderAttachedLabel)
};
