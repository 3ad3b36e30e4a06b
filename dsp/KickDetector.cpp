#include "dsp/KickDetector.h"

#include <juce_core/juce_core.h>

void KickDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    // Butterworth low-pass, bilinear transform.
    const auto k = std::tan (juce::MathConstants<double>::pi * lowBandHz / sampleRate);
    const auto q = juce::MathConstants<double>::sqrt2 / 2.0;
    const auto norm = 1.0 / (1.0 + k / q + k * k);
    b0 = (float) (k * k * norm);
    b1 = 2.0f * b0;
    b2 = b0;
    a1 = (float) (2.0 * (k * k - 1.0) * norm);
    a2 = (float) ((1.0 - k / q + k * k) * norm);

    release = (float) std::exp (-1.0 / (releaseSeconds * sampleRate));
    holdSamples = juce::roundToInt (holdSeconds * sampleRate);
    riseWindow = juce::jlimit (1, maximumRiseWindow - 1, juce::roundToInt (riseWindowSeconds * sampleRate));
    reset();
}

void KickDetector::reset() noexcept
{
    z1 = z2 = 0.0f;
    envelope = {};
    history.fill (0.0f);
    historyIndex = 0;
    sinceKick = holdOffSamples;
}

void KickDetector::setHoldOffMilliseconds (float milliseconds) noexcept
{
    holdOffSamples = juce::jmax (1, juce::roundToInt (milliseconds * sampleRate / 1000.0));
}

bool KickDetector::step (float sample) noexcept
{
    if (! std::isfinite (sample))
        sample = 0.0f;

    const auto low = b0 * sample + z1;
    z1 = b1 * sample - a1 * low + z2;
    z2 = b2 * sample - a2 * low;

    // What the low band stands at now against the peak it held half a millisecond ago.
    const auto magnitude = std::abs (low);
    const auto heldBefore = history[(size_t) ((historyIndex + maximumRiseWindow - riseWindow) % maximumRiseWindow)];
    const auto rise = magnitude - heldBefore;
    envelope.follow (magnitude, holdSamples, release);
    history[(size_t) historyIndex] = envelope.value;
    historyIndex = (historyIndex + 1) % maximumRiseWindow;

    if (sinceKick < holdOffSamples)
        ++sinceKick;

    if (sinceKick >= holdOffSamples && rise > threshold)
    {
        sinceKick = 0;
        return true;
    }

    return false;
}
