#pragma once

#include <atomic>
#include <cstddef>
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

    int writeIndex = 0;

    // Values parked since the last hand-over. Past pendingSize the oldest parked values
    // are overwritten and the count keeps running (folded back into
    // [pendingSize, 2 * pendingSize)), so that the hand-over can still start at the
    // oldest surviving value: slot pendingCount % pendingSize.
    int pendingCount = 0;

    std::vector<float> ring = std::vector<float> (ringSize, 1.0f);
    std::vector<float> pending = std::vector<float> (pendingSize, 1.0f);
    bool hasPending = false;

    // The display's read position and stride; the audio side never touches them.
    int readIndex = 0;
    int readStep = 1000;

    std::atomic<bool> busy { false };

    // Audio thread only.
    void push (float gain) noexcept
    {
        auto expected = false;

        if (! busy.compare_exchange_strong (expected, true, std::memory_order_acquire, std::memory_order_relaxed))
        {
            park (gain);
            return;
        }

        if (hasPending)
            handOverPending();

        ring[(std::size_t) writeIndex] = gain;
        writeIndex = writeIndex + 1 < ringSize ? writeIndex + 1 : 0;

        busy.store (false, std::memory_order_release);
    }

    // Number of parked values the next hand-over will copy into the ring.
    int numWaiting() const noexcept { return pendingCount < pendingSize ? pendingCount : pendingSize; }

private:
    void park (float gain) noexcept;
    void handOverPending() noexcept;
};
