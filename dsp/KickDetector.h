#pragma once

#include <array>
#include <cmath>

// Finds kicks in a signal as it plays, without looking ahead. The low band (below about
// 150 Hz) is compared with its own held peak of half a millisecond before: a kick is
// where it has risen above that by more than the threshold. A kick's body rises that
// fast; a bass note, whose low band is as loud but grows over several milliseconds, does
// not, and a steady low tone never rises above its held peak. After a kick the detector
// waits out the hold-off before it fires again.
class KickDetector
{
public:
    static constexpr double lowBandHz = 150.0;
    static constexpr double riseWindowSeconds = 0.0005;
    // Peaks are held longer than half a period of the lowest note, then released.
    static constexpr double holdSeconds = 0.025;
    static constexpr double releaseSeconds = 0.05;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setThresholdDecibels (float decibels) noexcept { threshold = std::pow (10.0f, decibels / 20.0f); }
    void setHoldOffMilliseconds (float milliseconds) noexcept;

    // Follows `numSamples` samples of the channels' mean and calls onKick (sampleIndex)
    // for each kick found, in order.
    template <typename OnKick>
    void process (const float* const* channels, int numChannels, int numSamples, OnKick&& onKick) noexcept
    {
        if (numChannels <= 0)
            return;

        const auto scale = 1.0f / (float) numChannels;

        for (int i = 0; i < numSamples; ++i)
        {
            auto sum = 0.0f;

            for (int channel = 0; channel < numChannels; ++channel)
                sum += channels[channel][i];

            if (step (sum * scale))
                onKick (i);
        }
    }

    // One sample; true when it is a kick.
    bool step (float sample) noexcept;

private:
    static constexpr int maximumRiseWindow = 256;

    // A peak envelope that holds each peak for a while before it decays.
    struct HeldPeak
    {
        float value = 0.0f;
        int held = 0;

        void follow (float magnitude, int holdSamples, float release) noexcept
        {
            if (magnitude >= value)
            {
                value = magnitude;
                held = holdSamples;
            }
            else if (held > 0)
            {
                --held;
            }
            else
            {
                value *= release;
            }
        }
    };

    double sampleRate = 44100.0;
    // The low-pass biquad (direct form II transposed).
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    HeldPeak envelope;
    float release = 0.0f;
    int holdSamples = 1;
    std::array<float, maximumRiseWindow> history {};
    int historyIndex = 0, riseWindow = 1;
    float threshold = 0.063f;
    int holdOffSamples = 4410, sinceKick = 0;
};
