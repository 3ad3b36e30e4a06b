#include "dsp/GainHistory.h"

void GainHistory::pushRepeated (float gain, int count) noexcept
{
    if (count <= 0)
        return;

    if (! tryLock())
    {
        for (int i = 0; i < count; ++i)
            park (gain);

        return;
    }

    if (hasPending)
        handOverPending();

    for (int i = 0; i < count; ++i)
        write (gain);

    unlock();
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
