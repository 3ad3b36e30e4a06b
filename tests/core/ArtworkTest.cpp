/*
 * Decodes every image and the font built into the binary and checks that they have the properties
 * the drawing code takes for granted. One table holds the expected size and frame count per image,
 * and the tests either loop over it or pick rows by index. Strips stack their frames from top to
 * bottom, so a frame is found by dividing the strip's height by its frame count. The pixel tests
 * read raw bitmap data and compare alpha values or whole pixel rows. The last test covers the
 * font, from its first bytes to a glyph outline.
 */
#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The drawing code hard-codes the size and frame count of every embedded image, the
// level meter overlaps two LED strips and relies on their transparency, and knobs that
// overlap in the editor must keep their art inside the middle of their frames.

namespace
{
// The height is that of the whole strip, not of one frame: the LED strip is 7680 high with 64
// frames, so one frame is 120 high.
struct EmbeddedImage
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
    int frames;
};

// Two tests below pick rows 1, 2 and 3 by index, so new rows belong after those, and reordering
// the first four changes what these tests look at.
const EmbeddedImage embeddedImages[] = {
    { "Plindo2_Back_png", BinaryData::Plindo2_Back_png, BinaryData::Plindo2_Back_pngSize, 401, 854, 1 },
    { "pln2_mixknob_png", BinaryData::pln2_mixknob_png, BinaryData::pln2_mixknob_pngSize, 357, 21120, 64 },
    { "pln2_release_png", BinaryData::pln2_release_png, BinaryData::pln2_release_pngSize, 330, 17664, 64 },
    { "pln2_fader_png", BinaryData::pln2_fader_png, BinaryData::pln2_fader_pngSize, 561, 11904, 64 },
    { "pln2_led_png", BinaryData::pln2_led_png, BinaryData::pln2_led_pngSize, 405, 7680, 64 },
    { "P_Up_png", BinaryData::P_Up_png, BinaryData::P_Up_pngSize, 16, 32, 2 },
    { "P_Down_png", BinaryData::P_Down_png, BinaryData::P_Down_pngSize, 16, 32, 2 },
    { "P_Save_png", BinaryData::P_Save_png, BinaryData::P_Save_pngSize, 16, 32, 2 },
    { "P_Reset_png", BinaryData::P_Reset_png, BinaryData::P_Reset_pngSize, 16, 32, 2 },
    { "pwr_offon_png", BinaryData::pwr_offon_png, BinaryData::pwr_offon_pngSize, 37, 68, 2 },
    { "cmpbtn_png", BinaryData::cmpbtn_png, BinaryData::cmpbtn_pngSize, 60, 108, 2 },
    { "matchbtn_png", BinaryData::matchbtn_png, BinaryData::matchbtn_pngSize, 92, 216, 2 },
    { "button_sync_160x111_png", BinaryData::button_sync_160x111_png, BinaryData::button_sync_160x111_pngSize, 160, 222, 2 },
    { "bias_slider_bar_png", BinaryData::bias_slider_bar_png, BinaryData::bias_slider_bar_pngSize, 171, 94, 1 },
    { "band_slider_bar_png", BinaryData::band_slider_bar_png, BinaryData::band_slider_bar_pngSize, 11, 171, 1 },
    { "slider_tab_png", BinaryData::slider_tab_png, BinaryData::slider_tab_pngSize, 102, 102, 1 },
};

// Decoding goes through JUCE's image cache, so the pixels may be shared with other holders of the
// same image; the tests open them read-only.
juce::Image decode (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// The division drops any remainder, so the frames cover the strip only when its height is a
// multiple of the frame count. For the LED strip, index 31 gives y = 31 * 120 = 3720 and a height
// of 120. The index is not checked against the frame count.
juce::Rectangle<int> frameArea (const juce::Image& strip, int frames, int index)
{
    const int frameHeight = strip.getHeight() / frames;
    return { 0, index * frameHeight, strip.getWidth(), frameHeight };
}

// Compares the two frames row by row as raw bytes and stops at the first unequal row, so a single
// changed pixel is enough to make them differ.
bool framesDiffer (const juce::Image& strip, int frames, int first, int second)
{
    const auto a = frameArea (strip, frames, first);
    const auto b = frameArea (strip, frames, second);
    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pixels.getLinePointer (a.getY() + y), pixels.getLinePointer (b.getY() + y), (size_t) pixels.lineStride) != 0)
            return true;
    return false;
}

int alphaAt (const juce::Image::BitmapData& pixels, int x, int y)
{
    return pixels.getPixelColour (x, y).getAlpha();
}
} // namespace

// A size mismatch is only an EXPECT, so one run reports all wrong dimensions; a missing or
// undecodable image ends the test because nothing after it could be read.
TEST (Artwork, EveryImageDecodesToItsTableSizeWithAlphaAndWholeFrames)
{
    for (const auto& expected : embeddedImages)
    {
        SCOPED_TRACE (expected.name);
        ASSERT_NE (expected.data, nullptr);
        ASSERT_GT (expected.size, 8);

        const auto image = decode (expected.data, expected.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        // A remainder would shift every later frame, since frameArea rounds down. The mix knob
        // passes with 21120 = 64 * 330.
        EXPECT_EQ (image.getHeight() % expected.frames, 0);

        // The stream itself must be a PNG with 8-bit RGBA pixels (colour type 6).
        const auto* bytes = reinterpret_cast<const unsigned char*> (expected.data);
        EXPECT_EQ (std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8), 0);
        // In a PNG the 8-byte signature is followed by the header chunk's length, type, width and
        // height, 4 bytes each, which puts the bit depth at 8 + 16 = 24 and the colour type right
        // behind it.
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], 6);
    }
}

// A frame counts as drawn only with a fully opaque pixel; one made up of alpha 254 or less fails.
TEST (Artwork, EveryFrameOfEveryImageDrawsSomething)
{
    for (const auto& expected : embeddedImages)
    {
        SCOPED_TRACE (expected.name);
        const auto image = decode (expected.data, expected.size);
        ASSERT_TRUE (image.isValid());
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int frame = 0; frame < expected.frames; ++frame)
        {
            const auto area = frameArea (image, expected.frames, frame);
            bool drawn = false;
            // Both loop conditions test the flag, so the search leaves the frame at the first
            // opaque pixel.
            for (int y = area.getY(); y < area.getBottom() && ! drawn; ++y)
                for (int x = 0; x < area.getWidth() && ! drawn; ++x)
                    drawn = alphaAt (pixels, x, y) == 255;
            EXPECT_TRUE (drawn) << "frame " << frame << " has no opaque pixel";
        }
    }
}

TEST (Artwork, BackgroundIsOpaqueEverywhere)
{
    const auto background = decode (BinaryData::Plindo2_Back_png, BinaryData::Plindo2_Back_pngSize);
    ASSERT_TRUE (background.isValid());
    const juce::Image::BitmapData pixels (background, juce::Image::BitmapData::readOnly);

    // Counting instead of stopping at the first hit lets the failure message show how much of the
    // picture is affected.
    int translucent = 0;
    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x)
            translucent += alphaAt (pixels, x, y) != 255 ? 1 : 0;
    EXPECT_EQ (translucent, 0);
}

TEST (Artwork, LedFramesAreTransparentExceptTheirBar)
{
    const auto strip = decode (BinaryData::pln2_led_png, BinaryData::pln2_led_pngSize);
    ASSERT_TRUE (strip.isValid());
    // The rows below are addressed as frame * 120 + row, up to 63 * 120 + 119 = 7679, so the
    // height must be certain before any pixel is read.
    ASSERT_EQ (strip.getHeight(), 64 * 120);
    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);

    // Frame 0 lights 3 pixels, frame 63 runs to x = 365; frame 31 lies on the straight line between.
    const struct { int frame; int endX; } cases[] = { { 0, 51 }, { 31, 206 }, { 63, 365 } };

    // endX is exclusive and the bar starts at x = 48: frame 0 gives 51 - 48 = 3 pixels and frame
    // 63 gives 317. Halfway, 3 + 314 * 31 / 63 is about 157.5, and frame 31 has 206 - 48 = 158.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frame);
        for (int row = 0; row < 120; ++row)
        {
            for (int x = 0; x < 405; ++x)
            {
                const bool inBar = row >= 54 && row <= 65 && x >= 48 && x < c.endX;
                const int alpha = alphaAt (pixels, x, c.frame * 120 + row);
                // Nothing between the two extremes is accepted: a soft edge around the bar would
                // fail just like a stray pixel outside it.
                if (inBar ? alpha != 255 : alpha != 0)
                {
                    ADD_FAILURE() << "pixel (" << x << ", " << row << ") has alpha " << alpha;
                    // Leaves the whole test at the first bad pixel, since a shifted bar would
                    // otherwise report thousands of them.
                    return;
                }
            }
        }
    }
}

// Complements the three exact frames above by measuring the bar in all 64.
TEST (Artwork, LedBarGrowsWithTheFrameIndex)
{
    const auto strip = decode (BinaryData::pln2_led_png, BinaryData::pln2_led_pngSize);
    ASSERT_TRUE (strip.isValid());
    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);

    int previousLength = 0;
    for (int frame = 0; frame < 64; ++frame)
    {
        int length = 0;
        // Row 60 lies inside the bar, which covers rows 54 to 65. The bound is tested before the
        // pixel, so a bar reaching the right edge does not lead to a read past x = 404.
        while (48 + length < 405 && alphaAt (pixels, 48 + length, frame * 120 + 60) == 255)
            ++length;

        // The comparison is strict and starts from 0, so frame 0 must light at least one pixel and
        // no two neighbouring frames may be equally long.
        EXPECT_GT (length, previousLength) << "frame " << frame;
        previousLength = length;
    }
    EXPECT_EQ (previousLength, 365 - 48);
}

// A repeated frame would make a control appear stuck while its value moves.
TEST (Artwork, ValueStripsChangeAtEveryStep)
{
    const EmbeddedImage* strips[] = { &embeddedImages[1], &embeddedImages[2], &embeddedImages[3] };

    for (const auto* expected : strips)
    {
        SCOPED_TRACE (expected->name);
        const auto strip = decode (expected->data, expected->size);
        ASSERT_TRUE (strip.isValid());

        // Neighbours that differ do not rule out a strip that ends where it began, so the two ends
        // are compared separately.
        EXPECT_TRUE (framesDiffer (strip, 64, 0, 63));
        for (int frame = 1; frame < 64; ++frame)
            EXPECT_TRUE (framesDiffer (strip, 64, frame - 1, frame)) << "frames " << frame - 1 << " and " << frame;
    }
}

TEST (Artwork, KnobArtStaysInTheMiddleOfItsFrame)
{
    // The rate knob and the depth knob overlap in the editor; their art must not.
    const EmbeddedImage* knobs[] = { &embeddedImages[1], &embeddedImages[2] };

    for (const auto* expected : knobs)
    {
        SCOPED_TRACE (expected->name);
        const auto strip = decode (expected->data, expected->size);
        ASSERT_TRUE (strip.isValid());
        const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);

        // Only the two ends and a frame near the middle are measured, not all 64.
        for (int frame : { 0, 32, 63 })
        {
            const auto area = frameArea (strip, 64, frame);
            const auto centre = area.toFloat().getCentre();
            // The limit follows the frame's height, not its width: 0.32 * 330 = 105.6 pixels for
            // the mix knob and 0.32 * 276 = 88.32 for the release knob.
            const float limit = 0.32f * (float) area.getHeight();

            float furthest = 0.0f;
            // Faint pixels, with alpha up to 24, do not count as art. The added 0.5 measures from
            // the middle of a pixel, because the frame's centre is given in edge coordinates: 357
            // by 330 has its centre at (178.5, 165).
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    if (alphaAt (pixels, x, y) > 24)
                        furthest = std::max (furthest, centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }));

            EXPECT_LE (furthest, limit) << "frame " << frame;
        }
    }
}

// Rows are chosen by their frame count, so a new two-frame image in the table is covered without a
// change here.
TEST (Artwork, TwoFrameButtonsShowTwoDifferentStates)
{
    for (const auto& expected : embeddedImages)
    {
        if (expected.frames != 2)
            continue;

        SCOPED_TRACE (expected.name);
        const auto strip = decode (expected.data, expected.size);
        ASSERT_TRUE (strip.isValid());
        EXPECT_TRUE (framesDiffer (strip, 2, 0, 1));
    }
}

TEST (Artwork, FontIsAnOpenTypeFaceTheFrameworkAccepts)
{
    ASSERT_GT (BinaryData::basic_sans_serif_7_ttfSize, 12);
    const auto* bytes = BinaryData::basic_sans_serif_7_ttf;
    // The length is given explicitly because this tag contains zero bytes, at which a string
    // comparison would stop.
    const bool trueTypeOutlines = std::memcmp (bytes, "\x00\x01\x00\x00", 4) == 0;
    const bool cffOutlines = std::memcmp (bytes, "OTTO", 4) == 0;
    EXPECT_TRUE (trueTypeOutlines || cffOutlines);

    auto typeface = juce::Typeface::createSystemTypefaceFor (bytes, (size_t) BinaryData::basic_sans_serif_7_ttfSize);
    ASSERT_NE (typeface, nullptr);

    // Glyphs come from this face: text has width and a real outline.
    const juce::Font font (typeface);
    // The width bound is loose on purpose of portability: it only separates real glyph advances
    // from missing or empty ones.
    EXPECT_GT (font.withHeight (14.0f).getStringWidthFloat ("Plindo2 0.5 dB"), 20.0f);

    juce::Path outline;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions ("P", glyphs, offsets);
    // One character must map to exactly one glyph, so the outline fetched next belongs to the
    // letter P.
    ASSERT_EQ (glyphs.size(), 1);
    typeface->getOutlineForGlyph (glyphs.getFirst(), outline);
    EXPECT_FALSE (outline.isEmpty());
}
