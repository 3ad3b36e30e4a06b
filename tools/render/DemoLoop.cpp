#include "render/DemoLoop.h"

#include "plugin/Parameters.h"

#include <cmath>
#include <cstdint>

namespace render::demo
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

int samplesPerBeat (double loopBpm)
{
    return juce::roundToInt (sampleRate * 60.0 / loopBpm);
}

// A fixed-seed generator, so the hats' noise is the same on every run and platform.
class Noise
{
public:
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / (float) (1u << 23) - 1.0f; // -1 .. 1
    }

private:
    std::uint32_t state = 0x2545f491u;
};

// A kick on every beat: a sine falling from 150 Hz to 50 Hz under a fast decay.
void addKicks (juce::AudioBuffer<float>& loop, int beat)
{
    const auto length = juce::jmin (beat, (int) (0.4 * sampleRate));

    for (int b = 0; b < numBeats; ++b)
    {
        double phase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            const auto frequency = 50.0 + 100.0 * std::exp (-t / 0.03);
            const auto fadeOut = juce::jmin (1.0, (length - i) / (0.01 * sampleRate));
            const auto sample = (float) (0.9 * std::sin (phase) * std::exp (-t / 0.12) * fadeOut);
            phase += twoPi * frequency / sampleRate;

            for (int channel = 0; channel < numChannels; ++channel)
                loop.addSample (channel, b * beat + i, sample);
        }
    }
}

// An A minor seventh held for the whole loop; each voice is a few harmonics, detuned a
// little differently on the two sides for width.
void addChord (juce::AudioBuffer<float>& loop)
{
    const double voices[] { 220.0, 261.63, 329.63, 392.0 };
    const double detuneCents[numChannels] { -4.0, 4.0 };
    constexpr int numHarmonics = 6;
    const auto edge = 0.01 * sampleRate;
    const auto numSamples = loop.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = loop.getWritePointer (channel);

        for (const auto voice : voices)
        {
            const auto frequency = voice * std::pow (2.0, detuneCents[channel] / 1200.0);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = i / sampleRate;
                double sample = 0.0;

                for (int h = 1; h <= numHarmonics; ++h)
                    sample += std::sin (twoPi * frequency * h * t) / h;

                const auto envelope = juce::jmin (1.0, i / edge, (numSamples - i) / edge);
                samples[i] += (float) (0.07 * sample * envelope);
            }
        }
    }
}

// Sixteenth-note hats, accented on the off-beat eighths: bright noise bursts.
void addHats (juce::AudioBuffer<float>& loop, int beat)
{
    const auto sixteenth = beat / 4;
    const auto length = juce::jmin (sixteenth, (int) (0.05 * sampleRate));
    const float pan[numChannels] { 0.8f, 1.0f };
    Noise noise;

    for (int step = 0; step < numBeats * 4; ++step)
    {
        const auto accent = (step % 4 == 2) ? 0.3f : 0.1f;
        float previous = 0.0f;

        for (int i = 0; i < length; ++i)
        {
            const auto white = noise.next();
            const auto bright = white - previous; // a first difference tilts the noise towards the top
            previous = white;
            const auto sample = accent * bright * (float) std::exp (-(i / sampleRate) / 0.015);

            for (int channel = 0; channel < numChannels; ++channel)
                loop.addSample (channel, step * sixteenth + i, sample * pan[channel]);
        }
    }
}
} // namespace

juce::AudioBuffer<float> createLoop (double loopBpm)
{
    const auto beat = samplesPerBeat (loopBpm);
    juce::AudioBuffer<float> loop (numChannels, numBeats * beat);
    loop.clear();

    addChord (loop);
    addKicks (loop, beat);
    addHats (loop, beat);

    // Headroom for the crossover's phase shift, which raises the kick's peaks a little.
    const auto peak = loop.getMagnitude (0, loop.getNumSamples());

    if (peak > 0.0f)
        loop.applyGain (juce::Decibels::decibelsToGain (-3.0f) / peak);

    return loop;
}

std::vector<ParameterSetting> settings()
{
    return {
        { Parameters::depthParam.toString(), 0.8, {} },
        { Parameters::lowMidParam.toString(), 120.0, {} },
    };
}
} // namespace render::demo
