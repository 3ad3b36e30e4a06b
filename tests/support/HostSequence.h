#pragma once

#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// What a DAW does to a plug-in before it bounces a bar a second time: plays a while with
// blocks of every size, stops, starts again, jumps back to the start, moves a few
// controls; then re-prepares or resets and renders from bar 1 again. Written against
// juce::AudioProcessor so that the same sequence drives the shared code directly and
// the built VST3 and LV2 loaded through the framework's plug-in hosting.
namespace hostsequence
{
constexpr double bpm = 128.0;
constexpr int beatsPerBar = 4;

// A transport the sequence moves by hand, as a host's would.
struct Transport : juce::AudioPlayHead
{
    double ppqPosition = 0.0;
    juce::int64 timeInSamples = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
        info.setPpqPosition (ppqPosition);
        info.setPpqPositionOfLastBarStart (std::floor (ppqPosition / beatsPerBar) * beatsPerBar);
        info.setBarCount ((juce::int64) std::floor (ppqPosition / beatsPerBar));
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (playing);
        return info;
    }

    void moveTo (double ppq, double sampleRate)
    {
        ppqPosition = ppq;
        timeInSamples = (juce::int64) std::llround (ppq * 60.0 / bpm * sampleRate);
    }

    void advance (int numSamples, double sampleRate)
    {
        if (! playing)
            return;

        timeInSamples += numSamples;
        ppqPosition += numSamples * bpm / (60.0 * sampleRate);
    }
};

// The same input for the same song sample, whoever renders it: a 700 Hz tone in the
// mid band, a 90 Hz one below it and a little noise.
inline void fillInput (juce::AudioBuffer<float>& block, juce::int64 firstSample, double sampleRate)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const auto sample = firstSample + i;
        const auto t = (double) sample / sampleRate;
        const auto tones = 0.4 * std::sin (juce::MathConstants<double>::twoPi * 700.0 * t)
                         + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 90.0 * t);

        // Noise that depends on the song sample only, not on how blocks cut the song.
        auto hash = (juce::uint32) sample * 2654435761u;
        hash ^= hash >> 16;
        const auto noise = (float) (hash & 0xffff) / 65535.0f - 0.5f;

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample (channel, i, (float) tones + 0.02f * noise);
    }
}

// Parameters are named by their IDs in every format, so a host finds them by name.
// The parameter with that ID: by its ID where the processor has them (the shared code),
// else by the name hosts list it under, or by a name that is the ID itself.
inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    const auto name = Parameters::nameOf (id);

    for (auto* parameter : processor.getParameters())
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->getParameterID() == id)
            return parameter;

        if (const auto listed = parameter->getName (1024); listed == id || (name.isNotEmpty() && listed == name))
            return parameter;
    }

    return nullptr;
}

// Sets a parameter to a value of its range [minimum, maximum], as a host's automation.
inline bool setParameter (juce::AudioProcessor& processor, const juce::String& id, float value, float minimum, float maximum)
{
    auto* parameter = findParameter (processor, id);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost ((value - minimum) / (maximum - minimum));
    return true;
}

// A tempo-locked pump with every stage of the audio path doing something.
inline bool setUpPump (juce::AudioProcessor& processor)
{
    return setParameter (processor, "FlushSyncOn", 1.0f, 0.0f, 1.0f)
        && setParameter (processor, "TimeRateSync", 3.0f, 0.0f, 8.0f)
        && setParameter (processor, "FlushDepth", 0.9f, 0.0f, 1.0f)
        && setParameter (processor, "LowMidCrossoverFreq", 200.0f, 20.0f, 20000.0f)
        && setParameter (processor, "MidHighCrossoverFreq", 3000.0f, 20.0f, 20000.0f)
        && setParameter (processor, "CompOn", 1.0f, 0.0f, 1.0f)
        && setParameter (processor, "FlushComp", 12.0f, -5.0f, 48.0f);
}

// Processes `numSamples` at the transport's position and moves it on.
inline void processBlock (juce::AudioProcessor& processor, Transport& transport, juce::AudioBuffer<float>& scratch, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), numSamples);
    fillInput (block, transport.timeInSamples, sampleRate);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    transport.advance (numSamples, sampleRate);
}

// 400 blocks of mixed sizes (full, 1, 17, half, odd) with a stop, a restart, a jump back
// to 0 and control moves that leave a rate crossfade and an output-gain glide running.
inline void playAWhile (juce::AudioProcessor& processor, double sampleRate, int maximumBlockSize)
{
    const int sizes[] { maximumBlockSize, 1, 17, maximumBlockSize / 2, (maximumBlockSize / 3) | 1 };
    juce::AudioBuffer<float> scratch (2, maximumBlockSize);
    Transport transport;
    processor.setPlayHead (&transport);

    for (int block = 0; block < 400; ++block)
    {
        if (block == 120)
            transport.playing = false;
        if (block == 150)
            transport.playing = true;
        if (block == 200)
            setParameter (processor, "TimeRateSync", 4.0f, 0.0f, 8.0f);
        if (block == 260)
            transport.moveTo (0.0, sampleRate);
        if (block == 395)
        {
            setParameter (processor, "TimeRateSync", 2.0f, 0.0f, 8.0f);
            setParameter (processor, "FlushGain", -6.0f, -12.0f, 12.0f);
        }

        processBlock (processor, transport, scratch, sizes[(size_t) block % std::size (sizes)], sampleRate);
    }

    processor.setPlayHead (nullptr);
}

// One bar from position 0, playing, in full blocks; the output of both channels.
inline juce::AudioBuffer<float> renderFirstBar (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    Transport transport;
    processor.setPlayHead (&transport);
    const auto length = (int) std::ceil (beatsPerBar * 60.0 / bpm * sampleRate);
    juce::AudioBuffer<float> output (2, length), scratch (2, blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto numSamples = juce::jmin (blockSize, length - start);
        processBlock (processor, transport, scratch, numSamples, sampleRate);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, scratch, channel, 0, numSamples);
    }

    processor.setPlayHead (nullptr);
    return output;
}

} // namespace hostsequence
