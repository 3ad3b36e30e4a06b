#include "GuiTestHelpers.h"
#include "editor/DynamicDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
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
                ASSERT_TRUE (run.first <= previous.last + 1 && previous.first <= run.last + 1)
                    << "the line jumps between x = " << x - 1 << " (" << previous.first << " … " << previous.last
                    << ") and x = " << x << " (" << run.first << " … " << run.last << ")";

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
