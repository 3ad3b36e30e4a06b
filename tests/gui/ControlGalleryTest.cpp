// Renders every control drawn from the artwork into PNG files for a look by eye:
// set PLINDO2_CONTROLS_DIR to a folder (scripts/render-controls.sh does). Skipped
// otherwise, so ordinary test runs write nothing.
#include "BinaryData.h"
#include "EditorTestSupport.h"
#include "GuiTestHelpers.h"
#include "editor/DesignLayout.h"
#include "editor/DynamicDisplay.h"
#include "editor/FilmStripComponent.h"
#include "editor/MeterComponent.h"
#include "editor/SliderAttachedLabel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::File outputFolder()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PLINDO2_CONTROLS_DIR", {});
    return path.isEmpty() ? juce::File() : juce::File (path);
}

void save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

juce::Image background()
{
    return juce::ImageCache::getFromMemory (BinaryData::Plindo2_Back_png, BinaryData::Plindo2_Back_pngSize);
}

// Draws a component over the matching part of the editor background, at the given
// design position and scale, into `canvas`.
void drawOn (juce::Image& canvas, juce::Component& component, juce::Point<int> at, float scale)
{
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::translation ((float) at.x, (float) at.y).scaled (scale));
    component.paintEntireComponent (g, false);
}

// A pump-like history: a sharp dip once per 24000 samples that recovers gradually.
void fillWithPumpShape (GainHistory& history)
{
    for (size_t i = 0; i < history.ring.size(); ++i)
    {
        const double phase = (double) (i % 24000) / 24000.0;
        history.ring[i] = (float) (1.0 - 0.8 * std::exp (-5.0 * phase));
    }
}
} // namespace

TEST (ControlGallery, RendersTheControlsIntoTheGivenFolder)
{
    const auto folder = outputFolder();

    if (folder == juce::File())
        GTEST_SKIP() << "set PLINDO2_CONTROLS_DIR to render the gallery";

    ASSERT_TRUE (folder.createDirectory());
    StripArtwork::ScopedMakeAtOnce makeStripsAtOnce; // drawn at once below

    // The controls placed at their design positions on the background, at design size
    // and doubled. Only the pieces built here: no preset bar, combo box or two-thumb
    // sliders.
    CustomLookAndFeelA lookAndFeelA;
    CustomLookAndFeelC lookAndFeelC;
    CustomLookAndFeelD lookAndFeelD;

    struct Knob
    {
        juce::LookAndFeel& lookAndFeel;
        juce::Rectangle<int> bounds;
        double proportion;
    };

    const Knob knobs[] {
        { lookAndFeelD, { 122, 379, 187, 62 }, 0.35 },  // compressor fader
        { lookAndFeelA, { 86, 430, 209, 209 }, 0.25 },  // rate
        { lookAndFeelA, { 50, 465, 102, 94 }, 0.5 },    // depth
        { lookAndFeelA, { 50, 598, 102, 94 }, 0.75 },   // output gain
        { lookAndFeelC, { 27, 205, 117, 98 }, 0.2 },    // attack bias
        { lookAndFeelC, { 176, 205, 117, 98 }, 0.9 },   // release bias
    };

    BrevantAudioProcessor::Level left, right;
    left.second = 0.8f;
    right.second = 0.45f;

    GainHistory history;
    fillWithPumpShape (history);

    for (float scale : { 1.0f, 2.0f })
    {
        const auto back = background();
        juce::Image canvas (juce::Image::ARGB, juce::roundToInt (401 * scale), juce::roundToInt (854 * scale), true);

        {
            juce::Graphics g (canvas);
            g.drawImage (back, canvas.getBounds().toFloat());
        }

        for (const auto& knob : knobs)
        {
            juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            slider.setRange (0.0, 1.0, 0.0);
            slider.setValue (knob.proportion, juce::dontSendNotification);
            slider.setLookAndFeel (&knob.lookAndFeel);
            slider.setSize (knob.bounds.getWidth(), knob.bounds.getHeight());
            drawOn (canvas, slider, knob.bounds.getPosition(), scale);
            slider.setLookAndFeel (nullptr);
        }

        DynamicDisplay display (history);
        display.setSize (187, 89);
        display.timerCallback();
        drawOn (canvas, display, { 58, 87 }, scale);

        MeterComponent meter (left, right);
        meter.setSize (80, 21);
        meter.refresh (0.0);
        drawOn (canvas, meter, { 303, 68 }, scale);

        StripToggleButton power ("poweR Button"), comp ("comp Button");
        power.strip = juce::ImageCache::getFromMemory (BinaryData::pwr_offon_png, BinaryData::pwr_offon_pngSize);
        comp.strip = juce::ImageCache::getFromMemory (BinaryData::cmpbtn_png, BinaryData::cmpbtn_pngSize);
        power.setSize (37, 34);
        comp.setSize (60, 54);
        power.setToggleState (true, juce::dontSendNotification);
        drawOn (canvas, power, Layout::powerButton.getPosition(), scale);
        drawOn (canvas, comp, { 64, 380 }, scale);

        const std::pair<const char*, int> presetButtons[] {
            { BinaryData::P_Save_png, BinaryData::P_Save_pngSize },
            { BinaryData::P_Reset_png, BinaryData::P_Reset_pngSize },
            { BinaryData::P_Up_png, BinaryData::P_Up_pngSize },
            { BinaryData::P_Down_png, BinaryData::P_Down_pngSize },
        };
        const int presetButtonX[] { 281, 306, 224, 246 };

        for (int i = 0; i < 4; ++i)
        {
            StripSimpleButton button;
            button.strip = juce::ImageCache::getFromMemory (presetButtons[i].first, presetButtons[i].second);
            button.setSize (16, 32);
            drawOn (canvas, button, { presetButtonX[i], 36 }, scale);
        }

        juce::Slider depth;
        depth.setRange (0.0, 1.0, 0.01);
        SliderAttachedLabel depthLabel (depth);
        depthLabel.setSize (100, 50);
        depth.setValue (0.5, juce::sendNotificationSync);
        drawOn (canvas, depthLabel, { 290, 560 }, scale);

        save (canvas, folder.getChildFile (scale == 1.0f ? "scene-1x.png" : "scene-2x.png"));
    }

    // Every frame state of each knob strip side by side, on a dark ground.
    for (auto [name, lookAndFeel, width, height] : { std::tuple { "knob-a", (juce::LookAndFeel*) &lookAndFeelA, 102, 94 },
                                                     { "knob-c", &lookAndFeelC, 117, 98 },
                                                     { "fader-d", &lookAndFeelD, 187, 62 } })
    {
        const int steps = 9;
        juce::Image sheet (juce::Image::ARGB, steps * width, height, true);
        {
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff202226));
        }

        for (int i = 0; i < steps; ++i)
        {
            juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            slider.setRange (0.0, 1.0, 0.0);
            slider.setValue (i / (double) (steps - 1), juce::dontSendNotification);
            slider.setLookAndFeel (lookAndFeel);
            slider.setSize (width, height);
            drawOn (sheet, slider, { i * width, 0 }, 1.0f);
            slider.setLookAndFeel (nullptr);
        }

        save (sheet, folder.getChildFile (juce::String (name) + "-steps.png"));
    }

    // The meter at a few levels.
    {
        const float levels[] { 0.0f, 0.1f, 0.5f, 1.0f };
        juce::Image sheet (juce::Image::ARGB, 4 * 100, 60, true);
        {
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff202226));
        }

        for (int i = 0; i < 4; ++i)
        {
            BrevantAudioProcessor::Level l, r;
            l.second = levels[i];
            r.second = levels[i] * 0.5f;
            l.peak = levels[i]; // full scale lights the clip lamp
            MeterComponent m (l, r);
            m.setSize (80, 21);
            m.refresh (0.0);
            drawOn (sheet, m, { i * 100 + 5, 5 }, 1.0f);
        }

        save (sheet, folder.getChildFile ("meter-levels.png"));
    }
}

//==============================================================================
// The whole window as it shows a running pump: a -14 dBFS sine through the free-running
// pump at +6 dB of output gain, the display and meter brought up to date as their timers
// would. Written only when PLINDO2_CONTROLS_DIR names a folder.
class LiveWindowGallery : public EditorTest::Fixture
{
};

TEST_F (LiveWindowGallery, RendersTheRunningWindowIntoTheGivenFolder)
{
    const auto folder = outputFolder();

    if (folder == juce::File())
        GTEST_SKIP() << "set PLINDO2_CONTROLS_DIR to write the pictures";

    processor->prepareToPlay (48000.0, 480);
    setParameter (Parameters::syncOnParam, 0.0f);
    setParameter (Parameters::rateParam, 2.0f);
    setParameter (Parameters::depthParam, 0.7f);
    setParameter (Parameters::gainParam, 6.0f);

    auto& window = openEditor();

    for (const auto powerOn : { true, false })
    {
        setParameter (Parameters::onParam, powerOn ? 1.0f : 0.0f);
        auto audio = testsupport::makeSine (2, 48000 * 3, 48000.0, 1000.0, juce::Decibels::decibelsToGain (-14.0f));
        testsupport::processInBlocks (*processor, audio, 480);

        for (const auto scale : { 0.75, 1.0, 2.0 })
        {
            if (! powerOn && scale != 1.0)
                continue;

            window.setSize (juce::roundToInt (401 * scale), juce::roundToInt (854 * scale));
            EditorTest::findChild<DynamicDisplay> (window)->timerCallback();
            EditorTest::findChild<MeterComponent> (window)->refresh (0.0);

            const auto name = juce::String ("window-") + (powerOn ? "" : "off-") + juce::String (scale) + "x.png";
            save (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), folder.getChildFile (name));
        }
    }
}

namespace
{
// Two bars of a groove at 120 bpm, 48 kHz: a kick on every beat, a bass note under it
// and a hi-hat on every eighth.
juce::AudioBuffer<float> makeGroove (int numSamples)
{
    constexpr double sampleRate = 48000.0, beat = 24000.0;
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (7);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inBeat = std::fmod ((double) i, beat) / sampleRate;
        const auto inEighth = std::fmod ((double) i, beat / 2.0) / sampleRate;
        const auto kick = 0.8 * std::exp (-inBeat * 18.0) * std::sin (juce::MathConstants<double>::twoPi * (50.0 + 60.0 * std::exp (-inBeat * 30.0)) * inBeat);
        const auto bass = 0.25 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / sampleRate);
        const auto hat = 0.15 * std::exp (-inEighth * 60.0) * (random.nextDouble() * 2.0 - 1.0);
        const auto sample = (float) (kick + bass + hat);
        audio.setSample (0, i, sample);
        audio.setSample (1, i, sample);
    }

    return audio;
}
} // namespace

// The gain display as the window shows it while a groove plays through a pump on every
// beat with the compressor on: the README's picture of it, at twice the design size.
TEST_F (LiveWindowGallery, RendersTheDisplayWithTheAudio)
{
    const auto folder = outputFolder();

    if (folder == juce::File())
        GTEST_SKIP() << "set PLINDO2_CONTROLS_DIR to write the pictures";

    processor->prepareToPlay (48000.0, 480);
    setParameter (Parameters::syncOnParam, 0.0f);
    setParameter (Parameters::rateParam, 2.0f); // a quarter note at 120 bpm, starting with the first kick
    setParameter (Parameters::depthParam, 0.7f);
    setParameter (Parameters::compswParam, 1.0f);
    setParameter (Parameters::compParam, 12.0f);

    auto audio = makeGroove (48000 * 4);
    testsupport::processInBlocks (*processor, audio, 480);

    auto& window = openEditor();
    window.setSize (802, 1708);
    EditorTest::findChild<DynamicDisplay> (window)->timerCallback();

    const auto area = juce::Rectangle<int> (48, 62, 242, 122) * 2;
    save (window.createComponentSnapshot (area, true, 1.0f), folder.getChildFile ("display-2x.png"));
}
