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

    // The panels of the background; every control lies inside one of them.
    inline const R readoutPanel { 8, 60, 385, 124 };
    inline const R curvePanel { 8, 186, 310, 182 };
    inline const R crossoverPanel { 322, 186, 71, 256 };
    inline const R compressorPanel { 8, 372, 310, 86 };
    inline const R pumpPanel { 8, 462, 385, 240 };
    inline const R lowerPanel { 8, 706, 385, 140 };

    inline const R presetBox { 40, 33, 150, 20 };
    inline const R saveButton { 281, 36, 16, 32 };
    inline const R deleteButton { 306, 36, 16, 32 };
    inline const R previousButton { 224, 36, 16, 32 };
    inline const R nextButton { 246, 36, 16, 32 };
    inline const R compButton { 64, 380, 60, 54 };
    inline const R compSlider { 122, 379, 187, 62 };
    // The upper thumb's picture reaches to the slider's right edge, so the release
    // window ends inside the curve panel, clear of the crossover panel.
    inline const R attackWindow { 15, 287, 150, 62 };
    inline const R releaseWindow { 165, 287, 150, 62 };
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

    // The lower panel: the power switch in a column of its own at the left, always
    // reachable, and beside it pages of further controls behind a row of tabs.
    inline const R powerColumn { 8, 706, 70, 140 };
    inline const R powerButton { 24, 744, 37, 34 };
    inline const R pageTabs { 86, 714, 300, 20 };
    inline const R page { 86, 740, 300, 100 };

    // One slot of a page: the control's caption across its top, the control below.
    // A page holds up to six slots in a row, centred on the page.
    constexpr int maximumSlotsPerPage = 6;
    constexpr int slotWidth = 50;
    constexpr int slotCaptionHeight = 14;

    inline R pageSlot (int index, int slotsOnPage)
    {
        const int left = page.getCentreX() - slotsOnPage * slotWidth / 2;
        return { left + index * slotWidth, page.getY(), slotWidth, page.getHeight() };
    }

    // The slots the pages' controls go into, page by page.
    namespace Rhythm
    {
        inline const R noteFeel = pageSlot (0, 3);
        inline const R offset = pageSlot (1, 3);
        inline const R clock = pageSlot (2, 3);
    }

    namespace Trigger
    {
        inline const R mode = pageSlot (0, 6);
        inline const R threshold = pageSlot (1, 6);
        inline const R holdOff = pageSlot (2, 6);
        inline const R note = pageSlot (3, 6);
        inline const R velocity = pageSlot (4, 6);
        inline const R align = pageSlot (5, 6);
    }

    namespace Blend
    {
        inline const R mix = pageSlot (0, 2);
        inline const R loudnessMatch = pageSlot (1, 2);
    }

    namespace Shape
    {
        inline const R choice = pageSlot (0, 5);
        inline const R presets = pageSlot (1, 5);
        inline const R snap = pageSlot (2, 5);
        inline const R undo = pageSlot (3, 5);
        inline const R redo = pageSlot (4, 5);
    }
    // Readouts and live captions added to the artwork: each value beside its control and
    // outside every other control's centre. The rate readout and its unit word sit under
    // the RATE caption; the crossover values read like the slider, the upper one at the
    // top of the crossover panel under its caption, above the highest place of the upper
    // thumb's ring, the lower one at its foot, below the lowest place of the lower thumb's.
    inline const R rateUnitCaption { 140, 619, 101, 12 };
    inline const R rateValue { 153, 631, 75, 18 };
    inline const R gainValue { 118, 678, 62, 17 };
    inline const R compValue { 244, 441, 64, 16 };
    inline const R crossoverHighValue { 323, 205, 69, 14 };
    inline const R crossoverLowValue { 323, 426, 69, 15 };

    // Why a synchronised pump stands still, along the foot of the pump display.
    inline const R transportHint { 60, 158, 183, 16 };
}
