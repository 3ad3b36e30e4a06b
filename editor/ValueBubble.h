#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The value of the slider under the pointer, in a small bubble over that slider, while
// the pointer rests on it or drags it. The bubble stays inside the slider's own area, so
// it never covers another control or its readout: centred on a knob or fader, and beside
// the thumb in use on a two-thumb slider (the one being dragged, or the nearer one).
//
// It takes no clicks. Its owner adds it above the sliders and gives it the same
// transform as them: the bubble's bounds are in the parent's untransformed coordinates.
class ValueBubble : public juce::Component
{
public:
    ValueBubble();
    ~ValueBubble() override;

    // The slider must be a sibling of the bubble and outlive it, or be unwatched first.
    void watch (juce::Slider& slider);

    // Where the bubble goes for a slider (in the slider's parent's coordinates) when it
    // shows the given thumb (0 for a one-value slider, 1 lower, 2 upper) with a text of
    // the given size.
    // Where a choice is left, the place clear of every area given is taken.
    static juce::Rectangle<int> placeFor (const juce::Slider& slider, int thumb, juce::Point<int> textSize,
                                          const std::vector<juce::Rectangle<int>>& areasToKeepClear = {});

    // Readouts that lie inside a slider's area (in the parent's coordinates).
    void keepClearOf (juce::Rectangle<int> area) { areasToKeepClear.push_back (area); }

    // The slider shown now, or null when hidden.
    juce::Slider* getShownSlider() const noexcept { return shown; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    // The watched sliders' mouse events.
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override;

private:
    void showFor (const juce::MouseEvent& e);
    void hide();
    int thumbFor (const juce::Slider& slider, juce::Point<float> position) const;

    std::vector<juce::Component::SafePointer<juce::Slider>> watched;
    std::vector<juce::Rectangle<int>> areasToKeepClear;
    juce::Slider* shown = nullptr;
    juce::String text;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBubble)
};
