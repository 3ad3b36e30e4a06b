/*
 * Drives a cross-fade between an on path and an off path with known signals and checks the result
 * sample by sample. Most tests feed ones against zeros through a shared helper, so the output is
 * the fade's weight itself. The object keeps its position between calls: prepare comes first,
 * setOn picks a direction, and successive blend calls continue from where the last one stopped.
 */
#include "dsp/SwitchFade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Runs the fade over `numSamples` with the on path at 1 and the off path at 0 in both
// channels, so the output is the on path's weight at every sample.
std::vector<float> weights (SwitchFade& fade, int numSamples)
{
    // blend writes its result into the on channels, so each needs a buffer of its own; the off
    // channels are only read and can share one.
    std::vector<float> on ((size_t) numSamples, 1.0f), off ((size_t) numSamples, 0.0f), right = on;
    float* onChannels[] { on.data(), right.data() };
    const float* offChannels[] { off.data(), off.data() };
    fade.blend (onChannels, offChannels, 2, numSamples);
    EXPECT_EQ (std::memcmp (on.data(), right.data(), on.size() * sizeof (float)), 0) << "channels apart";
    return on;
}

// Samples until the weight first reaches `value` from the start of `w`.
int samplesUntil (const std::vector<float>& w, float value)
{
    // The comparison is exact and the result is a count, so a weight first met at index 479 gives
    // 480, the ramp length at 48 kHz.
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] == value)
            return (int) i + 1;
    return -1;
}
} // namespace

TEST (SwitchFade, RampsOverTenMillisecondsAtEveryRateWithoutAStep)
{
    for (const auto sampleRate : { 8000.0, 44100.0, 48000.0, 96000.0, 384000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const auto rampLength = (int) std::lround (0.01 * sampleRate);
        SwitchFade fade;
        fade.prepare (sampleRate);
        ASSERT_TRUE (fade.isFullyOn());

        fade.setOn (false);
        const auto down = weights (fade, 2 * rampLength);
        EXPECT_EQ (samplesUntil (down, 0.0f), rampLength);
        EXPECT_TRUE (fade.isFullyOff() && fade.isSteady());

        fade.setOn (true);
        const auto up = weights (fade, 2 * rampLength);
        EXPECT_EQ (samplesUntil (up, 1.0f), rampLength);
        EXPECT_TRUE (fade.isFullyOn() && fade.isSteady());

        // Monotonic, and no step between samples larger than the raised cosine's steepest.
        const auto largestStep = (float) (M_PI / 2.0 / rampLength) * 1.001f;
        // A raised cosine over N samples moves at most pi / (2N) per sample, about 0.0033 for N =
        // 480. Starting from 0, where the fade down ended, puts the first step under the same
        // limit.
        float previous = 0.0f;
        for (const auto w : up)
        {
            EXPECT_GE (w, previous);
            EXPECT_LE (w - previous, largestStep);
            previous = w;
        }
    }
}

TEST (SwitchFade, TurnsRoundWhereItStands)
{
    SwitchFade fade;
    fade.prepare (48000.0);
    fade.setOn (false);
    const auto down = weights (fade, 100);
    fade.setOn (true);
    const auto up = weights (fade, 100);

    // Back up the same way it came down, from where it was.
    EXPECT_EQ (up.front(), down[98]);
    // Turning round gives up[i] == down[98 - i]: 99 samples retrace the way down and the hundredth
    // is back at 1.
    EXPECT_EQ (up[98], down.front());
    EXPECT_EQ (up.back(), 1.0f);
}

TEST (SwitchFade, SteadyEndsAreThePathsToTheBit)
{
    const std::vector<float> onSamples { 0.1f, -0.3f, 1.0e-40f, 0.7f }, offSamples { 0.9f, std::numeric_limits<float>::quiet_NaN(), -2.0f, 1.0e-38f };

    SwitchFade fade;
    fade.prepare (48000.0);

    auto on = onSamples;
    float* onChannels[] { on.data() };
    const float* offChannels[] { offSamples.data() };
    fade.blend (onChannels, offChannels, 1, 4);
    EXPECT_EQ (std::memcmp (on.data(), onSamples.data(), 4 * sizeof (float)), 0);

    // Four samples are far shorter than a ramp, so matching the off path at once shows that reset
    // jumps to its end without fading.
    fade.reset (false);
    fade.blend (onChannels, offChannels, 1, 4);
    EXPECT_EQ (std::memcmp (on.data(), offSamples.data(), 4 * sizeof (float)), 0); // NaN included
}

TEST (SwitchFade, NonFiniteOffSamplesCountAsSilenceOnTheRamp)
{
    SwitchFade fade;
    fade.prepare (48000.0);
    fade.setOn (false);

    // 64 samples lie well inside the 480-sample ramp, so both paths are being mixed throughout.
    std::vector<float> on (64, 0.5f), off (64, std::numeric_limits<float>::infinity());
    off[3] = std::numeric_limits<float>::quiet_NaN();
    float* onChannels[] { on.data() };
    const float* offChannels[] { off.data() };
    fade.blend (onChannels, offChannels, 1, 64);

    for (const auto sample : on)
    {
        EXPECT_TRUE (std::isfinite (sample));
        EXPECT_LE (std::abs (sample), 0.5f);
    }
}

TEST (SwitchFade, UnusableSampleRatesStillSwitch)
{
    for (const auto sampleRate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        SCOPED_TRACE (sampleRate);
        SwitchFade fade;
        fade.prepare (sampleRate);
        fade.setOn (false);
        // At 1.0e12 Hz ten milliseconds would be 1.0e10 samples; the fade must end within these
        // 2097152, so its length has to be bounded.
        weights (fade, 1 << 21);
        EXPECT_TRUE (fade.isFullyOff());
    }
}
