/*
 * Plays a steady tone through the whole processor, block by block, and checks that the pump moves
 * its level and records its gains in the history.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
void set (BrevantAudioProcessor& processor, const juce::Identifier& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id.toString());
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (PumpInProcessor, ShapesTheAudioAndFeedsTheDisplayHistory)
{
    BrevantAudioProcessor processor;
    set (processor, Parameters::syncOnParam, 0.0f); // free running: no host transport needed
    set (processor, Parameters::depthParam, 1.0f);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto quietestBlock = 1.0f, loudestBlock = 0.0f;

    // A 1 kHz tone, well inside the mid band.
    for (int b = 0; b < 100; ++b)
    {
        // Processing overwrites the buffer, so the tone is written afresh, with b * 512 + i
        // keeping its phase continuous across blocks.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) (b * 512 + i) / 48000.0f));

        processor.processBlock (buffer, midi);

        // Block 51 starts at sample 26112, about 0.54 seconds in.
        if (b > 50) // past the depth glide
        {
            // A block holds over ten periods of the tone, so its peak follows the level.
            const auto peak = buffer.getMagnitude (0, 0, 512);
            quietestBlock = std::min (quietestBlock, peak);
            loudestBlock = std::max (loudestBlock, peak);
        }
    }

    const auto& history = processor.pumper.history;
    // The history advances by one entry per sample, not per channel or block.
    EXPECT_EQ (history.writeIndex, 100 * 512 % GainHistory::ringSize);
    EXPECT_LT (*std::min_element (history.ring.begin(), history.ring.end()), 0.2f);
    EXPECT_LT (quietestBlock, 0.5f * loudestBlock);
}
