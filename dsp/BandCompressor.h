#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <vector>

// The mid band's feed-forward compressor: a peak envelope with separate attack and
// release times and a gain of (envelope / threshold)^(1/ratio - 1) above the threshold,
// as juce::dsp::Compressor computes it, within a ten-thousandth of a decibel of its
// output.
//
// A block goes through twice. The envelope is a chain from sample to sample, so the
// first pass does nothing else: each step is written as (1 - c) x + c y, one multiply
// and one add after the last envelope (the framework's x + c (y - x) waits for three
// operations), for the attack and the release both, the right one chosen after. The
// second pass turns the envelopes into gains and applies them, eight samples at a time
// where the CPU has AVX2 and four otherwise, with a power worked out as 2^(e log2 x) by
// short polynomials instead of a call per sample.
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

    template <std::size_t count>
    void followEnvelopes (float* const* channels, float* envelopeStates, int numSamples) noexcept;
    void applyGains (float* samples, const float* envelopesOfSamples, int numSamples, float* lowestGains) const noexcept;

    float coefficientFor (float timeMs) const noexcept;

    double sampleRate = 44100.0;
    double expFactor = -0.142;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    std::vector<float> envelopes;
    // Each sample's envelope of the block's channels, between the two passes; blocks
    // longer than prepared go through in pieces of the prepared length.
    std::vector<float> envelopeValues;
    int pieceLength = 1;

    // The settings the coefficients were made for; NaN never equals a setting.
    static constexpr std::array<float, 4> unset { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                                                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() };
    std::array<float, 4> madeFor = unset;
};
