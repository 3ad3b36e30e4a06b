#include "dsp/LFO.h"

#include "dsp/BlockSine.h"

#include <cstring>

namespace
{
// Above this cycle rate the shape is smoothed more and made shallower.
constexpr float fastCycleHz = 8.0f;
constexpr float fastSmoothingSeconds = 0.02f;
constexpr float slowSmoothingSeconds = 0.001f;
constexpr float blendFraction = 0.15f;

// Narrow curve windows are capped for the attack only; the release may be as steep
// as its window asks.
constexpr float minimumWindowWidth = 0.01f;
constexpr float maximumAttackWindow = 10.0f;
} // namespace

LFO::LFO (double& hostBpm, double& hostPpqPosition, bool& hostIsPlaying, GainHistory& gainHistory)
    : bpm (hostBpm), ppqPosition (hostPpqPosition), isPlaying (hostIsPlaying), history (&gainHistory)
{
}

void LFO::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sampleRateF = (float) newSampleRate;
}

void LFO::resetCycle() noexcept
{
    // A temporary oscillator supplies the header's starting values, so they are stated in one
    // place. Sample rate and audio buffers are not touched.
    const LFO fresh (bpm, ppqPosition, isPlaying, *history);
    smoothedShape = fresh.smoothedShape;
    smoothingTime = fresh.smoothingTime;
    smoothingCoefficient = fresh.smoothingCoefficient;
    position = fresh.position;
    pendingPosition = fresh.pendingPosition;
    period = fresh.period;
    pendingPeriod = fresh.pendingPeriod;
    attackLength = fresh.attackLength;
    pendingAttackLength = fresh.pendingAttackLength;
    lastRateValue = fresh.lastRateValue;
    crossfade = fresh.crossfade;
}

LFO::Shape LFO::readShape() const noexcept
{
    Shape shape {};

    const auto attackStart = attackAngleStart.load (std::memory_order_relaxed);
    const auto attackEnd = attackAngleEnd.load (std::memory_order_relaxed);
    // The window is the reciprocal of the angle range: 0.1 to 1.0 gives about 1.11, while a range
    // of 0.05 asks for 20 and gets 10. The inner floor also covers an empty or reversed range.
    const auto attackWindow = juce::jmin (1.0f / juce::jmax (minimumWindowWidth, attackEnd - attackStart), maximumAttackWindow);
    const auto attackStartAngle = attackStart * halfPi;
    const auto fadeInEnd = (halfPi - halfPi / attackWindow) * attackStartAngle;

    shape.attackBias = attackBias.load (std::memory_order_relaxed);
    shape.attackOneMinusBias = 1.0f - shape.attackBias;
    shape.attackWindow = attackWindow;
    shape.attackOffset = (attackWindow - 1.0f) * attackStartAngle * halfPi;
    shape.fadeInEnd = fadeInEnd;
    shape.fadeInStart = fadeInEnd - fadeInWidth;

    const auto releaseStart = releaseAngleStart.load (std::memory_order_relaxed);
    const auto releaseEnd = releaseAngleEnd.load (std::memory_order_relaxed);
    const auto releaseWindow = 1.0f / juce::jmax (minimumWindowWidth, releaseEnd - releaseStart);

    shape.releaseBias = releaseBias.load (std::memory_order_relaxed);
    shape.releaseOneMinusBias = 1.0f - shape.releaseBias;
    shape.releaseWindow = releaseWindow;
    // Makes angle equal phase at (releaseStart + 1) * halfPi whatever the window, so the curve
    // steepens around that point.
    shape.releaseOffset = (releaseWindow - 1.0f) * (releaseStart + 1.0f) * halfPi;

    return shape;
}

LFO::Cycle LFO::cycleFor (int cyclePeriod, int cycleAttackLength) const noexcept
{
    Cycle cycle {};
    cycle.period = (float) cyclePeriod;
    cycle.attackLength = (float) cycleAttackLength;

    const auto frequency = (float) (sampleRate / (double) cycle.period);

    if (frequency > fastCycleHz)
    {
        // At 48 kHz a period of 1500 samples is 32 Hz, giving a scale of 0.5 and 10 ms of
        // smoothing. Exactly 8 Hz still takes the slow branch.
        cycle.depthScale = std::sqrt (fastCycleHz / frequency);
        cycle.smoothingTime = fastSmoothingSeconds * cycle.depthScale;
    }
    else
    {
        cycle.depthScale = 1.0f;
        cycle.smoothingTime = slowSmoothingSeconds;
    }

    cycle.smoothingCoefficient = 1.0f - std::exp (-1.0f / (sampleRateF * cycle.smoothingTime));
    cycle.blendLength = blendFraction * cycle.period;
    cycle.blendStart = cycle.period - cycle.blendLength;
    return cycle;
}

void LFO::shapesAt (const Shape& shape, const Cycle& cycle, const float* positions, float* out, int numSamples, float* work) noexcept
{
    // The attack and the release are each a sine and a sine a quarter turn away, weighted
    // by the bias: the same form with different windows, offsets and weights. Adding
    // -halfPi is subtracting halfPi, to the bit.
    auto* sines = work;                  // two per value: the arguments, then their sines
    auto* phases = work + 2 * numSamples;
    const auto P = cycle.period;
    const auto attackLength = cycle.attackLength;
    const auto attackWindow = shape.attackWindow, releaseWindow = shape.releaseWindow;
    const auto attackOffset = shape.attackOffset, releaseOffset = shape.releaseOffset;

    auto arguments = [&] (auto m, auto& phase, auto& angle, auto& turned) {
        phase = pi * m / P;
        const auto attack = m < attackLength;
        angle = (attack ? attackWindow : releaseWindow) * phase - (attack ? attackOffset : releaseOffset);
        turned = angle + (attack ? -halfPi : halfPi);
    };

    // Four at a time in vector registers (the compiler does not if-convert the choice
    // between attack and release itself), the rest singly.
    using Quad = float __attribute__ ((vector_size (16)));
    const Quad quadHalfPi { halfPi, halfPi, halfPi, halfPi };
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        Quad m, phase, angle;
        std::memcpy (&m, positions + i, sizeof (m));
        phase = pi * m / P;
        const auto attack = m < attackLength;
        angle = (attack ? attackWindow : releaseWindow) * phase - (attack ? attackOffset : releaseOffset);
        const Quad turned = angle + (attack ? -quadHalfPi : quadHalfPi);
        std::memcpy (phases + i, &phase, sizeof (phase));

        for (int k = 0; k < 4; ++k)
        {
            sines[2 * (i + k)] = angle[k];
            sines[2 * (i + k) + 1] = turned[k];
        }
    }

    for (; i < numSamples; ++i)
        arguments (positions[i], phases[i], sines[2 * i], sines[2 * i + 1]);

    // The fade-in of the attack and the blend into the next cycle cover a small part of
    // the cycle. Their sines and cosines are listed first, in the order the values take
    // them, and worked out with the rest.
    auto* extraSines = phases + numSamples;         // two per blended value
    auto* extraCosines = extraSines + 2 * numSamples; // up to three per value
    int numExtraSines = 0, numExtraCosines = 0;

    auto fadeInArgument = [&shape] (float phase) { return pi * juce::jlimit (0.0f, 1.0f, (phase - shape.fadeInStart) / fadeInWidth); };

    for (i = 0; i < numSamples; ++i)
    {
        const auto m = positions[i];

        if (m < cycle.attackLength && phases[i] < shape.fadeInEnd)
            extraCosines[numExtraCosines++] = fadeInArgument (phases[i]);

        if (m > cycle.blendStart)
        {
            extraCosines[numExtraCosines++] = pi * (P - m) / cycle.blendLength;
            const auto nextPhase = pi * (m - P) / P;
            const auto angle = shape.attackWindow * nextPhase - shape.attackOffset;
            extraSines[numExtraSines++] = angle;
            extraSines[numExtraSines++] = angle - halfPi;

            if (nextPhase < shape.fadeInEnd)
                extraCosines[numExtraCosines++] = fadeInArgument (nextPhase);
        }
    }

    BlockSine::sinesInPlace (sines, 2 * numSamples);
    BlockSine::sinesInPlace (extraSines, numExtraSines);
    BlockSine::cosinesInPlace (extraCosines, numExtraCosines);

    const auto* nextSine = extraSines;
    const auto* nextCosine = extraCosines;

    for (i = 0; i < numSamples; ++i)
    {
        const auto m = positions[i];
        const auto phase = phases[i];
        const auto attack = m < cycle.attackLength;
        const auto oneMinusBias = attack ? shape.attackOneMinusBias : shape.releaseOneMinusBias;
        const auto bias = attack ? shape.attackBias : shape.releaseBias;
        auto t = oneMinusBias * sines[2 * i] + bias * (1.0f + sines[2 * i + 1]);

        // As shapeAt() does, with the listed sines and cosines.
        if (attack && phase < shape.fadeInEnd)
            t *= (1.0f - *nextCosine++) / 2.0f;

        if (m > cycle.blendStart)
        {
            const auto c = (1.0f - *nextCosine++) / 2.0f;
            const auto nextPhase = pi * (m - P) / P;
            auto next = shape.attackOneMinusBias * nextSine[0] + shape.attackBias * (1.0f + nextSine[1]);
            nextSine += 2;

            if (nextPhase < shape.fadeInEnd)
                next *= (1.0f - *nextCosine++) / 2.0f;

            t = c * t + (1.0f - c) * next;
        }

        out[i] = t;
    }
}

void LFO::writeLFOSample (float& out, float& cyclePosition, int& cyclePeriod, int& cycleAttackLength, float increment, float depthValue)
{
    // Position and smoother stay put while held, so the cycle resumes where it stopped.
    if (isHeld())
    {
        out = 1.0f;
        return;
    }

    const auto cycle = cycleFor (cyclePeriod, cycleAttackLength);
    noteLastCycle (cycle);
    out = nextSample (readShape(), cycle, cyclePosition, increment, depthValue, smoothedShape);
}
