// The display's marks of triggered cycles: noted beside the gains at the sample where
// each cycle starts, in the running count the gains are pushed in.

#include "PumpTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using pumptest::PumpHost;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::vector<std::int64_t> marksOf (const GainHistory& history)
{
    std::vector<std::int64_t> marks;
    const auto count = history.numTriggerMarks.load();

    for (auto k = std::max<std::int64_t> (0, count - GainHistory::markRingSize); k < count; ++k)
        marks.push_back (history.triggerMarks[(size_t) (k % GainHistory::markRingSize)].load());

    return marks;
}
} // namespace

TEST (TriggerMarks, EachCycleIsMarkedAtTheSampleItStarts)
{
    struct Case
    {
        const char* name;
        float offsetMs;
        std::vector<int> triggers;  // samples from the start of the run
        std::vector<int> cycleStarts; // where the marks must be
    };

    const Case cases[] {
        { "one trigger", 0.0f, { 700 }, { 700 } },
        { "a block's first and last samples", 0.0f, { 1024, 1535 }, { 1024, 1535 } },
        // The cycle starts where the offset moves it, and so does its mark.
        { "a late offset", 12.0f, { 700 }, { 700 + 576 } },
        { "two on one sample start one cycle", 0.0f, { 3000, 3000 }, { 3000 } },
        { "a cycle restarted", 0.0f, { 600, 6600 }, { 600, 6600 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PumpHost host;
        host.prepare (sampleRate, blockSize);
        host.set (Parameters::triggerParam, (float) Parameters::TriggerMode::midi);
        host.set (Parameters::offsetParam, c.offsetMs);
        host.runBlocks (20, blockSize);

        // The grid played nothing to mark.
        EXPECT_TRUE (marksOf (host.pumper.history).empty());
        const auto first = host.pumper.history.numPushed();

        for (int start = 0; start < 12000; start += blockSize)
        {
            for (const auto t : c.triggers)
                if (t >= start && t < start + blockSize)
                    host.pumper.trigger (t - start, 1.0f);

            host.run (blockSize);
        }

        std::vector<std::int64_t> expected;

        for (const auto start : c.cycleStarts)
            expected.push_back (first + start);

        EXPECT_EQ (marksOf (host.pumper.history), expected);
    }
}

TEST (TriggerMarks, TheRingKeepsTheNewestMarks)
{
    GainHistory history;

    for (int k = 0; k < GainHistory::markRingSize + 5; ++k)
    {
        history.markTrigger (3);
        history.pushRepeated (1.0f, 10);
    }

    const auto marks = marksOf (history);
    ASSERT_EQ ((int) marks.size(), GainHistory::markRingSize);
    EXPECT_EQ (marks.front(), 5 * 10 + 3);
    EXPECT_EQ (marks.back(), (GainHistory::markRingSize + 4) * 10 + 3);
}
