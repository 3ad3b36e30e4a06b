/*
 * Feeds the same noise to BandCompressor and to juce::dsp::Compressor and compares the outputs
 * sample by sample. Both are prepared once per sample rate and keep running through thirty blocks,
 * so state carried across a threshold change is compared too.
 */
#include "dsp/BandCompressor.h"

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

// Same bits as the framework's compressor, block after block, while the threshold
// moves (including amounts that leave the signal untouched) at several rates.
TEST (BandCompressor, MatchesTheFrameworkCompressorBitForBit)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const juce::dsp::ProcessSpec spec { sampleRate, 300, 2 };
        juce::dsp::Compressor<float> reference;
        reference.prepare (spec);
        BandCompressor compressor;
        compressor.prepare (spec);

        const float thresholds[] { 0.0f, -12.0f, -48.0f, 5.0f, -30.0f };

        for (int blockIndex = 0; blockIndex < 30; ++blockIndex)
        {
            // Each threshold holds for six blocks: block 13 gives 13 / 6 = 2, hence -48 dB, and
            // thirty blocks go through the list once.
            const auto threshold = thresholds[(blockIndex / 6) % 5];
            reference.setThreshold (threshold);
            reference.setRatio (3.0f);
            reference.setAttack (11.0f);
            reference.setRelease (54.0f);
            compressor.setParameters (threshold, 3.0f, 11.0f, 54.0f);

            auto expected = testsupport::makeNoise (2, 300, (unsigned) blockIndex + 40, blockIndex % 2 == 0 ? 0.9f : 0.05f);
            // Copied before the reference runs, because the AudioBlock below refers to expected
            // and the reference overwrites it in place.
            auto actual = expected;
            juce::dsp::AudioBlock<float> block (expected);
            reference.process (juce::dsp::ProcessContextReplacing<float> (block));
            compressor.process (actual.getArrayOfWritePointers(), 2, 300);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 300; ++i)
                    ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i)) << "block " << blockIndex << " sample " << i;
        }
    }
}
