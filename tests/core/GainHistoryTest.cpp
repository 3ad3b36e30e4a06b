#include "dsp/GainHistory.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// A block of gains, as the pump hands them over once per block, lands exactly as single
// pushes of each in turn would: into the ring (across its end), or parked while the
// display reads (more than the parking space holds, too) and handed over in order.
TEST (GainHistory, BlockPushesMatchSinglePushes)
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
        auto block = std::make_unique<GainHistory>();
        auto pairs = std::make_unique<GainHistory>();

        for (int i = 0; i < c.before; ++i)
            for (auto* h : { single.get(), block.get(), pairs.get() })
                h->push (0.125f);

        for (auto* h : { single.get(), block.get(), pairs.get() })
            h->busy = c.displayReading;

        std::vector<float> gains ((size_t) std::max (c.count, 0)), others (gains.size());

        for (size_t i = 0; i < gains.size(); ++i)
        {
            gains[i] = valueFor ((int) i);
            others[i] = valueFor ((int) i + 7);
            single->push ((gains[i] + others[i]) / 2.0f);
        }

        block->push (gains.data(), c.count);
        block->busy = false;
        block->push (-1.0f);

        pairs->pushEach (c.count, [&] (int i) { return (gains[(size_t) i] + others[(size_t) i]) / 2.0f; });
        EXPECT_EQ (pairs->busy.load(), c.displayReading) << "the writer must leave the display's lock alone";
        EXPECT_EQ (pairs->numPushed(), single->numPushed());
        pairs->busy = false;
        pairs->push (-1.0f);

        single->busy = false;
        single->push (-1.0f);

        EXPECT_EQ (pairs->writeIndex, single->writeIndex) << c.before << " + " << c.count;
        EXPECT_EQ (pairs->numWritten, single->numWritten) << c.before << " + " << c.count;
        EXPECT_TRUE (pairs->ring == single->ring) << c.before << " + " << c.count;

        // The plain block form: the same places, its own values.
        EXPECT_EQ (block->writeIndex, single->writeIndex) << c.before << " + " << c.count;
        const auto firstKept = std::max (0, c.count - (c.displayReading ? GainHistory::pendingSize : c.count));
        const auto kept = std::max (0, c.count) - firstKept;

        for (int i = 0; i < kept; ++i)
        {
            const auto slot = ((block->writeIndex - 1 - kept + i) % GainHistory::ringSize + GainHistory::ringSize) % GainHistory::ringSize;
            ASSERT_EQ (block->ring[(size_t) slot], gains[(size_t) (firstKept + i)]) << c.before << " + " << c.count << ", value " << i;
        }
    }
}

namespace
{
// Sample n of a made-up signal: its input, output, compressor gain and wet share, all
// different from one sample to the next, so a slice's record tells which samples it took.
GainHistory::Detail detailFor (std::int64_t n)
{
    const auto wave = (float) ((n * 37) % 101) / 100.0f;
    return { (n % 2 == 0 ? 1.0f : -1.0f) * wave, -0.5f * wave, 1.0f - 0.004f * (float) (n % 200), (float) (n % 7) / 6.0f };
}

// What slice `index` must hold: the largest magnitudes, the lowest compressor gain and
// the last wet share of its samples.
GainHistory::Slice expectedSlice (std::int64_t index)
{
    GainHistory::Slice slice;
    slice.index = index;

    for (auto n = index * GainHistory::sliceLength; n < (index + 1) * GainHistory::sliceLength; ++n)
    {
        const auto d = detailFor (n);
        slice.inputPeak = std::max (slice.inputPeak, std::abs (d.input));
        slice.outputPeak = std::max (slice.outputPeak, std::abs (d.output));
        slice.compressorGain = std::min (slice.compressorGain, d.compressorGain);
        slice.wet = d.wet;
    }

    return slice;
}

void expectSliceEq (const GainHistory::Slice& actual, const GainHistory::Slice& expected, const std::string& where)
{
    EXPECT_EQ (actual.index, expected.index) << where;
    EXPECT_EQ (actual.inputPeak, expected.inputPeak) << where;
    EXPECT_EQ (actual.outputPeak, expected.outputPeak) << where;
    EXPECT_EQ (actual.compressorGain, expected.compressorGain) << where;
    EXPECT_EQ (actual.wet, expected.wet) << where;
}

// The audio side of a block: the gains, then what went with them, as the processor
// pushes them.
void pushBlock (GainHistory& h, std::int64_t from, int count)
{
    std::vector<GainHistory::Detail> details;

    for (int i = 0; i < count; ++i)
    {
        h.push (valueFor ((int) ((from + i) % 100000)));
        details.push_back (detailFor (from + i));
    }

    h.pushDetails (details.data(), count);
}
} // namespace

// Whatever the block size, slice k holds samples [30 k, 30 k + 30) of the running count,
// and a slice is in the ring once its last sample is.
TEST (GainHistory, SlicesHoldTheirSamplesWhateverTheBlockSize)
{
    for (const int blockSize : { 1, 7, 30, 64, 512, 4096 })
    {
        auto h = std::make_unique<GainHistory>();
        std::int64_t written = 0;

        while (written < 3 * GainHistory::ringSize / 2 + 13)
        {
            pushBlock (*h, written, blockSize);
            written += blockSize;
        }

        const auto complete = written / GainHistory::sliceLength;
        EXPECT_EQ (h->slicedUpTo, complete * GainHistory::sliceLength) << blockSize;

        // Every slice the ring still holds, and none that is older or unfinished.
        for (auto index = complete - GainHistory::sliceRingSize; index < complete; ++index)
            expectSliceEq (h->sliceFor (index * GainHistory::sliceLength + 29), expectedSlice (index),
                           "block " + std::to_string (blockSize) + ", slice " + std::to_string (index));

        for (const auto outside : { complete * GainHistory::sliceLength, (complete - GainHistory::sliceRingSize) * GainHistory::sliceLength - 1, (std::int64_t) -1 })
            EXPECT_EQ (h->sliceFor (outside).index, -1) << blockSize << ", sample " << outside;
    }
}

// Finished slices wait while the display holds the lock and arrive in order afterwards;
// past what the parking space holds, the newest survive.
TEST (GainHistory, SlicesFinishedWhileTheDisplayReadsFollowInOrder)
{
    for (const int parkedSamples : { 29, 30, 3000, GainHistory::pendingSize, GainHistory::pendingSize + 90, 5 * GainHistory::pendingSize + 30 })
    {
        auto h = std::make_unique<GainHistory>();
        pushBlock (*h, 0, 300);
        const auto before = h->slicedUpTo;

        h->busy = true;
        pushBlock (*h, 300, parkedSamples);
        EXPECT_EQ (h->slicedUpTo, before) << parkedSamples;
        EXPECT_TRUE (h->busy.load()) << "the audio side must leave the display's lock alone";

        h->busy = false;
        const auto written = 300 + parkedSamples + 60;
        pushBlock (*h, 300 + parkedSamples, 60);
        EXPECT_FALSE (h->busy.load());

        const auto complete = written / GainHistory::sliceLength;
        const auto parked = (300 + parkedSamples) / GainHistory::sliceLength - 10;
        const auto survivors = std::min<std::int64_t> (parked, GainHistory::pendingSliceSize);
        const auto firstSurvivor = 10 + parked - survivors;
        EXPECT_EQ (h->slicedUpTo, complete * GainHistory::sliceLength) << parkedSamples;

        for (auto index = firstSurvivor; index < complete; ++index)
            expectSliceEq (h->sliceFor (index * GainHistory::sliceLength), expectedSlice (index),
                           "parked " + std::to_string (parkedSamples) + ", slice " + std::to_string (index));

        // Parked slices overwritten before the hand-over are missing, not wrong.
        if (survivors < parked)
        {
            EXPECT_EQ (h->sliceFor ((firstSurvivor - 1) * GainHistory::sliceLength).index, -1) << parkedSamples;
        }
    }
}

// Gains pushed without their details (or details for gains never pushed) do not put
// the slices out of step with the gains.
TEST (GainHistory, SlicesStayInStepWithTheGains)
{
    auto h = std::make_unique<GainHistory>();
    pushBlock (*h, 0, 60);

    for (int i = 0; i < 45; ++i) // samples 60 … 104 without details
        h->push (1.0f);

    pushBlock (*h, 105, 75); // samples 105 … 179

    EXPECT_EQ (h->numPushed(), 180);
    EXPECT_EQ (h->slicedUpTo, 180);
    expectSliceEq (h->sliceFor (0), expectedSlice (0), "slice 0");
    expectSliceEq (h->sliceFor (30), expectedSlice (1), "slice 1");
    EXPECT_EQ (h->sliceFor (60).index, -1) << "slice 2 had no details";

    // Slice 3 (90 … 119) has details from 105 on only.
    const auto partial = h->sliceFor (90);
    EXPECT_EQ (partial.index, 3);
    auto expectedInput = 0.0f;

    for (int n = 105; n < 120; ++n)
        expectedInput = std::max (expectedInput, std::abs (detailFor (n).input));

    EXPECT_EQ (partial.inputPeak, expectedInput);

    for (const std::int64_t index : { 4, 5 })
        expectSliceEq (h->sliceFor (index * 30), expectedSlice (index), "slice " + std::to_string (index));

    // More details than gains: the surplus (the oldest) is dropped.
    std::vector<GainHistory::Detail> details;

    for (int n = 150; n < 210; ++n)
        details.push_back (detailFor (n));

    for (int i = 0; i < 30; ++i)
        h->push (1.0f);

    h->pushDetails (details.data(), (int) details.size());
    EXPECT_EQ (h->slicedUpTo, 210);
    expectSliceEq (h->sliceFor (180), expectedSlice (6), "slice 6");
}

// The audio thread's side allocates nothing: writing, parking and handing over.
TEST (GainHistory, PushingAllocatesNothing)
{
    auto h = std::make_unique<GainHistory>();
    std::vector<GainHistory::Detail> details (512);

    for (size_t i = 0; i < details.size(); ++i)
        details[i] = detailFor ((std::int64_t) i);

    const std::vector<float> gains (512, 0.75f);
    allocations::Scope counter;

    for (int block = 0; block < 400; ++block)
    {
        h->busy = block % 5 == 3; // the display reads now and then

        for (int i = 0; i < 512; ++i)
            h->push (0.5f);

        h->pushRepeated (1.0f, 64);
        h->push (gains.data(), 512);
        h->pushEach (64, [&gains] (int i) { return gains[(size_t) i] / 2.0f; });
        h->pushDetails (details.data(), 512);
        h->pushDetails (details.data(), 64);
    }

    EXPECT_EQ (counter.count(), 0);
    h->busy = false;
}
