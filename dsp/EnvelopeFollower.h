#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

// Peak follower for the level meter: jumps to every new peak (attack coefficient 1)
// and falls back exponentially with the given time constant.
struct EnvelopeFollower
{
    float sampleRate = 44100.0f;
    float lastInput = 0.0f;
    float envelope = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 0.0f;
    float lastCoefficient = 0.0f;
    float decay = 0.0f;
    float timeConstantSeconds = 0.1f;

    explicit EnvelopeFollower (float timeConstant = 0.1f) : timeConstantSeconds (timeConstant) {}

    void prepare (double newSampleRate)
    {
        sampleRate = (float) newSampleRate;
        attackCoefficient = 1.0f;
        decay = std::exp (-1.0f / (timeConstantSeconds * sampleRate));
        releaseCoefficient = 1.0f - decay;
        reset();
    }

    // Forgets the signal followed so far.
    void reset()
    {
        lastInput = 0.0f;
        envelope = 0.0f;
        lastCoefficient = 0.0f;
    }

    float step (float sample)
    {
        // A sample that is not a finite number counts as silence: one infinity would
        // otherwise turn the envelope into NaN for good, and the meter with it.
        const auto magnitude = std::abs (sample);
        lastInput = magnitude <= std::numeric_limits<float>::max() ? magnitude : 0.0f;
        lastCoefficient = lastInput > envelope ? attackCoefficient : releaseCoefficient;
        envelope += (lastInput - envelope) * lastCoefficient;
        return envelope;
    }

    // step() over a block for each of `count` followers, each on its own channel, and
    // the largest magnitude of each channel's block into `peaks` (not-a-number and
    // infinity count as silence there too). The state stays in locals, which the
    // compiler cannot do with step() in a loop over a float array that might alias it,
    // and the followers' steps interleave, so one never waits on the other's result.
    template <std::size_t count>
    static void follow (EnvelopeFollower* const (&followers)[count], const float* const (&channels)[count], int numSamples, float (&peaks)[count]) noexcept
    {
        float envelopes[count], attacks[count], releases[count], inputs[count], coefficients[count];

        for (std::size_t c = 0; c < count; ++c)
        {
            envelopes[c] = followers[c]->envelope;
            attacks[c] = followers[c]->attackCoefficient;
            releases[c] = followers[c]->releaseCoefficient;
            inputs[c] = followers[c]->lastInput;
            coefficients[c] = followers[c]->lastCoefficient;
            peaks[c] = 0.0f;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            for (std::size_t c = 0; c < count; ++c)
            {
                const auto magnitude = std::abs (channels[c][i]);
                inputs[c] = magnitude <= std::numeric_limits<float>::max() ? magnitude : 0.0f;
                peaks[c] = inputs[c] > peaks[c] ? inputs[c] : peaks[c];
                coefficients[c] = inputs[c] > envelopes[c] ? attacks[c] : releases[c];
                envelopes[c] += (inputs[c] - envelopes[c]) * coefficients[c];
            }
        }

        for (std::size_t c = 0; c < count; ++c)
        {
            followers[c]->envelope = envelopes[c];
            followers[c]->lastInput = inputs[c];
            followers[c]->lastCoefficient = coefficients[c];
        }
    }
};
