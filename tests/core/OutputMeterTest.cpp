#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
std::unique_ptr<BrevantAudioProcessor> makePreparedProcessor (double sampleRate, int blockSize, int numChannels = 2)
{
    auto processor = std::make_unique<BrevantAudioProcessor>();
    setChannelLayout (*processor, numChannels);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

float decibels (float level) { return juce::Decibels::gainToDecibels (level, -200.0f); }

// A steady sine at -14 dBFS with the pump at depth 0: the output is the input, the
// crossover's all-pass aside, so its peak level is known.
constexpr float sineDecibels = -14.0f;

std::unique_ptr<BrevantAudioProcessor> playSine (float gainDecibels, int numChannels = 2)
{
    auto processor = makePreparedProcessor (48000.0, 256, numChannels);
    setParameter (*processor, Parameters::depthParam, 0.0f);
    setParameter (*processor, Parameters::gainParam, gainDecibels);
    auto buffer = makeSine (numChannels, 48000, 48000.0, 1000.0, juce::Decibels::decibelsToGain (sineDecibels));
    processInBlocks (*processor, buffer, 256);

    // The peak of the steady state, not of the crossover settling at the start.
    processor->outLevelL.peak = 0.0f;
    processor->outLevelR.peak = 0.0f;
    auto more = makeSine (numChannels, 24000, 48000.0, 1000.0, juce::Decibels::decibelsToGain (sineDecibels));
    processInBlocks (*processor, more, 256);
    return processor;
}
} // namespace

TEST (OutputMeter, ReadsThePeakLevelAfterTheGainInDecibels)
{
    for (const auto gain : { 0.0f, 6.0f, -12.0f })
    {
        SCOPED_TRACE (gain);
        const auto processor = playSine (gain);
        EXPECT_NEAR (decibels (processor->outLevelL.second.load()), sineDecibels + gain, 0.3f);
        EXPECT_NEAR (decibels (processor->outLevelR.second.load()), sineDecibels + gain, 0.3f);
        EXPECT_NEAR (decibels (processor->outLevelL.peak.load()), sineDecibels + gain, 0.3f);
    }
}

TEST (OutputMeter, PeakIsHeldUntilTheMeterTakesIt)
{
    auto processor = makePreparedProcessor (48000.0, 256);
    setParameter (*processor, Parameters::depthParam, 0.0f);

    // A short loud burst, then a long quiet stretch: the envelope falls, the peak stays.
    auto buffer = makeSine (2, 48000, 48000.0, 1000.0, 1.5f);
    buffer.applyGain (1, 0, 48000, 1.0f / 3.0f);
    buffer.clear (960, 48000 - 960);
    processInBlocks (*processor, buffer, 256);

    EXPECT_LT (processor->outLevelL.second.load(), 0.01f);
    EXPECT_GT (processor->outLevelL.peak.load(), 1.0f);
    EXPECT_GT (processor->outLevelR.peak.load(), 0.3f);
    EXPECT_LT (processor->outLevelR.peak.load(), 1.0f);

    // The meter took it: the next quiet block leaves it at its quiet level.
    processor->outLevelL.peak.store (0.0f);
    juce::AudioBuffer<float> quiet (2, 256);
    quiet.clear();
    processInBlocks (*processor, quiet, 256);
    EXPECT_LT (processor->outLevelL.peak.load(), 0.01f);
}

// A host may hand a mono instance a buffer with a second channel it has not cleared;
// only the first channel is processed, and the meter reads that one.
TEST (OutputMeter, MonoInstanceHandedTwoChannelsMetersTheProcessedOne)
{
    auto processor = makePreparedProcessor (48000.0, 256, 1);
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 1);
    setParameter (*processor, Parameters::depthParam, 0.0f);
    setParameter (*processor, Parameters::gainParam, -12.0f);

    auto buffer = makeSine (2, 48000, 48000.0, 1000.0, 0.5f);
    buffer.applyGain (1, 0, buffer.getNumSamples(), 1.8f); // loud and untouched
    processInBlocks (*processor, buffer, 256);

    const auto expected = 0.5f * juce::Decibels::decibelsToGain (-12.0f);
    EXPECT_NEAR (processor->outLevelL.second.load(), expected, expected * 0.05f);
    EXPECT_NEAR (processor->outLevelR.second.load(), expected, expected * 0.05f);
    EXPECT_NEAR (processor->outLevelR.peak.load(), expected, expected * 0.05f);
}

// With the power off what is heard is the input: the display's history shows unity.
TEST (OutputMeter, PowerOffWritesUnityIntoTheGainHistory)
{
    auto processor = makePreparedProcessor (48000.0, 512);
    setParameter (*processor, Parameters::syncOnParam, 0.0f); // free-running: no host transport needed
    setParameter (*processor, Parameters::depthParam, 1.0f);
    auto pumped = makeSine (2, 48000, 48000.0);
    processInBlocks (*processor, pumped, 512);

    auto& history = processor->pumper.history;
    ASSERT_LT (*std::min_element (history.ring.begin(), history.ring.end()), 0.5f);

    setParameter (*processor, Parameters::onParam, 0.0f);
    const auto writtenBefore = history.numWritten;
    auto passed = makeSine (2, GainHistory::ringSize + 1000, 48000.0);
    processInBlocks (*processor, passed, 512);

    EXPECT_EQ (history.numWritten - writtenBefore, GainHistory::ringSize + 1000);
    EXPECT_EQ (std::count (history.ring.begin(), history.ring.end(), 1.0f), GainHistory::ringSize);
}
