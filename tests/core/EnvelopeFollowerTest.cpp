#include "dsp/EnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

// The meter's block form steps once per stride: it reads within a few hundredths of a
// decibel of the per-sample envelope, also while it falls from a click towards a quieter
// signal that goes on, and its block peaks are the exact largest magnitudes, non-finite
// samples counting as silence.
TEST (EnvelopeFollower, BlockFormReadsAsThePerSampleEnvelope)
{
    constexpr double sampleRate = 48000.0;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // Bursts of a sine over silence, a lone click mid-stride, and values that must count as silence.
    std::vector<float> left, right;

    for (int i = 0; i < 48000; ++i)
    {
        const auto burst = (i / 4000) % 2 == 0 ? 1.0f : 0.0f;
        left.push_back (burst * 0.8f * std::sin (0.05f * (float) i));
        right.push_back (i % 5003 == 3 ? -0.9f : 0.1f * std::sin (0.3f * (float) i));
    }

    left[1000] = nan;
    right[2001] = infinity;
    left[30005] = -infinity;

    auto largestDecibels = 0.0;

    for (const auto blockSize : { 64, 61, 7, 1 })
    {
        EnvelopeFollower blockLeft, blockRight, sampleLeft, sampleRight;

        for (auto* follower : { &blockLeft, &blockRight, &sampleLeft, &sampleRight })
            follower->prepare (sampleRate);

        for (int start = 0; start + blockSize <= (int) left.size(); start += blockSize)
        {
            float peaks[2];
            EnvelopeFollower::follow ({ &blockLeft, &blockRight }, { left.data() + start, right.data() + start }, blockSize, peaks);

            float expectedPeaks[2] { 0.0f, 0.0f };

            for (int i = start; i < start + blockSize; ++i)
            {
                sampleLeft.step (left[(size_t) i]);
                sampleRight.step (right[(size_t) i]);
                expectedPeaks[0] = std::max (expectedPeaks[0], EnvelopeFollower::magnitudeOf (left[(size_t) i]));
                expectedPeaks[1] = std::max (expectedPeaks[1], EnvelopeFollower::magnitudeOf (right[(size_t) i]));
            }

            ASSERT_EQ (peaks[0], expectedPeaks[0]) << "block " << blockSize << " at " << start;
            ASSERT_EQ (peaks[1], expectedPeaks[1]) << "block " << blockSize << " at " << start;

            const std::pair<const EnvelopeFollower*, const EnvelopeFollower*> pairs[] { { &blockLeft, &sampleLeft }, { &blockRight, &sampleRight } };

            for (const auto& [block, sample] : pairs)
            {
                ASSERT_TRUE (std::isfinite (block->envelope));

                if (sample->envelope > 1.0e-4f)
                    largestDecibels = std::max (largestDecibels, std::abs (20.0 * std::log10 ((double) block->envelope / (double) sample->envelope)));
            }
        }
    }

    std::cout << "[ figures  ] meter envelope: within " << largestDecibels << " dB of the per-sample one\n";
    EXPECT_LT (largestDecibels, 0.05);
}
