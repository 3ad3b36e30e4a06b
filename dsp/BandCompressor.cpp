#include "dsp/BandCompressor.h"

void BandCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    envelopes.resize (juce::jmax ((size_t) 1, (size_t) spec.numChannels));
    madeFor = unset; // the coefficients were for the old rate
    reset();
}

void BandCompressor::reset()
{
    std::fill (envelopes.begin(), envelopes.end(), 0.0f);
}

float BandCompressor::coefficientFor (float timeMs) const noexcept
{
    return timeMs < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / timeMs);
}

void BandCompressor::setParameters (float thresholdDecibels, float ratio, float attackMs, float releaseMs)
{
    // Called every block: the power and the two exponentials only when a setting moves.
    const std::array<float, 4> settings { thresholdDecibels, ratio, attackMs, releaseMs };

    if (settings == madeFor)
        return;

    madeFor = settings;
    threshold = juce::Decibels::decibelsToGain (thresholdDecibels, -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackCoefficient = coefficientFor (attackMs);
    releaseCoefficient = coefficientFor (releaseMs);
}

void BandCompressor::process (float* const* channels, int numChannels, int numSamples, float* lowestGains) noexcept
{
    if (lowestGains != nullptr)
        compress<true> (channels, numChannels, numSamples, lowestGains);
    else
        compress<false> (channels, numChannels, numSamples, nullptr);
}

template <bool noteGains>
void BandCompressor::compress (float* const* channels, int numChannels, int numSamples, float* lowestGains) noexcept
{
    numChannels = juce::jmin (numChannels, (int) envelopes.size());

    // Two channels at a time in one loop: each envelope is a chain of dependent steps, and
    // two independent chains side by side take hardly longer than one.
    for (int channel = 0; channel < numChannels; channel += 2)
    {
        if (channel + 1 < numChannels)
            compressChannels<noteGains, 2> (channels + channel, envelopes.data() + channel, numSamples, lowestGains);
        else
            compressChannels<noteGains, 1> (channels + channel, envelopes.data() + channel, numSamples, lowestGains);
    }
}

template <bool noteGains, std::size_t count>
void BandCompressor::compressChannels (float* const* channels, float* envelopeStates, int numSamples, float* lowestGains) const noexcept
{
    const auto exponent = ratioInverse - 1.0f;
    float* samples[count];
    float envelope[count];

    for (std::size_t c = 0; c < count; ++c)
    {
        samples[c] = channels[c];
        envelope[c] = envelopeStates[c];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (std::size_t c = 0; c < count; ++c)
        {
            const auto input = samples[c][i];
            const auto magnitude = std::abs (input);
            const auto coefficient = magnitude > envelope[c] ? attackCoefficient : releaseCoefficient;
            envelope[c] = magnitude + coefficient * (envelope[c] - magnitude);

            const auto gain = envelope[c] < threshold ? 1.0f : std::pow (envelope[c] * thresholdInverse, exponent);
            samples[c][i] = gain * input;

            if constexpr (noteGains)
                lowestGains[i] = gain < lowestGains[i] ? gain : lowestGains[i];
        }
    }

    // Overflowing input leaves an infinite or NaN envelope, which would silence the
    // band for good: the next block starts afresh instead.
    for (std::size_t c = 0; c < count; ++c)
        envelopeStates[c] = std::isfinite (envelope[c]) ? envelope[c] : 0.0f;
}
