#include "dsp/TriggeredPump.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace
{
// Points searched for the shape's peak; the peak sits near mid-cycle and is flat there,
// so this is within a fraction of a percent of the cycle.
constexpr int peakSearchPoints = 256;
} // namespace

void TriggeredPump::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // At 48000 Hz the two glides last 48 and 480 samples.
    attackGlideSamples = juce::jmax (1, juce::roundToInt (attackGlideSeconds * sampleRate));
    restGlideSamples = juce::jmax (1, juce::roundToInt (restGlideSeconds * sampleRate));
    reset();
}

void TriggeredPump::reset() noexcept
{
    // restPosition and restFoundFor are left alone: they depend on the shape and cycle, not on
    // what has played.
    firstPending = 0;
    numPending = 0;
    numStarted = 0;
    inCycle = false;
    position = 0.0f;
    depthFactor = 1.0f;
    lastGain = 1.0f;
    glideFrom = 1.0f;
    glideDone = glideLength = 0;
    playedShapeValue = 0.0f;
}

void TriggeredPump::startFrom (float gain) noexcept
{
    reset();
    // Must follow reset(), which puts lastGain back to 1, and precede startGlide(), which copies
    // it as the starting gain.
    lastGain = gain;
    startGlide (restGlideSamples);
}

void TriggeredPump::startGlide (int length) noexcept
{
    glideFrom = lastGain;
    glideDone = 0;
    glideLength = length;
}

void TriggeredPump::trigger (int sample, float factor) noexcept
{
    if (numPending == maximumPending)
        return;

    // The ring wraps: with firstPending at 126 and 3 waiting, the new entry lands in slot (126 +
    // 3) % 128 = 1.
    auto& slot = pending[(size_t) ((firstPending + numPending) % maximumPending)];
    slot.sample = juce::jmax (0, sample);
    slot.depthFactor = juce::jlimit (0.0f, 1.0f, factor);
    ++numPending;
}

float TriggeredPump::shapeValueAt (const LFO::Shape& shape, const LFO::Cycle& cycle, const Drawn& drawn, float position) noexcept
{
    return drawn.curve != nullptr ? drawn.curve->valueAt (position / cycle.period, drawn.stepWidth) : LFO::shapeAt (shape, cycle, position);
}

void TriggeredPump::updateRestPosition (const LFO::Shape& shape, const LFO::Cycle& cycle, const Drawn& drawn) noexcept
{
    // Everything the peak depends on, as one key. The generation keeps its low 24 bits because a
    // float holds those exactly, so successive numbers stay distinct.
    const std::array<float, 15> settings { shape.attackOneMinusBias, shape.attackBias, shape.attackWindow, shape.attackOffset,
                                           shape.fadeInEnd, shape.releaseOneMinusBias, shape.releaseBias, shape.releaseWindow,
                                           shape.releaseOffset, cycle.period, cycle.attackLength, cycle.blendStart, cycle.depthScale,
                                           drawn.curve != nullptr ? 1.0f : 0.0f, (float) (drawn.generation & 0xffffff) };

    if (settings == restFoundFor)
        return;

    restFoundFor = settings;
    auto best = -1.0e9f;

    for (int point = 0; point < peakSearchPoints; ++point)
    {
        const auto at = cycle.period * (float) point / (float) peakSearchPoints;
        const auto value = shapeValueAt (shape, cycle, drawn, at);

        if (value > best)
        {
            best = value;
            restPosition = at;
        }
    }
}

void TriggeredPump::render (float* gains, int numSamples, const LFO::Shape& shape, const LFO::Cycle& cycle, float increment,
                            const Drawn& drawn) noexcept
{
    updateRestPosition (shape, cycle, drawn);
    numStarted = 0;

    for (int start = 0; start < numSamples; start += chunkLength)
        renderChunk (gains, start, juce::jmin (chunkLength, numSamples - start), shape, cycle, increment, drawn);

    for (int k = 0; k < numPending; ++k)
        pending[(size_t) ((firstPending + k) % maximumPending)].sample -= numSamples;
}

void TriggeredPump::renderChunk (float* gains, int start, int numSamples, const LFO::Shape& shape, const LFO::Cycle& cycle, float increment,
                                 const Drawn& drawn) noexcept
{
    // At rest, no glide under way and no trigger due in the chunk: unity throughout.
    if (! inCycle && glideDone >= glideLength && (numPending == 0 || pending[(size_t) firstPending].sample >= start + numSamples))
    {
        std::fill_n (gains + start, numSamples, 1.0f);
        lastGain = 1.0f;
        return;
    }

    // When: triggers start cycles (and an attack glide), a cycle that reaches its rest
    // position ends (and a rest glide starts). None of this depends on the gains.
    int numInCycle = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = start + i;
        auto glide = GlideStart::none;

        while (numPending > 0 && pending[(size_t) firstPending].sample <= sample)
        {
            depthFactor = pending[(size_t) firstPending].depthFactor;
            firstPending = (firstPending + 1) % maximumPending;
            --numPending;

            // Two triggers on one sample start one cycle.
            if (numStarted < maximumPending && (numStarted == 0 || startedAt[(size_t) numStarted - 1] != sample))
                startedAt[(size_t) numStarted++] = sample;

            inCycle = true;
            position = 0.0f;
            glide = GlideStart::attack;
        }

        if (inCycle && position >= restPosition)
        {
            inCycle = false;
            glide = GlideStart::rest;
        }

        glideStarts[(size_t) i] = glide;
        chunkFactors[(size_t) i] = depthFactor;
        chunkPositions[(size_t) i] = inCycle ? position : -1.0f;

        if (inCycle)
        {
            cyclePositions[(size_t) numInCycle++] = position;
            position += increment;
        }
    }

    // The shape values of every cycle sample at once.
    if (drawn.curve != nullptr)
    {
        for (int k = 0; k < numInCycle; ++k)
            cycleValues[(size_t) k] = drawn.curve->valueAt (cyclePositions[(size_t) k] / cycle.period, drawn.stepWidth);
    }
    else
    {
        LFO::shapesAt (shape, cycle, cyclePositions.data(), cycleValues.data(), numInCycle, shapeWork.data());
    }

    // The gains, gliding where a glide started.
    int nextValue = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto depth = gains[start + i];

        if (glideStarts[(size_t) i] != GlideStart::none)
            startGlide (glideStarts[(size_t) i] == GlideStart::attack ? attackGlideSamples : restGlideSamples);

        auto target = 1.0f;

        if (chunkPositions[(size_t) i] >= 0.0f)
        {
            auto value = cycleValues[(size_t) nextValue++];

            if (drawn.curve != nullptr)
                value = playedShapeValue += juce::jlimit (-drawn.largestStep, drawn.largestStep, value - playedShapeValue);

            target = 1.0f - depth * chunkFactors[(size_t) i] * (1.0f - cycle.depthScale * value);
        }

        auto gain = target;

        if (glideDone < glideLength)
        {
            ++glideDone;
            const auto weight = 0.5f * (1.0f - std::cos (LFO::pi * (float) glideDone / (float) glideLength));
            gain = glideFrom + weight * (target - glideFrom);
        }

        gains[start + i] = gain;
        lastGain = gain;
    }
}
