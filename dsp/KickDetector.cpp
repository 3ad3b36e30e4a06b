/*
 * Runs each sample through four filters, turns their outputs into decaying peak levels, and
 * compares those with levels kept in two ring buffers to decide whether a kick starts there.
 * Preparing must come first, since the filter coefficients start at zero and would let nothing
 * through. The hold-off is converted at the current sample rate, so it has to be set again when
 * that rate changes.
 */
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
    // The tangent makes up for the bilinear transform's frequency warping, so the corner lands on
    // the requested frequency.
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
    // The three feed-forward terms sum to zero, which blocks a constant offset completely.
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
    // The tangent runs away towards half the sample rate, so corners stay below it; the 2 kHz one
    // is lowered at rates under about 4.4 kHz.
    const auto nyquistSafe = [this] (double hertz) { return juce::jmin (hertz, 0.45 * sampleRate); };

    bandFloor = Biquad::highPass (nyquistSafe (bandLowHz), sampleRate);
    bandCeiling = Biquad::lowPass (nyquistSafe (bandHighHz), sampleRate);
    hissFilter = Biquad::highPass (nyquistSafe (hissHz), sampleRate);
    subFilter = Biquad::lowPass (nyquistSafe (subBandHz), sampleRate);

    release = (float) std::exp (-1.0 / (releaseSeconds * sampleRate));
    hissRelease = (float) std::exp (-1.0 / (hissReleaseSeconds * sampleRate));
    holdSamples = juce::jmax (1, juce::roundToInt (holdSeconds * sampleRate));
    // At 48 kHz this is 24 samples. A lag longer than the ring would wrap round to newer levels.
    riseWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (riseWindowSeconds * sampleRate));
    growthWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (growthWindowSeconds * sampleRate));
    subRiseWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (subRiseSeconds * sampleRate));
    reset();
}

void KickDetector::reset() noexcept
{
    bandFloor.reset();
    bandCeiling.reset();
    hissFilter.reset();
    subFilter.reset();
    band = {};
    sub = {};
    hissLevel = 0.0f;
    bandHistory.fill (0.0f);
    subHistory.fill (0.0f);
    historyIndex = 0;
    sinceKick = std::numeric_limits<int>::max(); // long ago, whatever hold-off is set next
}

void KickDetector::setHoldOffMilliseconds (float milliseconds) noexcept
{
    holdOffSamples = juce::jmax (1, juce::roundToInt (milliseconds * sampleRate / 1000.0));
}

bool KickDetector::step (float sample) noexcept
{
    // The filters feed back their own output, so one NaN would stay in their state until a reset.
    if (! std::isfinite (sample))
        sample = 0.0f;

    const auto hiss = (float) std::abs (hissFilter.process (sample));
    hissLevel = hiss > hissLevel ? hiss : hissLevel * hissRelease;
    band.follow ((float) std::abs (bandCeiling.process (bandFloor.process (sample))), holdSamples, release);
    sub.follow ((float) std::abs (subFilter.process (sample)), holdSamples, release);

    // The current level is not stored yet, so a lag of 1 means the previous sample. Adding the
    // length keeps the index from going negative: 0 + 1024 - 24 is slot 1000.
    const auto ago = [this] (const auto& history, int samples) {
        return history[(size_t) ((historyIndex + historyLength - samples) % historyLength)];
    };
    // With a threshold of 0.063, a level of 0.2 that was 0.1 at both lags passes: it rose by 0.1
    // and exceeds 0.125.
    const auto burst = band.level - ago (bandHistory, riseWindow) > threshold && band.level > growthRatio * ago (bandHistory, growthWindow)
                       && band.level > hissLevel;
    const auto subKick = sub.level > subRiseFactor * threshold && ago (subHistory, subRiseWindow) < threshold
                         && sub.level > subOverHiss * hissLevel;
    bandHistory[(size_t) historyIndex] = band.level;
    subHistory[(size_t) historyIndex] = sub.level;
    historyIndex = (historyIndex + 1) % historyLength;

    // Stops counting at the hold-off, so the huge value set by a reset cannot overflow.
    if (sinceKick < holdOffSamples)
        ++sinceKick;

    if (sinceKick >= holdOffSamples && (burst || subKick))
    {
        sinceKick = 0;
        return true;
    }

    return false;
}
