#include "dsp/KickDetector.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace
{
// Butterworth sections by the bilinear transform.
constexpr double butterworthQ = 0.7071067811865476;
} // namespace

KickDetector::Biquad KickDetector::Biquad::lowPass (double hertz, double sampleRate) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * hertz / sampleRate);
    const auto norm = 1.0 / (1.0 + k / butterworthQ + k * k);
    Biquad section;
    section.b0 = k * k * norm;
    section.b1 = 2.0 * section.b0;
    section.b2 = section.b0;
    section.a1 = 2.0 * (k * k - 1.0) * norm;
    section.a2 = (1.0 - k / butterworthQ + k * k) * norm;
    return section;
}

KickDetector::Biquad KickDetector::Biquad::highPass (double hertz, double sampleRate) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * hertz / sampleRate);
    const auto norm = 1.0 / (1.0 + k / butterworthQ + k * k);
    Biquad section;
    section.b0 = norm;
    section.b1 = -2.0 * section.b0;
    section.b2 = section.b0;
    section.a1 = 2.0 * (k * k - 1.0) * norm;
    section.a2 = (1.0 - k / butterworthQ + k * k) * norm;
    return section;
}

void KickDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    const auto nyquistSafe = [this] (double hertz) { return juce::jmin (hertz, 0.45 * sampleRate); };

    bandFloor = Biquad::highPass (nyquistSafe (bandLowHz), sampleRate);
    bandCeiling = Biquad::lowPass (nyquistSafe (bandHighHz), sampleRate);
    hissFilter = Biquad::highPass (nyquistSafe (hissHz), sampleRate);

    release = (float) std::exp (-1.0 / (releaseSeconds * sampleRate));
    hissRelease = (float) std::exp (-1.0 / (hissReleaseSeconds * sampleRate));
    holdSamples = juce::jmax (1, juce::roundToInt (holdSeconds * sampleRate));
    riseWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (riseWindowSeconds * sampleRate));
    growthWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (growthWindowSeconds * sampleRate));
    reset();
}

void KickDetector::reset() noexcept
{
    bandFloor.reset();
    bandCeiling.reset();
    hissFilter.reset();
    heldLevel = hissLevel = 0.0f;
    heldFor = 0;
    history.fill (0.0f);
    historyIndex = 0;
    sinceKick = std::numeric_limits<int>::max(); // long ago, whatever hold-off is set next
}

void KickDetector::setHoldOffMilliseconds (float milliseconds) noexcept
{
    holdOffSamples = juce::jmax (1, juce::roundToInt (milliseconds * sampleRate / 1000.0));
}

bool KickDetector::step (float sample) noexcept
{
    if (! std::isfinite (sample))
        sample = 0.0f;

    const auto band = (float) std::abs (bandCeiling.process (bandFloor.process (sample)));
    const auto hiss = (float) std::abs (hissFilter.process (sample));
    hissLevel = hiss > hissLevel ? hiss : hissLevel * hissRelease;

    if (band >= heldLevel)
    {
        heldLevel = band;
        heldFor = holdSamples;
    }
    else if (heldFor > 0)
    {
        --heldFor;
    }
    else
    {
        heldLevel *= release;
    }

    const auto levelAgo = [this] (int samples) { return history[(size_t) ((historyIndex + historyLength - samples) % historyLength)]; };
    const auto rise = heldLevel - levelAgo (riseWindow);
    const auto grew = heldLevel > growthRatio * levelAgo (growthWindow);
    history[(size_t) historyIndex] = heldLevel;
    historyIndex = (historyIndex + 1) % historyLength;

    if (sinceKick < holdOffSamples)
        ++sinceKick;

    if (sinceKick >= holdOffSamples && rise > threshold && grew && heldLevel > hissLevel)
    {
        sinceKick = 0;
        return true;
    }

    return false;
}
