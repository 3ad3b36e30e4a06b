#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Reads the pump off a render: the gain of the processed signal against the same signal
// unprocessed, measured over 20 ms (longer than the period of any bass note in the
// signal, so phase shifts do not show as gain) every millisecond, gives the pump's
// curve; its dips give the period, its range the depth.
namespace pumpmeasure
{
struct Pump
{
    double periodSeconds = 0.0; // median distance between the curve's dips
    double depthDecibels = 0.0; // 99th minus 1st percentile of the gain in dB
    int dips = 0;
};

inline Pump measure (const std::vector<float>& dry, const std::vector<float>& wet, double sampleRate, double skipSeconds)
{
    const auto window = std::max<size_t> (1, (size_t) std::lround (0.02 * sampleRate));
    const auto hop = std::max<size_t> (1, (size_t) std::lround (0.001 * sampleRate));
    const auto length = std::min (dry.size(), wet.size());
    std::vector<double> gainDb;

    for (auto start = (size_t) (skipSeconds * sampleRate); start + window <= length; start += hop)
    {
        double dryPower = 0.0, wetPower = 0.0;

        for (auto i = start; i < start + window; ++i)
        {
            dryPower += (double) dry[i] * dry[i];
            wetPower += (double) wet[i] * wet[i];
        }

        // Windows without signal say nothing about the gain: repeat the last one.
        if (dryPower < 1.0e-12)
            gainDb.push_back (gainDb.empty() ? 0.0 : gainDb.back());
        else
            gainDb.push_back (10.0 * std::log10 (std::max (wetPower, 1.0e-20) / dryPower));
    }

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

// A 32-bit float WAV as lv2bench writes it.
struct Wav
{
    double sampleRate = 0.0;
    int channels = 0;
    std::vector<float> interleaved;

    std::vector<float> channel (int index) const
    {
        std::vector<float> result;

        for (size_t i = (size_t) index; i < interleaved.size(); i += (size_t) channels)
            result.push_back (interleaved[i]);

        return result;
    }
};

inline std::optional<Wav> readFloatWav (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    auto read32 = [&bytes] (size_t at) { uint32_t v = 0; std::copy_n (bytes.begin() + (long) at, 4, reinterpret_cast<char*> (&v)); return v; };
    auto read16 = [&bytes] (size_t at) { uint16_t v = 0; std::copy_n (bytes.begin() + (long) at, 2, reinterpret_cast<char*> (&v)); return v; };

    if (bytes.size() < 12 || std::string (bytes.data(), 4) != "RIFF" || std::string (bytes.data() + 8, 4) != "WAVE")
        return std::nullopt;

    Wav wav;
    int bits = 0;
    bool isFloat = false;

    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id (bytes.data() + at, 4);
        const auto size = (size_t) read32 (at + 4);
        const auto body = at + 8;

        if (body + size > bytes.size())
            return std::nullopt;

        if (id == "fmt " && size >= 16)
        {
            const auto format = read16 (body);
            isFloat = format == 3 || format == 0xfffe;
            wav.channels = read16 (body + 2);
            wav.sampleRate = read32 (body + 4);
            bits = read16 (body + 14);
        }
        else if (id == "data" && isFloat && bits == 32 && wav.channels > 0)
        {
            wav.interleaved.resize (size / 4);
            std::copy_n (bytes.begin() + (long) body, wav.interleaved.size() * 4, reinterpret_cast<char*> (wav.interleaved.data()));
        }

        at = body + size + (size & 1);
    }

    if (wav.interleaved.empty())
        return std::nullopt;

    return wav;
}
} // namespace pumpmeasure
