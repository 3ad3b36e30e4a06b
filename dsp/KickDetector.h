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
        // A copy the compiler may keep in registers through the block: the members could,
        // for all it knows, share memory with the samples.
        auto now = state;

        for (int i = 0; i < numSamples; ++i)
        {
            auto sum = 0.0f;

            for (int channel = 0; channel < numChannels; ++channel)
                sum += channels[channel][i];

            if (stepWith (now, sum * scale))
                onKick (i);
        }

        state = now;
    }

    // One sample; true when it is a kick.
    bool step (float sample) noexcept { return stepWith (state, sample); }

private:
    // Long enough for the growth window at 192 kHz; a power of two.
    static constexpr int historyLength = 1024;
    static_assert ((historyLength & (historyLength - 1)) == 0);

    // A Butterworth section's coefficients.
    struct Biquad
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

        static Biquad lowPass (double hertz, double sampleRate) noexcept;
        static Biquad highPass (double hertz, double sampleRate) noexcept;
    };

    // The four sections side by side, a lane each, in two pairs the baseline's registers
    // hold: the hiss's high-pass and the band's floor (high-pass); the band's ceiling
    // (low-pass) and the whole low band's low-pass. The ceiling takes what the floor gave
    // the sample before, so the band comes out a sample late (a fiftieth of a
    // millisecond at 48 kHz) and all four step at once.
    using Pair = double __attribute__ ((vector_size (16)));

    struct SectionPair
    {
        Pair b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, z1 {}, z2 {};

        void design (const Biquad& first, const Biquad& second) noexcept
        {
            b0 = Pair { first.b0, second.b0 };
            b1 = Pair { first.b1, second.b1 };
            b2 = Pair { first.b2, second.b2 };
            a1 = Pair { first.a1, second.a1 };
            a2 = Pair { first.a2, second.a2 };
        }

        // Direct form II transposed, in double precision: at high sample rates an 80 Hz
        // section's poles sit too close to the unit circle for floats.
        Pair process (Pair in) noexcept
        {
            const auto y = b0 * in + z1;
            z1 = b1 * in - a1 * y + z2;
            z2 = b2 * in - a2 * y;
            return y;
        }

        void reset() noexcept { z1 = z2 = Pair {}; }
    };

    struct Sections
    {
        SectionPair hissAndFloor, ceilingAndSub;
        double floorOutput = 0.0;

        void reset() noexcept
        {
            hissAndFloor.reset();
            ceilingAndSub.reset();
            floorOutput = 0.0;
        }
    };

    // A peak held for a while before it decays.
    struct HeldPeak
    {
        float level = 0.0f;
        int heldFor = 0;

        // Without branches: a peak's rises and falls follow the signal, which no branch
        // predictor foresees.
        void follow (float magnitude, int holdLength, float decay) noexcept
        {
            const auto rising = magnitude >= level;
            const auto holding = heldFor > 0;
            level = rising ? magnitude : (holding ? level : level * decay);
            heldFor = rising ? holdLength : (holding ? heldFor - 1 : heldFor);
        }
    };

    // Everything a sample moves on.
    struct State
    {
        Sections sections;
        HeldPeak band, sub, recentSwing;
        float hissLevel = 0.0f;
        float hissPower = 0.0f; // the hiss's mean square
        double smoothed = 0.0;  // the smoothed waveform
        int historyIndex = 0, sinceKick = 0;
    };

    inline bool stepWith (State& s, float sample) noexcept;

    double sampleRate = 44100.0;
    State state;
    float release = 0.0f;
    int holdSamples = 1;
    float hissRelease = 0.0f;
    double smoothing = 0.0;
    float hissAveraging = 0.0f, recentSwingRelease = 0.0f;
    int recentSwingHold = 1;

    // The band's and the whole low band's held levels, the smoothed waveform and its
    // swings, of the last samples.
    std::array<float, historyLength> bandHistory {}, subHistory {}, smoothedHistory {}, swingHistory {};
    int riseWindow = 1, growthWindow = 1, subRiseWindow = 1, onsetWindow = 1;

    float threshold = 0.063f;
    int holdOffSamples = 4410;
};

inline bool KickDetector::stepWith (State& s, float sample) noexcept
{
    if (! std::isfinite (sample))
        sample = 0.0f;

    const auto hissAndFloor = s.sections.hissAndFloor.process (Pair { (double) sample, (double) sample });
    const auto ceilingAndSub = s.sections.ceilingAndSub.process (Pair { s.sections.floorOutput, (double) sample });
    s.sections.floorOutput = hissAndFloor[1];
    const auto highs = (float) hissAndFloor[0];
    const auto hiss = std::abs (highs);
    s.hissLevel = hiss > s.hissLevel ? hiss : s.hissLevel * hissRelease;
    s.hissPower += hissAveraging * (highs * highs - s.hissPower);
    s.smoothed += smoothing * ((double) sample - s.smoothed);
    s.band.follow ((float) std::abs (ceilingAndSub[0]), holdSamples, release);
    s.sub.follow ((float) std::abs (ceilingAndSub[1]), holdSamples, release);

    // historyLength is a power of two: a mask wraps the index.
    const auto ago = [index = (unsigned) s.historyIndex] (const auto& history, int samples) {
        return history[(index - (unsigned) samples) & (unsigned) (historyLength - 1)];
    };
    const auto now = (float) s.smoothed;
    const auto swing = std::abs (now - ago (smoothedHistory, onsetWindow));
    s.recentSwing.follow (ago (swingHistory, onsetWindow), recentSwingHold, recentSwingRelease);

    bandHistory[(size_t) s.historyIndex] = s.band.level;
    subHistory[(size_t) s.historyIndex] = s.sub.level;
    smoothedHistory[(size_t) s.historyIndex] = now;
    swingHistory[(size_t) s.historyIndex] = swing;
    s.historyIndex = (s.historyIndex + 1) & (historyLength - 1);

    if (s.sinceKick < holdOffSamples)
        ++s.sinceKick;

    // Each way a kick shows begins with something rising past the threshold; mostly
    // nothing does, and the other tests are left out (a branch that is rarely taken is
    // rarely mispredicted). The rest are worked out together, none skipped.
    const auto rise = s.band.level - ago (bandHistory, riseWindow);

    if (s.sinceKick < holdOffSamples
        || ! (swing > onsetSwingOverThreshold * threshold || rise > threshold || s.sub.level > subRiseFactor * threshold))
        return false;

    const auto all = [] (auto... tests) { return ((int) tests & ...) != 0; };
    const auto onset = all (swing > onsetSwingOverThreshold * threshold, swing > onsetSwingOverRecent * s.recentSwing.level,
                            swing * swing > onsetSwingOverHiss * onsetSwingOverHiss * s.hissPower, swing > s.hissLevel,
                            std::abs (now) > 0.5f * swing);
    const auto burst = all (rise > threshold, s.band.level > growthRatio * ago (bandHistory, growthWindow), s.band.level > s.hissLevel);
    const auto subKick = all (s.sub.level > subRiseFactor * threshold, ago (subHistory, subRiseWindow) < threshold, s.sub.level > subOverHiss * s.hissLevel);

    if (((int) onset | (int) burst | (int) subKick) != 0)
    {
        s.sinceKick = 0;
        return true;
    }

    return false;
}
