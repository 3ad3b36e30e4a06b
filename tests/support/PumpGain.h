#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The one way the tests measure the pump's gain: read off the history the pump writes
// every sample into, or heard in the audio, as the output's level over the input's or
// as a steady tone's level; and the dips and their period in such a gain curve.
// Standard C++ only, so the programs that host the built plug-ins use it as well.
namespace pumpgain
{
// The last `count` gains the pump wrote into its history (GainHistory), oldest first.
template <typename History>
std::vector<float> lastGains (const History& history, int count)
{
    std::vector<float> gains;
    gains.reserve ((size_t) std::max (0, count));

    for (int i = count; i > 0; --i)
        gains.push_back (history.ring[(size_t) ((history.writeIndex - i + History::ringSize) % History::ringSize)]);

    return gains;
}

// The root mean square of samples [start, start + length).
inline double rms (const float* samples, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += (double) samples[i] * samples[i];

    return std::sqrt (sum / std::max (1, length));
}

// The pump's gain on a steady signal over [start, start + length): the output's level
// over the input's.
inline double gainOver (const float* output, const float* input, int start, int length)
{
    return rms (output, start, length) / rms (input, start, length);
}

struct ProbeResult
{
    double dipDecibels = 0.0;    // lowest level against the highest, after the settling time
    double peakDecibels = 0.0;   // highest level against the dry tone
    double periodSeconds = 0.0;  // median time from one dip to the next; 0 without dips
    int numDips = 0;
};

// The tone's level at every sample. For a sine whose level changes slowly, a sample and
// the one a quarter period later are its sine and cosine: their length is the level.
// `frequency` must divide the sample rate into a whole number of quarter periods.
inline std::vector<double> toneLevel (const float* samples, int numSamples, double sampleRate, double frequency)
{
    const auto quarter = (int) std::lround (sampleRate / (4.0 * frequency));
    std::vector<double> level;

    for (int i = 0; i + quarter < numSamples; ++i)
        level.push_back (std::hypot ((double) samples[i], (double) samples[i + quarter]));

    return level;
}

// Dips are where the level falls through the middle of its range (in decibels); it must
// climb back well above the middle before the next one counts.
inline ProbeResult measureDips (const std::vector<double>& level, double sampleRate, double dryLevel)
{
    ProbeResult result;

    if (level.empty())
        return result;

    const auto [lowest, highest] = std::minmax_element (level.begin(), level.end());
    const auto toDecibels = [] (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-9)); };
    const auto low = toDecibels (*lowest), high = toDecibels (*highest);
    result.dipDecibels = low - high;
    result.peakDecibels = high - toDecibels (dryLevel);

    if (high - low < 1.0)
        return result; // too shallow to time

    const auto middle = (low + high) / 2.0, rearm = middle + (high - low) / 4.0;
    std::vector<double> dipTimes;
    auto armed = false;

    for (size_t i = 0; i < level.size(); ++i)
    {
        const auto value = toDecibels (level[i]);

        if (armed && value < middle)
        {
            dipTimes.push_back ((double) i / sampleRate);
            armed = false;
        }
        else if (! armed && value > rearm)
        {
            armed = true;
        }
    }

    result.numDips = (int) dipTimes.size();

    if (dipTimes.size() >= 2)
    {
        std::vector<double> gaps;

        for (size_t i = 1; i < dipTimes.size(); ++i)
            gaps.push_back (dipTimes[i] - dipTimes[i - 1]);

        std::nth_element (gaps.begin(), gaps.begin() + (long) gaps.size() / 2, gaps.end());
        result.periodSeconds = gaps[gaps.size() / 2];
    }

    return result;
}

} // namespace pumpgain
