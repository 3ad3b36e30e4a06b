/*
 * Polls a callback for the transport flags and shows a short text when one is due. The constructor
 * refreshes once and starts the timer; each tick then runs refresh, which stores the result of
 * textFor for paint to draw.
 */
#include "editor/TransportHint.h"

#include "editor/EmbeddedFont.h"

namespace
{
constexpr int pollIntervalMs = 250;
const juce::Colour textColour { 0xffe0a0c8 };
const juce::Colour backgroundColour = juce::Colours::black.withAlpha (0.6f);
} // namespace

TransportHint::TransportHint (std::function<State()> stateSource)
    : readState (std::move (stateSource)), font (EmbeddedFont::withHeight (12.0f))
{
    setInterceptsMouseClicks (false, false);
    refresh();
    startTimer (pollIntervalMs);
}

TransportHint::~TransportHint()
{
    // Members are destroyed before the Timer base, so polling must end here, while readState still
    // exists.
    stopTimer();
}

juce::String TransportHint::textFor (const State& state)
{
    if (! state.syncOn || state.hostPlaying || state.clock == Parameters::ClockMode::free)
        return {};

    // Without any transport (the Standalone) only the Free clock can run the pump.
    return state.hostGaveTransport ? "host stopped: the pump waits for play" : "no host tempo: set the clock to Free";
}

void TransportHint::refresh()
{
    // An empty callback stands for a default State, whose syncOn is false, so no hint appears.
    const auto newText = textFor (readState != nullptr ? readState() : State {});

    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

void TransportHint::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    g.setFont (font);
    // The box leaves 6 pixels on each side of the text but never grows wider than the component.
    const auto width = juce::jmin ((float) getWidth(), font.getStringWidthFloat (text) + 12.0f);
    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre (width, (float) getHeight());

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (textColour);
    g.drawFittedText (text, box.toNearestInt(), juce::Justification::centred, 1, 0.7f);
}
