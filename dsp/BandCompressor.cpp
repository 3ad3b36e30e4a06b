#include "dsp/BandCompressor.h"

void BandCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    envelopes.resize (juce::jmax ((size_t) 1, (size_t) spec.numChannels));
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
    const auto exponent = ratioInverse - 1.0f;
    numChannels = juce::jmin (numChannels, (int) envelopes.size());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = channels[channel];
        auto envelope = envelopes[(size_t) channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto magnitude = std::abs (input);
            const auto coefficient = magnitude > envelope ? attackCoefficient : releaseCoefficient;
            envelope = magnitude + coefficient * (envelope - magnitude);

            const auto gain = envelope < threshold ? 1.0f : std::pow (envelope * thresholdInverse, exponent);
            samples[i] = gain * input;

            if constexpr (noteGains)
                lowestGains[i] = gain < lowestGains[i] ? gain : lowestGains[i];
        }

        // Overflowing input leaves an infinite or NaN envelope, which would silence the
        // band for good: the next block starts afresh instead.
        envelopes[(size_t) channel] = std::isfinite (envelope) ? envelope : 0.0f;
    }
}
