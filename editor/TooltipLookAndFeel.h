#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dark translucent tooltips with a faint rounded outline, placed below and to the left
// of the mouse so they never cover the control being pointed at.
class CustomLookAndFeelTT : public juce::LookAndFeel_V2
{
public:
    // Tips up to this wide stay on one line; wider ones are measured wrapped at it.
    static constexpr int maxTextWidth = 255;
    static constexpr int maxTextHeight = 180;
    static constexpr int padding = 20;
    static constexpr int mouseOffset = 50;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};
