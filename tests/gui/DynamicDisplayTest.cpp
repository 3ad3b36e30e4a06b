#include "GuiTestHelpers.h"
#include "editor/DynamicDisplay.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int ringSize = 96000;
constexpr int designWidth = 187;
constexpr int designHeight = 89;

// For the design width every column holds 513 entries divided by the exact share
// 96000 / 187 of the ring.
const float share = (float) ringSize / (float) designWidth;
const float fullColumn = 513.0f / share;

// The columns worked out independently: the window is the 187 * 513 ring positions
// that end at the read position, newest first, wrapped around the ring.
std::vector<float> expectedColumns (const GainHistory& history, int numColumns)
{
    const float columnShare = (float) ringSize / (float) numColumns;
    const int perColumn = (int) columnShare;
    std::vector<float> result;

    for (int column = 0; column < numColumns; ++column)
    {
        float sum = 0.0f;

        for (int k = 0; k < perColumn; ++k)
        {
            const int offset = column * perColumn + k;
            sum += history.ring[(size_t) (((history.readIndex - offset) % ringSize + ringSize) % ringSize)];
        }

        result.push_back (sum / columnShare);
    }

    return result;
}

struct Fixture
{
    GainHistory history;
    std::unique_ptr<DynamicDisplay> display;

    explicit Fixture (int width = designWidth, int height = designHeight)
    {
        display = std::make_unique<DynamicDisplay> (history);
        display->setSize (width, height);
    }
};

bool isWhite (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() == 255 && c.getGreen() == 255 && c.getBlue() == 255; }

int countVisible (const juce::Image& image, juce::Rectangle<int> area)
{
    return GuiTest::countPixels (image, area, [] (juce::Colour c) { return c.getAlpha() > 0; });
}
} // namespace

TEST (DynamicDisplay, AllOnesRingGivesFullColumnsAndALineAlongTheTop)
{
    Fixture f;
    f.display->timerCallback();

    ASSERT_EQ (f.display->getColumns().size(), (size_t) designWidth);

    for (float column : f.display->getColumns())
        ASSERT_FLOAT_EQ (column, fullColumn);

    EXPECT_NEAR (fullColumn, 0.99928f, 1.0e-5f);
    EXPECT_EQ (f.history.readIndex, 1000);
    EXPECT_FALSE (f.history.busy.load());

    // The 4-pixel line is centred on the top edge: only its lower half shows.
    const auto image = GuiTest::render (*f.display);
    EXPECT_EQ (countVisible (image, { 0, 3, designWidth, designHeight - 3 }), 0);
    // Butt caps: the line spans x = 0 … 186, covering every pixel column but the last.
    EXPECT_EQ (GuiTest::countPixels (image, { 0, 0, designWidth, 1 }, isWhite), designWidth - 1);
}

TEST (DynamicDisplay, ZeroRunAtTheReadPositionPullsTheRightEndDown)
{
    Fixture f;
    f.history.readIndex = 5000;
    std::fill (f.history.ring.begin() + 5000 - 512, f.history.ring.begin() + 5001, 0.0f);

    f.display->timerCallback();
    const auto& columns = f.display->getColumns();

    EXPECT_EQ (columns[0], 0.0f);

    for (size_t i = 1; i < columns.size(); ++i)
        ASSERT_FLOAT_EQ (columns[i], fullColumn) << i;

    // The latest column is drawn at the right edge: the line drops to 0.99 of the
    // height there and stays on the top edge elsewhere.
    const auto image = GuiTest::render (*f.display);
    EXPECT_GT (countVisible (image, { designWidth - 4, 80, 4, 9 }), 0);
    EXPECT_EQ (countVisible (image, { 0, 3, designWidth - 6, designHeight - 3 }), 0);
}

TEST (DynamicDisplay, WindowWrapsAcrossTheStartOfTheRing)
{
    Fixture f;
    f.history.readIndex = 100;

    // Column 0 covers 100 … 0 and 95999 … 95588; 95587 is the first entry of column 1.
    std::fill (f.history.ring.begin(), f.history.ring.begin() + 101, 0.0f);
    std::fill (f.history.ring.begin() + 95588, f.history.ring.end(), 0.0f);
    f.history.ring[95587] = 0.0f;

    f.display->timerCallback();
    const auto& columns = f.display->getColumns();

    EXPECT_EQ (columns[0], 0.0f);
    EXPECT_FLOAT_EQ (columns[1], 512.0f / share);
    EXPECT_FLOAT_EQ (columns[2], fullColumn);
    EXPECT_EQ (f.history.readIndex, 1100);
}

TEST (DynamicDisplay, ColumnsAverageTheWindowEndingAtTheReadPosition)
{
    for (int readIndex : { 0, 1, 512, 513, 47000, 95500, 95999, 96100, -1 }) // the last two are stray positions
    {
        for (int width : { designWidth, 100, 1, 3 })
        {
            Fixture f (width, designHeight);

            for (int i = 0; i < ringSize; ++i)
                f.history.ring[(size_t) i] = (float) ((i * 7919) % 1000) / 1000.0f;

            f.history.readIndex = readIndex;
            const auto expected = expectedColumns (f.history, width);

            f.display->timerCallback();
            const auto& columns = f.display->getColumns();
            ASSERT_EQ (columns.size(), expected.size());

            for (size_t i = 0; i < columns.size(); ++i)
                ASSERT_FLOAT_EQ (columns[i], expected[i]) << "read index " << readIndex << ", width " << width << ", column " << i;
        }
    }
}

TEST (DynamicDisplay, ReadPositionAdvancesByItsStepAndWraps)
{
    struct Case
    {
        int readIndex, readStep, expected;
    };

    for (auto c : { Case { 0, 1000, 1000 }, Case { 95500, 1000, 500 }, Case { 95000, 1000, 0 },
                    Case { 94999, 1000, 95999 }, Case { 95999, 1, 0 }, Case { 10, 0, 10 },
                    // Stray positions and steps still land inside the ring.
                    Case { 200000, 1000, 9000 }, Case { -5, 1000, 995 }, Case { 0, 97000, 1000 },
                    Case { 0, -1000, 95000 } })
    {
        Fixture f;
        f.history.readIndex = c.readIndex;
        f.history.readStep = c.readStep;
        f.display->timerCallback();
        EXPECT_EQ (f.history.readIndex, c.expected) << c.readIndex << " + " << c.readStep;
    }
}

TEST (DynamicDisplay, SkipsTheRefreshWhileTheWriterHoldsTheHistory)
{
    Fixture f;
    f.display->timerCallback();
    const auto before = f.display->getColumns();

    std::fill (f.history.ring.begin(), f.history.ring.end(), 0.25f);
    f.history.busy = true;
    f.history.readIndex = 4321;

    f.display->timerCallback();

    EXPECT_EQ (f.display->getColumns(), before);
    EXPECT_EQ (f.history.readIndex, 4321);
    EXPECT_TRUE (f.history.busy.load()) << "the display released a lock it did not take";

    f.history.busy = false;
    f.display->timerCallback();
    EXPECT_FLOAT_EQ (f.display->getColumns()[0], 0.25f * 513.0f / share);
    EXPECT_EQ (f.history.readIndex, 5321);
}

TEST (DynamicDisplay, ResizingClearsTheColumnsSoTheLineLiesAtTheBottom)
{
    Fixture f;
    f.display->timerCallback();
    f.display->setSize (designWidth, designHeight + 1);
    f.display->setSize (designWidth, designHeight);

    for (float column : f.display->getColumns())
        ASSERT_EQ (column, 0.0f);

    // Gain 0 lies at 0.99 of the height, 88.11 for the design height.
    const auto image = GuiTest::render (*f.display);
    EXPECT_EQ (countVisible (image, { 0, 0, designWidth, 85 }), 0);
    EXPECT_GT (GuiTest::countPixels (image, { 0, 87, designWidth, 2 }, isWhite), designWidth);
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
        display.timerCallback(); // no columns yet: only the read position moves
        EXPECT_EQ (history.readIndex, 1000);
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
    EXPECT_EQ (std::count (columns.begin(), columns.end(), 0.0f), (long) columns.size());
}

TEST (DynamicDisplay, RefreshesAboutTwentyFourTimesASecond)
{
    GainHistory history;
    DynamicDisplay display (history);
    EXPECT_TRUE (display.isTimerRunning());
    EXPECT_EQ (display.getTimerInterval(), 41);
}
