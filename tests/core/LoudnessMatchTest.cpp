#include "dsp/LoudnessMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Pink noise (Paul Kellet's filter on white noise).
struct PinkNoise
{
    std::mt19937 random;
    std::uniform_real_distribution<float> white { -1.0f, 1.0f };
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

    explicit PinkNoise (unsigned seed) : random (seed) {}

    float next()
    {
        const auto w = white (random);
        b0 = 0.99886f * b0 + w * 0.0555179f;
        b1 = 0.99332f * b1 + w * 0.0750759f;
        b2 = 0.96900f * b2 + w * 0.1538520f;
        b3 = 0.86650f * b3 + w * 0.3104856f;
        b4 = 0.55000f * b4 + w * 0.5329522f;
        b5 = -0.7616f * b5 - w * 0.0168980f;
        const auto pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f;
        b6 = w * 0.115926f;
        return pink * 0.1f;
    }
};

struct Run
{
    std::vector<float> gainDecibels; // at the end of each block
    float lastGain = 0.0f;
};

// Feeds `seconds` of stereo pink noise as the reference and the same noise times
// `processedGain (sample index)` as the signal to match; returns the gain after each block.
// `referenceGain` scales both signals (a pause in the music, say).
Run run (LoudnessMatch& match, double seconds, const std::function<float (long)>& processedGain,
         const std::function<float (long)>& referenceGain = [] (long) { return 1.0f; })
{
    PinkNoise left (1), right (101);
    std::vector<float> referenceL (blockSize), referenceR (blockSize), processedL (blockSize), processedR (blockSize);
    Run result;
    long sample = 0;

    for (int block = 0; block < (int) (seconds * sampleRate / blockSize); ++block)
    {
        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            referenceL[(size_t) i] = left.next() * referenceGain (sample);
            referenceR[(size_t) i] = right.next() * referenceGain (sample);
            processedL[(size_t) i] = referenceL[(size_t) i] * processedGain (sample);
            processedR[(size_t) i] = referenceR[(size_t) i] * processedGain (sample);
        }

        const float* reference[] { referenceL.data(), referenceR.data() };
        float* processed[] { processedL.data(), processedR.data() };
        match.measureReference (reference, 2, blockSize);
        match.process (processed, 2, blockSize);
        result.gainDecibels.push_back (match.getGainDecibels());
    }

    result.lastGain = match.getGainDecibels();
    return result;
}

float gainAt (const Run& r, double seconds)
{
    return r.gainDecibels[(size_t) (seconds * sampleRate / blockSize) - 1];
}

LoudnessMatch prepared()
{
    LoudnessMatch match;
    match.prepare (sampleRate, blockSize, 2);
    return match;
}
} // namespace

// A steady loss of level is made up in full, within the range; beyond it, to its limit.
TEST (LoudnessMatch, MakesUpASteadyLossWithinTwelveDecibels)
{
    struct Case
    {
        float lossDecibels, expectedGain;
    };
    const Case cases[] { { -6.0f, 6.0f }, { 3.0f, -3.0f }, { -11.0f, 11.0f }, { -20.0f, 12.0f }, { 20.0f, -12.0f }, { 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lossDecibels);
        auto match = prepared();
        match.setOn (true);
        const auto linear = std::pow (10.0f, c.lossDecibels / 20.0f);
        const auto result = run (match, 4.0, [linear] (long) { return linear; });
        EXPECT_NEAR (gainAt (result, 3.0), c.expectedGain, 0.5f);
        EXPECT_NEAR (result.lastGain, c.expectedGain, 0.1f);
    }
}

// A 10 dB dip four times a second: the make-up settles within 0.5 dB by 3 s and then
// stays put, instead of following the dips.
TEST (LoudnessMatch, DoesNotFollowAPump)
{
    const auto period = (long) (sampleRate / 4.0);
    const auto dip = [period] (long sample) {
        const auto phase = (float) (sample % period) / (float) period;
        return std::pow (10.0f, -10.0f * (1.0f - phase) * (1.0f - phase) / 20.0f); // down 10 dB, back over the cycle
    };

    // The loss the pump causes, measured plainly: power of the gain over a cycle.
    double power = 0.0;
    for (long i = 0; i < period; ++i)
        power += dip (i) * dip (i);
    const auto expected = (float) (-10.0 * std::log10 (power / (double) period));

    auto match = prepared();
    match.setOn (true);
    const auto result = run (match, 8.0, dip);
    EXPECT_NEAR (gainAt (result, 3.0), expected, 0.5f);

    const auto first = result.gainDecibels.begin() + (long) (3.0 * sampleRate / blockSize);
    const auto [lowest, highest] = std::minmax_element (first, result.gainDecibels.end());
    EXPECT_LT (*highest - *lowest, 0.5f) << "expected " << expected;
    std::printf ("[ figures  ] make-up for a 10 dB pump at 4 Hz: %.2f dB expected, %.2f dB at 3 s, %.3f dB peak to peak from 3 s to 8 s\n",
                 expected, gainAt (result, 3.0), *highest - *lowest);
}

// A pause in the music holds the gain, so that the make-up is right when it starts again.
TEST (LoudnessMatch, SilenceHoldsTheGain)
{
    auto match = prepared();
    match.setOn (true);
    run (match, 4.0, [] (long) { return 0.5f; });
    const auto before = match.getGainDecibels();
    ASSERT_NEAR (before, 6.02f, 0.1f);

    // Silence through the whole window and beyond, then the signal again.
    const auto silentUntil = (long) (5.0 * sampleRate);
    const auto result = run (match, 6.0, [] (long) { return 0.5f; }, [silentUntil] (long sample) { return sample < silentUntil ? 0.0f : 1.0f; });
    const auto [lowest, highest] = std::minmax_element (result.gainDecibels.begin(), result.gainDecibels.end());
    EXPECT_NEAR (*lowest, before, 0.05f);
    EXPECT_NEAR (*highest, before, 0.05f);
}

// Switched off, the gain glides back to unity and the signal is then left to the bit;
// garbage in either signal leaves the gain finite.
TEST (LoudnessMatch, OffGlidesBackAndThenLeavesTheSignalAlone)
{
    auto match = prepared();
    EXPECT_TRUE (match.isResting());
    match.setOn (true);
    run (match, 4.0, [] (long sample) { return sample % 1000 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f; });
    EXPECT_TRUE (std::isfinite (match.getGainDecibels()));
    EXPECT_GT (match.getGainDecibels(), 5.0f);

    match.setOn (false);
    const auto afterOff = run (match, 8.0, [] (long) { return 0.5f; });
    // No step: a glide with a half-second time constant, not a jump.
    EXPECT_GT (afterOff.gainDecibels.front(), 5.0f);
    EXPECT_TRUE (match.isResting());
    EXPECT_EQ (match.getGainDecibels(), 0.0f);

    std::vector<float> samples { 0.25f, -1.0f, 1.0e-40f }, copy = samples;
    float* channels[] { samples.data() };
    const float* reference[] { samples.data() };
    match.measureReference (reference, 1, 3);
    match.process (channels, 1, 3);
    EXPECT_EQ (std::memcmp (samples.data(), copy.data(), 3 * sizeof (float)), 0);
}
