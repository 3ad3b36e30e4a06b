#pragma once

#include "dsp/PumpCurve.h"

#include <array>
#include <atomic>
#include <mutex>

// Hands drawn curves from the editing side to the audio thread without locking
// or allocating there: three prepared curves, one the audio thread reads, one
// holding the latest publication, one for the writer to fill. The writer fills
// its curve and swaps it with the latest one; the reader, when a newer one has
// been published, swaps its own for it. Neither ever waits for the other, and a
// curve is never read while it is written.
//
// Any number of non-audio threads may publish (they queue on a lock the audio
// thread never touches); one thread reads.
class CurveExchange {
public:
  CurveExchange() noexcept { slots.fill(PumpCurve::defaultCurve()); }

  void publish(const PumpCurve &curve) noexcept {
    const std::scoped_lock lock(writerLock);
    slots[(size_t)writing] = curve;
    const auto previous =
        latest.exchange(writing | freshFlag, std::memory_order_acq_rel);
    writing = previous & indexMask;
    ++published;
  }

  // Audio thread: the newest curve published, or the one read last time.
  const PumpCurve &read() noexcept {
    if ((latest.load(std::memory_order_relaxed) & freshFlag) != 0) {
      reading = latest.exchange(reading, std::memory_order_acq_rel) & indexMask;
      ++generation;
    }

    return slots[(size_t)reading];
  }

  // Counts the curves the reader has taken up: tells it that the shape has
  // changed.
  unsigned int readGeneration() const noexcept { return generation; }

private:
  static constexpr int indexMask = 3;
  static constexpr int freshFlag = 4;

  std::array<PumpCurve, 3> slots;
  std::atomic<int> latest{1};
  int writing = 2; // the writer's, under writerLock
  int reading = 0; // the reader's
  unsigned int generation = 0;
  unsigned int published = 0;
  std::mutex writerLock;

  static_assert(std::atomic<int>::is_always_lock_free);
};
