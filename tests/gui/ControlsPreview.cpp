// Renders the controls of this folder to PNG files for a person to look at. Not part of
// the test run: start it by hand with
//   PLINDO2_PREVIEW_DIR=/some/folder plindo2_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*Preview*'

#include "PixelScan.h"

#include "BinaryData.h"
#include "editor/DoubleParameterSlider.h"
#include "editor/PresetLookAndFeel.h"
#include "editor/TooltipLookAndFeel.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// An unset or empty variable gives a default juce::File. The test compares against that value to
// decide whether to skip, so nothing may be saved before that check has passed.
juce::File previewFolder()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PLINDO2_PREVIEW_DIR", {});
    return path.isEmpty() ? juce::File() : juce::File (path);
}

void save (const juce::Image& image, const juce::String& name)
{
    auto file = previewFolder().getChildFile (name + ".png");
    // FileOutputStream continues at the end of a file that exists, so the old picture has to go
    // first. Otherwise the new PNG data would follow the old and a viewer would still show the
    // earlier run.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Everything saved is also laid out on one sheet at half the preview scale.
struct Sheet
{
    // The editor picture takes the left side, from x = 10 to 411, so the column for added parts
    // starts at 420.
    juce::Image image { juce::Image::ARGB, 800, 560, true };
    int x = 420, y = 10;

    // Stacks a part under the one before it, with a gap of 10. The size in pixels is divided by
    // the scale it was rendered at: the menu's 320 pixel rows at scale 2 take 160 here, which
    // moves y from 10 to 180.
    void add (const juce::Image& part, int scale)
    {
        const auto w = part.getWidth() / scale, h = part.getHeight() / scale;

        // A part that would cross the bottom edge starts again at the top of the next column
        // instead of being cut.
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

// Draws a component that has no parent as a parent would: origin moved to its position, clipped to
// its own area. The saved state undoes both on return, so the next component starts from the
// caller's transform again.
void paintAt (juce::Graphics& g, juce::Component& component)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (component.getPosition());
    g.reduceClipRegion (component.getLocalBounds());
    component.paintEntireComponent (g, true);
}
} // namespace

TEST (ControlsPreview, DISABLED_RenderToPng)
{
    if (previewFolder() == juce::File())
        GTEST_SKIP() << "PLINDO2_PREVIEW_DIR is not set";

    previewFolder().createDirectory();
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
