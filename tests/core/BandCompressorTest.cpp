#include "dsp/BandCompressor.h"

#include "ProcessorTestSupport.h"
#include "support/BaselineVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Within a ten-thousandth of a decibel of the framework's compressor, sample by sample,
// block after block, while the threshold moves (including amounts that leave the signal
// untouched, and ones the loud blocks exceed by 50 dB) at several rates; every third
// block also notes the lowest gains for the display, which must not change the output
// and must be the gains applied. The eight-lane gains (where the CPU has AVX2) and the
// four-lane ones give the same numbers.
TEST (BandCompressor, MatchesTheFrameworkCompressorWithinATenThousandthOfADecibel)
{
    const auto tolerance = juce::Decibels::decibelsToGain (0.0001) - 1.0;

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const juce::dsp::ProcessSpec spec { sampleRate, 300, 2 };
        juce::dsp::Compressor<float> reference;
        reference.prepare (spec);
        BandCompressor compressor, narrow;
        compressor.prepare (spec);
        narrow.prepare (spec);

        const float thresholds[] { 0.0f, -12.0f, -48.0f, 5.0f, -30.0f };

        for (int blockIndex = 0; blockIndex < 30; ++blockIndex)
        {
            const auto threshold = thresholds[(blockIndex / 6) % 5];
            reference.setThreshold (threshold);
            reference.setRatio (3.0f);
            reference.setAttack (11.0f);
            reference.setRelease (54.0f);
            compressor.setParameters (threshold, 3.0f, 11.0f, 54.0f);
            narrow.setParameters (threshold, 3.0f, 11.0f, 54.0f);

            auto expected = testsupport::makeNoise (2, 300, (unsigned) blockIndex + 40, blockIndex % 2 == 0 ? 0.9f : 0.05f);
            const auto input = expected;
            auto actual = expected;
            juce::dsp::AudioBlock<float> block (expected);
            reference.process (juce::dsp::ProcessContextReplacing<float> (block));
            const auto notingGains = blockIndex % 3 == 0;
            std::vector<float> lowestGains (300, 1.0f);
            compressor.process (actual.getArrayOfWritePointers(), 2, 300, notingGains ? lowestGains.data() : nullptr);
            auto fourLanes = input;
            {
                const testsupport::BaselineVectorsOnly baseline;
                narrow.process (fourLanes.getArrayOfWritePointers(), 2, 300);
            }

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int i = 0; i < 300; ++i)
                {
                    ASSERT_LE (std::abs ((double) actual.getSample (channel, i) - (double) expected.getSample (channel, i)),
                               tolerance * std::abs ((double) expected.getSample (channel, i)))
                        << "block " << blockIndex << " sample " << i;
                    ASSERT_EQ (fourLanes.getSample (channel, i), actual.getSample (channel, i)) << "four lanes, block " << blockIndex << " sample " << i;
                }
            }

            for (int i = 0; notingGains && i < 300; ++i)
            {
                auto lowest = 1.0f;

                for (int channel = 0; channel < 2; ++channel)
                    if (input.getSample (channel, i) != 0.0f)
                        lowest = std::min (lowest, actual.getSample (channel, i) / input.getSample (channel, i));

                ASSERT_NEAR (lowestGains[(size_t) i], lowest, 1.0e-6f) << "block " << blockIndex << " sample " << i;
            }
        }
    }
}
