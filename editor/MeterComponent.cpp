#include "editor/MeterComponent.h"

#include "BinaryData.h"

namespace
{
constexpr int ledFrames = 64;
constexpr int secondBarOffset = 9;

juce::Image loadLedStrip()
{
    return juce::ImageCache::getFromMemory (BinaryData::pln2_led_png, BinaryData::pln2_led_pngSize);
}
} // namespace

MeterComponent::MeterComponent (BrevantAudioProcessor::Level& left, BrevantAudioProcessor::Level& right)
    : leftStrip (left.second, 1.0f), rightStrip (right.second, 1.0f)
{
    leftStrip.setFilmstrip (loadLedStrip(), ledFrames);
    rightStrip.setFilmstrip (loadLedStrip(), ledFrames);

    addAndMakeVisible (leftStrip);
    addAndMakeVisible (rightStrip);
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
