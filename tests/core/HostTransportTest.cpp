#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;
using Info = juce::AudioPlayHead::PositionInfo;

TEST (HostTransport, DefaultsUntilTheHostHasSpoken)
{
    HostTransport transport;
    transport.prepare (48000.0);

    for (int block = 0; block < 3; ++block)
    {
        const auto now = transport.update (juce::nullopt, 512);
        EXPECT_EQ (now.bpm, 120.0);
        EXPECT_EQ (now.ppqPosition, 0.0);
        EXPECT_FALSE (now.isPlaying);
    }
}

TEST (HostTransport, CarriesTheLastTransportForwardThroughSilentBlocks)
{
    HostTransport transport;
    transport.prepare (48000.0);

    auto now = transport.update (ScriptedPlayHead::playingAt (90.0, 8.0), 480);
    EXPECT_EQ (now.ppqPosition, 8.0);

    // 480 samples at 48 kHz and 90 bpm are 0.015 beats.
    now = transport.update (juce::nullopt, 480);
    EXPECT_TRUE (now.isPlaying);
    EXPECT_EQ (now.bpm, 90.0);
    EXPECT_NEAR (now.ppqPosition, 8.015, 1e-12);

    now = transport.update (juce::nullopt, 960); // the advance uses the previous block's length
    EXPECT_NEAR (now.ppqPosition, 8.030, 1e-12);

    now = transport.update (juce::nullopt, 64);
    EXPECT_NEAR (now.ppqPosition, 8.060, 1e-12);

    // A new report wins over the carried position.
    now = transport.update (ScriptedPlayHead::playingAt (140.0, 2.0), 64);
    EXPECT_EQ (now.ppqPosition, 2.0);
    EXPECT_EQ (now.bpm, 140.0);
}

TEST (HostTransport, StoppedTransportIsNotAdvanced)
{
    HostTransport transport;
    transport.prepare (44100.0);
    transport.update (ScriptedPlayHead::playingAt (120.0, 4.0, false), 512);

    const auto now = transport.update (juce::nullopt, 512);
    EXPECT_FALSE (now.isPlaying);
    EXPECT_EQ (now.ppqPosition, 4.0);
}

TEST (HostTransport, PositionWithoutTempoKeepsTheLastTempo)
{
    HostTransport transport;
    transport.prepare (48000.0);
    transport.update (ScriptedPlayHead::playingAt (100.0, 0.0), 512);

    Info withoutTempo;
    withoutTempo.setPpqPosition (1.0);
    withoutTempo.setIsPlaying (true);
    const auto now = transport.update (withoutTempo, 512);
    EXPECT_EQ (now.bpm, 100.0);
    EXPECT_EQ (now.ppqPosition, 1.0);
}

// A host that reports its transport only every fourth block must pump exactly like
// one that reports it every block.
TEST (HostTransport, SparseReportsPumpLikeReportsInEveryBlock)
{
    constexpr double sampleRate = 48000.0, bpm = 128.0;
    constexpr int blockSize = 256;

    auto render = [&] (int reportEvery) {
        BrevantAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        setParameter (processor, Parameters::syncOnParam, 1.0f);
        setParameter (processor, Parameters::depthParam, 1.0f);
        setParameter (processor, Parameters::timeParamSync, 3.0f);

        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);
        auto buffer = makeSine (2, (int) sampleRate * 2, sampleRate);

        int block = 0;
        processInBlocks (processor, buffer, blockSize, [&] (int start) {
            const auto ppq = 3.0 + start * bpm / (60.0 * sampleRate);
            playHead.next = (block++ % reportEvery == 0) ? juce::Optional<Info> (ScriptedPlayHead::playingAt (bpm, ppq)) : juce::nullopt;
        });
        processor.setPlayHead (nullptr);
        return buffer;
    };

    const auto everyBlock = render (1);
    const auto everyFourth = render (4);

    float largestDifference = 0.0f;
    for (int i = 0; i < everyBlock.getNumSamples(); ++i)
        largestDifference = std::max (largestDifference, std::abs (everyBlock.getSample (0, i) - everyFourth.getSample (0, i)));

    EXPECT_LT (largestDifference, 1.0e-3f);

    // And it does pump all the way through: every beat (22500 samples) has a stretch
    // where the sine nearly vanishes, which a stalled, stopped-looking pump never has.
    const auto beat = (int) (sampleRate * 60.0 / bpm);
    for (int start = beat; start + beat <= everyFourth.getNumSamples(); start += beat)
    {
        float quietest = 1.0f;
        for (int chunk = start; chunk + 480 <= start + beat; chunk += 480)
            quietest = std::min (quietest, everyFourth.getMagnitude (0, chunk, 480));
        EXPECT_LT (quietest, 0.1f) << "beat starting at " << start;
    }
}

// The transport is followed while the plug-in is switched off, so a host that reported
// it once finds the pump on the beat when it is switched back on.
TEST (HostTransport, SwitchedOffBlocksStillAdvanceTheCarriedPosition)
{
    constexpr double sampleRate = 48000.0;
    // Off from block 100 (after the depth's half-second glide from zero) to block 200.
    constexpr int blockSize = 256, blocks = 240;

    auto render = [&] (bool switchOffForAWhile) {
        BrevantAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        setParameter (processor, Parameters::depthParam, 1.0f);
        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);

        auto buffer = makeSine (2, blockSize * blocks, sampleRate);

        processInBlocks (processor, buffer, blockSize, [&] (int start) {
            const auto block = start / blockSize;
            playHead.next = block == 0 ? juce::Optional<Info> (ScriptedPlayHead::playingAt (120.0, 0.0)) : juce::nullopt;
            if (switchOffForAWhile)
                setParameter (processor, Parameters::onParam, (block >= 100 && block < 200) ? 0.0f : 1.0f);
        });
        processor.setPlayHead (nullptr);
        return buffer;
    };

    const auto continuous = render (false);
    const auto interrupted = render (true);

    // Compare the last twenty blocks, well after the pump came back.
    float largestDifference = 0.0f;
    for (int i = blockSize * 220; i < blockSize * blocks; ++i)
        largestDifference = std::max (largestDifference, std::abs (continuous.getSample (0, i) - interrupted.getSample (0, i)));

    EXPECT_LT (largestDifference, 1.0e-3f);
}
