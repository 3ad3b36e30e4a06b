/*
 * Runs whole processors on impulses and noise and judges the sound path from its output, its level
 * meters and the layouts it accepts. A typical test prepares a processor, sets parameters, sends a
 * buffer through in blocks and measures the result. The flatness tests turn an impulse response
 * into a magnitude per frequency and look for the largest departure from 0 dB. Other tests compare
 * two or more renders of the same input, which works because each render starts from a new
 * processor. Where a play head is attached, it is detached again before it goes out of scope.
 */
#include "ProcessorTestSupport.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
constexpr int fftOrder = 15; // 32768 points: enough for a 20 Hz all-pass to ring out

// Both frequencies are in Hz and need not ascend; some cases deliberately put lowMid above
// midHigh.
struct Crossovers
{
    float lowMid, midHigh;
    double sampleRate;
};

// The channel layout is set before the preparation, so prepareToPlay already sees the final
// channel count. Parameters that a test sets on the returned processor therefore change after the
// preparation, unless the test prepares again.
std::unique_ptr<BrevantAudioProcessor> makePreparedProcessor (double sampleRate, int blockSize, int numChannels = 2)
{
    auto processor = std::make_unique<BrevantAudioProcessor>();
    setChannelLayout (*processor, numChannels);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Magnitude response, per FFT bin, of the processor's channel 0 for an impulse.
std::vector<float> magnitudeResponse (BrevantAudioProcessor& processor)
{
    // 1 << 15 is 32768 samples. At 48000 Hz that is about 0.68 seconds of response and a bin
    // spacing of about 1.46 Hz.
    constexpr int size = 1 << fftOrder;
    juce::AudioBuffer<float> buffer (2, size);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    processInBlocks (processor, buffer, 512);

    // The transform works in place and needs room for twice its size, though only the first half
    // is filled with input. An impulse of height 1 has magnitude 1 in every bin, so each result is
    // directly the gain at that frequency. The final resize keeps 16384 bins, from 0 Hz to just
    // below Nyquist.
    std::vector<float> data (2 * size, 0.0f);
    std::copy_n (buffer.getReadPointer (0), size, data.begin());
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());
    data.resize (size / 2);
    return data;
}

// Boosts and cuts count alike, as distance from 0 dB. The floor turns a bin of magnitude 0 into a
// deviation of 200 dB instead of an infinite one. Bin 0, the constant part of the signal, is left
// out.
float largestDeviationInDecibels (const std::vector<float>& magnitudes)
{
    float worst = 0.0f;
    for (size_t bin = 1; bin < magnitudes.size(); ++bin)
        worst = std::max (worst, std::abs (juce::Decibels::gainToDecibels (magnitudes[bin], -200.0f)));
    return worst;
}
} // namespace

TEST (AudioPath, PowerOffPassesTheBufferBitForBitAndFreezesTheMeter)
{
    auto processor = makePreparedProcessor (48000.0, 256);
    // The meter must show something before the power goes off, or a frozen level could not be told
    // from one that was never set.
    auto warmUp = makeNoise (2, 1024, 3);
    processInBlocks (*processor, warmUp, 256);
    ASSERT_GT (processor->outLevelL.second.load(), 0.0f);

    // Switched off, the processed signal fades out over about 10 ms; from then on every
    // block passes untouched.
    setParameter (*processor, Parameters::onParam, 0.0f);
    // 768 samples at 48000 Hz are 16 ms, which outlasts the fade.
    auto fadeOut = makeNoise (2, 768, 13);
    processInBlocks (*processor, fadeOut, 256);
    // Read only after the fade, because the blocks that still carry processed signal may move the
    // meter.
    const auto levelL = processor->outLevelL.second.load();
    const auto levelR = processor->outLevelR.second.load();

    auto input = makeNoise (2, 4096, 4);
    // A NaN and a denormal reveal any arithmetic on the way: a denormal could be flushed to zero
    // and a NaN could change its bits. They are also why the buffers are compared as bytes, since
    // a NaN is unequal even to itself.
    input.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 99, 1.0e-40f); // denormal
    auto output = input;
    processInBlocks (*processor, output, 256);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (input.getReadPointer (channel), output.getReadPointer (channel), sizeof (float) * 4096), 0);

    // Exact equality is intended: a switched-off processor must not write the levels at all, not
    // even a slowly falling value.
    EXPECT_EQ (processor->outLevelL.second.load(), levelL);
    EXPECT_EQ (processor->outLevelR.second.load(), levelR);
}

// All-pass means that only the phase may change. The limit of 0.01 dB allows a gain error of about
// 0.12 percent at any bin.
TEST (AudioPath, DefaultCrossoversAndNoDepthGiveAFlatAllPass)
{
    auto processor = makePreparedProcessor (48000.0, 512);
    setParameter (*processor, Parameters::depthParam, 0.0f);
    EXPECT_LT (largestDeviationInDecibels (magnitudeResponse (*processor)), 0.01f);
}

TEST (AudioPath, OutputGainScalesTheAllPassOutput)
{
    auto processor = makePreparedProcessor (48000.0, 512);
    setParameter (*processor, Parameters::depthParam, 0.0f);
    setParameter (*processor, Parameters::gainParam, -6.0f);
    processor->prepareToPlay (48000.0, 512); // start at the new gain, past its 20 ms ramp

    const auto magnitudes = magnitudeResponse (*processor);
    // Every 97th bin is enough here, about 169 of them, because a gain acts on all frequencies
    // alike.
    for (size_t bin = 1; bin < magnitudes.size(); bin += 97)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (magnitudes[bin]), -6.0f, 0.01f) << "bin " << bin;
}

// A host may restore a project (or a tool apply its settings) between the preparation
// and the first block: that block must already play at the restored output gain.
TEST (AudioPath, FirstBlockAfterPreparationPlaysAtTheCurrentOutputGain)
{
    const auto input = makeNoise (2, 512, 12);

    // Reference at 0 dB, its gain settled by a block of silence.
    auto reference = makePreparedProcessor (48000.0, 512);
    setParameter (*reference, Parameters::depthParam, 0.0f);
    // 2048 samples are about 43 ms, longer than the gain's ramp. Silence leaves nothing ringing in
    // the filters, so the reference still starts the noise as a fresh processor would.
    juce::AudioBuffer<float> silence (2, 2048);
    silence.clear();
    processInBlocks (*reference, silence, 512);
    auto atZero = input;
    processInBlocks (*reference, atZero, 512);

    // Gain moved from +6 dB to -12 dB after a preparation, as a state restore would.
    auto processor = std::make_unique<BrevantAudioProcessor>();
    setParameter (*processor, Parameters::depthParam, 0.0f);
    setParameter (*processor, Parameters::gainParam, 6.0f);
    // Preparing at +6 dB and only then moving to -12 dB is the point of the test: a gain that was
    // fixed at the preparation would start the block about 8 times too loud.
    processor->prepareToPlay (48000.0, 512);
    setParameter (*processor, Parameters::gainParam, -12.0f);
    auto atMinus12 = input;
    processInBlocks (*processor, atMinus12, 512);

    const auto expectedRatio = juce::Decibels::decibelsToGain (-12.0f);
    // The ratio is checked from the first sample on, so even a short ramp towards the new gain
    // fails. The expected value for -12 dB is about 0.251.
    for (int i = 0; i < 512; ++i)
    {
        // Samples near zero are skipped because dividing by them would magnify rounding errors
        // beyond the tolerance.
        if (std::abs (atZero.getSample (0, i)) > 1.0e-2f)
        {
            ASSERT_NEAR (atMinus12.getSample (0, i) / atZero.getSample (0, i), expectedRatio, 1.0e-3f) << i;
        }
    }
}

TEST (AudioPath, BandsSumToAFlatMagnitudeForAnyCrossoverPair)
{
    const Crossovers cases[] {
        { 200.0f, 2000.0f, 48000.0 },
        { 1000.0f, 1000.0f, 48000.0 },
        { 5000.0f, 300.0f, 48000.0 }, // crossovers in the "wrong" order
        { 20.0f, 20000.0f, 44100.0 },
        { 80.0f, 12000.0f, 96000.0 },
        { 20000.0f, 20000.0f, 32000.0 }, // at and above Nyquist: kept below it
        { 150.0f, 20000.0f, 22050.0 },
        { 20.0f, 20000.0f, 8000.0 },   // the lowest and highest sample rates hosts use
        { 3000.0f, 20.0f, 8000.0 },
        { 200.0f, 20000.0f, 384000.0 },
        { 20000.0f, 20000.0f, 384000.0 },
    };

    // The response always has 32768 samples, so its duration depends on the rate: about 4.1
    // seconds at 8000 Hz but only 85 ms at 384000 Hz. A low crossover at a very high rate may not
    // have rung out by then, which would show up as a false deviation.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lowMid) + " / " + juce::String (c.midHigh) + " Hz at " + juce::String (c.sampleRate));
        auto processor = makePreparedProcessor (c.sampleRate, 512);
        setParameter (*processor, Parameters::depthParam, 0.0f);
        setParameter (*processor, Parameters::lowMidParam, c.lowMid);
        setParameter (*processor, Parameters::midHighParam, c.midHigh);
        EXPECT_LT (largestDeviationInDecibels (magnitudeResponse (*processor)), 0.01f);
    }
}

TEST (AudioPath, CrossoversAtTwentyKilohertzStayStableAtLowSampleRates)
{
    // Half of these rates is 11025, 16000 and 20000 Hz, so a 20 kHz crossover lies at or above
    // Nyquist in each case.
    for (const auto sampleRate : { 22050.0, 32000.0, 40000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto processor = makePreparedProcessor (sampleRate, 512);
        setParameter (*processor, Parameters::lowMidParam, 20000.0f);
        setParameter (*processor, Parameters::midHighParam, 20000.0f);
        // Two seconds of noise give a slowly growing instability time to show; an impulse response
        // could end before it does.
        auto buffer = makeNoise (2, (int) sampleRate * 2, 9, 0.25f);
        processInBlocks (*processor, buffer, 512);

        const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_LT (peak, 1.0f);
        // A lower bound on the level is needed as well, because a silent output would pass both
        // checks on the peak.
        EXPECT_GT (buffer.getRMSLevel (0, 0, buffer.getNumSamples()), 0.05f);
    }
}

// The left level must first be clearly above zero, otherwise two meters stuck at 0 would count as
// equal.
TEST (AudioPath, MonoInstanceDrivesBothLevelsFromItsChannel)
{
    auto processor = makePreparedProcessor (48000.0, 256, 1);
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 1);
    auto buffer = makeNoise (1, 4096, 5);
    processInBlocks (*processor, buffer, 256);

    const auto left = processor->outLevelL.second.load();
    const auto right = processor->outLevelR.second.load();
    EXPECT_GT (left, 0.05f);
    EXPECT_NEAR (right, left, left * 0.01f);
}

// The meter sits beside the gain knob: it reads the output after the gain.
TEST (AudioPath, LevelsAreTakenAfterTheOutputGain)
{
    // Every call builds a new processor and asks for the same noise, so two results differ only
    // through the gain. The levels are returned as plain values because the processor is gone when
    // the lambda ends.
    auto levelsWithGain = [] (float decibels) {
        auto processor = makePreparedProcessor (48000.0, 256);
        setParameter (*processor, Parameters::gainParam, decibels);
        auto buffer = makeNoise (2, 4096, 6);
        processInBlocks (*processor, buffer, 256);
        return std::pair { processor->outLevelL.second.load(), processor->outLevelR.second.load() };
    };

    const auto unity = levelsWithGain (0.0f);
    ASSERT_GT (unity.first, 0.05f);

    // One boost and one cut are tried, with factors of about 1.995 and 0.251. A meter placed
    // before the gain would read the same in both cases and miss the 1 percent tolerance by far.
    for (const auto decibels : { 6.0f, -12.0f })
    {
        const auto gain = juce::Decibels::decibelsToGain (decibels);
        const auto [left, right] = levelsWithGain (decibels);
        EXPECT_NEAR (left, unity.first * gain, unity.first * gain * 0.01f) << decibels << " dB";
        EXPECT_NEAR (right, unity.second * gain, unity.second * gain * 0.01f) << decibels << " dB";
    }
}

TEST (AudioPath, RefusesLayoutsOtherThanMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    // Input and output must match, so mono to stereo is refused although each set is accepted on
    // its own. Matching alone is not enough either, as the two surround rows show.
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    BrevantAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " -> " + c.output.getDescription());
        // The order of the input buses matters: the main input comes first and the side-chain
        // second.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.inputBuses.add (Set::disabled()); // the side-chain, off
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}

// The side-chain is optional: off, mono or stereo beside either main layout, and on
// by itself it makes no layout legal.
TEST (AudioPath, SideChainIsOffMonoOrStereoBesideAnySupportedMainLayout)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set main, sideChain;
        bool accepted;
    };
    // The same side-chain set can be fine or not depending on the main layout: stereo is accepted
    // beside mono and refused beside quadraphonic.
    const Case cases[] {
        { Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::disabled(), true },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::stereo(), false },
    };

    BrevantAudioProcessor processor;
    // The calls below dereference input bus 1, so its existence is asserted first.
    ASSERT_EQ (processor.getBusCount (true), 2);
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabledByDefault());

    // What a wrapper that enables every bus asks for first.
    auto everyBus = processor.getBusesLayout();
    // Only the side-chain entry of the current layout is replaced, by the set that the bus would
    // have once enabled; the main buses keep their defaults.
    everyBus.inputBuses.getReference (1) = processor.getBus (true, 1)->getDefaultLayout();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (everyBus));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.main.getDescription() + " + side-chain " + c.sideChain.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.main);
        layout.inputBuses.add (c.sideChain);
        // The main set serves as input and output alike, so a refusal in this table never comes
        // from a mismatch between the two.
        layout.outputBuses.add (c.main);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (AudioPath, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    auto processor = makePreparedProcessor (48000.0, 256);
    // The compressor is switched on and both crossovers are moved so that the bad samples pass
    // through more stages that remember earlier input.
    setParameter (*processor, Parameters::compswParam, 1.0f);
    setParameter (*processor, Parameters::lowMidParam, 200.0f);
    setParameter (*processor, Parameters::midHighParam, 2000.0f);

    juce::AudioBuffer<float> bad (2, 256);
    // One NaN on the left and one infinity on the right in otherwise silent channels: a single
    // sample is enough to stay in a recursive filter for good.
    bad.clear();
    bad.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 20, std::numeric_limits<float>::infinity());
    processInBlocks (*processor, bad, 256);

    auto good = makeNoise (2, 2048, 8);
    // The output of the bad block is not judged, but all 2048 samples after it must be finite,
    // including the very first.
    processInBlocks (*processor, good, 256);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < good.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (good.getSample (channel, i)));
    EXPECT_TRUE (std::isfinite (processor->outLevelL.second.load()));
}

// Every layout, several sample rates and block sizes (including blocks longer than
// prepared and single samples) and parameter extremes: output stays finite and bounded.
TEST (AudioPath, SweepOfLayoutsRatesBlocksAndExtremesStaysFiniteAndBounded)
{
    enum class Setting { minimum, maximum, defaults };

    for (const auto numChannels : { 1, 2 })
        for (const auto sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
            for (const auto setting : { Setting::minimum, Setting::maximum, Setting::defaults })
            {
                // The setting is printed as a number: 0 for minimum, 1 for maximum and 2 for
                // defaults.
                SCOPED_TRACE (juce::String (numChannels) + " ch, " + juce::String (sampleRate) + " Hz, setting " + juce::String ((int) setting));
                auto processor = makePreparedProcessor (sampleRate, 512, numChannels);

                // Minimum and maximum go to all parameters at once as normalised 0 or 1. The one
                // with the ID FlushOn is left at its default, so all three settings run with the
                // same value for it.
                if (setting != Setting::defaults)
                    for (auto* parameter : processor->getParameters())
                        if (parameter != processor->parameters.getParameter ("FlushOn"))
                            parameter->setValueNotifyingHost (setting == Setting::minimum ? 0.0f : 1.0f);

                ScriptedPlayHead playHead;
                processor->setPlayHead (&playHead);
                auto buffer = makeNoise (numChannels, 8192, 11);
                int blockIndex = 0;
                // 1024 is twice the prepared size, and 0 is a block without samples. One round
                // adds up to 2086 samples, so the 8192 samples take three full rounds and a fourth
                // whose last block is cut from 512 to 360.
                const int blockSizes[] { 512, 1, 37, 1024, 0, 512 };
                juce::MidiBuffer midi;

                for (int start = 0; start < buffer.getNumSamples();)
                {
                    const auto length = juce::jmin (blockSizes[blockIndex % 6], buffer.getNumSamples() - start);
                    // The tempo jumps between 174 and 60 while the blocks run, and the position
                    // follows the sample count rather than the tempo, so the two do not agree with
                    // each other.
                    playHead.next = ScriptedPlayHead::playingAt (blockIndex % 3 == 0 ? 174.0 : 60.0, start / 1000.0);
                    // This block refers to the samples in the large buffer instead of copying
                    // them, so the output ends up in place and can be checked as a whole
                    // afterwards.
                    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, start, length);
                    processor->processBlock (block, midi);
                    start += length;
                    // The index must advance after every block, even an empty one; otherwise the
                    // size 0 would come up again and again and the loop would not end.
                    ++blockIndex;
                }

                for (int channel = 0; channel < numChannels; ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));

                EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), 8.0f);
                // The play head was declared after the processor and is therefore destroyed first,
                // so the processor must let go of it here.
                processor->setPlayHead (nullptr);
            }
}

// The mix blends the processed mid band with the same band as the crossover gave it, so
// with nothing processing it the bands still sum flat, at every mix.
TEST (AudioPath, MixKeepsTheSumFlatAtEveryMixAndCrossoverPair)
{
    const Crossovers crossovers[] {
        { 20.0f, 20000.0f, 48000.0 },
        { 200.0f, 2000.0f, 48000.0 },
        { 1000.0f, 1000.0f, 48000.0 },
        { 5000.0f, 300.0f, 44100.0 },
        { 80.0f, 12000.0f, 96000.0 },
    };

    // Mix values next to the ends, 1 and 99, are included besides 0 and 100, because a special
    // case for the ends could hide an error just beside them.
    for (const auto& c : crossovers)
        for (const auto mix : { 0.0f, 1.0f, 30.0f, 50.0f, 99.0f, 100.0f })
        {
            SCOPED_TRACE (juce::String (c.lowMid) + " / " + juce::String (c.midHigh) + " Hz at " + juce::String (c.sampleRate) + ", mix " + juce::String (mix));
            auto processor = makePreparedProcessor (c.sampleRate, 512);
            setParameter (*processor, Parameters::depthParam, 0.0f);
            setParameter (*processor, Parameters::lowMidParam, c.lowMid);
            setParameter (*processor, Parameters::midHighParam, c.midHigh);
            setParameter (*processor, Parameters::mixParam, mix);
            // The limit of 0.05 dB is about 0.6 percent in gain, wider than the 0.01 dB used by
            // the flatness tests that leave the mix alone.
            EXPECT_LT (largestDeviationInDecibels (magnitudeResponse (*processor)), 0.05f);
        }
}

// At mix m the mid band's gain is m times the pump's (and the compressor's) plus 1 - m:
// the output is exactly that blend of the fully processed and the unprocessed output,
// whatever the pump and the compressor do. Mix 0 is depth 0 with the compressor off.
TEST (AudioPath, MixBlendsTheProcessedBandWithTheUnprocessedOne)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // 200 blocks of 512 samples are about 2.1 seconds, or roughly 4.5 beats at 128 BPM, so the
    // pump goes through its movement several times at most sync settings.
    const auto input = makeNoise (2, blockSize * 200, 31, 0.5f);

    // Each render uses a new processor, the same input and the same transport, so any difference
    // between two outputs comes from the arguments alone.
    auto render = [&] (const Crossovers& c, float mix, float depth, bool compressor) {
        auto processor = makePreparedProcessor (sampleRate, blockSize);
        setParameter (*processor, Parameters::lowMidParam, c.lowMid);
        setParameter (*processor, Parameters::midHighParam, c.midHigh);
        setParameter (*processor, Parameters::depthParam, depth);
        setParameter (*processor, Parameters::compswParam, compressor ? 1.0f : 0.0f);
        setParameter (*processor, Parameters::compParam, 24.0f);
        setParameter (*processor, Parameters::mixParam, mix);
        ScriptedPlayHead playHead;
        processor->setPlayHead (&playHead);
        auto output = input;
        processInBlocks (*processor, output, blockSize, [&] (int start) {
            // Converts the block's first sample into beats: seconds times 128 / 60. Sample 48000
            // lies one second in, at beat 2.133.
            playHead.next = ScriptedPlayHead::playingAt (128.0, start / sampleRate * 128.0 / 60.0);
        });
        // The play head lives inside this lambda and is destroyed before the processor, which must
        // not keep a pointer to it.
        processor->setPlayHead (nullptr);
        return output;
    };

    // The renders run at the constant rate above and read only the two frequencies, so a row with
    // another sampleRate would still be processed at 48000 Hz.
    const Crossovers crossovers[] { { 20.0f, 20000.0f, sampleRate }, { 200.0f, 2000.0f, sampleRate }, { 80.0f, 8000.0f, sampleRate } };

    for (const auto& c : crossovers)
    {
        SCOPED_TRACE (juce::String (c.lowMid) + " / " + juce::String (c.midHigh) + " Hz");
        // Three corner renders: fully mixed, mix 0 with everything still switched on, and full mix
        // with nothing to mix in. The last two must agree, which shows that mix 0 really removes
        // the pump and the compressor.
        const auto processed = render (c, 100.0f, 0.9f, true);
        const auto unprocessed = render (c, 0.0f, 0.9f, true);
        const auto plain = render (c, 100.0f, 0.0f, false);

        float largestDifference = 0.0f, changed = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                largestDifference = std::max (largestDifference, std::abs (unprocessed.getSample (channel, i) - plain.getSample (channel, i)));
                changed = std::max (changed, std::abs (processed.getSample (channel, i) - unprocessed.getSample (channel, i)));
            }

        EXPECT_LT (largestDifference, 1.0e-6f);
        // The pump and the compressor changed the band a lot, so the blend is tested on real gains.
        ASSERT_GT (changed, 0.1f);

        // The blend can be checked on the complete output because the low and high bands are the
        // same in both renders, and the weights m and 1 - m add up to 1 for them. At mix 25,
        // samples of 0.4 processed and 0.2 unprocessed must give 0.25 * 0.4 + 0.75 * 0.2 = 0.25.
        for (const auto mix : { 25.0f, 50.0f, 73.0f })
        {
            SCOPED_TRACE (mix);
            const auto blended = render (c, mix, 0.9f, true);
            const auto m = mix / 100.0f;
            float largestError = 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    largestError = std::max (largestError, std::abs (blended.getSample (channel, i)
                                                                     - (m * processed.getSample (channel, i) + (1.0f - m) * unprocessed.getSample (channel, i))));

            // The tolerance leaves room for float rounding only, so a mix law that is curved
            // instead of linear fails at the values in between.
            EXPECT_LT (largestError, 2.0e-6f);
        }
    }
}
