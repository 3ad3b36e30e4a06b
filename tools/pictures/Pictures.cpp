// Draws the window's controls and the window itself into PNG files for a look by eye
// (scripts/render-controls.sh runs it):
//   plindo2-pictures <output folder>
// Run it under a display (xvfb-run) and with HOME in a scratch folder: the processor
// installs the factory presets into the user's preset folder, and the window keeps its
// size in the settings file.
//
// Written into the folder:
//   scene-1x.png, scene-2x.png        the artwork's controls at their places, alone
//   knob-a-steps.png, knob-c-steps.png, fader-d-steps.png, meter-levels.png
//   window-<scale>x.png, window-off-1x.png   the running window at 0.75, 1 and 2 times
//   display-2x.png                    the gain display over a groove (the README's)
//   window-sync.png, window-*-bubble.png, window-blend*.png, window-free-2x.png
//   editor-controls.png, crossover-zoom.png, preset-menu.png, note-value-menu.png,
//   save-dialog.png, delete-dialog.png, tooltip-1.png, tooltip-2.png, controls-sheet.png

#include "BinaryData.h"
#include "core/ProcessorTestSupport.h"
#include "editor/DesignLayout.h"
#include "editor/DoubleParameterSlider.h"
#include "editor/DynamicDisplay.h"
#include "editor/FilmStripComponent.h"
#include "editor/MeterComponent.h"
#include "editor/PluginEditor.h"
#include "editor/PresetLookAndFeel.h"
#include "editor/SliderAttachedLabel.h"
#include "editor/StripArtwork.h"
#include "editor/TooltipLookAndFeel.h"
#include "editor/ValueBubble.h"
#include "gui/GuiTestHelpers.h"
#include "gui/PixelScan.h"
#include "plugin/PluginProcessor.h"
#include "support/TolerateXErrors.h"

#include <cmath>
#include <iostream>
#include <memory>

namespace
{
namespace P = Parameters;

bool allWritten = true;

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        allWritten = false;
    }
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

template <typename Type>
Type* findChild (juce::Component& parent, const juce::String& name = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && (name.isEmpty() || child->getName() == name))
            return typed;

    return nullptr;
}

void setParameter (BrevantAudioProcessor& processor, const juce::Identifier& id, float value)
{
    testsupport::setParameter (processor, id, value);
}

// A processor as a host makes one: its factory presets installed from the message loop.
std::unique_ptr<BrevantAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<BrevantAudioProcessor>();
    PixelScan::deliverPendingMessages();
    return processor;
}

//==============================================================================
// The controls drawn from the artwork, each on its own.
void drawControls (const juce::File& folder)
{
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

        writePng (canvas, folder.getChildFile (scale == 1.0f ? "scene-1x.png" : "scene-2x.png"));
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

        writePng (sheet, folder.getChildFile (juce::String (name) + "-steps.png"));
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

        writePng (sheet, folder.getChildFile ("meter-levels.png"));
    }
}

//==============================================================================
// The whole window as it shows a running pump: a -14 dBFS sine through the free-running
// pump at +6 dB of output gain, the display and meter brought up to date as their timers
// would.
void drawRunningWindow (const juce::File& folder)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 480);
    setParameter (*processor, P::syncOnParam, 0.0f);
    setParameter (*processor, P::rateParam, 2.0f);
    setParameter (*processor, P::depthParam, 0.7f);
    setParameter (*processor, P::gainParam, 6.0f);

    BrevantAudioProcessorEditor window (*processor);

    for (const auto powerOn : { true, false })
    {
        setParameter (*processor, P::onParam, powerOn ? 1.0f : 0.0f);
        auto audio = testsupport::makeSine (2, 48000 * 3, 48000.0, 1000.0, juce::Decibels::decibelsToGain (-14.0f));
        testsupport::processInBlocks (*processor, audio, 480);

        for (const auto scale : { 0.75, 1.0, 2.0 })
        {
            if (! powerOn && scale != 1.0)
                continue;

            window.setSize (juce::roundToInt (401 * scale), juce::roundToInt (854 * scale));
            findChild<DynamicDisplay> (window)->timerCallback();
            findChild<MeterComponent> (window)->refresh (0.0);

            const auto name = juce::String ("window-") + (powerOn ? "" : "off-") + juce::String (scale) + "x.png";
            writePng (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), folder.getChildFile (name));
        }
    }
}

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

// The gain display as the window shows it while a groove plays through a pump on every
// beat with the compressor on: the README's picture of it, at twice the design size.
void drawDisplayWithTheAudio (const juce::File& folder)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 480);
    setParameter (*processor, P::syncOnParam, 0.0f);
    setParameter (*processor, P::rateParam, 2.0f); // a quarter note at 120 bpm, starting with the first kick
    setParameter (*processor, P::depthParam, 0.7f);
    setParameter (*processor, P::compswParam, 1.0f);
    setParameter (*processor, P::compParam, 12.0f);

    auto audio = makeGroove (48000 * 4);
    testsupport::processInBlocks (*processor, audio, 480);

    BrevantAudioProcessorEditor window (*processor);
    window.setSize (802, 1708);
    findChild<DynamicDisplay> (window)->timerCallback();

    const auto area = juce::Rectangle<int> (48, 62, 242, 122) * 2;
    writePng (window.createComponentSnapshot (area, true, 1.0f), folder.getChildFile ("display-2x.png"));
}

//==============================================================================
// The window at its design size in a few states: synchronised, value bubbles over the
// crossover and the fader, the BLEND page, the free rate.
void drawWindowStates (const juce::File& folder)
{
    StripArtwork::ScopedMakeAtOnce makeStripsAtOnce;
    auto processor = makeProcessor();
    auto editor = std::make_unique<BrevantAudioProcessorEditor> (*processor);

    auto save = [&] (const juce::String& name) { writePng (GuiTest::render (*editor), folder.getChildFile (name + ".png")); };

    setParameter (*processor, P::lowMidParam, 250.0f);
    setParameter (*processor, P::midHighParam, 2500.0f);
    setParameter (*processor, P::compParam, 12.0f);
    setParameter (*processor, P::gainParam, -3.0f);
    setParameter (*processor, P::timeParamSync, 6.0f);
    setParameter (*processor, P::noteFeelParam, 1.0f);
    editor->setSize (401, 854);
    editor->setVisible (true); // the mouse reaches only what is visible
    PixelScan::deliverPendingMessages();
    save ("window-sync");

    // The bubble over the crossover's upper thumb, then the fader's.
    auto* bubble = findChild<ValueBubble> (*editor);
    DoubleParameterSlider* bandSlider = nullptr;

    for (auto* child : editor->getChildren())
        if (auto* twoThumbs = dynamic_cast<DoubleParameterSlider*> (child))
            if (twoThumbs->getDoubleParameterLookAndFeel().orientation == DoubleParameterSlider::Orientation::vertical)
                bandSlider = twoThumbs;

    auto* fader = findChild<juce::Slider> (*editor, "compSlider");

    if (bubble == nullptr || bandSlider == nullptr || fader == nullptr)
    {
        std::cerr << "the window has no value bubble, crossover or compressor fader\n";
        allWritten = false;
        return;
    }

    bubble->mouseDrag (GuiTest::mouseEventOn (*bandSlider, { 29.0f, (float) bandSlider->getPositionOfValue (2500.0) + 10.0f }, 1));
    save ("window-crossover-bubble");
    bubble->mouseDrag (GuiTest::mouseEventOn (*fader, { 60.0f, 30.0f }, 1));
    save ("window-fader-bubble");
    bubble->mouseExit (GuiTest::mouseEventOn (*fader, { 60.0f, 30.0f }, 0));

    // The lower panel's BLEND page, at 1 and 2 times.
    editor->getLowerPanel().showPage (LowerPanel::Page::blend);
    save ("window-blend");
    editor->setSize (802, 1708);
    save ("window-blend-2x");
    editor->getLowerPanel().showPage (LowerPanel::Page::rhythm);
    editor->setSize (401, 854);

    setParameter (*processor, P::syncOnParam, 0.0f);
    PixelScan::deliverPendingMessages();
    editor->setSize (802, 1708);
    save ("window-free-2x");
}

//==============================================================================
// Everything saved is also laid out on one sheet at half the preview scale.
struct Sheet
{
    juce::Image image { juce::Image::ARGB, 800, 560, true };
    int x = 420, y = 10;

    void add (const juce::Image& part, int scale)
    {
        const auto w = part.getWidth() / scale, h = part.getHeight() / scale;

        if (y + h > image.getHeight())
        {
            x += 190;
            y = 10;
        }

        juce::Graphics g (image);
        g.drawImage (part, juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h));
        y += h + 10;
    }
};

void paintAt (juce::Graphics& g, juce::Component& component)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (component.getPosition());
    g.reduceClipRegion (component.getLocalBounds());
    component.paintEntireComponent (g, true);
}

// The controls drawn in code (two-thumb sliders, combo boxes, menus, dialogs, tooltips),
// each saved on its own and laid out together on one sheet.
void drawCodeDrawnControls (const juce::File& folder)
{
    auto save = [&] (const juce::Image& image, const juce::String& name) { writePng (image, folder.getChildFile (name + ".png")); };
    BrevantAudioProcessor processor;
    const int scale = 2;
    Sheet sheet;
    sheet.image.clear (sheet.image.getBounds(), juce::Colour (0xff1b1b1f));

    // The controls at their places on the editor's background.
    {
        DoubleParameterSlider attack (processor.parameters, { 0.0, 1.0 });
        DoubleParameterSlider release (processor.parameters, { 0.0, 1.0 });
        DoubleParameterSlider crossover (processor.parameters, { 20.0, 20000.0 }, DoubleParameterSlider::Orientation::vertical);
        crossover.setSkewFactor (0.4);
        attack.setParams ("FlushAtackAngleStart", "FlushAtackAngleEnd");
        release.setParams ("FlushReleaseAngleStart", "FlushReleaseAngleEnd");
        crossover.setParams ("LowMidCrossoverFreq", "MidHighCrossoverFreq");
        attack.setBounds (15, 287, 166, 62);
        release.setBounds (165, 287, 166, 62);
        crossover.setBounds (325, 210, 58, 221);
        release.setMinAndMaxValues (0.35, 0.7);
        crossover.setMinAndMaxValues (200.0, 3000.0);

        PresetLookAndFeel presetLook;
        TLookAndFeel tempoLook;
        juce::ComboBox presets, noteValue;
        presets.setLookAndFeel (&presetLook);
        presets.setTextWhenNothingSelected ("Default");
        presets.setBounds (40, 33, 150, 20);
        noteValue.setLookAndFeel (&tempoLook);
        noteValue.addItemList (Parameters::choices, 1);
        noteValue.setSelectedId (4, juce::dontSendNotification);
        noteValue.setBounds (285, 136, 100, 33);

        auto image = PixelScan::blankImage (401 * scale, 854 * scale);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.drawImage (juce::ImageCache::getFromMemory (BinaryData::Plindo2_Back_png, BinaryData::Plindo2_Back_pngSize),
                         juce::Rectangle<float> (401.0f, 854.0f));

            for (juce::Component* c : { static_cast<juce::Component*> (&attack), static_cast<juce::Component*> (&release),
                                        static_cast<juce::Component*> (&crossover), static_cast<juce::Component*> (&presets),
                                        static_cast<juce::Component*> (&noteValue) })
                paintAt (g, *c);
        }
        save (image, "editor-controls");
        {
            juce::Graphics g (sheet.image);
            g.drawImage (image, juce::Rectangle<float> (10.0f, 10.0f, 401.0f, 540.0f),
                         juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop | juce::RectanglePlacement::fillDestination);
        }
        save (image.getClippedImage ({ 300 * scale, 200 * scale, 100 * scale, 240 * scale }).rescaled (100 * scale * 3, 240 * scale * 3, juce::Graphics::lowResamplingQuality),
              "crossover-zoom");

        presets.setLookAndFeel (nullptr);
        noteValue.setLookAndFeel (nullptr);
    }

    // A preset menu.
    for (int which = 0; which < 2; ++which)
    {
        std::unique_ptr<juce::LookAndFeel> lookAndFeel;

        if (which == 0)
            lookAndFeel = std::make_unique<PresetLookAndFeel>();
        else
            lookAndFeel = std::make_unique<TLookAndFeel>();

        const int width = 180, itemHeight = 24;
        auto image = PixelScan::blankImage (width * scale, 8 * itemHeight * scale);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        lookAndFeel->drawPopupMenuBackground (g, width, 8 * itemHeight);
        int y = 0;
        const auto item = [&] (const juce::String& text, bool separator, bool active, bool highlighted, bool ticked, bool sub,
                               const juce::String& shortcut = {})
        {
            const auto h = separator ? 8 : itemHeight;
            lookAndFeel->drawPopupMenuItem (g, { 0, y, width, h }, separator, active, highlighted, ticked, sub, text, shortcut, nullptr, nullptr);
            y += h;
        };
        item ("Arp", false, true, false, false, false);
        item ("Bass", false, true, false, false, true);
        item ("Deep Pump", false, true, true, false, false);
        item ("", true, true, false, false, false);
        item ("1/4", false, true, false, true, false);
        item ("Inactive", false, false, true, false, false);
        item ("Save", false, true, false, false, false, "Ctrl+S");
        save (image, which == 0 ? "preset-menu" : "note-value-menu");

        if (which == 0)
            sheet.add (image.getClippedImage ({ 0, 0, image.getWidth(), 7 * itemHeight * scale - 8 * scale }), scale);
    }

    // The two dialogs.
    {
        PresetLookAndFeel lookAndFeel;
        CreatePresetWindow saveDialog ("Save Preset", "Please choose a name for your preset.", juce::MessageBoxIconType::NoIcon);
        saveDialog.addTextEditor ("PresetName", "", "");
        saveDialog.addButton ("Save", 1);
        saveDialog.addButton ("Cancel", 0);
        saveDialog.getTextEditor ("PresetName")->setBounds (17, 80, 240, 35);
        saveDialog.getTextEditor ("PresetName")->setColour (juce::TextEditor::textColourId, juce::Colour (0xffc0b3cb));
        saveDialog.setOpaque (false);
        saveDialog.setSize (350, 210);
        saveDialog.setLookAndFeel (&lookAndFeel);
        saveDialog.getTextEditor ("PresetName")->setText ("Deep Pump", true);
        const auto saveImage = saveDialog.createComponentSnapshot (saveDialog.getLocalBounds(), true, (float) scale);
        save (saveImage, "save-dialog");
        sheet.add (saveImage, scale);

        CreateDeleteAlertWindow deleteDialog ("Confirm delete", "Delete", juce::MessageBoxIconType::NoIcon);
        deleteDialog.addButton ("Delete", 1);
        deleteDialog.addButton ("Cancel", 0);
        deleteDialog.setOpaque (false);
        deleteDialog.setSize (350, 210);
        deleteDialog.setLookAndFeel (&lookAndFeel);
        const auto deleteImage = deleteDialog.createComponentSnapshot (deleteDialog.getLocalBounds(), true, (float) scale);
        save (deleteImage, "delete-dialog");
        sheet.add (deleteImage, scale);
        deleteDialog.setLookAndFeel (nullptr);
    }

    // Tooltips.
    {
        CustomLookAndFeelTT lookAndFeel;
        int index = 0;

        for (const auto* tip : { "Depth of the pump", "The crossover pair sets the band that pumps; the low and high bands pass beside it untouched." })
        {
            const auto bounds = lookAndFeel.getTooltipBounds (tip, { 100, 100 }, {});
            auto image = PixelScan::blankImage (bounds.getWidth() * scale, bounds.getHeight() * scale);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
            save (image, "tooltip-" + juce::String (++index));

            if (index == 1)
                sheet.add (image, scale);
        }
    }
    save (sheet.image, "controls-sheet");
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: plindo2-pictures <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    tolerateXErrors();

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    drawControls (folder);
    drawRunningWindow (folder);
    drawDisplayWithTheAudio (folder);
    drawWindowStates (folder);
    drawCodeDrawnControls (folder);
    return allWritten ? 0 : 1;
}
