#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The pump's recent gain values, written by the audio thread one value per sample and
// drawn by the editor's display on the message thread, and beside them, one record per
// slice of `sliceLength` samples, what else the display draws: the signal going in and
// coming out, and what the compressor and the mix make of the pump's gain.
//
// `busy` is a try-lock that neither side ever waits on: whoever fails to take it goes
// on without the ring. The audio side then parks its values in `pending` and hands
// them over, oldest first, the next time it gets the lock.
struct GainHistory
{
    static constexpr int ringSize = 96000;
    static constexpr int pendingSize = 48000;

    // The slot the next value goes into: the newest value sits just before it.
    int writeIndex = 0;

    // How many values have entered the ring since construction. The display cuts its
    // columns at multiples of this count, so a column keeps the same samples from one
    // refresh to the next and the picture scrolls without reshuffling.
    std::int64_t numWritten = 0;

    // Values parked since the last hand-over. Past pendingSize the oldest parked values
    // are overwritten and the count keeps running (folded back into
    // [pendingSize, 2 * pendingSize)), so that the hand-over can still start at the
    // oldest surviving value: slot pendingCount % pendingSize.
    int pendingCount = 0;

    std::vector<float> ring = std::vector<float> (ringSize, 1.0f);
    std::vector<float> pending = std::vector<float> (pendingSize, 1.0f);
    bool hasPending = false;

    std::atomic<bool> busy { false };

    // What a stretch of sliceLength samples looked like. Slice k covers the samples
    // [k * sliceLength, (k + 1) * sliceLength) of the running count that numWritten
    // counts, so a slice always lines up with the gains it goes with.
    struct Slice
    {
        std::int64_t index = -1; // which slice of the running count this is; -1: none yet
        float inputPeak = 0.0f;  // largest magnitude going in, over the channels
        float outputPeak = 0.0f; // and coming out
        // The band's gain is wet * (pump gain * compressorGain) + (1 - wet): the lowest
        // gain the compressor (as far as its switch lets it in) applied, and the share
        // of the processed band in what is heard (the mix, times the power switch).
        float compressorGain = 1.0f;
        float wet = 1.0f;
    };

    // 17 slices to one display column at the design width (510 samples).
    static constexpr int sliceLength = 30;
    static constexpr int sliceRingSize = ringSize / sliceLength;
    static constexpr int pendingSliceSize = pendingSize / sliceLength;

    std::vector<Slice> slices = std::vector<Slice> (sliceRingSize);
    // The end, in the running count, of the newest slice in `slices`; 0 before the first.
    std::int64_t slicedUpTo = 0;

    // The slice a running sample number belongs to, or a default one (no signal, the
    // pump's gain as it is) when it is not in the ring.
    const Slice& sliceFor (std::int64_t sample) const noexcept
    {
        static const Slice none;

        if (sample < 0)
            return none;

        const auto index = sample / sliceLength;
        const auto& slice = slices[(std::size_t) (index % sliceRingSize)];
        return slice.index == index ? slice : none;
    }

    // Audio thread only: one sample's worth of what goes with the gains, in the order the
    // gains were pushed. A run of samples whose gains were pushed without their details
    // is skipped over, so the details stay lined up with the gains.
    struct Detail
    {
        float input = 0.0f, output = 0.0f, compressorGain = 1.0f, wet = 1.0f;
    };

    void pushDetails (const Detail* details, int count) noexcept;

    // The same as columns of one value per sample, as the processor gathers them while a
    // block goes through; where a column is null, every sample has the constant beside it.
    struct DetailColumns
    {
        const float* input = nullptr;
        const float* output = nullptr;
        const float* compressorGain = nullptr; // null: 1 throughout
        const float* wet = nullptr;            // null: wetThroughout
        float wetThroughout = 1.0f;
    };

    void pushDetails (DetailColumns columns, int count) noexcept;

    // Where triggered cycles started, as sample numbers of the running count the gains
    // are pushed in, for the display's marks. A small ring of its own beside the gains,
    // read without the lock: the writer stores the mark, then publishes the count. A
    // mark the writer replaces while the display reads it reads as a newer mark, still
    // a real one.
    static constexpr int markRingSize = 256;
    std::array<std::atomic<std::int64_t>, markRingSize> triggerMarks {};
    std::atomic<std::int64_t> numTriggerMarks { 0 };

    // Audio thread only: a cycle starts at the gain `samplesAhead` pushes from now.
    void markTrigger (int samplesAhead) noexcept
    {
        const auto count = numTriggerMarks.load (std::memory_order_relaxed);
        triggerMarks[(std::size_t) (count % markRingSize)].store (pushedCount + samplesAhead, std::memory_order_relaxed);
        numTriggerMarks.store (count + 1, std::memory_order_release);
    }

    // Gains pushed so far, parked or not (the audio thread's own count).
    std::int64_t numPushed() const noexcept { return pushedCount; }

    // Audio thread only.
    void push (float gain) noexcept
    {
        ++pushedCount;

        if (! tryLock())
        {
            park (gain);
            return;
        }

        if (hasPending)
            handOverPending();

        write (gain);
        unlock();
    }

    // The same gain `count` times, as `count` pushes would record it, taking the lock once.
    void pushRepeated (float gain, int count) noexcept;

    // A block of gains, as single pushes of each in turn would record them, taking the
    // lock once: a locked instruction per sample costs more than the rest of the pump.
    void push (const float* gains, int count) noexcept
    {
        pushEach (count, [gains] (int i) { return gains[i]; });
    }

    // gainAt (0), gainAt (1) … gainAt (count - 1), taking the lock once.
    template <typename GainAt>
    void pushEach (int count, GainAt&& gainAt) noexcept
    {
        if (count <= 0)
            return;

        pushedCount += count;

        if (! tryLock())
        {
            for (int i = 0; i < count; ++i)
                park (gainAt (i));

            return;
        }

        if (hasPending)
            handOverPending();

        // In runs up to the ring's end, which need no wrap per sample and vectorise.
        auto index = writeIndex;

        for (int done = 0; done < count;)
        {
            const auto run = count - done < ringSize - index ? count - done : ringSize - index;
            auto* slots = ring.data() + index;

            for (int i = 0; i < run; ++i)
                slots[i] = gainAt (done + i);

            done += run;
            index = index + run < ringSize ? index + run : 0;
        }

        writeIndex = index;
        numWritten += count;
        unlock();
    }

    // Number of parked values the next hand-over will copy into the ring.
    int numWaiting() const noexcept { return pendingCount < pendingSize ? pendingCount : pendingSize; }

    // For the reader: take the ring without waiting, or learn that the writer has it.
    bool tryLock() noexcept
    {
        auto expected = false;
        return busy.compare_exchange_strong (expected, true, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void unlock() noexcept { busy.store (false, std::memory_order_release); }

private:
    void write (float gain) noexcept
    {
        ring[(std::size_t) writeIndex] = gain;
        writeIndex = writeIndex + 1 < ringSize ? writeIndex + 1 : 0;
        ++numWritten;
    }

    void park (float gain) noexcept;
    void handOverPending() noexcept;

    // Details of the samples from `first` (of the running count) on.
    void detailFrom (std::int64_t first, DetailColumns columns, int count) noexcept;
    void finishSlice() noexcept;
    void handOverPendingSlices() noexcept;

    // The writer's side of the slices: the one being gathered, and finished ones parked
    // while the display held the lock (the newest pendingSliceSize of them).
    std::int64_t pushedCount = 0;
    std::int64_t detailedCount = 0;
    Slice openSlice;
    std::vector<Slice> pendingSlices = std::vector<Slice> (pendingSliceSize);
    int pendingSliceCount = 0;
};
