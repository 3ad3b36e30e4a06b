#pragma once

#include "editor/StripArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

// Controls drawn from pre-rendered film strips: images whose frames are stacked
// vertically, frame 0 (the minimum value, or the resting or off state) at the top.
// Frames are stretched into the control's bounds; the knob and fader strips come made
// for the size they are drawn at (StripArtwork). A null strip (artwork that failed to
// decode) draws nothing.

// Shows the frame of an LED strip that matches a level written by the audio thread,
// and repaints itself about 30 times a second once it has a strip.
class FilmStripComponent : public juce::Component,
                           public juce::Timer
{
public:
    explicit FilmStripComponent (const std::atomic<float>& valueToShow, float opacityToUse = 1.0f);

    // Starts (or restarts) the 33 ms repaint timer.
    void setFilmstrip (juce::Image image, int numFrames);

    // The frame shown for a linear level: 0 for silence and below, the last frame for
    // full scale and above, round half to even in between. Not-a-number shows frame 0.
    static int frameForValue (float level, int numFrames);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    const std::atomic<float>& value;
    juce::Image strip;
    int frameCount = 0;
    float opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};

// A rotary slider look drawn from a 64-frame strip. The frame follows the slider's
// value linearly, whatever skew the slider's drag travel has, and rounds up so that
// only the exact minimum shows the resting frame.
class FilmStripKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr int numFrames = 64;

    FilmStripKnobLookAndFeel (juce::Image strip, int frameWidth, int frameHeight);

    // One of the artwork's strips, asked for at each paint at the size its frame is drawn
    // at in physical pixels (see StripArtwork); the look keeps the strips alive.
    explicit FilmStripKnobLookAndFeel (StripArtwork::Strip strip);

    static int frameForSlider (const juce::Slider& slider);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    // A linear slider shows the frame of its value over the whole slider, like a knob.
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

protected:
    // Draws the frame for the slider's value stretched over `area`, which may reach
    // outside the slider (the part outside is clipped).
    void drawFrameFor (juce::Graphics& g, juce::Rectangle<int> area, juce::Slider& slider);

    // Of the source artwork.
    const int frameWidth;
    const int frameHeight;

private:
    juce::Image image;
    std::optional<StripArtwork::Strip> artworkStrip;
    std::unique_ptr<StripArtwork::User> artworkUser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnobLookAndFeel)
};

// Large knobs (mix knob strip).
class CustomLookAndFeelA : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeelA();
};

// Small curve-bias knobs (release knob strip).
class CustomLookAndFeelC : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeelC();
};

// A knob from one of the knob strips, drawn as large as its slider's width or height
// allows at the strip's own proportions. The strips leave a wide empty margin around
// the knob (everything lies within 31 % of the frame's height from its centre), so the
// frame is drawn larger than the slider and only its empty margin is clipped: a knob
// that fills a narrow slot, not one shrunk to the whole frame's width.
class FittedKnobLookAndFeel : public FilmStripKnobLookAndFeel
{
public:
    using FilmStripKnobLookAndFeel::FilmStripKnobLookAndFeel;

    // Of the frame's height, the part the knob and its ring take.
    static constexpr float knobShareOfFrameHeight = 0.62f;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;
};

// Horizontal fader (fader strip), for a linear slider: the slider's travel is the
// strip's slot, so the cap follows the pointer and a click on the slot moves it there.
class CustomLookAndFeelD : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeelD();

    // Where the cap's centre lies at each end of the slot, as a share of the frame's width.
    static constexpr float slotMargin = 0.09f;

    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
};

// A push button drawn from a two-frame strip: top frame at rest, bottom frame while
// pressed. Its owner makes it as tall as the whole strip and the frame fills the top
// half, so the frame keeps its own size while the full area stays clickable.
class StripSimpleButton : public juce::Button
{
public:
    explicit StripSimpleButton (const juce::String& name = {});

    juce::Image strip;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripSimpleButton)
};

// An on/off switch drawn from a two-frame strip: top frame off, bottom frame on,
// stretched over the whole button. Mouse-over and pressing do not change the picture.
class StripToggleButton : public juce::ToggleButton
{
public:
    explicit StripToggleButton (const juce::String& name = {});

    juce::Image strip;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripToggleButton)
};
