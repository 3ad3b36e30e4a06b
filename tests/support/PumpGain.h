#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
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

// The pump's gain curve: the output's level over the input's in windows of `window`
// samples, one every `hop` samples from `from` on. A window where the input is silent
// says nothing about the gain: it repeats the one before (1 at the start).
inline std::vector<double> gainEnvelope (const float* input, const float* output, size_t length, size_t window, size_t hop, size_t from = 0)
{
    std::vector<double> gains;

    for (auto start = from; start + window <= length; start += hop)
    {
        double inputPower = 0.0, outputPower = 0.0;

        for (auto i = start; i < start + window; ++i)
        {
            inputPower += (double) input[i] * input[i];
            outputPower += (double) output[i] * output[i];
        }

        if (inputPower < 1.0e-12)
            gains.push_back (gains.empty() ? 1.0 : gains.back());
        else
            gains.push_back (std::sqrt (std::max (outputPower, 1.0e-20) / inputPower));
    }

    return gains;
}

// What the dips of a level curve say (measureDips).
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


// The pump in a render of any signal: its gain every millisecond, over 20 ms (longer than
// the period of any bass note in the signal, so that phase shifts do not show as gain),
// after `skipSeconds`. Its dips give the period, its range the depth.
struct Pump
{
    double periodSeconds = 0.0; // median distance between the curve's dips
    double depthDecibels = 0.0; // 99th minus 1st percentile of the gain in dB
    int dips = 0;
};

inline Pump measurePump (const std::vector<float>& dry, const std::vector<float>& wet, double sampleRate, double skipSeconds)
{
    const auto window = std::max<size_t> (1, (size_t) std::lround (0.02 * sampleRate));
    const auto hop = std::max<size_t> (1, (size_t) std::lround (0.001 * sampleRate));
    auto gainDb = gainEnvelope (dry.data(), wet.data(), std::min (dry.size(), wet.size()), window, hop, (size_t) (skipSeconds * sampleRate));

    for (auto& gain : gainDb)
        gain = 20.0 * std::log10 (gain);

    Pump pump;

    if (gainDb.size() < 10)
        return pump;

    auto sorted = gainDb;
    std::sort (sorted.begin(), sorted.end());
    const auto low = sorted[sorted.size() / 100];
    const auto high = sorted[sorted.size() - 1 - sorted.size() / 100];
    pump.depthDecibels = high - low;

    // A dip starts when the gain falls into the lowest quarter of its range and ends when
    // it is back above the middle, so that ripples near the bottom make no new dips.
    const auto entry = low + 0.25 * (high - low);
    const auto exit = low + 0.5 * (high - low);
    std::vector<double> centres;
    std::optional<size_t> dipStart, lastLow;
    auto armed = false; // a dip under way when the measurement starts is cut short: skip it

    for (size_t k = 0; k < gainDb.size(); ++k)
    {
        armed = armed || gainDb[k] > exit;

        if (gainDb[k] < entry && armed)
        {
            if (! dipStart.has_value())
                dipStart = k;

            lastLow = k;
        }

        if (gainDb[k] > exit && dipStart.has_value())
        {
            centres.push_back (0.5 * (double) (*dipStart + *lastLow));
            dipStart.reset();
        }
    }

    pump.dips = (int) centres.size();

    if (centres.size() < 3)
        return pump;

    std::vector<double> distances;

    for (size_t k = 1; k < centres.size(); ++k)
        distances.push_back (centres[k] - centres[k - 1]);

    // The median distance, refined over the whole run of dips (a missed dip cannot
    // halve it, and the millisecond grid averages out).
    std::nth_element (distances.begin(), distances.begin() + (long) distances.size() / 2, distances.end());
    const auto typicalDistance = distances[distances.size() / 2];
    const auto span = centres.back() - centres.front();
    const auto cycles = std::max (1.0, std::round (span / typicalDistance));
    pump.periodSeconds = span / cycles * (double) hop / sampleRate;
    return pump;
}
} // namespace pumpgain
