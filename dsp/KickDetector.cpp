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
    const auto nyquistSafe = [this] (double hertz) { return juce::jmin (hertz, 0.45 * sampleRate); };

    state.sections.hissAndFloor.design (Biquad::highPass (nyquistSafe (hissHz), sampleRate), Biquad::highPass (nyquistSafe (bandLowHz), sampleRate));
    state.sections.ceilingAndSub.design (Biquad::lowPass (nyquistSafe (bandHighHz), sampleRate), Biquad::lowPass (nyquistSafe (subBandHz), sampleRate));

    release = (float) std::exp (-1.0 / (releaseSeconds * sampleRate));
    hissRelease = (float) std::exp (-1.0 / (hissReleaseSeconds * sampleRate));
    holdSamples = juce::jmax (1, juce::roundToInt (holdSeconds * sampleRate));
    riseWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (riseWindowSeconds * sampleRate));
    growthWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (growthWindowSeconds * sampleRate));
    subRiseWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (subRiseSeconds * sampleRate));
    onsetWindow = juce::jlimit (1, historyLength - 1, juce::roundToInt (onsetWindowSeconds * sampleRate));
    smoothing = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * nyquistSafe (onsetSmoothingHz) / sampleRate);
    hissAveraging = (float) (1.0 - std::exp (-1.0 / (hissAverageSeconds * sampleRate)));
    recentSwingHold = juce::jmax (1, juce::roundToInt (recentSwingHoldSeconds * sampleRate));
    recentSwingRelease = (float) std::exp (-1.0 / (recentSwingReleaseSeconds * sampleRate));
    reset();
}

void KickDetector::reset() noexcept
{
    state.sections.reset();

    state.band = {};
    state.sub = {};
    state.recentSwing = {};
    state.hissLevel = 0.0f;
    state.hissPower = 0.0f;
    state.smoothed = 0.0;
    bandHistory.fill (0.0f);
    subHistory.fill (0.0f);
    smoothedHistory.fill (0.0f);
    swingHistory.fill (0.0f);
    state.historyIndex = 0;
    state.sinceKick = std::numeric_limits<int>::max(); // long ago, whatever hold-off is set next
}

void KickDetector::setHoldOffMilliseconds (float milliseconds) noexcept
{
    holdOffSamples = juce::jmax (1, juce::roundToInt (milliseconds * sampleRate / 1000.0));
}
