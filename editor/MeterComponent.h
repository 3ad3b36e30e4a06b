#pragma once

#include "editor/FilmStripComponent.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The output level as two horizontal LED bars, one per channel. The bars are LED
// strips whose frames are transparent outside a thin bar, so the two strips overlap
// and show as two bars 9 pixels apart. The level arrives already smoothed from the
// audio thread; the meter adds no ballistics of its own.
class MeterComponent : public juce::Component,
                       private juce::ChangeListener
{
public:
    MeterComponent (BrevantAudioProcessor::Level& left, BrevantAudioProcessor::Level& right);
    ~MeterComponent() override;

    void resized() override;

private:
    // The LED strip may still be on its way (see StripArtwork).
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showLedStrip();

    FilmStripComponent leftStrip;
    FilmStripComponent rightStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
