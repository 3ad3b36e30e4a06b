#include "dsp/GainHistory.h"

#include <algorithm>
#include <cstring>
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
    // In columns, a stretch at a time.
    constexpr int stretch = 64;
    float input[stretch], output[stretch], compressorGain[stretch], wet[stretch];

    for (int done = 0; done < count; done += stretch)
    {
        const auto length = std::min (stretch, count - done);

        for (int i = 0; i < length; ++i)
        {
            const auto& detail = details[done + i];
            input[i] = detail.input;
            output[i] = detail.output;
            compressorGain[i] = detail.compressorGain;
            wet[i] = detail.wet;
        }

        detailFrom (pushedCount - count + done, DetailColumns { input, output, compressorGain, wet }, length);
    }
}

namespace
{
using Quad = float __attribute__ ((vector_size (16)));

// Not-a-number and infinity count as silence, as in the meter.
inline float magnitudeOf (float sample) noexcept
{
    const auto m = std::abs (sample);
    return m <= std::numeric_limits<float>::max() ? m : 0.0f;
}

// The largest magnitude of values[0..length), at least `atLeast`; four at a time.
float largestMagnitude (const float* values, int length, float atLeast) noexcept
{
    const auto largestFinite = Quad {} + std::numeric_limits<float>::max();
    Quad largest = Quad {} + atLeast;
    int i = 0;

    for (; i + 4 <= length; i += 4)
    {
        Quad v;
        std::memcpy (&v, values + i, sizeof (v));
        auto m = v < 0.0f ? -v : v;
        m = m <= largestFinite ? m : Quad {};
        largest = m > largest ? m : largest;
    }

    auto result = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));

    for (; i < length; ++i)
        result = std::max (result, magnitudeOf (values[i]));

    return result;
}

// The lowest of values[0..length), at most `atMost`.
float lowest (const float* values, int length, float atMost) noexcept
{
    Quad low = Quad {} + atMost;
    int i = 0;

    for (; i + 4 <= length; i += 4)
    {
        Quad v;
        std::memcpy (&v, values + i, sizeof (v));
        low = v < low ? v : low;
    }

    auto result = std::min (std::min (low[0], low[1]), std::min (low[2], low[3]));

    for (; i < length; ++i)
        result = values[i] < result ? values[i] : result;

    return result;
}
} // namespace

void GainHistory::pushDetails (DetailColumns columns, int count) noexcept
{
    // These belong to the last `count` gains pushed.
    detailFrom (pushedCount - count, columns, count);
}

void GainHistory::detailFrom (std::int64_t first, DetailColumns columns, int count) noexcept
{
    if (count <= 0)
        return;

    // Details for samples that already have theirs (more details than gains) are
    // dropped; a gap (gains pushed without details) starts a fresh slice where these
    // begin.
    if (first < detailedCount)
    {
        const auto alreadyDetailed = detailedCount - first;

        if (alreadyDetailed >= count)
            return;

        for (auto* column : { &columns.input, &columns.output, &columns.compressorGain, &columns.wet })
            if (*column != nullptr)
                *column += alreadyDetailed;

        count -= (int) alreadyDetailed;
        first = detailedCount;
    }
    else if (first > detailedCount)
    {
        detailedCount = first;
        openSlice = Slice {};
        openSlice.index = first / sliceLength;
    }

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
        auto& slice = openSlice;
        slice.inputPeak = largestMagnitude (columns.input + i, length, slice.inputPeak);
        slice.outputPeak = largestMagnitude (columns.output + i, length, slice.outputPeak);

        if (columns.compressorGain != nullptr)
            slice.compressorGain = lowest (columns.compressorGain + i, length, slice.compressorGain);

        // The mix is the last one in range (mostly the very last).
        if (columns.wet == nullptr)
        {
            if (columns.wetThroughout >= 0.0f && columns.wetThroughout <= 1.0f)
                slice.wet = columns.wetThroughout;
        }
        else
        {
            for (auto* wet = columns.wet + i + length; wet-- > columns.wet + i;)
            {
                if (*wet >= 0.0f && *wet <= 1.0f)
                {
                    slice.wet = *wet;
                    break;
                }
            }
        }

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
