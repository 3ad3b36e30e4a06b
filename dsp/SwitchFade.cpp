/*
 * Crossfades two signal paths with a weight table indexed by a ramp position. prepare() builds the
 * table and may allocate; after that setOn() picks the direction and blend() moves the position by
 * one step per sample, stopping at either end.
 */
#include "dsp/SwitchFade.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
}

void SwitchFade::prepare (double sampleRate, double seconds)
{
    // At 48000 Hz and 0.01 seconds this gives 480 steps. A product that is not finite gives 1, and
    // the clamp keeps the length at least 1, so the division by it below is valid.
    const auto samples = std::isfinite (sampleRate * seconds) ? std::lround (sampleRate * seconds) : 1L;
    const auto wasOn = direction > 0;
    length = (int) std::clamp (samples, 1L, 1L << 20);
    curve.resize ((size_t) length + 1);

    // A raised cosine: no corner where the ramp leaves one path or reaches the other.
    for (int step = 0; step <= length; ++step)
        curve[(size_t) step] = (float) (0.5 - 0.5 * std::cos (pi * step / length));

    curve.front() = 0.0f;
    curve.back() = 1.0f;
    // The old position means nothing in a table of another length, so a ramp under way is finished
    // at the end it was heading for.
    reset (wasOn);
}

void SwitchFade::reset (bool on) noexcept
{
    direction = on ? 1 : -1;
    position = on ? length : 0;
}

void SwitchFade::setOn (bool on) noexcept
{
    direction = on ? 1 : -1;
}

int SwitchFade::positionAfter (int steps) const noexcept
{
    return std::clamp (position + direction * steps, 0, length);
}

float SwitchFade::weightAfter (int steps) const noexcept
{
    return curve[(size_t) positionAfter (steps)];
}

void SwitchFade::blend (float* const* onPath, const float* const* offPath, int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (! isSteady())
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* on = onPath[channel];
            const auto* off = offPath[channel];

            for (int i = 0; i < numSamples; ++i)
            {
                // `position` stays fixed during the loops, so every channel reads the same
                // weights. The first sample is already one step along.
                const auto step = positionAfter (i + 1);

                if (step == length)
                    break; // the rest of the block is the on path as it is

                if (step == 0)
                {
                    std::copy (off + i, off + numSamples, on + i);
                    break;
                }

                const auto offSample = std::isfinite (off[i]) ? off[i] : 0.0f;
                on[i] = offSample + curve[(size_t) step] * (on[i] - offSample);
            }
        }
    }
    else if (direction < 0)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            std::copy (offPath[channel], offPath[channel] + numSamples, onPath[channel]);
    }

    position = positionAfter (numSamples);
}
