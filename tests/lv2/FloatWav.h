#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Reads the float WAV files lv2bench writes (the pump in them is measured with
// pumpgain::measurePump, support/PumpGain.h).
namespace floatwav
{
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
} // namespace floatwav
