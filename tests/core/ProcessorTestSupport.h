#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <random>

namespace testsupport
{
// Sets a parameter in its own units (hertz, decibels, index, 0/1), as the host would.
inline void setParameter (BrevantAudioProcessor& processor, const juce::Identifier& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id.toString());
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float getParameter (BrevantAudioProcessor& processor, const juce::Identifier& id)
{
    auto* parameter = processor.parameters.getParameter (id.toString());
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, unsigned seed = 1, float amplitude = 0.5f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, distribution (random));

    return buffer;
}

// A steady sine in both channels: squarely inside the default mid band, so the pump
// shows in its level.
inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double frequency = 1000.0, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, value);
    }

    return buffer;
}

// A play head that answers with whatever the test put into `next` (nullopt: no position).
struct ScriptedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> next;
    juce::Optional<PositionInfo> getPosition() const override { return next; }

    static PositionInfo playingAt (double bpm, double ppq, bool playing = true)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

// Runs `buffer` through the processor in blocks of `blockSize`, calling `beforeBlock`
// with the block's start sample first.
inline void processInBlocks (BrevantAudioProcessor& processor,
                             juce::AudioBuffer<float>& buffer,
                             int blockSize,
                             const std::function<void (int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        if (beforeBlock)
            beforeBlock (start);

        processor.processBlock (block, midi);
    }
}

inline bool setChannelLayout (BrevantAudioProcessor& processor, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // The optional side-chain stays off.
    for (int bus = 1; bus < processor.getBusCount (true); ++bus)
        layout.inputBuses.add (juce::AudioChannelSet::disabled());

    return processor.setBusesLayout (layout);
}
} // namespace testsupport
