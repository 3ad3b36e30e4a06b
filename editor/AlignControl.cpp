/*
 * Runs one listen from click to result and moves the offset parameter only when the kicks were
 * found aligned. A click starts the listener and a timer; each tick calls poll(), which takes a
 * finished result, notices a listen that has ended without one, or updates the progress text. The
 * button's toggle state only mirrors the listen, so each path that ends one stops the timer and
 * unlights the button together.
 */
#include "editor/AlignControl.h"

#include "editor/BackgroundArt.h"
#include "editor/EmbeddedFont.h"

namespace
{
constexpr int buttonHeight = 24;
constexpr float buttonCorner = 4.0f;
constexpr float buttonFontHeight = 10.5f;
constexpr float statusFontHeight = 10.0f;
constexpr int statusLineHeight = 13;
} // namespace

// Drawn like a row of the choice columns beside it: lit while it listens.
class AlignControl::Button : public juce::Button
{
public:
    Button() : juce::Button ("alignButton") { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

    // Colours and label follow the toggle state, which a click does not change by itself;
    // toggleListening() and poll() set it.
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto area = getLocalBounds().toFloat().reduced (1.0f);
        const auto lit = getToggleState();

        g.setColour (lit || down ? ArtPalette::purple.withAlpha (0.55f) : ArtPalette::groove.withAlpha (highlighted ? 0.9f : 0.6f));
        g.fillRoundedRectangle (area, buttonCorner);
        g.setColour (lit ? ArtPalette::hotMagenta.withAlpha (0.8f) : juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (area.reduced (0.5f), buttonCorner, 1.0f);

        g.setColour (lit ? ArtPalette::white : (highlighted ? ArtPalette::lavender : ArtPalette::dimText));
        g.setFont (EmbeddedFont::artFonts().boldFont (buttonFontHeight).withExtraKerningFactor (0.04f));
        g.drawFittedText (lit ? "STOP" : "ALIGN", getLocalBounds().reduced (2, 0), juce::Justification::centred, 1, 0.8f);
    }
};

// ownedButton is declared before button in the class, so it is already built when the reference
// binds to it. The reference lets the header expose the button while its class stays defined here.
AlignControl::AlignControl (AlignListener& listener, juce::RangedAudioParameter& offset, std::function<bool()> transportPlaying)
    : alignListener (listener),
      offsetParameter (offset),
      isTransportPlaying (std::move (transportPlaying)),
      ownedButton (std::make_unique<Button>()),
      button (*ownedButton)
{
    addAndMakeVisible (button);
    button.onClick = [this] { toggleListening(); };
    button.setTooltip ("Listens 4 bars for the kicks and sets OFFSET to where they fall");
    setTooltip ("Where the kicks fell against the beat");
}

// A listen belongs to the window that started it: closed, it would otherwise move the
// offset whenever a window next opened, long after the user asked.
AlignControl::~AlignControl()
{
    stopTimer();
    alignListener.cancel();
}

juce::String AlignControl::getStatusText() const
{
    return firstLine + "\n" + secondLine;
}

void AlignControl::resized()
{
    button.setBounds (getLocalBounds().removeFromTop (buttonHeight).reduced (2, 0));
}

void AlignControl::paint (juce::Graphics& g)
{
    // The button, a gap of 6 and two status lines need 24 + 6 + 2 * 13 = 56 pixels of height; with
    // less, the lower line is squeezed first.
    auto area = getLocalBounds().withTrimmedTop (buttonHeight + 6);
    g.setFont (EmbeddedFont::artFonts().boldFont (statusFontHeight));

    g.setColour (ArtPalette::lavender);
    g.drawFittedText (firstLine, area.removeFromTop (statusLineHeight), juce::Justification::centred, 1, 0.75f);
    g.setColour (ArtPalette::dimText);
    g.drawFittedText (secondLine, area.removeFromTop (statusLineHeight), juce::Justification::centred, 1, 0.75f);
}

void AlignControl::toggleListening()
{
    // Asks the listener rather than the button, so the click acts on what is really under way.
    if (alignListener.isListening())
    {
        alignListener.cancel();
        stopTimer();
        // Without dontSendNotification the change would count as a click and call
        // toggleListening() again.
        button.setToggleState (false, juce::dontSendNotification);
        showStatus ("Stopped", {}, "Align stopped: the offset is unchanged");
        return;
    }

    alignListener.start();
    button.setToggleState (true, juce::dontSendNotification);
    startTimer (pollIntervalMs);
    // Shows the first status at once instead of after the first 100 ms tick.
    poll();
}

void AlignControl::poll()
{
    KickAlignment kicks;

    // Asked before isListening(), so a result is still used if the listener has already stopped by
    // the time of this tick.
    if (alignListener.takeResult (kicks))
    {
        stopTimer();
        button.setToggleState (false, juce::dontSendNotification);

        const auto result = kicks.measure();
        const juce::String sentence (KickAlignment::describe (result));

        switch (result.verdict)
        {
            case KickAlignment::Verdict::aligned:
            {
                const auto range = offsetParameter.getNormalisableRange();
                // Clamped to what the parameter can hold: in a range of -50 to 50, a measured 62.3
                // becomes 50.
                const auto value = (float) juce::jlimit ((double) range.start, (double) range.end, result.offsetMs);

                // One gesture, so the host records (and undoes) the move as one.
                offsetParameter.beginChangeGesture();
                // The host takes values from 0 to 1, so the milliseconds are converted first: in a
                // linear range of -50 to 50, 20 becomes 0.7.
                offsetParameter.setValueNotifyingHost (offsetParameter.convertTo0to1 (value));
                offsetParameter.endChangeGesture();

                showStatus (KickAlignment::formatOffset (result.offsetMs), "spread " + juce::String (result.spreadMs, 1), "OFFSET set: " + sentence);
                break;
            }
            // This verdict and the next only report; the parameter is not touched and the host
            // sees no gesture.
            case KickAlignment::Verdict::tooFewKicks:
                showStatus ("Too few", "kicks", sentence + ": nothing changed");
                break;
            case KickAlignment::Verdict::scattered:
                showStatus ("Kicks", "scatter", sentence + ": nothing changed");
                break;
        }

        return;
    }

    // No result and no listen: it was ended elsewhere, or poll() was called while idle. The last
    // status text stays on show.
    if (! alignListener.isListening())
    {
        stopTimer();
        button.setToggleState (false, juce::dontSendNotification);
        return;
    }

    // Called unchecked, so the function given to the constructor must not be empty.
    if (! isTransportPlaying())
        showStatus ("Press", "play", "Align listens while the transport plays");
    else
        showStatus ("Listening", juce::String (juce::roundToInt (alignListener.progress() * 100.0)) + "%",
                    "Listening for kicks over 4 bars");
}

void AlignControl::showStatus (const juce::String& first, const juce::String& second, const juce::String& tip)
{
    // Most ticks repeat the same text, such as 42% twice running, and need no repaint. The tip is
    // not compared, so it changes only together with a line.
    if (first == firstLine && second == secondLine)
        return;

    firstLine = first;
    secondLine = second;
    setTooltip (tip);
    repaint();
}
