#pragma once

#include "dsp/AlignListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The TRIGGER page's Align: a button that has the processor listen to the kicks for four
// bars of the playing transport, then sets the offset parameter to where they fell
// against the grid, as one gesture the host can undo, and shows the result below the
// button in two short lines (the offset and the spread, or why nothing changed; the
// whole sentence in the tooltip). A second click while it listens stops it.
//
// Polls the listener on a timer of its own, only while a listen is under way; closing
// the window ends the listen.
class AlignControl : public juce::Component,
                     public juce::SettableTooltipClient,
                     private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 100;

    // All three must outlive the control. `transportPlaying` says whether the host's
    // transport runs, so that a listen waiting for it can say so.
    AlignControl (AlignListener& listener, juce::RangedAudioParameter& offset, std::function<bool()> transportPlaying);
    ~AlignControl() override;

    juce::Button& getButton() noexcept { return button; }
    // The two lines shown under the button, joined by a newline.
    juce::String getStatusText() const;

    // Looks for a finished listen now rather than on the next tick.
    void poll();

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    class Button;

    void timerCallback() override { poll(); }
    void toggleListening();
    void showStatus (const juce::String& first, const juce::String& second, const juce::String& tip);

    AlignListener& alignListener;
    juce::RangedAudioParameter& offsetParameter;
    std::function<bool()> isTransportPlaying;

    std::unique_ptr<Button> ownedButton;
    juce::Button& button;
    juce::String firstLine, secondLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlignControl)
};
