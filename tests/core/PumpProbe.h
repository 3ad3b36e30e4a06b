#pragma once

#include "ProcessorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Measures what the pump does to a steady tone, as a listener would hear it: how deep
// the level dips and how often.
namespace testsupport
{
struct ProbeResult
{
    double dipDecibels = 0.0;    // lowest level against the highest, after the settling time
    double peakDecibels = 0.0;   // highest level against the dry tone
    double periodSeconds = 0.0;  // median time from one dip to the next; 0 without dips
    int numDips = 0;
};

// The tone's level at every sample. For a sine whose level changes slowly, a sample and
// the one a quarter period later are its sine and cosine: their length is the level.
// `frequency` must divide the sample rate into a whole number of quarter periods.
inline std::vector<double> toneLevel (const float* samples, int numSamples, double sampleRate, double frequency)
{
    const auto quarter = juce::roundToInt (sampleRate / (4.0 * frequency));
    std::vector<double> level;

    for (int i = 0; i + quarter < numSamples; ++i)
        level.push_back (std::hypot ((double) samples[i], (double) samples[i + quarter]));

    return level;
}

// Dips are where the level falls through the middle of its range (in decibels); it must
// climb back well above the middle before the next one counts.
inline ProbeResult measureDips (const std::vector<double>& level, double sampleRate, double dryLevel)
{
    ProbeResult result;

    if (level.empty())
        return result;

    const auto [lowest, highest] = std::minmax_element (level.begin(), level.end());
    const auto toDecibels = [] (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-9)); };
    const auto low = toDecibels (*lowest), high = toDecibels (*highest);
    result.dipDecibels = low - high;
    result.peakDecibels = high - toDecibels (dryLevel);

    if (high - low < 1.0)
        return result; // too shallow to time

    const auto middle = (low + high) / 2.0, rearm = middle + (high - low) / 4.0;
    std::vector<double> dipTimes;
    auto armed = false;

    for (size_t i = 0; i < level.size(); ++i)
    {
        const auto value = toDecibels (level[i]);

        if (armed && value < middle)
        {
            dipTimes.push_back ((double) i / sampleRate);
            armed = false;
        }
        else if (! armed && value > rearm)
        {
            armed = true;
        }
    }

    result.numDips = (int) dipTimes.size();

    if (dipTimes.size() >= 2)
    {
        std::vector<double> gaps;

        for (size_t i = 1; i < dipTimes.size(); ++i)
            gaps.push_back (dipTimes[i] - dipTimes[i - 1]);

        std::nth_element (gaps.begin(), gaps.begin() + (long) gaps.size() / 2, gaps.end());
        result.periodSeconds = gaps[gaps.size() / 2];
    }

    return result;
}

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
    const auto level = toneLevel (audio.getReadPointer (0) + settle, numSamples - settle, sampleRate, frequency);
    return measureDips (level, sampleRate, amplitude);
}
} // namespace testsupport
