#include "dsp/GainHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

void GainHistory::pushRepeated (float gain, int count) noexcept
{
    pushEach (count, [gain] (int) { return gain; });
}

void GainHistory::park (float gain) noexcept
{
    pending[(std::size_t) (pendingCount % pendingSize)] = gain;
    ++pendingCount;

    // Keep the count bounded while preserving both "more than pendingSize parked" and
    // the slot of the oldest survivor.
    if (pendingCount == 2 * pendingSize)
        pendingCount = pendingSize;

    hasPending = true;
}

void GainHistory::handOverPending() noexcept
{
    const auto count = numWaiting();
    auto slot = pendingCount < pendingSize ? 0 : pendingCount % pendingSize;

    for (int i = 0; i < count; ++i)
    {
        write (pending[(std::size_t) slot]);
        slot = slot + 1 < pendingSize ? slot + 1 : 0;
    }

    pendingCount = 0;
    hasPending = false;
}

void GainHistory::pushDetails (const Detail* details, int count) noexcept
{
    if (count <= 0)
        return;

    // These belong to the last `count` gains pushed. Details for samples that already
    // have theirs (more details than gains) are dropped; a gap (gains pushed without
    // details) starts a fresh slice where these begin.
    auto first = pushedCount - count;

    if (first < detailedCount)
    {
        const auto alreadyDetailed = detailedCount - first;

        if (alreadyDetailed >= count)
            return;

        details += alreadyDetailed;
        count -= (int) alreadyDetailed;
        first = detailedCount;
    }
    else if (first > detailedCount)
    {
        detailedCount = first;
        openSlice = Slice {};
        openSlice.index = first / sliceLength;
    }

    // Not-a-number and infinity count as silence, as in the meter.
    auto magnitude = [] (float sample) {
        const auto m = std::abs (sample);
        return m <= std::numeric_limits<float>::max() ? m : 0.0f;
    };

    // Slice by slice, so the running count is divided once per slice, not per sample.
    auto inSlice = (int) (detailedCount % sliceLength);

    for (int i = 0; i < count;)
    {
        if (inSlice == 0)
        {
            openSlice = Slice {};
            openSlice.index = detailedCount / sliceLength;
        }

        const auto length = std::min (count - i, sliceLength - inSlice);

        // Gathered in a local, which the compiler may keep in registers: the member could,
        // for all it knows, overlap the details.
        auto slice = openSlice;

        // Without branches, so the compiler can vectorise it.
        for (const auto* detail = details + i; detail < details + i + length; ++detail)
        {
            slice.inputPeak = std::max (slice.inputPeak, magnitude (detail->input));
            slice.outputPeak = std::max (slice.outputPeak, magnitude (detail->output));
            slice.compressorGain = detail->compressorGain < slice.compressorGain ? detail->compressorGain : slice.compressorGain;
        }

        // The mix is the last one in range (mostly the very last).
        for (auto* detail = details + i + length; detail-- > details + i;)
        {
            if (detail->wet >= 0.0f && detail->wet <= 1.0f)
            {
                slice.wet = detail->wet;
                break;
            }
        }

        openSlice = slice;

        i += length;
        detailedCount += length;
        inSlice += length;

        if (inSlice == sliceLength)
        {
            finishSlice();
            inSlice = 0;
        }
    }
}

void GainHistory::finishSlice() noexcept
{
    if (! tryLock())
    {
        pendingSlices[(std::size_t) (pendingSliceCount % pendingSliceSize)] = openSlice;
        ++pendingSliceCount;

        // Bounded as the parked gains are: the oldest survivor stays at count % size.
        if (pendingSliceCount == 2 * pendingSliceSize)
            pendingSliceCount = pendingSliceSize;

        return;
    }

    if (pendingSliceCount > 0)
        handOverPendingSlices();

    slices[(std::size_t) (openSlice.index % sliceRingSize)] = openSlice;
    slicedUpTo = (openSlice.index + 1) * sliceLength;
    unlock();
}

void GainHistory::handOverPendingSlices() noexcept
{
    const auto count = std::min (pendingSliceCount, pendingSliceSize);
    auto slot = pendingSliceCount < pendingSliceSize ? 0 : pendingSliceCount % pendingSliceSize;

    for (int i = 0; i < count; ++i)
    {
        const auto& slice = pendingSlices[(std::size_t) slot];
        slices[(std::size_t) (slice.index % sliceRingSize)] = slice;
        slot = slot + 1 < pendingSliceSize ? slot + 1 : 0;
    }

    pendingSliceCount = 0;
}
