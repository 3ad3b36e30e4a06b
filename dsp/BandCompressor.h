#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <vector>

// The mid band's feed-forward compressor: a peak envelope with separate attack and
// release times and a gain of (envelope / threshold)^(1/ratio - 1) above the threshold.
//
// It computes exactly what juce::dsp::Compressor computes, to the bit, but with the
// envelope state in a register and no call per sample, which makes it several times
// cheaper; the settings are turned into coefficients once per block.
class BandCompressor
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    void setParameters (float thresholdDecibels, float ratio, float attackMs, float releaseMs);

    // Compresses `numChannels` channels in place; channels it was not prepared for are
    // left as they are. Given `lowestGains`, lowers each of its first numSamples values
    // to the gain applied to that sample where a channel got less (the caller starts
    // them at 1), for the display.
    void process (float* const* channels, int numChannels, int numSamples, float* lowestGains = nullptr) noexcept;

private:
    template <bool noteGains>
    void compress (float* const* channels, int numChannels, int numSamples, float* lowestGains) noexcept;

    template <bool noteGains, std::size_t count>
    void compressChannels (float* const* channels, float* envelopeStates, int numSamples, float* lowestGains) const noexcept;

    float coefficientFor (float timeMs) const noexcept;

    double sampleRate = 44100.0;
    double expFactor = -0.142;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    std::vector<float> envelopes;

    // The settings the coefficients were made for; NaN never equals a setting.
    static constexpr std::array<float, 4> unset { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                                                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() };
    std::array<float, 4> madeFor = unset;
};
