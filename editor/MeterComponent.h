#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Where a level lands on the meter: a scale linear in decibels from floorDecibels (the
// start of the bar) to 0 dBFS (its end), with marks at round values.
struct MeterScale
{
    static constexpr float floorDecibels = -60.0f;
    static constexpr std::array<float, 7> marks { -48.0f, -36.0f, -24.0f, -18.0f, -12.0f, -6.0f, 0.0f };

    // 0 at the floor and below (silence, not-a-number), 1 at 0 dBFS and above.
    static float proportionForDecibels (float decibels) noexcept;
    static float proportionForLevel (float linearLevel) noexcept;

    // A sample at or above full scale: what converters and files clip.
    static bool isOver (float linearPeak) noexcept { return linearPeak >= 1.0f; }
};

// The output level (after the output gain) as two horizontal bars, left above right,
// on a decibel scale with marks, each with a lamp at its end that lights when a sample
// reached full scale and stays lit for clipHoldSeconds after the last such sample (a
// click on the meter puts it out). The level arrives already smoothed from the audio
// thread; the meter adds no ballistics of its own.
//
// The component covers exactly the meter's well and draws all of it, so it takes no
// click outside what it shows. Its drawing is vector, sharp at every window scale.
class MeterComponent : public juce::Component,
                       public juce::TooltipClient,
                       private juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 33;
    static constexpr double clipHoldSeconds = 3.0;

    MeterComponent (BrevantAudioProcessor::Level& left, BrevantAudioProcessor::Level& right);
    ~MeterComponent() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    // The well's rounded corners are not the meter's.
    bool hitTest (int x, int y) override;
    juce::String getTooltip() override;

    // Takes the levels and the peaks since the last call, as the timer does, at the
    // given time in seconds (the timer uses the high-resolution clock).
    void refresh (double nowSeconds);

    // Geometry, in the component's own coordinates: the full length of a channel's bar
    // (the floor at its left edge, 0 dBFS at its right edge), its clip lamp, and where
    // a mark or a level lands along the bar.
    juce::Rectangle<float> barArea (int channel) const noexcept;
    juce::Rectangle<float> clipLampArea (int channel) const noexcept;
    float xForDecibels (float decibels) const noexcept;

    // What the meter shows now: the lit proportion of a bar, and the lamps.
    float shownProportion (int channel) const noexcept { return shown[(size_t) juce::jlimit (0, 1, channel)].proportion; }
    bool isClipLit (int channel) const noexcept { return shown[(size_t) juce::jlimit (0, 1, channel)].clipLit; }

private:
    void timerCallback() override;

    struct Channel
    {
        float level = 0.0f;
        float proportion = 0.0f;
        bool clipLit = false;
        double lastOverSeconds = 0.0;
    };

    std::array<BrevantAudioProcessor::Level*, 2> levels;
    std::array<Channel, 2> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
