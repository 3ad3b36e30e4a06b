#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// Peak follower for the level meter: jumps to every new peak (attack coefficient 1)
// and falls back exponentially with the given time constant.
struct EnvelopeFollower
{
    // follow() steps the envelope once per this many samples, on their peak.
    static constexpr int stride = 8;

    float sampleRate = 44100.0f;
    float envelope = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 0.0f;
    float decay = 0.0f;
    float strideDecay = 0.0f;
    float timeConstantSeconds = 0.1f;

    explicit EnvelopeFollower (float timeConstant = 0.1f) : timeConstantSeconds (timeConstant) {}

    void prepare (double newSampleRate)
    {
        sampleRate = (float) newSampleRate;
        attackCoefficient = 1.0f;
        decay = std::exp (-1.0f / (timeConstantSeconds * sampleRate));
        strideDecay = std::exp (-(float) stride / (timeConstantSeconds * sampleRate));
        releaseCoefficient = 1.0f - decay;
        reset();
    }

    // Forgets the signal followed so far.
    void reset() { envelope = 0.0f; }

    // A sample's magnitude; one that is not a finite number counts as silence: one
    // infinity would otherwise turn the envelope into NaN for good, and the meter with it.
    static float magnitudeOf (float sample) noexcept
    {
        const auto magnitude = std::abs (sample);
        return magnitude <= std::numeric_limits<float>::max() ? magnitude : 0.0f;
    }

    // The largest and the mean magnitudeOf() of `stride` samples, in vector registers
    // (written out, since the compiler does not vectorise the choice between a magnitude
    // and silence).
    static void strideMagnitudes (const float* samples, float& largest, float& mean) noexcept
    {
        using Quad = float __attribute__ ((vector_size (16)));
        using Mask = int __attribute__ ((vector_size (16)));
        static_assert (stride == 8);

        const Quad finite { std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::max() };
        const Mask noSign { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
        auto magnitudes = [&] (const float* four) {
            Quad values;
            std::memcpy (&values, four, sizeof (values));
            const auto magnitude = (Quad) ((Mask) values & noSign);
            return magnitude <= finite ? magnitude : Quad {};
        };

        const auto first = magnitudes (samples), second = magnitudes (samples + 4);
        const auto top = first > second ? first : second;
        const auto a = top[0] > top[1] ? top[0] : top[1];
        const auto b = top[2] > top[3] ? top[2] : top[3];
        largest = a > b ? a : b;

        // Eighths first, so that magnitudes near the largest float cannot add up to infinity.
        const auto eighths = first * (1.0f / (float) stride) + second * (1.0f / (float) stride);
        mean = (eighths[0] + eighths[1]) + (eighths[2] + eighths[3]);
    }

    float step (float sample)
    {
        const auto input = magnitudeOf (sample);
        envelope += (input - envelope) * (input > envelope ? attackCoefficient : releaseCoefficient);
        return envelope;
    }

    // The envelope over a block for each of `count` followers, each on its own channel,
    // and the largest magnitude of each channel's block into `peaks` (not-a-number and
    // infinity count as silence there too).
    //
    // Stepped per sample, the envelope is a chain of dependent operations, three per
    // sample, that nothing else can overlap. A meter that is read a few dozen times a
    // second needs no such detail: the envelope steps once per `stride` samples. A stride
    // that rises above the envelope sets it to the stride's peak (held for the stride's
    // last few samples, where the per-sample envelope would fall by a stride's decay at
    // most); otherwise the envelope falls towards the stride's mean magnitude, as the
    // per-sample one falls towards each sample in turn. Finding the peaks and means is
    // vectorised; a block's last few samples are stepped singly.
    template <std::size_t count>
    static void follow (EnvelopeFollower* const (&followers)[count], const float* const (&channels)[count], int numSamples, float (&peaks)[count]) noexcept
    {
        float envelopes[count], attacks[count], releases[count], strideDecays[count];

        for (std::size_t c = 0; c < count; ++c)
        {
            envelopes[c] = followers[c]->envelope;
            attacks[c] = followers[c]->attackCoefficient;
            releases[c] = followers[c]->releaseCoefficient;
            strideDecays[c] = followers[c]->strideDecay;
            peaks[c] = 0.0f;
        }

        int i = 0;

        for (; i + stride <= numSamples; i += stride)
        {
            for (std::size_t c = 0; c < count; ++c)
            {
                float strideMax, strideMean;
                strideMagnitudes (channels[c] + i, strideMax, strideMean);
                peaks[c] = strideMax > peaks[c] ? strideMax : peaks[c];
                envelopes[c] = strideMax > envelopes[c] ? strideMax : strideMean + (envelopes[c] - strideMean) * strideDecays[c];
            }
        }

        for (; i < numSamples; ++i)
        {
            for (std::size_t c = 0; c < count; ++c)
            {
                const auto input = magnitudeOf (channels[c][i]);
                peaks[c] = input > peaks[c] ? input : peaks[c];
                envelopes[c] += (input - envelopes[c]) * (input > envelopes[c] ? attacks[c] : releases[c]);
            }
        }

        for (std::size_t c = 0; c < count; ++c)
            followers[c]->envelope = envelopes[c];
    }
};
