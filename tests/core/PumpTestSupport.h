#pragma once

// Shared by the pump engine tests: a plain per-sample transcription of the gain-shape
// oscillator, against which the shipped, block-wise one is checked, and a small host
// that owns the parameters and transport fields a Pumper works on.

#include "dsp/Pumper.h"
#include "plugin/Parameters.h"
#include "support/BareProcessor.h"
#include "support/PumpGain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pumptest
{
// The oscillator written out step by step, with no precomputation, exactly as it is
// meant to behave. Every shipped optimisation must keep producing these numbers.
struct PlainOscillator
{
    double sampleRate = 48000.0;
    float sampleRateF = 48000.0f;
    bool syncOn = false;
    bool isPlaying = true;

    float attackBias = 0.5f, releaseBias = 0.5f;
    float attackAngleStart = 0.1f, attackAngleEnd = 1.0f;
    float releaseAngleStart = 0.1f, releaseAngleEnd = 1.0f;

    float smoothedShape = 0.0f;
    float smoothingTime = 0.0f;
    float smoothingCoefficient = 0.0f;

    float attack (float o) const
    {
        const float halfPi = 1.5707964f, pi = 3.1415927f;
        const float b = attackBias, s = attackAngleStart, e = attackAngleEnd;

        float w = 1.0f / std::max (0.01f, e - s);
        w = std::min (w, 10.0f);
        const float a = s * halfPi;
        const float angle = w * o - (w - 1.0f) * a * halfPi;
        float t = (1.0f - b) * std::sin (angle) + b * (1.0f + std::sin (angle - halfPi));

        const float h = (halfPi - halfPi / w) * a;

        if (o < h)
        {
            float z = (o - (h - 0.15707964f)) / 0.15707964f;
            z = std::clamp (z, 0.0f, 1.0f);
            t *= (1.0f - std::cos (pi * z)) / 2.0f;
        }

        return t;
    }

    float release (float o) const
    {
        const float halfPi = 1.5707964f;
        const float b = releaseBias, s = releaseAngleStart, e = releaseAngleEnd;

        const float w = 1.0f / std::max (0.01f, e - s);
        const float angle = w * o - (w - 1.0f) * (s + 1.0f) * halfPi;
        return (1.0f - b) * std::sin (angle) + b * (1.0f + std::sin (angle + halfPi));
    }

    void write (float& out, float& position, int period, int attackLength, float increment, float depth)
    {
        const float pi = 3.1415927f;

        if (syncOn && ! isPlaying)
        {
            out = 1.0f;
            return;
        }

        const float P = (float) period;
        float m = position;

        const float f = (float) (sampleRate / P);
        float k, timeConstant;

        if (f > 8.0f)
        {
            k = std::sqrt (8.0f / f);
            timeConstant = 0.02f * k;
        }
        else
        {
            k = 1.0f;
            timeConstant = 0.001f;
        }

        smoothingTime = timeConstant;
        smoothingCoefficient = 1.0f - std::exp (-1.0f / (sampleRateF * timeConstant));

        const float o = pi * m / P;
        float t = m < (float) attackLength ? attack (o) : release (o);

        const float u = 0.15f * P;

        if (m > P - u)
        {
            const float c = (1.0f - std::cos (pi * (P - m) / u)) / 2.0f;
            const float G = attack (pi * (m - P) / P);
            t = c * t + (1.0f - c) * G;
        }

        smoothedShape += (t - smoothedShape) * smoothingCoefficient;
        out = 1.0f - depth * (1.0f - k * smoothedShape);

        m += increment;

        if (m >= P)
            m -= P;

        position = m;
    }
};

// Curve settings, in parameter units.
struct ShapeSettings
{
    float attackBias, releaseBias, attackStart, attackEnd, releaseStart, releaseEnd;
};

inline void applyTo (PlainOscillator& plain, const ShapeSettings& s)
{
    plain.attackBias = s.attackBias;
    plain.releaseBias = s.releaseBias;
    plain.attackAngleStart = s.attackStart;
    plain.attackAngleEnd = s.attackEnd;
    plain.releaseAngleStart = s.releaseStart;
    plain.releaseAngleEnd = s.releaseEnd;
}

// A plain oscillator with the curve settings and smoother state the pump's own
// oscillator holds right now (parameter values are snapped to their steps on the way
// in, so the pump's copies are the ones to use).
inline PlainOscillator plainLike (const LFO& lfo)
{
    PlainOscillator plain;
    plain.sampleRate = lfo.sampleRate;
    plain.sampleRateF = lfo.sampleRateF;
    plain.syncOn = lfo.syncOn.load();
    plain.attackBias = lfo.attackBias.load();
    plain.releaseBias = lfo.releaseBias.load();
    plain.attackAngleStart = lfo.attackAngleStart.load();
    plain.attackAngleEnd = lfo.attackAngleEnd.load();
    plain.releaseAngleStart = lfo.releaseAngleStart.load();
    plain.releaseAngleEnd = lfo.releaseAngleEnd.load();
    plain.smoothedShape = lfo.smoothedShape;
    return plain;
}

// The smallest host a Pumper needs: a parameter set and the three transport fields.
class PumpHost : private BareProcessor
{
public:
    PumpHost()
        : parameters (*this, nullptr, Parameters::stateType, Parameters::createLayout()),
          pumper (Parameters::pumpControls (parameters), bpm, isPlaying, ppqPosition)
    {
    }

    void set (const juce::Identifier& id, float value)
    {
        auto* parameter = parameters.getParameter (id.toString());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setShape (const ShapeSettings& s)
    {
        set (Parameters::attackBiasParam, s.attackBias);
        set (Parameters::releaseBiasParam, s.releaseBias);
        set (Parameters::attackAngleStartParam, s.attackStart);
        set (Parameters::attackAngleEndParam, s.attackEnd);
        set (Parameters::releaseAngleStartParam, s.releaseStart);
        set (Parameters::releaseAngleEndParam, s.releaseEnd);
    }

    void prepare (double newSampleRate, int maximumBlockSize, int numChannels = 2)
    {
        sampleRate = newSampleRate;
        pumper.prepare ({ newSampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
    }

    // Runs one block through the pump and moves the song position on by its length
    // when the transport plays.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        pumper.process (juce::dsp::ProcessContextReplacing<float> (block));

        if (isPlaying && sampleRate > 0.0)
            ppqPosition += buffer.getNumSamples() * bpm / (60.0 * sampleRate);
    }

    // A block of `value` everywhere, after the pump: channel c holds the gains times value.
    juce::AudioBuffer<float> run (int numSamples, int numChannels = 2, float value = 1.0f)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

        process (buffer);
        return buffer;
    }

    void runBlocks (int count, int numSamples)
    {
        for (int i = 0; i < count; ++i)
            run (numSamples);
    }

    // The last `count` values pushed into the history, oldest first.
    std::vector<float> lastHistory (int count) const { return pumpgain::lastGains (pumper.history, count); }

    const LFO& lfo() const { return pumper.getLFO(); }

    juce::AudioProcessorValueTreeState parameters;
    double bpm = 120.0;
    bool isPlaying = true;
    double ppqPosition = 0.0;
    double sampleRate = 0.0;
    Pumper pumper;

};

// Where the tempo lock puts a cycle of `period` samples for note `noteIndex` at song
// position q: the remainder in beats for notes shorter than a beat, else the fraction
// of the note elapsed (notes start on multiples of their length in beats).
inline int lockedPosition (int period, int noteIndex, float q)
{
    const auto length = (float) Config::stepDivisionMultiplier[(size_t) noteIndex];
    const auto elapsed = std::fmod (q, length);
    return (int) std::nearbyint ((float) period * (length > 1.0f ? elapsed / length : elapsed));
}
} // namespace pumptest
