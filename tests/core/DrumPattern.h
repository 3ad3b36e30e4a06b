#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

// A short mix made sample by sample: kicks where the test puts them (not on every beat),
// a snare on the backbeat, eighth-note hi-hats and a bass line of plucked notes that
// start from silence as well as over the kicks, at levels of a normal mix (kick peaks
// near -3 dBFS, snare -6, hats -16, bass -12).
namespace drumpattern
{
struct Pattern
{
    double sampleRate = 48000.0;
    double bpm = 120.0;
    double beats = 16.0;
    std::vector<double> kickBeats { 0.0, 1.5, 2.75, 4.0, 6.5, 7.0, 8.75, 10.0, 11.5, 13.25, 14.0, 15.5 };
    std::vector<double> snareBeats { 1.0, 3.0, 5.0, 7.5, 9.0, 11.0, 13.0, 15.0 };
    // Bass notes: start beat, length in beats, frequency.
    struct Note
    {
        double beat, length, hertz;
    };
    std::vector<Note> bass { { 0.0, 0.75, 41.2 }, { 1.25, 0.5, 55.0 }, { 2.0, 1.0, 73.4 }, { 3.5, 0.5, 49.0 },
                             { 4.0, 1.5, 41.2 }, { 5.75, 0.75, 61.7 }, { 6.5, 1.0, 55.0 }, { 8.25, 0.5, 82.4 },
                             { 9.0, 1.5, 41.2 }, { 11.0, 0.5, 73.4 }, { 12.5, 1.0, 55.0 }, { 14.75, 1.0, 46.2 } };
    bool withKicks = true;
    // A snare with more body, and a bass that starts harder and plays louder.
    double snareBody = 0.25, bassAttackSeconds = 0.005, bassLevel = 0.25;
    // Kicks of a 60 Hz sine alone, without the falling pitch and click.
    bool subKicks = false;
    bool withHats = true;

    int samplesPerBeat() const { return (int) std::lround (sampleRate * 60.0 / bpm); }
    int sampleOfBeat (double beat) const { return (int) std::lround (beat * sampleRate * 60.0 / bpm); }

    std::vector<int> kickSamples() const
    {
        std::vector<int> samples;

        if (withKicks)
            for (const auto beat : kickBeats)
                samples.push_back (sampleOfBeat (beat));

        return samples;
    }

    juce::AudioBuffer<float> render (int numChannels = 2) const
    {
        const auto length = sampleOfBeat (beats);
        std::vector<float> mix ((size_t) length, 0.0f);
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        const auto twoPi = juce::MathConstants<double>::twoPi;

        auto add = [&] (int start, double seconds, auto&& voice) {
            for (int i = 0; i < (int) (seconds * sampleRate) && start + i < length; ++i)
                mix[(size_t) (start + i)] += voice ((double) i / sampleRate);
        };

        for (const auto start : kickSamples())
        {
            double phase = 0.0;
            add (start, 0.4, [&] (double t) {
                const auto hertz = subKicks ? 60.0 : 50.0 + 110.0 * std::exp (-t / 0.03);
                const auto value = subKicks ? 0.7 * std::exp (-t / 0.1) * std::sin (phase)
                                            : 0.7 * std::exp (-t / 0.25) * std::sin (phase) + (t < 0.002 ? 0.08 * noise (random) : 0.0);
                phase += twoPi * hertz / sampleRate;
                return (float) value;
            });
        }

        for (const auto beat : snareBeats)
            add (sampleOfBeat (beat), 0.3, [&] (double t) {
                return (float) (snareBody * std::exp (-t / 0.08) * std::sin (twoPi * 200.0 * t) + 0.35 * std::exp (-t / 0.06) * noise (random));
            });

        for (double beat = 0.0; withHats && beat < beats; beat += 0.5)
        {
            float previous = 0.0f;
            add (sampleOfBeat (beat), 0.08, [&] (double t) {
                const auto white = noise (random);
                const auto bright = white - previous; // a first difference: the hiss above a few kHz
                previous = white;
                return (float) (0.08 * std::exp (-t / 0.02) * bright);
            });
        }

        for (const auto& note : bass)
        {
            const auto seconds = note.length * 60.0 / bpm;
            add (sampleOfBeat (note.beat), seconds, [&] (double t) {
                const auto attack = std::min (1.0, t / bassAttackSeconds);
                const auto release = std::min (1.0, (seconds - t) / 0.01);
                return (float) (bassLevel * attack * release * std::sin (twoPi * note.hertz * t));
            });
        }

        juce::AudioBuffer<float> buffer (numChannels, length);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, mix.data(), length);

        return buffer;
    }
};
} // namespace drumpattern
