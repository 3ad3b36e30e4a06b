#pragma once

#include <array>
#include <cmath>

// Finds kicks in a signal as it plays, without looking ahead. Three ways a kick shows:
//
// A kick's first half millisecond already swings the waveform far, in one direction: its
// opening cycle is loud and low. The waveform with everything above about 600 Hz
// smoothed away (which delays it by a quarter of a millisecond) is watched for a swing
// over half a millisecond of more than three times the threshold, half again as large as
// any swing of the last 20 ms (a bass note or a kick's tail swings steadily), four times
// the hiss above 2 kHz on average and more than its peak (a snare's body swings as fast,
// but in a burst of noise; a note cut dead clicks), and not ending near rest (a note
// that stops also swings). Such a kick is found within a millisecond. The two slower
// ways below take the kicks this one misses.
//
// Most kicks open with a fast, loud burst between about 80 and 160 Hz (their pitch falls
// from there into the sub-bass), so that band is listened to first: a bass note sits
// mostly below it, and a snare's body mostly above. Its level (a peak held for longer
// than half a period of its lowest frequency, so a steady tone reads steady) must jump
// by more than the threshold within half a millisecond and to more than a quarter above
// what it was 4 ms before: a bass note grows too slowly for that, and a steady or beating
// low tone never does.
//
// A kick made of a low sine alone (a sub kick) has no such burst; on its own, as on a
// side-chain, it is found where the whole low band (below 150 Hz) climbs from under the
// threshold to six times it within 2 ms. Within a mix it is heard as a bass note.
//
// Either way the low band must be louder than the hiss above 2 kHz at that moment (twice
// as loud for a sub kick), which a snare's noise or a hi-hat fills and a kick's short
// click does not. After a kick the detector waits out the hold-off before it fires again.
class KickDetector
{
public:
    static constexpr double onsetSmoothingHz = 600.0;
    static constexpr double onsetWindowSeconds = 0.0005;
    static constexpr float onsetSwingOverThreshold = 3.0f;
    static constexpr float onsetSwingOverRecent = 1.5f;
    static constexpr double recentSwingHoldSeconds = 0.02;
    static constexpr double recentSwingReleaseSeconds = 0.05;
    static constexpr float onsetSwingOverHiss = 4.0f;
    static constexpr double hissAverageSeconds = 0.001;
    static constexpr double bandLowHz = 80.0;
    static constexpr double bandHighHz = 160.0;
    static constexpr double hissHz = 2000.0;
    static constexpr double subBandHz = 150.0;
    static constexpr double subRiseSeconds = 0.002;
    static constexpr float subRiseFactor = 6.0f;
    static constexpr float subOverHiss = 2.0f;
    static constexpr double riseWindowSeconds = 0.0005;
    static constexpr double growthWindowSeconds = 0.004;
    static constexpr float growthRatio = 1.25f;
    static constexpr double holdSeconds = 0.008;
    static constexpr double releaseSeconds = 0.1;
    static constexpr double hissReleaseSeconds = 0.03;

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
    // Long enough for the growth window at 192 kHz.
    static constexpr int historyLength = 1024;

    // Direct form II transposed, in double precision: at high sample rates an 80 Hz
    // section's poles sit too close to the unit circle for floats.
    struct Biquad
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

        static Biquad lowPass (double hertz, double sampleRate) noexcept;
        static Biquad highPass (double hertz, double sampleRate) noexcept;

        double process (double x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void reset() noexcept { z1 = z2 = 0.0; }
    };

    double sampleRate = 44100.0;
    Biquad bandFloor, bandCeiling, hissFilter, subFilter;

    // A peak held for a while before it decays.
    struct HeldPeak
    {
        float level = 0.0f;
        int heldFor = 0;

        void follow (float magnitude, int holdSamples, float release) noexcept
        {
            if (magnitude >= level)
            {
                level = magnitude;
                heldFor = holdSamples;
            }
            else if (heldFor > 0)
            {
                --heldFor;
            }
            else
            {
                level *= release;
            }
        }
    };

    HeldPeak band, sub, recentSwing;
    float release = 0.0f;
    int holdSamples = 1;
    float hissLevel = 0.0f, hissRelease = 0.0f;

    // The smoothed waveform, and the hiss's mean square.
    double smoothed = 0.0, smoothing = 0.0;
    float hissPower = 0.0f, hissAveraging = 0.0f, recentSwingRelease = 0.0f;
    int recentSwingHold = 1;

    // The band's and the whole low band's held levels, the smoothed waveform and its
    // swings, of the last samples.
    std::array<float, historyLength> bandHistory {}, subHistory {}, smoothedHistory {}, swingHistory {};
    int historyIndex = 0, riseWindow = 1, growthWindow = 1, subRiseWindow = 1, onsetWindow = 1;

    float threshold = 0.063f;
    int holdOffSamples = 4410, sinceKick = 0;
};
