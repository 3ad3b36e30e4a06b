#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Checks on rendered audio shared by the test programs.
namespace bufferchecks
{
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

// The first sample where two renders differ, or -1.
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;

    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;

    return -1;
}
} // namespace bufferchecks
