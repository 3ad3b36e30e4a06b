#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The pump's recent gain values, written by the audio thread one value per sample and
// drawn by the editor's display on the message thread.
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

    // Audio thread only.
    void push (float gain) noexcept
    {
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
};
