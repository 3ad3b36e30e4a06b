#include "EditorTestSupport.h"
#include "GuiTestHelpers.h"
#include "PixelScan.h"
#include "editor/DesignLayout.h"
#include "editor/DynamicDisplay.h"
#include "editor/GainScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <functional>
#include <optional>
#include <memory>

namespace
{
constexpr int ringSize = GainHistory::ringSize;
constexpr int designWidth = 187;
constexpr int designHeight = 89;

using Column = DynamicDisplay::Column;

struct Fixture
{
    GainHistory history;
    std::unique_ptr<DynamicDisplay> display;

    explicit Fixture (int width = designWidth, int height = designHeight)
    {
        display = std::make_unique<DynamicDisplay> (history);
        display->setSize (width, height);
    }

    // The audio side: gains for the running sample numbers [from, from + count).
    void push (std::int64_t from, int count, const std::function<float (std::int64_t)>& gainAt)
    {
        for (int i = 0; i < count; ++i)
            history.push (gainAt (from + i));
    }
};

float scrambled (std::int64_t n) { return (float) ((n * 7919) % 1000) / 1000.0f; }

// The columns worked out independently from the running count: column c holds samples
// [end - (c + 1) * per, end - c * per) of the running count, where end is the last
// multiple of `per` written; the ring holds sample s at writeIndex - (numWritten - s).
std::vector<Column> expectedColumns (const GainHistory& history, int numColumns)
{
    const int per = ringSize / (numColumns + 1);
    const auto end = history.numWritten - history.numWritten % per;
    std::vector<Column> result;

    for (int column = 0; column < numColumns; ++column)
    {
        Column expected { 2.0f, -1.0f };

        for (auto s = end - (column + 1) * per; s < end - column * per; ++s)
        {
            const auto index = ((history.writeIndex - (history.numWritten - s)) % ringSize + ringSize) % ringSize;
            expected.lowest = std::min (expected.lowest, history.ring[(size_t) index]);
            expected.highest = std::max (expected.highest, history.ring[(size_t) index]);
        }

        result.push_back (expected);
    }

    return result;
}

bool isLit (juce::Colour c) { return c.getAlpha() > 96; }
bool isWhite (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() == 255 && c.getGreen() == 255 && c.getBlue() == 255; }

int countVisible (const juce::Image& image, juce::Rectangle<int> area)
{
    return GuiTest::countPixels (image, area, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

// The rows a pixel column of the picture lights, as first and last row; none: {-1, -1}.
// `gaps` counts unlit rows between lit ones.
struct LitRun
{
    int first = -1, last = -1, gaps = 0;
};

LitRun litRun (const juce::Image& image, int x)
{
    LitRun run;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (! isLit (image.getPixelAt (x, y)))
            continue;

        if (run.first < 0)
            run.first = y;
        else
            run.gaps += y - run.last - 1;

        run.last = y;
    }

    return run;
}
} // namespace

TEST (DynamicDisplay, UnityHistoryIsAFlatLineAlongTheTop)
{
    Fixture f;
    f.display->timerCallback();

    ASSERT_EQ (f.display->getColumns().size(), (size_t) designWidth);

    for (const auto& column : f.display->getColumns())
        ASSERT_EQ (column, (Column { 1.0f, 1.0f }));

    EXPECT_FALSE (f.history.busy.load());

    // The 4-pixel line is centred on the top edge: only its lower half shows.
    const auto image = GuiTest::render (*f.display);
    EXPECT_EQ (countVisible (image, { 0, 3, designWidth, designHeight - 3 }), 0);
    // Butt caps: the line spans x = 0 … 186, covering every pixel column but the last.
    EXPECT_EQ (GuiTest::countPixels (image, { 0, 0, designWidth, 1 }, isWhite), designWidth - 1);
}

TEST (DynamicDisplay, ColumnsHoldTheRangeOfTheirSamplesUpToTheNewestBoundary)
{
    for (const std::int64_t written : { 0, 1, 509, 510, 511, 47000, 95999, 96000, 96017, 250001 })
    {
        for (int width : { designWidth, 100, 2, 3 })
        {
            Fixture f (width, designHeight);
            f.push (0, (int) written, scrambled);
            ASSERT_EQ (f.history.numWritten, written);

            f.display->timerCallback();
            const auto expected = expectedColumns (f.history, width);
            const auto& columns = f.display->getColumns();
            ASSERT_EQ (columns.size(), expected.size());

            for (size_t i = 0; i < columns.size(); ++i)
                ASSERT_EQ (columns[i], expected[i]) << written << " written, width " << width << ", column " << i;
        }
    }
}

// The picture ends at what the writer wrote last and moves with it by whole columns:
// no refresh shows two stretches of time side by side, wherever the writer is.
TEST (DynamicDisplay, ScrollsWithTheWriterByWholeColumns)
{
    Fixture f;
    const int per = f.display->samplesPerColumn();
    ASSERT_EQ (per, ringSize / (designWidth + 1));

    std::int64_t written = 0;
    f.push (written, 123457, scrambled);
    written += 123457;
    f.display->timerCallback();
    const auto before = f.display->getColumns();

    // Short of the next boundary: the unfinished column waits.
    const auto toBoundary = per - (int) (written % per);
    f.push (written, toBoundary - 1, scrambled);
    written += toBoundary - 1;
    f.display->timerCallback();
    EXPECT_EQ (f.display->getColumns(), before);

    // Across three boundaries: everything moves three columns to the left.
    f.push (written, 1 + 2 * per, scrambled);
    f.display->timerCallback();
    const auto& after = f.display->getColumns();

    for (size_t i = 3; i < after.size(); ++i)
        ASSERT_EQ (after[i], before[i - 3]) << i;

    EXPECT_NE (after[0], before[0]);
}

// A smooth gain, written block by block as the audio thread does and read at the
// display's own pace (neither lined up with the columns), is drawn as one unbroken
// line at the right height at every refresh.
TEST (DynamicDisplay, SmoothGainIsDrawnWithoutBreaks)
{
    Fixture f;
    const int per = f.display->samplesPerColumn();
    auto gainAt = [] (std::int64_t n) { return 0.55f + 0.4f * (float) std::cos (juce::MathConstants<double>::twoPi * (double) n / 21000.0); };

    constexpr int blockSize = 441;
    constexpr int samplesPerRefresh = 1968; // 41 ms at 48 kHz
    std::int64_t written = 0;
    int checkedPictures = 0;

    for (int refresh = 0; refresh < 80; ++refresh)
    {
        while (written < (std::int64_t) (refresh + 1) * samplesPerRefresh + 100000)
        {
            f.push (written, blockSize, gainAt);
            written += blockSize;
        }

        f.display->timerCallback();

        if (refresh % 7 != 0)
            continue;

        ++checkedPictures;
        SCOPED_TRACE ("refresh " + std::to_string (refresh));
        const auto image = GuiTest::render (*f.display);
        const auto end = written - written % per;
        LitRun previous;

        for (int x = 0; x < designWidth - 1; ++x)
        {
            const auto run = litRun (image, x);
            ASSERT_GE (run.first, 0) << "nothing drawn at x = " << x;
            ASSERT_EQ (run.gaps, 0) << "a break inside x = " << x;

            if (x > 0)
            {
                ASSERT_TRUE (run.first <= previous.last + 1 && previous.first <= run.last + 1)
                    << "the line jumps between x = " << x - 1 << " (" << previous.first << " … " << previous.last
                    << ") and x = " << x << " (" << run.first << " … " << run.last << ")";
            }

            previous = run;

            // Pixel column x shows column designWidth - 1 - x, counted back from the end:
            // the heights of its first and last sample lie inside the stroke there (the
            // line starts at the middle of the first column, so not before it).
            if (x == 0)
                continue;

            const auto column = designWidth - 1 - x;
            const auto firstSample = end - (std::int64_t) (column + 1) * per;
            const auto lastSample = firstSample + per - 1;

            for (const auto sample : { firstSample, lastSample })
            {
                const auto expectedY = f.display->yForGain (gainAt (sample));
                ASSERT_GE (expectedY, (float) run.first - 1.0f) << "x = " << x;
                ASSERT_LE (expectedY, (float) run.last + 2.0f) << "x = " << x;
            }
        }

        // The line itself: consecutive points never further apart than one pixel
        // across and the gain's own slope (at most 5.4 pixels per column) down.
        juce::Path::Iterator point (f.display->getCurve());
        std::optional<juce::Point<float>> last;

        while (point.next())
        {
            const juce::Point<float> here (point.x2, point.y2);

            if (last.has_value())
            {
                ASSERT_LE (std::abs (here.x - last->x), 1.0f);
                ASSERT_LE (std::abs (here.y - last->y), 6.0f) << "at x = " << here.x;
            }

            last = here;
        }
    }

    EXPECT_EQ (checkedPictures, 12);
}

TEST (DynamicDisplay, ShortDipIsDrawnAtItsFullDepth)
{
    Fixture f;
    f.push (0, 20000, [] (std::int64_t) { return 1.0f; });
    f.push (20000, 24, [] (std::int64_t) { return 0.2f; }); // half a millisecond
    f.push (20024, 3000, [] (std::int64_t) { return 1.0f; });
    f.display->timerCallback();

    const auto& columns = f.display->getColumns();
    EXPECT_EQ (std::count (columns.begin(), columns.end(), Column { 0.2f, 1.0f })
                   + std::count (columns.begin(), columns.end(), Column { 0.2f, 0.2f }),
               1);

    const auto image = GuiTest::render (*f.display);
    const auto dipY = juce::roundToInt (f.display->yForGain (0.2f));
    EXPECT_GT (countVisible (image, { designWidth - 12, dipY - 2, 12, 4 }), 0);
}

TEST (DynamicDisplay, GainsAreDrawnBetweenTheTopEdgeAndNearTheBottom)
{
    Fixture f;
    const auto lowest = designHeight * 0.99f;

    struct Case
    {
        float gain, y;
    };

    for (const auto c : { Case { 1.0f, 0.0f }, Case { 0.5f, lowest * 0.5f }, Case { 0.0f, lowest }, Case { 2.0f, 0.0f },
                          Case { -1.0f, lowest }, Case { std::numeric_limits<float>::quiet_NaN(), lowest } })
        EXPECT_FLOAT_EQ (f.display->yForGain (c.gain), c.y) << c.gain;
}

TEST (DynamicDisplay, SkipsTheRefreshWhileTheWriterHoldsTheHistory)
{
    Fixture f;
    f.display->timerCallback();
    const auto before = f.display->getColumns();

    f.push (0, ringSize, [] (std::int64_t) { return 0.25f; });
    f.history.busy = true;

    f.display->timerCallback();

    EXPECT_EQ (f.display->getColumns(), before);
    EXPECT_TRUE (f.history.busy.load()) << "the display released a lock it did not take";

    f.history.busy = false;
    f.display->timerCallback();
    EXPECT_EQ (f.display->getColumns()[0], (Column { 0.25f, 0.25f }));
}

TEST (DynamicDisplay, ResizingKeepsShowingTheHistory)
{
    Fixture f;
    f.push (0, ringSize, [] (std::int64_t) { return 0.5f; });
    f.display->timerCallback();
    f.display->setSize (designWidth, designHeight + 1);
    f.display->setSize (designWidth, designHeight);

    for (const auto& column : f.display->getColumns())
        ASSERT_EQ (column, (Column { 0.5f, 0.5f }));

    // Gain 0.5 lies at 0.495 of the height, 44.06 for the design height.
    const auto image = GuiTest::render (*f.display);
    EXPECT_EQ (countVisible (image, { 0, 0, designWidth, 40 }), 0);
    EXPECT_EQ (countVisible (image, { 0, 49, designWidth, designHeight - 49 }), 0);
    EXPECT_GT (GuiTest::countPixels (image, { 0, 43, designWidth, 2 }, isWhite), designWidth);
}

TEST (DynamicDisplay, ColumnCountFollowsTheUntransformedWidth)
{
    Fixture f;
    f.display->setTransform (juce::AffineTransform::scale (2.0f));
    f.display->timerCallback();
    EXPECT_EQ (f.display->getColumns().size(), (size_t) designWidth);
}

TEST (DynamicDisplay, DrawsNothingWithoutALine)
{
    GainHistory history;

    {
        DynamicDisplay display (history);
        EXPECT_TRUE (display.getColumns().empty());
        display.timerCallback(); // no columns yet
        EXPECT_FALSE (history.busy.load());
    }

    Fixture single (1, designHeight);
    single.display->timerCallback();
    EXPECT_TRUE (GuiTest::isFullyTransparent (GuiTest::render (*single.display)));
}

TEST (DynamicDisplay, MoreColumnsThanRingEntriesAreAllZero)
{
    Fixture f (ringSize + 1, 2);
    f.display->timerCallback();

    const auto& columns = f.display->getColumns();
    EXPECT_EQ (columns.size(), (size_t) ringSize + 1);
    EXPECT_EQ (std::count (columns.begin(), columns.end(), Column { 0.0f, 0.0f }), (long) columns.size());
}

TEST (DynamicDisplay, RefreshesAboutTwentyFourTimesASecond)
{
    GainHistory history;
    DynamicDisplay display (history);
    EXPECT_TRUE (display.isTimerRunning());
    EXPECT_EQ (display.getTimerInterval(), 41);
}

//==============================================================================
namespace
{
// The audio side as the processor feeds it: each sample's gain, then per block what
// went with the gains.
void pushWithDetails (GainHistory& history, std::int64_t from, int count, const std::function<float (std::int64_t)>& gainAt,
                      const std::function<GainHistory::Detail (std::int64_t)>& detailAt)
{
    constexpr int blockSize = 512;
    std::vector<GainHistory::Detail> details;

    for (int start = 0; start < count; start += blockSize)
    {
        const auto length = std::min (blockSize, count - start);
        details.clear();

        for (int i = 0; i < length; ++i)
        {
            history.push (gainAt (from + start + i));
            details.push_back (detailAt (from + start + i));
        }

        history.pushDetails (details.data(), length);
    }
}

// The display painted on its well, as the window shows it.
juce::Image renderOnWell (DynamicDisplay& display)
{
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff0d0c10));
    display.paintEntireComponent (g, false);
    return image;
}

bool isGrey (juce::Colour c) { return PixelScan::near (DynamicDisplay::inputColour, 6) (c); }
bool isViolet (juce::Colour c) { return c.getBlue() > 120 && c.getBlue() > c.getRed() + 30 && c.getRed() > 80 && c.getGreen() < c.getRed(); }
bool isBrightWhite (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }
} // namespace

// Each column's gain is the band's: the pump's gain times what the compressor left,
// blended with unity by the wet share.
TEST (DynamicDisplay, ColumnsShowTheBandsTotalGain)
{
    struct Case
    {
        float compressorGain, wet, expected;
    };

    for (const auto c : { Case { 1.0f, 1.0f, 0.8f }, Case { 0.5f, 1.0f, 0.4f }, Case { 0.5f, 0.5f, 0.7f },
                          Case { 0.25f, 0.2f, 0.84f }, Case { 0.1f, 0.0f, 1.0f } })
    {
        Fixture f;
        pushWithDetails (f.history, 0, ringSize + 1000, [] (std::int64_t) { return 0.8f; },
                         [c] (std::int64_t) { return GainHistory::Detail { 0.5f, 0.25f, c.compressorGain, c.wet }; });
        f.display->timerCallback();

        for (const auto& column : f.display->getColumns())
        {
            ASSERT_NEAR (column.lowest, c.expected, 1.0e-6f) << c.compressorGain << ", wet " << c.wet;
            ASSERT_NEAR (column.highest, c.expected, 1.0e-6f) << c.compressorGain << ", wet " << c.wet;
            ASSERT_EQ (column.inputPeak, 0.5f);
            ASSERT_EQ (column.outputPeak, 0.25f);
        }
    }
}

// A refresh between a block's gains and its details (the processor pushes the details
// after the block) waits for the details rather than drawing the newest gains without
// the compressor, the mix or the audio.
TEST (DynamicDisplay, NewestColumnsWaitForTheirDetails)
{
    Fixture f;
    const int per = f.display->samplesPerColumn();
    const auto written = (std::int64_t) per * 200;
    auto detailAt = [] (std::int64_t n) { return GainHistory::Detail { 0.5f, 0.2f, n % 1000 < 500 ? 0.5f : 0.25f, 1.0f }; };
    pushWithDetails (f.history, 0, (int) written, scrambled, detailAt);
    f.display->timerCallback();
    const auto before = f.display->getColumns();

    for (int i = 0; i < 512; ++i)
        f.history.push (scrambled (written + i));

    f.display->timerCallback();
    EXPECT_EQ (f.display->getColumns(), before);

    std::vector<GainHistory::Detail> details;

    for (int i = 0; i < 512; ++i)
        details.push_back (detailAt (written + i));

    f.history.pushDetails (details.data(), 512);
    f.display->timerCallback();
    const auto& after = f.display->getColumns();

    for (size_t i = 1; i < after.size(); ++i)
        ASSERT_EQ (after[i], before[i - 1]) << i;
}

// The input's peaks in grey, the output's in violet over them, both about the middle,
// and the gain's line in front of both.
TEST (DynamicDisplay, DrawsTheInputAndOutputBehindTheLine)
{
    Fixture f;
    auto gainAt = [] (std::int64_t n) { return n >= 40000 && n < 60000 ? 0.5f : n >= 60000 && n < 80000 ? 0.25f : 1.0f; };
    auto detailAt = [gainAt] (std::int64_t n) {
        const auto input = (n % 2 == 0 ? 0.8f : -0.8f);
        return GainHistory::Detail { input, gainAt (n) * input, 1.0f, 1.0f };
    };
    pushWithDetails (f.history, 0, ringSize + 1020, gainAt, detailAt);
    f.display->timerCallback();

    const auto& columns = f.display->getColumns();
    const auto image = renderOnWell (*f.display);
    const auto centre = designHeight / 2;

    // A pixel column well inside each stretch of one gain.
    auto pixelColumnAt = [&columns] (float gain) {
        std::vector<int> found;

        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].lowest == gain && columns[i].highest == gain)
                found.push_back ((int) columns.size() - 1 - (int) i);

        return found.empty() ? -1 : found[found.size() / 2];
    };

    const auto half = f.display->waveHalfHeight (0.8f);
    EXPECT_NEAR (half, designHeight * 0.47f, 0.01f) << "the loudest input reaches 0.47 of the height";

    {
        SCOPED_TRACE ("a dip to 0.25");
        const auto x = pixelColumnAt (0.25f);
        ASSERT_GE (x, 0);
        const auto outputHalf = f.display->waveHalfHeight (0.2f);
        const auto lineY = juce::roundToInt (f.display->yForGain (0.25f));

        for (const auto y : { centre - 3, centre, centre + 3, juce::roundToInt (centre - outputHalf + 2) })
            EXPECT_TRUE (isViolet (image.getPixelAt (x, y))) << "output at y = " << y << ": " << image.getPixelAt (x, y).toDisplayString (true);

        for (const auto y : { centre - juce::roundToInt (outputHalf) - 4, juce::roundToInt (centre - half + 2), lineY - 5, juce::roundToInt (centre + half - 2) })
            EXPECT_TRUE (isGrey (image.getPixelAt (x, y))) << "input at y = " << y << ": " << image.getPixelAt (x, y).toDisplayString (true);

        EXPECT_TRUE (isBrightWhite (image.getPixelAt (x, lineY))) << "the line in front of the input";
        EXPECT_FALSE (isGrey (image.getPixelAt (x, 0)) || isViolet (image.getPixelAt (x, 0))) << "nothing above the input's peak";
    }

    {
        SCOPED_TRACE ("a dip to 0.5: the line crosses the output's bar");
        const auto x = pixelColumnAt (0.5f);
        ASSERT_GE (x, 0);
        const auto lineY = juce::roundToInt (f.display->yForGain (0.5f));
        ASSERT_LT (std::abs (lineY - centre), juce::roundToInt (f.display->waveHalfHeight (0.4f)) - 4);
        EXPECT_TRUE (isBrightWhite (image.getPixelAt (x, lineY)));
        EXPECT_TRUE (isViolet (image.getPixelAt (x, lineY + 6)));
        EXPECT_TRUE (isViolet (image.getPixelAt (x, lineY - 6)));
    }

    {
        SCOPED_TRACE ("unity: the output covers the input");
        const auto x = pixelColumnAt (1.0f);
        ASSERT_GE (x, 0);
        EXPECT_TRUE (isViolet (image.getPixelAt (x, centre)));
        EXPECT_TRUE (isViolet (image.getPixelAt (x, juce::roundToInt (centre + half - 2))));
        EXPECT_TRUE (isBrightWhite (image.getPixelAt (x, 0)));
    }

    // Both waves over the whole width, the grey only where the output is quieter.
    EXPECT_GT (GuiTest::countPixels (image, image.getBounds(), isGrey), 20 * 60);
    EXPECT_GT (GuiTest::countPixels (image, image.getBounds(), isViolet), 150 * 30);
}

// A quiet input is drawn as large as a loud one, down to -40 dBFS; silence draws nothing.
TEST (DynamicDisplay, WavesAreScaledToTheLoudestInputShown)
{
    for (const auto& [peak, expectedHalf] : { std::pair { 1.0f, 0.47f }, std::pair { 0.05f, 0.47f }, std::pair { 0.001f, 0.047f } })
    {
        Fixture f;
        pushWithDetails (f.history, 0, ringSize, [] (std::int64_t) { return 1.0f; },
                         [peak = peak] (std::int64_t) { return GainHistory::Detail { peak, peak, 1.0f, 1.0f }; });
        f.display->timerCallback();
        EXPECT_NEAR (f.display->waveHalfHeight (peak), expectedHalf * designHeight, 0.01f) << peak;
    }

    Fixture silent;
    pushWithDetails (silent.history, 0, ringSize, [] (std::int64_t) { return 1.0f; },
                     [] (std::int64_t) { return GainHistory::Detail { 0.0f, 0.0f, 1.0f, 1.0f }; });
    silent.display->timerCallback();
    const auto image = GuiTest::render (*silent.display);
    EXPECT_EQ (countVisible (image, { 0, 3, designWidth, designHeight - 3 }), 0);
}

//==============================================================================
namespace
{
class DisplayOfTheProcessor : public EditorTest::Fixture
{
};
} // namespace

// The processor's pump, compressor and mix together: each column's highest gain is what
// the audio got there, the output's peak over the input's (a steady sine, all of it in
// the default band).
TEST_F (DisplayOfTheProcessor, DrawsTheGainTheAudioGot)
{
    struct Case
    {
        const char* what;
        bool compressor;
        float depth, mix;
        float highestAtMost, lowestBelow; // the range of gains the picture spans
    };

    for (const auto& c : { Case { "pump alone", false, 0.6f, 100.0f, 1.05f, 0.5f }, Case { "compressor alone", true, 0.0f, 100.0f, 0.4f, 0.35f },
                           Case { "pump and compressor", true, 0.6f, 100.0f, 0.4f, 0.25f }, Case { "both at half mix", true, 0.6f, 50.0f, 0.7f, 0.62f } })
    {
        SCOPED_TRACE (c.what);
        processor = std::make_unique<BrevantAudioProcessor>();
        setParameter (Parameters::syncOnParam, 0.0f);
        setParameter (Parameters::rateParam, 2.0f);
        setParameter (Parameters::depthParam, c.depth);
        setParameter (Parameters::compswParam, c.compressor ? 1.0f : 0.0f);
        setParameter (Parameters::compParam, 18.0f);
        setParameter (Parameters::mixParam, c.mix);

        constexpr double sampleRate = 48000.0;
        processor->prepareToPlay (sampleRate, 512);
        auto sine = testsupport::makeSine (2, (int) (3 * sampleRate), sampleRate, 1000.0, 0.9f);
        testsupport::processInBlocks (*processor, sine, 512);

        DynamicDisplay display (processor->pumper.history);
        display.setSize (designWidth, designHeight);
        display.timerCallback();

        float highest = 0.0f, lowest = 1.0f;

        for (const auto& column : display.getColumns())
        {
            ASSERT_NEAR (column.inputPeak, 0.9f, 0.01f);
            ASSERT_NEAR (column.highest, column.outputPeak / column.inputPeak, 0.03f);
            highest = std::max (highest, column.highest);
            lowest = std::min (lowest, column.lowest);
        }

        EXPECT_LE (highest, c.highestAtMost);
        EXPECT_LT (lowest, c.lowestBelow);
    }
}

// With the power off the output is the input: the line is flat at unity and the output
// covers the input.
TEST_F (DisplayOfTheProcessor, PowerOffShowsWhatIsHeard)
{
    setParameter (Parameters::syncOnParam, 0.0f);
    setParameter (Parameters::depthParam, 0.8f);
    setParameter (Parameters::compswParam, 1.0f);
    setParameter (Parameters::compParam, 18.0f);
    processor->prepareToPlay (48000.0, 512);

    auto pumped = testsupport::makeSine (2, 48000, 48000.0, 1000.0, 0.9f);
    testsupport::processInBlocks (*processor, pumped, 512);
    setParameter (Parameters::onParam, 0.0f);
    auto heard = testsupport::makeSine (2, 3 * 48000, 48000.0, 1000.0, 0.9f);
    testsupport::processInBlocks (*processor, heard, 512);

    DynamicDisplay display (processor->pumper.history);
    display.setSize (designWidth, designHeight);
    display.timerCallback();

    for (const auto& column : display.getColumns())
    {
        ASSERT_EQ (column.lowest, 1.0f);
        ASSERT_EQ (column.highest, 1.0f);
        ASSERT_EQ (column.outputPeak, column.inputPeak);
    }
}

// In the window: the decibel marks beside the display, each lettered at the height its
// gain is drawn at.
TEST_F (DisplayOfTheProcessor, TheWindowMarksTheGainAxisInDecibels)
{
    auto& window = openEditor();
    window.setSize (401, 854);
    auto& display = *EditorTest::findChild<DynamicDisplay> (window);
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), false, 1.0f);
    const auto labels = juce::Rectangle<int> (Layout::display.getRight() + 8, Layout::display.getY() - 8, 30, Layout::display.getHeight() + 16);

    // Lettering: pixels much brighter than the well and the panel around it.
    auto isLettering = [] (juce::Colour c) { return c.getBrightness() > 0.3f; };
    std::vector<int> letteredRows;

    for (int y = labels.getY(); y < labels.getBottom(); ++y)
        if (GuiTest::countPixels (image, { labels.getX(), y, labels.getWidth(), 1 }, isLettering) > 0)
            letteredRows.push_back (y);

    for (const auto decibels : GainScale::marksDecibels)
    {
        const auto y = Layout::display.getY() + juce::roundToInt (display.yForGain (std::pow (10.0f, decibels / 20.0f)));
        SCOPED_TRACE ("mark " + juce::String (decibels).toStdString() + " dB at y " + std::to_string (y));
        EXPECT_GT (GuiTest::countPixels (image, { labels.getX(), y - 3, labels.getWidth(), 7 }, isLettering), 6);
    }

    // Five labels and nothing else: the lettered rows form five runs.
    int runs = 0;

    for (size_t i = 0; i < letteredRows.size(); ++i)
        if (i == 0 || letteredRows[i] > letteredRows[i - 1] + 1)
            ++runs;

    EXPECT_EQ (runs, (int) GainScale::marksDecibels.size());
}
