#pragma once

#include <array>
#include <vector>

// Automatic make-up gain that holds a processed signal at the loudness of the signal it
// came from, so that switching the processing on and off compares equal loudness.
//
// Both signals are K-weighted (the loudness-meter weighting: a high shelf and a
// high-pass) and their power is summed over the last three seconds, in bins of 100 ms.
// The gain that would make the two powers equal, limited to +-12 dB, is the target; the
// applied gain follows it with a half-second time constant, slowly enough that a pump
// cycle does not move it, and the target itself only moves by what enters and leaves the
// three-second window. Silence on either side leaves the target where it is.
class LoudnessMatch
{
public:
    static constexpr double windowSeconds = 3.0;
    static constexpr double binSeconds = 0.1;
    static constexpr float rangeDecibels = 12.0f;
    static constexpr double gainTimeConstantSeconds = 0.5;

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    // Unity gain and nothing measured.
    void reset();

    // While on, measures and follows; while off, glides back to unity gain and then rests
    // (process() leaves the signal untouched). Switching on again starts a new measurement
    // from the gain where it stands.
    void setOn (bool on) noexcept;
    // Neither measuring nor changing the signal.
    bool isResting() const noexcept { return ! on && gain == 1.0; }

    // The block of the signal to match, before processing. Call before process() with
    // the same block length.
    void measureReference (const float* const* channels, int numChannels, int numSamples) noexcept;
    // Measures the processed block and applies the make-up gain to it in place.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    float getGainDecibels() const noexcept;
    float getTargetDecibels() const noexcept;

private:
    // One second-order section in transposed direct form II, in double: the 38 Hz
    // high-pass is too close to DC for float coefficients at high sample rates.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double step (double x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void clear() noexcept { z1 = z2 = 0.0; }
    };

    struct Weighting
    {
        Biquad shelf, highPass;
    };

    static constexpr int maximumChannels = 2;
    using ChannelWeightings = std::array<Weighting, maximumChannels>;

    // Adds the K-weighted power of each sample, over the channels, into `power`.
    static void weighPower (ChannelWeightings& weightings, const float* const* channels, int numChannels, int numSamples, float* power) noexcept;
    void forgetMeasurements() noexcept;
    void closeBin() noexcept;

    double sampleRate = 44100.0;
    ChannelWeightings referenceWeighting, processedWeighting;
    std::vector<float> referencePower, processedPower, gains;
    int referenceLength = 0;

    struct Bin
    {
        double reference = 0.0, processed = 0.0;
    };

    std::vector<Bin> bins;
    Bin current;
    int binLength = 4410, binFill = 0, nextBin = 0;

    bool on = false;
    // In double: a float gain this close to its target moves by less than its last bit
    // and stalls short of it.
    double gain = 1.0, targetGain = 1.0, gainCoefficient = 0.0;
};
