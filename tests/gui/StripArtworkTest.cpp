#include "BinaryData.h"
#include "GuiTestHelpers.h"

#include "editor/FilmStripComponent.h"
#include "editor/StripArtwork.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
using StripArtwork::Strip;
using Size = juce::Point<int>;

struct Art
{
    Strip strip;
    const char* data;
    int size;
};

const Art art[] {
    { Strip::mixKnob, BinaryData::pln2_mixknob_png, BinaryData::pln2_mixknob_pngSize },
    { Strip::releaseKnob, BinaryData::pln2_release_png, BinaryData::pln2_release_pngSize },
    { Strip::fader, BinaryData::pln2_fader_png, BinaryData::pln2_fader_pngSize },
};

// Decoding a strip takes about a second on a slow machine, several under the
// sanitizers. Only a failing case waits this out; the caller asserts on the outcome.
void deliverMessagesUntil (const std::function<bool()>& condition)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;

    while (! condition() && juce::Time::getMillisecondCounter() < giveUpAt)
        GuiTest::dispatchWaitingMessages();
}

// The stored (premultiplied) channels of a pixel.
std::array<int, 4> channelsAt (const juce::Image::BitmapData& data, int x, int y)
{
    const auto* p = data.getPixelPointer (x, y);
    return { p[0], p[1], p[2], p[3] };
}

// A third of the source frame each way (every source frame divides by three), each
// pixel the plain mean of a 3 x 3 block of the stored channels.
juce::Image thirdOfFrame (const juce::Image& source, Strip strip, int frame)
{
    const auto frameArea = StripArtwork::sourceFrame (strip);
    juce::Image reduced (juce::Image::ARGB, frameArea.getWidth() / 3, frameArea.getHeight() / 3, true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (reduced, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < reduced.getHeight(); ++y)
        for (int x = 0; x < reduced.getWidth(); ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;

                for (int dy = 0; dy < 3; ++dy)
                    for (int dx = 0; dx < 3; ++dx)
                        sum += channelsAt (in, 3 * x + dx, frame * frameArea.getHeight() + 3 * y + dy)[(size_t) c];

                out.getPixelPointer (x, y)[c] = (juce::uint8) ((sum + 4) / 9);
            }

    return reduced;
}

// The mean difference of the stored channels of `b` and of the same size of `a` from
// `offsetInA`, on a 0 to 255 scale.
double meanDifference (const juce::Image& a, const juce::Image& b, juce::Point<int> offsetInA = {})
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;

    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
        {
            const auto p = channelsAt (first, x + offsetInA.x, y + offsetInA.y), q = channelsAt (second, x, y);

            for (size_t c = 0; c < 4; ++c)
                sum += std::abs (p[c] - q[c]);
        }

    return sum / (4.0 * b.getWidth() * b.getHeight());
}

size_t bytesOf (const StripArtwork::Frames& frames) { return (size_t) frames.image.getWidth() * (size_t) frames.image.getHeight() * 4; }

// Frame `index` whole, its empty margin put back.
juce::Image wholeFrame (const StripArtwork::Frames& frames, int index)
{
    juce::Image image (juce::Image::ARGB, frames.frameSize.x, frames.frameSize.y, true);
    const juce::Image::BitmapData in (frames.image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    const auto part = frames.contentOf (index);

    for (int y = 0; y < part.getHeight(); ++y)
        for (int x = 0; x < part.getWidth(); ++x)
            for (int c = 0; c < 4; ++c)
                out.getPixelPointer (frames.content.getX() + x, frames.content.getY() + y)[c] = in.getPixelPointer (x, part.getY() + y)[c];

    return image;
}
} // namespace

TEST (StripArtwork, EachStripIsMadeAtTheSizeItIsDrawnAndLetGoWithTheLastUser)
{
    ASSERT_FALSE (StripArtwork::Inspection::isAlive());
    auto user = std::make_unique<StripArtwork::User>();

    // Three sizes of each: a third of the source, an odd one, and one larger than the
    // source, which keeps the source's own size.
    const Size odd { 61, 47 };
    const auto third = [] (Strip strip) { return StripArtwork::sourceFrame (strip).getBottomRight() / 3; };

    for (const auto& a : art)
    {
        StripArtwork::get (a.strip, third (a.strip));
        StripArtwork::get (a.strip, odd);
        StripArtwork::get (a.strip, { 4000, 4000 });
    }

    deliverMessagesUntil ([] { return StripArtwork::allArrived(); });
    ASSERT_TRUE (StripArtwork::allArrived());

    size_t expectedBytes = 0;

    for (const auto& a : art)
    {
        SCOPED_TRACE ((int) a.strip);
        const auto frame = StripArtwork::sourceFrame (a.strip);
        const Size full { frame.getWidth(), frame.getHeight() };
        const auto source = juce::ImageFileFormat::loadFrom (a.data, (size_t) a.size).convertedToFormat (juce::Image::ARGB);

        // Each strip keeps, of every frame, the same part: the one with something in
        // it.
        const auto keepsOnlyContent = [] (const StripArtwork::Frames& frames, Size size) {
            EXPECT_EQ (frames.frameSize, size);
            EXPECT_TRUE (juce::Rectangle<int> (size.x, size.y).contains (frames.content));
            EXPECT_EQ (frames.image.getWidth(), frames.content.getWidth());
            EXPECT_EQ (frames.image.getHeight(), frames.content.getHeight() * StripArtwork::numFrames);
        };

        const auto oddStrip = StripArtwork::get (a.strip, odd);
        keepsOnlyContent (oddStrip, odd);

        // Each frame is the mean of the area it covers in its own frame of the source,
        // and nothing but empty margin is left out.
        const auto small = third (a.strip);
        const auto made = StripArtwork::get (a.strip, small);
        keepsOnlyContent (made, small);
        EXPECT_LT (made.content.getWidth() * made.content.getHeight(), small.x * small.y);

        for (const int index : { 0, 21, 63 })
        {
            SCOPED_TRACE (index);
            const auto reference = thirdOfFrame (source, a.strip, index);
            const auto shown = wholeFrame (made, index);
            EXPECT_LT (meanDifference (shown, reference), 0.5);
            EXPECT_GT (meanDifference (wholeFrame (made, (index + 16) % 64), reference), 1.0);
        }

        const auto largest = StripArtwork::get (a.strip, { 4000, 4000 });
        keepsOnlyContent (largest, full);

        for (const int index : { 0, 40 })
            EXPECT_EQ (meanDifference (source, wholeFrame (largest, index), { 0, index * full.y }), 0.0);

        expectedBytes += bytesOf (made) + bytesOf (oddStrip) + bytesOf (largest);
    }

    EXPECT_EQ (StripArtwork::Inspection::bytesHeld(), expectedBytes);

    // Another user (a second window) shares them; the last one takes them all.
    auto second = std::make_unique<StripArtwork::User>();
    user.reset();
    EXPECT_TRUE (StripArtwork::isMade (Strip::fader, odd));
    second.reset();

    EXPECT_FALSE (StripArtwork::Inspection::isAlive());
    EXPECT_EQ (StripArtwork::Inspection::bytesHeld(), 0u);
    EXPECT_TRUE (StripArtwork::get (Strip::fader, odd).isNull());
}

TEST (StripArtwork, AfterAResizeTheNewSizesReplaceTheOld)
{
    StripArtwork::User user;
    const Size before { 80, 74 }, after { 120, 111 };

    StripArtwork::get (Strip::mixKnob, before);
    deliverMessagesUntil ([&] { return StripArtwork::isMade (Strip::mixKnob, before); });
    ASSERT_TRUE (StripArtwork::isMade (Strip::mixKnob, before));

    StripArtwork::sizesChanged();

    // Until the new size arrives, the old one is drawn stretched rather than nothing.
    const auto meanwhile = StripArtwork::get (Strip::mixKnob, after);
    EXPECT_EQ (meanwhile.frameSize, before);

    deliverMessagesUntil ([&] { return StripArtwork::isMade (Strip::mixKnob, after) && ! StripArtwork::isMade (Strip::mixKnob, before); });
    EXPECT_TRUE (StripArtwork::isMade (Strip::mixKnob, after));
    EXPECT_FALSE (StripArtwork::isMade (Strip::mixKnob, before));
    EXPECT_EQ (StripArtwork::Inspection::bytesHeld(), bytesOf (StripArtwork::get (Strip::mixKnob, after)));
}

TEST (StripArtwork, TheLastUserGoingWaitsForADecodeStillRunning)
{
    // Once while the decode is queued or just starting, once while it surely runs. A
    // decode finishing after its strips were freed writes into freed memory (which the
    // sanitizers' build reports), and one still running after the user went would show
    // below.
    for (const bool waitUntilRunning : { false, true })
    {
        SCOPED_TRACE (waitUntilRunning);
        auto user = std::make_unique<StripArtwork::User>();

        for (const auto& a : art)
            StripArtwork::get (a.strip, { 90, 80 });

        if (waitUntilRunning)
        {
            const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;

            while (StripArtwork::Inspection::decodesRunning() == 0 && juce::Time::getMillisecondCounter() < giveUpAt)
                std::this_thread::yield();

            ASSERT_GT (StripArtwork::Inspection::decodesRunning(), 0);
        }

        user.reset();
        EXPECT_EQ (StripArtwork::Inspection::decodesRunning(), 0);
        EXPECT_FALSE (StripArtwork::Inspection::isAlive());

        // Nothing arrives for a store that has gone.
        GuiTest::dispatchFor (50);
        EXPECT_EQ (StripArtwork::Inspection::bytesHeld(), 0u);
    }
}

TEST (StripArtwork, AKnobDrawsTheFrameOfItsValueAtTheSizeItIsShownAfterAResize)
{
    // A knob drawn at twice its size (a window at 2) asks for twice the pixels, and
    // after the window shrinks to 0.9 for that size; each time the frame of the knob's
    // value is drawn one to one on the physical pixels: sharp, and no more pixels kept
    // than shown.
    CustomLookAndFeelA look;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (0.5, juce::dontSendNotification); // frame 32
    slider.setLookAndFeel (&look);
    slider.setSize (70, 60); // whole pixels at 2 and at 0.9

    for (const float scale : { 2.0f, 0.9f })
    {
        SCOPED_TRACE (scale);
        StripArtwork::sizesChanged();
        const Size shown { juce::roundToInt (70 * scale), juce::roundToInt (60 * scale) };

        auto draw = [&] {
            juce::Image image (juce::Image::ARGB, shown.x, shown.y, true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            slider.paintEntireComponent (g, false);
            return image;
        };

        draw();
        deliverMessagesUntil ([&] { return StripArtwork::isMade (Strip::mixKnob, shown); });
        ASSERT_TRUE (StripArtwork::isMade (Strip::mixKnob, shown));

        const auto drawn = draw();
        const auto strip = StripArtwork::get (Strip::mixKnob, shown);
        const auto frameOf = [&] (int index) { return wholeFrame (strip, index); };
        const auto own = meanDifference (drawn, frameOf (32));
        EXPECT_LT (own, 0.05);
        EXPECT_GT (meanDifference (drawn, frameOf (48)), 1.0 + 3.0 * own);
    }

    slider.setLookAndFeel (nullptr);
}
