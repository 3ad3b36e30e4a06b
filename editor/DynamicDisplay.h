#pragma once

#include "dsp/Pumper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Draws the pump's recent gain as a white line: about two seconds of the history that
// the audio thread fills with one gain per sample, condensed to one value per pixel
// column. The editor scales the display with a transform, so the number of columns
// stays at the design width whatever the window size.
//
// The history is shared with the audio thread through a try-lock: a refresh that finds
// it taken is skipped (the picture waits one period), and the audio thread, finding it
// taken by us, parks its values. Neither side ever waits.
class DynamicDisplay : public juce::Component,
                       public juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 41;

    explicit DynamicDisplay (GainHistory& history);
    ~DynamicDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // One averaged gain per pixel column, the latest first.
    const std::vector<float>& getColumns() const noexcept { return columns; }

private:
    void refreshColumns();

    GainHistory& gainHistory;
    int displayHeight = 0;
    int displayWidth = 0;
    std::vector<float> columns;
    juce::Path curve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicDisplay)
};
