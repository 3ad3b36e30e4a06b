#include "editor/MeterComponent.h"

namespace
{
constexpr int ledFrames = 64;
constexpr int secondBarOffset = 9;
} // namespace

MeterComponent::MeterComponent (BrevantAudioProcessor::Level& left, BrevantAudioProcessor::Level& right)
    : leftStrip (left.second, 1.0f), rightStrip (right.second, 1.0f)
{
    // Starts the strips' repaint timers even before their strip has arrived.
    showLedStrip();
    StripArtwork::addListener (this);

    addAndMakeVisible (leftStrip);
    addAndMakeVisible (rightStrip);
}

MeterComponent::~MeterComponent()
{
    StripArtwork::removeListener (this);
}

void MeterComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showLedStrip();
}

void MeterComponent::showLedStrip()
{
    const auto led = StripArtwork::get (StripArtwork::Strip::led);
    leftStrip.setFilmstrip (led, ledFrames);
    rightStrip.setFilmstrip (led, ledFrames);
}

void MeterComponent::resized()
{
    // Only the left third holds the bars; the rest of the meter's area is the
    // background showing through.
    const int stripWidth = getWidth() / 3;
    const int stripHeight = getHeight() / 3;

    leftStrip.setBounds (0, 0, stripWidth, stripHeight);
    rightStrip.setBounds (0, secondBarOffset, stripWidth, stripHeight);
}
