#pragma once

#include "plugin/Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A one-line hint over the pump display for why a synchronised pump stands still: its
// clock follows the host's transport, and there is none, or it is stopped. (The Free
// clock runs without one, so it never waits.) Polled a few times a second from flags
// the audio thread keeps; takes no clicks.
class TransportHint : public juce::Component,
                      private juce::Timer
{
public:
    struct State
    {
        bool syncOn = false;
        bool hostGaveTransport = false;
        bool hostPlaying = false;
        Parameters::ClockMode clock = Parameters::ClockMode::song;
    };

    explicit TransportHint (std::function<State()> readState);
    ~TransportHint() override;

    // Empty when the pump runs (free rate, Free clock, or the host playing).
    static juce::String textFor (const State& state);

    const juce::String& getText() const noexcept { return text; }
    void refresh();

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override { refresh(); }

    std::function<State()> readState;
    juce::String text;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportHint)
};
