#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Turns what the host's play head says into tempo, song position and playing flag
// for one block.
//
// Some hosts (LV2 ones in particular) announce the transport only in blocks where
// it changes and report nothing in the blocks between. Falling back to a stopped
// transport there would stall a tempo-locked pump, so the last transport the host
// gave is carried forward, its position advanced by the elapsed audio while
// playing. The defaults (120 bpm, position 0, stopped) apply only until the host
// has given a transport at least once.
class HostTransport
{
public:
    static constexpr double defaultBpm = 120.0;

    struct Block
    {
        double bpm = defaultBpm;
        double ppqPosition = 0.0;
        bool isPlaying = false;
    };

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    }

    // Forget everything the host said, as for a new instance.
    void reset()
    {
        current = {};
        hasPosition = false;
        samplesSinceLastBlock = 0;
    }

    // Call once per block, before processing it, with what the play head reported
    // (nullopt when there is no play head or it gave no position).
    Block update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& info, int numSamples)
    {
        const auto elapsed = samplesSinceLastBlock;
        samplesSinceLastBlock = numSamples;

        if (hasPosition && current.isPlaying)
            current.ppqPosition += (double) elapsed * current.bpm / (60.0 * sampleRate);

        if (! info.hasValue())
            return current;

        if (const auto hostBpm = info->getBpm(); hostBpm.hasValue() && *hostBpm > 0.0)
            current.bpm = *hostBpm;

        if (const auto ppq = info->getPpqPosition(); ppq.hasValue())
        {
            current.ppqPosition = *ppq;
            hasPosition = true;
        }

        current.isPlaying = info->getIsPlaying();
        return current;
    }

private:
    double sampleRate = 44100.0;
    Block current;
    bool hasPosition = false;
    int samplesSinceLastBlock = 0;
};
