#pragma once

#include "ProcessorTestSupport.h"
#include "support/PumpGain.h"

// Measures what the pump does to a steady tone in the processor, as a listener would
// hear it: how deep the level dips and how often.
namespace testsupport
{
using pumpgain::ProbeResult;

// Prepares the processor and plays a sine of `frequency` through it as a host playing
// at `bpm` from the start of the song would, and measures the tone's level after
// `settleSeconds` (the depth glides in over the first half second).
inline ProbeResult probePump (BrevantAudioProcessor& processor,
                              double frequency,
                              double bpm,
                              double seconds,
                              double settleSeconds = 1.0,
                              double sampleRate = 48000.0,
                              int blockSize = 512)
{
    constexpr float amplitude = 0.25f;
    const auto numSamples = juce::roundToInt (seconds * sampleRate);
    processor.prepareToPlay (sampleRate, blockSize);
    auto audio = makeSine (2, numSamples, sampleRate, frequency, amplitude);

    ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);
    processInBlocks (processor, audio, blockSize, [&] (int start) {
        playHead.next = ScriptedPlayHead::playingAt (bpm, start * bpm / (60.0 * sampleRate));
    });
    processor.setPlayHead (nullptr);

    const auto settle = juce::roundToInt (settleSeconds * sampleRate);
    const auto level = pumpgain::toneLevel (audio.getReadPointer (0) + settle, numSamples - settle, sampleRate, frequency);
    return pumpgain::measureDips (level, sampleRate, amplitude);
}
} // namespace testsupport
