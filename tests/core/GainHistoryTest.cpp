#include "dsp/GainHistory.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
float valueFor (int i)
{
    return (float) (i % 1000) / 1000.0f;
}

std::vector<float> ringSpan (const GainHistory& h, int start, int count)
{
    std::vector<float> values;

    for (int i = 0; i < count; ++i)
        values.push_back (h.ring[(size_t) ((start + i) % GainHistory::ringSize)]);

    return values;
}
} // namespace

TEST (GainHistory, StartsFullOfUnityWithItsDisplayDefaults)
{
    auto h = std::make_unique<GainHistory>();
    EXPECT_EQ (h->ring.size(), 96000u);
    EXPECT_EQ (h->pending.size(), 48000u);
    EXPECT_EQ (std::count (h->ring.begin(), h->ring.end(), 1.0f), 96000);
    EXPECT_EQ (h->writeIndex, 0);
    EXPECT_EQ (h->numWritten, 0);
    EXPECT_FALSE (h->hasPending);
    EXPECT_FALSE (h->busy.load());
}

TEST (GainHistory, WritesInOrderAndWrapsAroundTheRing)
{
    auto h = std::make_unique<GainHistory>();
    const auto count = GainHistory::ringSize + 250;

    for (int i = 0; i < count; ++i)
        h->push (valueFor (i));

    EXPECT_EQ (h->writeIndex, 250);
    EXPECT_EQ (h->numWritten, count);
    EXPECT_FALSE (h->busy.load());

    // The ring now holds the last 96000 values, the oldest at writeIndex.
    const auto held = ringSpan (*h, h->writeIndex, GainHistory::ringSize);

    for (int i = 0; i < GainHistory::ringSize; ++i)
        ASSERT_EQ (held[(size_t) i], valueFor (count - GainHistory::ringSize + i)) << i;
}

TEST (GainHistory, ValuesPushedWhileTheDisplayHoldsItWaitAndFollowInOrder)
{
    struct Case
    {
        int parked;
        int expectedHandedOver; // the newest ones
    };

    const Case cases[] = {
        { 1, 1 }, { 100, 100 }, { 47999, 47999 }, { 48000, 48000 }, { 48001, 48000 }, { 100000, 48000 }, { 250007, 48000 },
    };

    for (const auto& c : cases)
    {
        auto h = std::make_unique<GainHistory>();

        for (int i = 0; i < 10; ++i)
            h->push (0.5f);

        const auto ringBefore = h->ring;
        const auto indexBefore = h->writeIndex;

        h->busy = true; // the display is reading

        for (int i = 0; i < c.parked; ++i)
            h->push (valueFor (i));

        EXPECT_EQ (h->ring, ringBefore) << c.parked;
        EXPECT_EQ (h->writeIndex, indexBefore);
        EXPECT_TRUE (h->hasPending);
        EXPECT_EQ (h->numWaiting(), c.expectedHandedOver);
        EXPECT_TRUE (h->busy.load()) << "the audio side must leave the display's lock alone";

        h->busy = false; // the display is done
        h->push (-1.0f);

        EXPECT_FALSE (h->hasPending);
        EXPECT_EQ (h->numWaiting(), 0);
        EXPECT_FALSE (h->busy.load());
        EXPECT_EQ (h->writeIndex, (indexBefore + c.expectedHandedOver + 1) % GainHistory::ringSize) << c.parked;
        EXPECT_EQ (h->numWritten, 10 + c.expectedHandedOver + 1) << c.parked;

        const auto handedOver = ringSpan (*h, indexBefore, c.expectedHandedOver + 1);
        const auto firstSurvivor = c.parked - c.expectedHandedOver;

        for (int i = 0; i < c.expectedHandedOver; ++i)
            ASSERT_EQ (handedOver[(size_t) i], valueFor (firstSurvivor + i)) << "parked " << c.parked << ", value " << i;

        EXPECT_EQ (handedOver.back(), -1.0f);
    }
}

// A run of equal gains, as the processor writes with the power off, lands exactly as
// the same number of single pushes would: into the ring, or parked while the display
// reads and handed over in order afterwards.
TEST (GainHistory, RepeatedPushesMatchSinglePushes)
{
    struct Case
    {
        int before, count;
        bool displayReading;
    };

    for (const auto& c : { Case { 0, 0, false }, Case { 5, 1, false }, Case { 95990, 300, false },
                           Case { 7, 500, true }, Case { 7, 60000, true }, Case { 3, -4, false } })
    {
        auto single = std::make_unique<GainHistory>();
        auto repeated = std::make_unique<GainHistory>();

        for (int i = 0; i < c.before; ++i)
        {
            single->push (valueFor (i));
            repeated->push (valueFor (i));
        }

        single->busy = c.displayReading;
        repeated->busy = c.displayReading;

        for (int i = 0; i < c.count; ++i)
            single->push (0.25f);

        repeated->pushRepeated (0.25f, c.count);

        EXPECT_EQ (repeated->busy.load(), c.displayReading) << "the writer must leave the display's lock alone";
        single->busy = false;
        repeated->busy = false;
        single->push (-1.0f);
        repeated->pushRepeated (-1.0f, 1);

        EXPECT_EQ (repeated->writeIndex, single->writeIndex) << c.before << " + " << c.count;
        EXPECT_EQ (repeated->numWritten, single->numWritten) << c.before << " + " << c.count;
        EXPECT_TRUE (repeated->ring == single->ring) << c.before << " + " << c.count;
    }
}
