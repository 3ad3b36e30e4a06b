/*
 * Measures a signal before and after processing and scales the processed one towards equal
 * weighted power. For each block, measureReference() stores the per-sample power of the input;
 * process() then weighs the output, adds both powers to the current bin and applies a gain that
 * glides towards targetGain. Each full bin goes through closeBin(), which derives a new target
 * from the whole ring of bins. prepare() must run before the first block, since it sizes the
 * buffers and the ring.
 */
#include "dsp/LoudnessMatch.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Below this mean power (about -90 dB) a window counts as silence: its ratio to the
// other would be noise.
constexpr double silentMeanPower = 1.0e-9;

// The gliding gain counts as back at unity this close to it.
constexpr double unityTolerance = 1.0e-6;

// Cutoffs stay below half the sample rate however low it is.
double belowNyquist (double frequency, double sampleRate)
{
    // The tangent in the filter design grows without bound at half the sample rate. At 2000 Hz,
    // for example, the shelf's cutoff becomes 900 Hz.
    return std::min (frequency, 0.45 * sampleRate);
}
} // namespace

void LoudnessMatch::prepare (double newSampleRate, int maximumBlockSize, int /*numChannels*/)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 44100.0;

    // The K-weighting of loudness meters, designed for this sample rate: a +4 dB high
    // shelf around 1.7 kHz (the head's effect) and a high-pass at 38 Hz.
    Biquad shelf;
    {
        const auto gainDecibels = 3.999843853973347;
        const auto q = 0.7071752369554196;
        // Bilinear-transform frequency term. The resulting shelf has gain 1 at DC and vh, about
        // 1.58, at half the sample rate.
        const auto k = std::tan (pi * belowNyquist (1681.974450955533, sampleRate) / sampleRate);
        const auto vh = std::pow (10.0, gainDecibels / 20.0);
        const auto vb = std::pow (vh, 0.4996667741545416);
        const auto a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }

    Biquad highPass;
    {
        const auto q = 0.5003270373238773;
        const auto k = std::tan (pi * belowNyquist (38.13547087602444, sampleRate) / sampleRate);
        const auto a0 = 1.0 + k / q + k * k;
        // The numerator is not divided by a0, so the passband sits slightly above unity. Both
        // signals pass through the same filter, so this cancels in their ratio.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }

    for (auto* weightings : { &referenceWeighting, &processedWeighting })
        for (auto& weighting : *weightings)
            weighting = { shelf, highPass };

    const auto blockSize = (size_t) std::max (1, maximumBlockSize);
    referencePower.assign (blockSize, 0.0f);
    processedPower.assign (blockSize, 0.0f);
    gains.assign (blockSize, 1.0f);

    binLength = std::max (1, (int) std::lround (binSeconds * sampleRate));
    // Gives 30 bins; rounding keeps a quotient just under 30 from losing one.
    bins.assign ((size_t) std::lround (windowSeconds / binSeconds), Bin {});
    gainCoefficient = 1.0 - std::exp (-1.0 / (gainTimeConstantSeconds * sampleRate));

    reset();
}

void LoudnessMatch::reset()
{
    gain = targetGain = 1.0;
    forgetMeasurements();
}

// Leaves gain and targetGain alone, so clearing the history causes no jump in level.
void LoudnessMatch::forgetMeasurements() noexcept
{
    std::fill (bins.begin(), bins.end(), Bin {});
    current = {};
    binFill = 0;
    nextBin = 0;
    referenceLength = 0;

    for (auto* weightings : { &referenceWeighting, &processedWeighting })
        for (auto& weighting : *weightings)
        {
            weighting.shelf.clear();
            weighting.highPass.clear();
        }
}

void LoudnessMatch::setOn (bool shouldBeOn) noexcept
{
    // Repeating the call while already on keeps the running measurement.
    if (shouldBeOn && ! on)
    {
        forgetMeasurements();
        targetGain = gain; // holds until the first 100 ms are measured
    }

    on = shouldBeOn;

    if (! on)
        targetGain = 1.0;
}

float LoudnessMatch::getGainDecibels() const noexcept
{
    return (float) (20.0 * std::log10 (gain));
}

float LoudnessMatch::getTargetDecibels() const noexcept
{
    return (float) (20.0 * std::log10 (targetGain));
}

void LoudnessMatch::weighPower (ChannelWeightings& weightings, const float* const* channels, int numChannels, int numSamples, float* power) noexcept
{
    std::fill (power, power + numSamples, 0.0f);

    // Channels past the second are not measured, though process() still applies the gain to them.
    for (int channel = 0; channel < std::min (numChannels, maximumChannels); ++channel)
    {
        auto& weighting = weightings[(size_t) channel];
        const auto* samples = channels[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            // A single NaN would otherwise stay in the filter state and spoil the samples that
            // follow.
            const auto x = std::isfinite (samples[i]) ? (double) samples[i] : 0.0;
            const auto y = weighting.highPass.step (weighting.shelf.step (x));
            power[i] += (float) (y * y);
        }

        // Huge input can overflow the sections; they start afresh rather than stay
        // infinite.
        for (auto* section : { &weighting.shelf, &weighting.highPass })
            if (! (std::isfinite (section->z1) && std::isfinite (section->z2)))
                section->clear();
    }
}

void LoudnessMatch::measureReference (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Cleared before the early return, so a skipped block cannot leave an old length behind.
    referenceLength = 0;

    if (isResting() || numSamples <= 0)
        return;

    // Grows only for a block longer than prepared.
    if ((size_t) numSamples > referencePower.size())
        referencePower.resize ((size_t) numSamples);

    if (on)
        weighPower (referenceWeighting, channels, numChannels, numSamples, referencePower.data());

    referenceLength = numSamples;
}

void LoudnessMatch::closeBin() noexcept
{
    // Once the ring has filled, this overwrites the oldest bin.
    bins[(size_t) nextBin] = current;
    nextBin = (nextBin + 1) % (int) bins.size();
    current = {};
    binFill = 0;

    Bin window;
    // Summing afresh, rather than keeping a running total, stops rounding errors from building up.
    for (const auto& bin : bins)
    {
        window.reference += bin.reference;
        window.processed += bin.processed;
    }

    // Unfilled bins count as silence here, so the first bin after a start is averaged over the
    // full three seconds. The ratio is unaffected, because both sides share the same empty bins.
    const auto windowSamples = (double) binLength * (double) bins.size();

    if (window.reference / windowSamples < silentMeanPower || window.processed / windowSamples < silentMeanPower)
        return;

    const auto range = std::pow (10.0, rangeDecibels / 20.0);
    // The root turns a power ratio into an amplitude gain: four times the power gives 2, while a
    // ratio of 100 asks for 10 and is clamped to about 3.98.
    targetGain = std::clamp (std::sqrt (window.reference / window.processed), 1.0 / range, range);
}

void LoudnessMatch::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (isResting() || numSamples <= 0)
        return;

    if ((size_t) numSamples > processedPower.size())
    {
        processedPower.resize ((size_t) numSamples);
        gains.resize ((size_t) numSamples);
    }

    // Measured before the gain is applied below, so the make-up gain never feeds back into its own
    // target.
    if (on)
        weighPower (processedWeighting, channels, numChannels, numSamples, processedPower.data());

    // Samples beyond the measured reference count as silence on that side.
    const auto measuredReference = std::min (referenceLength, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        if (on)
        {
            current.reference += i < measuredReference ? referencePower[(size_t) i] : 0.0f;
            current.processed += processedPower[(size_t) i];

            // A bin can close in mid-block, and the new target takes effect from that same sample.
            if (++binFill == binLength)
                closeBin();
        }

        gain += (targetGain - gain) * gainCoefficient;
        gains[(size_t) i] = (float) gain;
    }

    // The reference serves one block only; a second process() call without a new one would see
    // silence.
    referenceLength = 0;

    // The glide only approaches unity, but isResting() tests for exactly 1.0, so the last step is
    // made here. From a gain of 2 that takes about seven seconds.
    if (! on && std::abs (gain - 1.0) < unityTolerance)
    {
        gain = 1.0;
        gains[(size_t) numSamples - 1] = 1.0f;
    }

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            channels[channel][i] *= gains[(size_t) i];
}
