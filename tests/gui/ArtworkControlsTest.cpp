// The controls drawn with the artwork compiled into the plug-in: the frame sizes in
// the drawing code must agree with the strips, and the LED strip must be transparent
// outside its bar for the meter's overlapping strips to show two bars.
#include "BinaryData.h"
#include "GuiTestHelpers.h"
#include "editor/FilmStripComponent.h"
#include "editor/MeterComponent.h"
#include "editor/SliderAttachedLabel.h"
#include "editor/StripArtwork.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct KnobArt
{
    const char* name;
    std::function<std::unique_ptr<juce::LookAndFeel>()> create;
    const char* data;
    int size;
    int frameWidth, frameHeight;
};

const KnobArt knobArt[] {
    { "A", [] { return std::make_unique<CustomLookAndFeelA>(); }, BinaryData::pln2_mixknob_png, BinaryData::pln2_mixknob_pngSize, 357, 330 },
    { "C", [] { return std::make_unique<CustomLookAndFeelC>(); }, BinaryData::pln2_release_png, BinaryData::pln2_release_pngSize, 330, 276 },
    { "D", [] { return std::make_unique<CustomLookAndFeelD>(); }, BinaryData::pln2_fader_png, BinaryData::pln2_fader_pngSize, 561, 186 },
};

int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (auto [u, v] : { std::pair { p.getAlpha(), q.getAlpha() }, { p.getRed(), q.getRed() },
                                 { p.getGreen(), q.getGreen() }, { p.getBlue(), q.getBlue() } })
                largest = std::max (largest, std::abs ((int) u - (int) v));
        }

    return largest;
}
} // namespace

TEST (ArtworkControls, KnobLooksDrawExactlyTheStripFrameOfTheValue)
{
    StripArtwork::ScopedMakeAtOnce makeStripsAtOnce; // drawn at once below

    for (const auto& art : knobArt)
    {
        SCOPED_TRACE (art.name);
        const auto strip = juce::ImageCache::getFromMemory (art.data, art.size);
        ASSERT_EQ (strip.getWidth(), art.frameWidth);
        ASSERT_EQ (strip.getHeight(), 64 * art.frameHeight);

        auto lookAndFeel = art.create();
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0, 0.0);
        slider.setLookAndFeel (lookAndFeel.get());
        slider.setSize (art.frameWidth, art.frameHeight); // one to one: no resampling

        for (auto [value, frame] : { std::pair { 0.0, 0 }, { 0.01, 1 }, { 0.5, 32 }, { 0.8, 51 }, { 1.0, 63 } })
        {
            slider.setValue (value, juce::dontSendNotification);
            const auto drawn = GuiTest::render (slider);
            const auto expected = strip.getClippedImage ({ 0, frame * art.frameHeight, art.frameWidth, art.frameHeight });
            EXPECT_LE (largestChannelDifference (drawn, expected), 1) << "value " << value;
        }

        slider.setLookAndFeel (nullptr);
    }
}

TEST (ArtworkControls, MeterShowsTwoBarsNinePixelsApart)
{
    // At its design size the meter's bars are 4 pixels tall, 9 apart, on the tracks the
    // background draws 4 pixels inside the well.
    BrevantAudioProcessor::Level left, right;
    MeterComponent meter (left, right);
    meter.setSize (80, 21);

    auto lit = [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() > 0.3f; };

    left.second = 1.0f;  // the whole first bar
    right.second = 0.0f; // nothing of the second
    meter.refresh (0.0);

    auto image = GuiTest::render (meter);
    EXPECT_EQ (GuiTest::countPixels (image, { 0, 0, 80, 4 }, lit), 0);
    EXPECT_EQ (GuiTest::countPixels (image, { 4, 4, 64, 4 }, lit), 64 * 4);
    EXPECT_EQ (GuiTest::countPixels (image, { 4, 13, 64, 4 }, lit), 0);
    EXPECT_EQ (GuiTest::countPixels (image, { 0, 17, 80, 4 }, lit), 0);

    // Half the full-scale level (-6 dBFS) lights nine tenths of the second bar.
    left.second = 0.0f;
    right.second = 0.5f;
    meter.refresh (0.0);
    image = GuiTest::render (meter);

    int barEnd = 0;
    for (int x = 0; x < 80; ++x)
        if (lit (image.getPixelAt (x, 15)))
            barEnd = x;

    EXPECT_NEAR (barEnd, 4 + 64 * 0.9, 1.5);
    EXPECT_EQ (GuiTest::countPixels (image, { 4, 4, 64, 4 }, lit), 0); // first bar dark again
}

TEST (ArtworkControls, ValueLabelUsesTheEmbeddedFace)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::basic_sans_serif_7_ttf,
                                                             (size_t) BinaryData::basic_sans_serif_7_ttfSize);
    ASSERT_NE (typeface, nullptr);

    juce::Slider slider;
    SliderAttachedLabel readout (slider);
    auto* label = dynamic_cast<juce::Label*> (readout.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    EXPECT_EQ (label->getFont().getTypefaceName(), typeface->getName());
    EXPECT_NEAR (label->getFont().getHeightInPoints(), 14.0f, 0.01f);

    // Labels paint often: the face is decoded once and shared, not once per label.
    SliderAttachedLabel another (slider);
    auto* anotherLabel = dynamic_cast<juce::Label*> (another.getChildComponent (0));
    ASSERT_NE (anotherLabel, nullptr);
    EXPECT_EQ (anotherLabel->getFont().getTypefacePtr(), label->getFont().getTypefacePtr());
}
