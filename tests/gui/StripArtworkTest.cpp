#include "BinaryData.h"
#include "GuiTestHelpers.h"

#include "editor/StripArtwork.h"

#include <gtest/gtest.h>

TEST (StripArtwork, StripsArriveFromTheBackgroundAndStayForLaterWindows)
{
    using StripArtwork::Strip;

    struct Row
    {
        Strip strip;
        const char* data;
        int size;
        int width, height;
    };

    const Row rows[] {
        { Strip::mixKnob, BinaryData::pln2_mixknob_png, BinaryData::pln2_mixknob_pngSize, 357, 21120 },
        { Strip::releaseKnob, BinaryData::pln2_release_png, BinaryData::pln2_release_pngSize, 330, 17664 },
        { Strip::fader, BinaryData::pln2_fader_png, BinaryData::pln2_fader_pngSize, 561, 11904 },
        { Strip::led, BinaryData::pln2_led_png, BinaryData::pln2_led_pngSize, 405, 7680 },
    };

    // Asking for one starts decoding all; the message thread only waits here because
    // the test has nothing else to do. Decoding takes about a second on a slow machine.
    StripArtwork::get (Strip::mixKnob);
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 30000;

    while (! StripArtwork::allArrived() && juce::Time::getMillisecondCounter() < giveUpAt)
        GuiTest::dispatchWaitingMessages();

    ASSERT_TRUE (StripArtwork::allArrived());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        {
            const auto strip = StripArtwork::get (row.strip);
            EXPECT_EQ (strip.getWidth(), row.width);
            EXPECT_EQ (strip.getHeight(), row.height);

            // The same decoded pixels the image cache hands out.
            EXPECT_EQ (juce::ImageCache::getFromMemory (row.data, row.size).getPixelData(), strip.getPixelData());
        }

        // The cache lets go of images nobody holds (five seconds after the window closes);
        // the strips stay decoded, so reopening the window never decodes them again.
        juce::ImageCache::releaseUnusedImages();
        EXPECT_TRUE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) row.data).isValid());
    }
}
