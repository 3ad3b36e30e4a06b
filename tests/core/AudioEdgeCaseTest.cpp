// What hosts and signals throw at the audio path: garbage samples, unusual call orders,
// blocks of any size, parameters jumping between their limits.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

bool isFinite (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

bool meterIsFinite (const BrevantAudioProcessor& processor)
{
    return std::isfinite (processor.outLevelL.second.load()) && std::isfinite (processor.outLevelR.second.load());
}

void moveCrossoversAndCompress (BrevantAudioProcessor& processor)
{
    setParameter (processor, Parameters::compswParam, 1.0f);
    setParameter (processor, Parameters::compParam, 24.0f);
    setParameter (processor, Parameters::lowMidParam, 200.0f);
    setParameter (processor, Parameters::midHighParam, 2000.0f);
}
} // namespace

// Garbage may come out while garbage goes in, but the block after it has stopped is
// finite, the meter never shows NaN, and within two seconds the output is again what a
// processor that never saw the garbage puts out.
TEST (AudioEdgeCases, RecoversFromGarbageInput)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    constexpr auto largest = std::numeric_limits<float>::max();

    struct Case
    {
        const char* name;
        float value;
    };
    const Case cases[] {
        { "NaN", nan },
        { "+infinity", infinity },
        { "-infinity", -infinity },
        { "largest float", largest },
        { "-largest float", -largest },
        { "1e30", 1.0e30f },
        { "denormal", 1.0e-40f },
    };

    for (const auto& c : cases)
        for (const bool compressorOn : { false, true })
            for (const bool stopsMidBlock : { false, true })
            {
                SCOPED_TRACE (testing::Message() << c.name << (compressorOn ? ", compressor on" : ", compressor off")
                                                 << (stopsMidBlock ? ", stops mid-block" : ", whole blocks"));
                BrevantAudioProcessor processor, reference;

                for (auto* p : { &processor, &reference })
                {
                    moveCrossoversAndCompress (*p);
                    setParameter (*p, Parameters::compswParam, compressorOn ? 1.0f : 0.0f);
                    p->prepareToPlay (sampleRate, blockSize);
                }

                constexpr int numBlocks = (int) (2.5 * sampleRate) / blockSize;
                constexpr int firstBad = 4, lastBad = 6;
                const auto input = makeNoise (2, numBlocks * blockSize, 5);
                juce::AudioBuffer<float> block (2, blockSize), referenceBlock (2, blockSize);
                juce::MidiBuffer midi;

                for (int index = 0; index < numBlocks; ++index)
                {
                    for (auto* b : { &block, &referenceBlock })
                        for (int channel = 0; channel < 2; ++channel)
                            b->copyFrom (channel, 0, input, channel, index * blockSize, blockSize);

                    if (index >= firstBad && index <= lastBad)
                    {
                        const auto end = index == lastBad && stopsMidBlock ? blockSize / 2 : blockSize;
                        for (int i = 0; i < end; i += 3)
                            block.setSample (i % 2, i, c.value);
                    }

                    processor.processBlock (block, midi);
                    reference.processBlock (referenceBlock, midi);

                    ASSERT_TRUE (meterIsFinite (processor)) << "block " << index;

                    if (index > lastBad)
                    {
                        ASSERT_TRUE (isFinite (block, 2)) << "block " << index;
                    }
                }

                // The last block: the same sound as the reference, give or take a trace.
                auto difference = block;
                for (int channel = 0; channel < 2; ++channel)
                    difference.addFrom (channel, 0, referenceBlock, channel, 0, blockSize, -1.0f);

                EXPECT_LT (difference.getRMSLevel (0, 0, blockSize), 0.01f * referenceBlock.getRMSLevel (0, 0, blockSize));
            }
}

// Blocks of any size (none, one sample, odd, longer than prepared, a new size every call)
// give the sample-for-sample result of one steady block size, when the pump (which moves
// in whole blocks) is out of the way.
TEST (AudioEdgeCases, AnyBlockSizesGiveTheSameSound)
{
    const std::vector<int> sizeRuns[] {
        { 0, 1, 0, 1 },
        { 37, 129, 255 },
        { 1024, 700, 2000 },
        { 256, 0, 1, 77, 512, 300, 1, 1, 4096 },
    };

    const auto input = makeNoise (2, 24000, 8);

    auto render = [&] (const std::vector<int>& sizes) {
        BrevantAudioProcessor processor;
        moveCrossoversAndCompress (processor);
        setParameter (processor, Parameters::depthParam, 0.0f);
        setParameter (processor, Parameters::gainParam, -3.0f);
        processor.prepareToPlay (sampleRate, blockSize);

        auto buffer = input;
        juce::MidiBuffer midi;

        for (int start = 0, index = 0; start < buffer.getNumSamples(); ++index)
        {
            const auto length = juce::jmin (sizes[(size_t) index % sizes.size()], buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, length);
            processor.processBlock (view, midi);
            start += length;
        }

        return buffer;
    };

    const auto steady = render ({ blockSize });

    for (const auto& sizes : sizeRuns)
    {
        SCOPED_TRACE (testing::Message() << "first size " << sizes.front() << ", " << sizes.size() << " sizes");
        const auto output = render (sizes);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (channel, i), steady.getSample (channel, i), 1.0e-5f) << "channel " << channel << ", sample " << i;
    }
}

// The host's buffer need not have the layout's channel count: extra channels are left
// alone, a missing one is not invented.
TEST (AudioEdgeCases, BuffersWithFewerOrMoreChannelsThanTheLayout)
{
    for (const auto numChannels : { 1, 3, 4 })
    {
        SCOPED_TRACE (testing::Message() << numChannels << " channels in a stereo instance");
        BrevantAudioProcessor processor, stereo;
        processor.prepareToPlay (sampleRate, blockSize);
        stereo.prepareToPlay (sampleRate, blockSize);

        auto buffer = makeNoise (numChannels, 8 * blockSize, 3);
        const auto original = buffer;
        juce::AudioBuffer<float> stereoBuffer (2, buffer.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            stereoBuffer.copyFrom (channel, 0, original, juce::jmin (channel, numChannels - 1), 0, buffer.getNumSamples());

        processInBlocks (processor, buffer, blockSize);
        processInBlocks (stereo, stereoBuffer, blockSize);

        ASSERT_TRUE (isFinite (buffer, numChannels));
        EXPECT_TRUE (meterIsFinite (processor));

        for (int channel = 0; channel < juce::jmin (numChannels, 2); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (channel, i), stereoBuffer.getSample (channel, i)) << channel << ", " << i;

        for (int channel = 2; channel < numChannels; ++channel)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), sizeof (float) * (size_t) buffer.getNumSamples()), 0);
    }
}

// Hosts call in every order: blocks before any preparation, preparations twice or with
// another sample rate between blocks, releaseResources in between, and preparations with
// values no host should send.
TEST (AudioEdgeCases, AnyOrderOfHostCallsKeepsTheOutputFinite)
{
    using Step = std::function<void (BrevantAudioProcessor&)>;
    auto prepare = [] (double rate, int size) { return Step ([rate, size] (BrevantAudioProcessor& p) { p.prepareToPlay (rate, size); }); };
    const Step release = [] (BrevantAudioProcessor& p) { p.releaseResources(); };
    const Step process = [] (BrevantAudioProcessor& p) {
        auto buffer = makeNoise (2, 4 * blockSize, 4);
        processInBlocks (p, buffer, blockSize);
        ASSERT_TRUE (isFinite (buffer, 2));
        ASSERT_TRUE (meterIsFinite (p));
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] {
        { "blocks before any preparation", { process, prepare (sampleRate, blockSize), process } },
        { "prepared twice", { prepare (sampleRate, blockSize), prepare (sampleRate, 2 * blockSize), process } },
        { "new sample rates between blocks", { prepare (44100.0, blockSize), process, prepare (96000.0, blockSize), process, prepare (8000.0, 64), process } },
        { "released between blocks", { prepare (sampleRate, blockSize), process, release, process, release, prepare (sampleRate, blockSize), process } },
        { "zero sample rate", { prepare (0.0, blockSize), process } },
        { "negative sample rate", { prepare (-sampleRate, blockSize), process } },
        { "NaN sample rate", { prepare (std::numeric_limits<double>::quiet_NaN(), blockSize), process } },
        { "infinite sample rate", { prepare (std::numeric_limits<double>::infinity(), blockSize), process } },
        { "zero block size", { prepare (sampleRate, 0), process } },
        { "negative block size", { prepare (sampleRate, -512), process } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrevantAudioProcessor processor;
        moveCrossoversAndCompress (processor);
        ScriptedPlayHead playHead;
        playHead.next = ScriptedPlayHead::playingAt (128.0, 3.0);
        processor.setPlayHead (&playHead);

        for (const auto& step : c.steps)
            step (processor);

        processor.setPlayHead (nullptr);
    }
}

// Automation at its wildest: every parameter at one of its limits, chosen anew every
// block, and rate or note changes arriving while a crossfade is still running, with the
// transport jumping about.
TEST (AudioEdgeCases, ParametersJumpingBetweenLimitsEveryBlock)
{
    for (const bool sync : { false, true })
    {
        SCOPED_TRACE (sync ? "tempo synchronised" : "free running");
        BrevantAudioProcessor processor;
        processor.prepareToPlay (sampleRate, 64);
        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);

        juce::Random random (sync ? 7 : 8);
        auto input = makeNoise (2, 64 * 600, 9);
        const auto inputPeak = input.getMagnitude (0, input.getNumSamples());
        auto* onSwitch = processor.parameters.getParameter (Parameters::onParam.toString());
        auto* syncSwitch = processor.parameters.getParameter (Parameters::syncOnParam.toString());

        processInBlocks (processor, input, 64, [&] (int start) {
            for (auto* parameter : processor.getParameters())
                if (parameter != onSwitch)
                    parameter->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);

            syncSwitch->setValueNotifyingHost (sync ? 1.0f : 0.0f);
            playHead.next = ScriptedPlayHead::playingAt (random.nextBool() ? 300.0 : 20.0, random.nextInt (64) / 4.0, (start / 64) % 5 != 0);
        });

        ASSERT_TRUE (isFinite (input, 2));
        EXPECT_TRUE (meterIsFinite (processor));
        // The pump and the compressor only lower the level; the output gain adds 12 dB at
        // most and the crossover's phase shifts can add a little on peaks.
        EXPECT_LT (input.getMagnitude (0, input.getNumSamples()), 4.0f * 2.0f * inputPeak);
        processor.setPlayHead (nullptr);
    }
}
