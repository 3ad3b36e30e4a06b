#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor places each control on its 401 x 854 design. The background is
// painted around these rectangles, and the preview composes the window from them,
// so they must match the editor's resized().
namespace Layout
{
    using R = juce::Rectangle<int>;

    constexpr int width = 401;
    constexpr int height = 854;

    inline const R presetBox { 40, 33, 150, 20 };
    inline const R saveButton { 281, 36, 16, 32 };
    inline const R deleteButton { 306, 36, 16, 32 };
    inline const R previousButton { 224, 36, 16, 32 };
    inline const R nextButton { 246, 36, 16, 32 };
    inline const R powerButton { 150, 762, 37, 34 };
    inline const R compButton { 64, 380, 60, 54 };
    inline const R compSlider { 122, 379, 187, 62 };
    inline const R attackWindow { 15, 287, 166, 62 };
    inline const R releaseWindow { 165, 287, 166, 62 };
    inline const R syncTimeBox { 285, 136, 100, 33 };
    inline const R crossover { 325, 210, 58, 221 };
    inline const R depthKnob { 50, 465, 102, 94 };
    inline const R rateKnob { 86, 430, 209, 209 };
    inline const R syncRateKnob { 86, 435, 209, 209 };
    inline const R gainKnob { 50, 598, 102, 94 };
    inline const R attackCurveKnob { 27, 205, 117, 98 };
    inline const R releaseCurveKnob { 176, 205, 117, 98 };
    inline const R display { 58, 87, 187, 89 };
    // The output meter is its well: two bars and their clip lamps, nothing around them;
    // below the reach of the preset buttons above it (which take clicks down to y 68).
    inline const R meter { 303, 68, 80, 21 };

    // The tempo-sync switch, beside the rate knob it swaps (one 160 x 111 frame,
    // shown at the same proportions).
    inline const R syncSwitch { 312, 520, 64, 44 };

    // Value readouts of the depth and curve knobs, beside each knob's body.
    inline const R depthValue { 52, 560, 98, 20 };
    inline const R attackCurveValue { 112, 246, 52, 20 };
    inline const R releaseCurveValue { 261, 246, 52, 20 };
}
