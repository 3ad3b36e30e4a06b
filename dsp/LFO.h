#pragma once

#include "dsp/GainHistory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

// The pump's gain-shape oscillator. One cycle is one pump: the gain starts low, rises
// through the attack segment to unity around mid-cycle, falls through the release
// segment and, over the last 15 % of the cycle, blends into the start of the next
// attack. A one-pole smoother follows the shape; fast cycles are smoothed more and
// made shallower.
//
// The owning Pumper writes the parameter copies once per block and keeps the cycle
// state (positions, periods, crossfade) in here; everything is audio-thread only.
class LFO
{
public:
    static constexpr float halfPi = 1.5707964f;
    static constexpr float pi = 3.1415927f;
    static constexpr float fadeInWidth = 0.15707964f; // pi / 20

    LFO (double& bpm, double& ppqPosition, bool& isPlaying, GainHistory& history);

    void prepare (double newSampleRate);

    // Back to a cycle that has not started: positions, periods, smoother and crossfade
    // as in a new oscillator. The parameter copies are rewritten every block anyway.
    void resetCycle() noexcept;

    // Computes one gain value into `out` and advances `position` by `increment`,
    // wrapping once at `period`. `depth` is the smoothed pump depth.
    void writeLFOSample (float& out, float& position, int& period, int& attackLength, float increment, float depth);

    //==========================================================================
    // Block-rate form of writeLFOSample for the Pumper: everything that cannot change
    // within a block is worked out once, and nextSample() does the per-sample rest
    // with exactly the same arithmetic.

    // The attack and release curve windows, from the parameter copies.
    struct Shape
    {
        float attackOneMinusBias, attackBias, attackWindow, attackOffset, fadeInEnd, fadeInStart;
        float releaseOneMinusBias, releaseBias, releaseWindow, releaseOffset;
    };

    // What one cycle period implies: its length, smoothing and end blend.
    struct Cycle
    {
        float period, attackLength, depthScale, smoothingTime, smoothingCoefficient, blendLength, blendStart;
    };

    Shape readShape() const noexcept;
    Cycle cycleFor (int cyclePeriod, int cycleAttackLength) const noexcept;

    // True while the pump is held at unity: synchronised to a song clock, with the host
    // stopped. The free clock runs whatever the host does.
    bool isHeld() const noexcept
    {
        return syncOn.load (std::memory_order_relaxed) && ! isPlaying && ! freeClock.load (std::memory_order_relaxed);
    }

    // One gain value: advances `cyclePosition` and the smoother state `smoothed`
    // (normally smoothedShape, held in a local by block loops).
    static inline float nextSample (const Shape& shape, const Cycle& cycle, float& cyclePosition, float increment, float depthValue, float& smoothed) noexcept;

    // The gain at `cyclePosition` (which is left where it is), stepping the smoother.
    static inline float gainAt (const Shape& shape, const Cycle& cycle, float cyclePosition, float depthValue, float& smoothed) noexcept;

    // The gain for a shape value `t` (from shapeAt, or from a drawn curve), stepping the
    // smoother toward it.
    static inline float gainFor (float t, const Cycle& cycle, float depthValue, float& smoothed) noexcept;

    // The shape value at `cyclePosition` before smoothing: what the smoother settles on.
    static inline float shapeAt (const Shape& shape, const Cycle& cycle, float cyclePosition) noexcept;

    // shapeAt() for `numSamples` positions at once, into `out` (which may be `positions`
    // itself), to the bit. Every sine and cosine the values need (two per value, and a
    // few more for each value in the attack's fade-in or the blend into the next cycle)
    // is taken together, several at a time (BlockSine); the work around them runs in
    // loops of their own. `work` holds workPerSample * numSamples floats.
    static constexpr int workPerSample = 8;
    static void shapesAt (const Shape& shape, const Cycle& cycle, const float* positions, float* out, int numSamples, float* work) noexcept;

    // Leaves the smoother's bookkeeping as writeLFOSample would after a sample of `cycle`.
    void noteLastCycle (const Cycle& cycle) noexcept
    {
        smoothingTime = cycle.smoothingTime;
        smoothingCoefficient = cycle.smoothingCoefficient;
    }

    //==========================================================================
    double& bpm;
    double& ppqPosition;
    bool& isPlaying;

    std::atomic<bool> syncOn { true };
    std::atomic<bool> freeClock { false };
    std::atomic<float> rate { 5.0f };
    std::atomic<float> syncIndex { 3.0f };
    std::atomic<float> depth { 0.5f };
    std::atomic<float> attackBias { 0.5f }, releaseBias { 0.5f };
    std::atomic<float> attackAngleStart { 0.1f }, attackAngleEnd { 1.0f };
    std::atomic<float> releaseAngleStart { 0.1f }, releaseAngleEnd { 1.0f };

    float smoothedShape = 0.0f;
    float smoothingTime = 0.001f;
    float sampleRateF = 0.0f;
    float smoothingCoefficient = 0.0f;

    int position = 0;
    int pendingPosition = 0;
    double sampleRate = 0.0;
    GainHistory* history = nullptr;

    int period = 0;
    int pendingPeriod = 0;
    int attackLength = 0;
    int pendingAttackLength = 0;
    float lastRateValue = 0.0f;
    float crossfade = 0.0f;

    juce::AudioBuffer<float> currentGain, pendingGain;
    juce::AudioBuffer<float> blockCopy;

private:
    static inline float attackShape (const Shape& shape, float phase) noexcept;
    static inline float releaseShape (const Shape& shape, float phase) noexcept;
};

//==============================================================================
// Hot path, kept in the header so the Pumper's loop can inline it. Each expression is
// written in the same order as the step-by-step form, so the results are identical.

inline float LFO::attackShape (const Shape& shape, float phase) noexcept
{
    const auto angle = shape.attackWindow * phase - shape.attackOffset;
    auto t = shape.attackOneMinusBias * std::sin (angle) + shape.attackBias * (1.0f + std::sin (angle - halfPi));

    if (phase < shape.fadeInEnd)
    {
        const auto z = juce::jlimit (0.0f, 1.0f, (phase - shape.fadeInStart) / fadeInWidth);
        t *= (1.0f - std::cos (pi * z)) / 2.0f;
    }

    return t;
}

inline float LFO::releaseShape (const Shape& shape, float phase) noexcept
{
    const auto angle = shape.releaseWindow * phase - shape.releaseOffset;
    return shape.releaseOneMinusBias * std::sin (angle) + shape.releaseBias * (1.0f + std::sin (angle + halfPi));
}

inline float LFO::shapeAt (const Shape& shape, const Cycle& cycle, float cyclePosition) noexcept
{
    const auto m = cyclePosition;
    const auto P = cycle.period;
    const auto phase = pi * m / P;

    auto t = m < cycle.attackLength ? attackShape (shape, phase) : releaseShape (shape, phase);

    // Blend into the next cycle's attack so the wrap does not click.
    if (m > cycle.blendStart)
    {
        const auto c = (1.0f - std::cos (pi * (P - m) / cycle.blendLength)) / 2.0f;
        const auto next = attackShape (shape, pi * (m - P) / P);
        t = c * t + (1.0f - c) * next;
    }

    return t;
}

inline float LFO::gainAt (const Shape& shape, const Cycle& cycle, float cyclePosition, float depthValue, float& smoothed) noexcept
{
    return gainFor (shapeAt (shape, cycle, cyclePosition), cycle, depthValue, smoothed);
}

inline float LFO::gainFor (float t, const Cycle& cycle, float depthValue, float& smoothed) noexcept
{
    smoothed += (t - smoothed) * cycle.smoothingCoefficient;
    return 1.0f - depthValue * (1.0f - cycle.depthScale * smoothed);
}

inline float LFO::nextSample (const Shape& shape, const Cycle& cycle, float& cyclePosition, float increment, float depthValue, float& smoothed) noexcept
{
    const auto m = cyclePosition;
    const auto P = cycle.period;
    const auto out = gainAt (shape, cycle, m, depthValue, smoothed);

    auto advanced = m + increment;

    if (advanced >= P)
        advanced -= P;

    cyclePosition = advanced;
    return out;
}
