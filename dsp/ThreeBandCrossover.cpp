#include "dsp/ThreeBandCrossover.h"

namespace
{
using Pair = ThreeBandCrossover::Pair;

struct SectionOutput
{
    Pair highpass, bandpass, lowpass;
};

struct PairCoefficients
{
    Pair g, R2, gPlusR2, h;
};

// One two-pole state-variable section, written exactly like the framework's
// (same operations in the same order) so that rounding is identical.
template <typename Section>
inline SectionOutput runSection (const PairCoefficients& c, Section& state, Pair input) noexcept
{
    const Pair yH = (input - c.gPlusR2 * state.s1 - state.s2) * c.h;

    const Pair yB = c.g * yH + state.s1;
    state.s1 = c.g * yH + yB;

    const Pair yL = c.g * yB + state.s2;
    state.s2 = c.g * yB + yL;

    return { yH, yB, yL };
}

inline Pair splat (float value) noexcept
{
    return Pair { value, value };
}

// The framework flushes states within 1e-8 of zero (and NaN ones) after a block. Infinite
// ones go too: input near the largest float overflows the sections, and an infinite state
// would turn every later sample into NaN.
inline void snapToZero (Pair& value) noexcept
{
    for (int lane = 0; lane < 2; ++lane)
        if (! (value[lane] < -1.0e-8f || value[lane] > 1.0e-8f) || std::isinf (value[lane]))
            value[lane] = 0.0f;
}
} // namespace

ThreeBandCrossover::Coefficients ThreeBandCrossover::coefficientsFor (float cutoffHz, double rate) noexcept
{
    Coefficients c;
    c.g = (float) std::tan (juce::MathConstants<double>::pi * cutoffHz / rate);
    c.R2 = (float) std::sqrt (2.0);
    c.h = (float) (1.0 / (1.0 + c.R2 * c.g + c.g * c.g));
    return c;
}

void ThreeBandCrossover::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    preparedChannels = (int) spec.numChannels;
    pairs.resize ((size_t) (preparedChannels + 1) / 2);
    reset();
}

void ThreeBandCrossover::reset()
{
    std::fill (pairs.begin(), pairs.end(), PairState {});
}

void ThreeBandCrossover::setCutoffs (float lowMidHz, float midHighHz)
{
    lowMid = coefficientsFor (lowMidHz, sampleRate);
    midHigh = coefficientsFor (midHighHz, sampleRate);
}

void ThreeBandCrossover::split (const float* const* input, float* const* low, float* const* mid, float* const* high, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; channel += 2)
    {
        const auto pairIndex = (size_t) channel / 2;
        const bool hasSecond = channel + 1 < numChannels;

        if (channel >= preparedChannels)
        {
            for (int c = channel; c < juce::jmin (channel + 2, numChannels); ++c)
            {
                std::fill (low[c], low[c] + numSamples, 0.0f);
                std::copy (input[c], input[c] + numSamples, mid[c]);
                std::fill (high[c], high[c] + numSamples, 0.0f);
            }
            continue;
        }

        // A lone channel runs in both lanes: same input, same result, same place.
        const auto second = hasSecond ? channel + 1 : channel;
        float* const lows[2] { low[channel], low[second] };
        float* const mids[2] { mid[channel], mid[second] };
        float* const highs[2] { high[channel], high[second] };
        splitPair (pairs[pairIndex], input[channel], input[second], lows, mids, highs, numSamples);
    }
}

void ThreeBandCrossover::splitPair (PairState& pairState, const float* in0, const float* in1, float* const lows[2], float* const mids[2], float* const highs[2], int numSamples) noexcept
{
    const PairCoefficients lm { splat (lowMid.g), splat (lowMid.R2), splat (lowMid.R2 + lowMid.g), splat (lowMid.h) };
    const PairCoefficients mh { splat (midHigh.g), splat (midHigh.R2), splat (midHigh.R2 + midHigh.g), splat (midHigh.h) };
    const auto largest = splat (std::numeric_limits<float>::max());
    auto state = pairState;

    for (int i = 0; i < numSamples; ++i)
    {
        Pair x { in0[i], in1[i] };

        // A non-finite sample would poison the filters (and everything after them).
        const Pair magnitude { std::abs (x[0]), std::abs (x[1]) };
        x = magnitude <= largest ? x : Pair {};

        // Low-pass and high-pass at the low/mid cutoff share their first section.
        const auto first = runSection (lm, state.lowMidFirst, x);
        const auto lowOnly = runSection (lm, state.lowMidLowpassSecond, first.lowpass).lowpass;
        const auto aboveLowMid = runSection (lm, state.lowMidHighpassSecond, first.highpass).highpass;

        const auto allpass = runSection (mh, state.midHighAllpass, lowOnly);
        const Pair lowBand = allpass.lowpass - mh.R2 * allpass.bandpass + allpass.highpass;

        const auto second = runSection (mh, state.midHighFirst, aboveLowMid);
        const Pair midBand = runSection (mh, state.midHighLowpassSecond, second.lowpass).lowpass;
        const Pair highBand = runSection (mh, state.midHighHighpassSecond, second.highpass).highpass;

        lows[1][i] = lowBand[1];
        mids[1][i] = midBand[1];
        highs[1][i] = highBand[1];
        lows[0][i] = lowBand[0];
        mids[0][i] = midBand[0];
        highs[0][i] = highBand[0];
    }

    for (auto* section : { &state.lowMidFirst, &state.lowMidLowpassSecond, &state.lowMidHighpassSecond, &state.midHighAllpass,
                           &state.midHighFirst, &state.midHighLowpassSecond, &state.midHighHighpassSecond })
    {
        snapToZero (section->s1);
        snapToZero (section->s2);
    }

    pairState = state;
}
