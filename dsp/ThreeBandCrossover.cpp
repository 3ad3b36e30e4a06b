#include "dsp/ThreeBandCrossover.h"

namespace
{
using Pair = ThreeBandCrossover::Pair;
using Quad = ThreeBandCrossover::Quad;

template <typename Lanes>
struct SectionOutput
{
    Lanes highpass, bandpass, lowpass;
};

template <typename Lanes>
struct LaneCoefficients
{
    Lanes g, R2, gPlusR2, h;
};

// One two-pole state-variable section, written exactly like the framework's
// (same operations in the same order) so that rounding is identical.
template <typename Lanes, typename Section>
inline SectionOutput<Lanes> runSection (const LaneCoefficients<Lanes>& c, Section& state, Lanes input) noexcept
{
    const Lanes yH = (input - c.gPlusR2 * state.s1 - state.s2) * c.h;

    const Lanes yB = c.g * yH + state.s1;
    state.s1 = c.g * yH + yB;

    const Lanes yL = c.g * yB + state.s2;
    state.s2 = c.g * yB + yL;

    return { yH, yB, yL };
}

template <typename Lanes>
inline LaneCoefficients<Lanes> lanesOf (float g, float R2, float h) noexcept
{
    Lanes gs {}, R2s {}, hs {};
    gs += g;
    R2s += R2;
    hs += h;
    return { gs, R2s, R2s + gs, hs };
}

// The framework flushes states within 1e-8 of zero (and NaN ones) after a block. Infinite
// ones go too: input near the largest float overflows the sections, and an infinite state
// would turn every later sample into NaN.
template <typename Lanes>
inline void snapToZero (Lanes& value) noexcept
{
    for (int lane = 0; lane < (int) (sizeof (Lanes) / sizeof (float)); ++lane)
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
    // R2 + g is summed in floats as the framework sums it, once for all lanes.
    const auto lmPair = lanesOf<Pair> (lowMid.g, lowMid.R2, lowMid.h);
    const auto lm = lanesOf<Quad> (lowMid.g, lowMid.R2, lowMid.h);
    const auto mh = lanesOf<Quad> (midHigh.g, midHigh.R2, midHigh.h);
    const auto largest = Pair {} + std::numeric_limits<float>::max();
    auto state = pairState;

    for (int i = 0; i < numSamples; ++i)
    {
        Pair x { in0[i], in1[i] };

        // A non-finite sample would poison the filters (and everything after them).
        const Pair magnitude { std::abs (x[0]), std::abs (x[1]) };
        x = magnitude <= largest ? x : Pair {};

        // Low-pass and high-pass at the low/mid cutoff share their first section; their
        // second sections run side by side: the low part in lanes 0-1, the rest in 2-3.
        const auto first = runSection (lmPair, state.lowMidFirst, x);
        const auto lowMidSplit = runSection (lm, state.lowMidSeconds, __builtin_shufflevector (first.lowpass, first.highpass, 0, 1, 2, 3));

        // The low part's all-pass beside the first section of the mid/high split.
        const auto allpassAndFirst = runSection (mh, state.midHighAllpassAndFirst,
                                                 __builtin_shufflevector (lowMidSplit.lowpass, lowMidSplit.highpass, 0, 1, 6, 7));
        const Quad allpassSum = allpassAndFirst.lowpass - mh.R2 * allpassAndFirst.bandpass + allpassAndFirst.highpass;

        // The mid band's low-pass beside the high band's high-pass.
        const auto midHighSplit = runSection (mh, state.midHighSeconds,
                                              __builtin_shufflevector (allpassAndFirst.lowpass, allpassAndFirst.highpass, 2, 3, 6, 7));

        lows[1][i] = allpassSum[1];
        mids[1][i] = midHighSplit.lowpass[1];
        highs[1][i] = midHighSplit.highpass[3];
        lows[0][i] = allpassSum[0];
        mids[0][i] = midHighSplit.lowpass[0];
        highs[0][i] = midHighSplit.highpass[2];
    }

    snapToZero (state.lowMidFirst.s1);
    snapToZero (state.lowMidFirst.s2);

    for (auto* section : { &state.lowMidSeconds, &state.midHighAllpassAndFirst, &state.midHighSeconds })
    {
        snapToZero (section->s1);
        snapToZero (section->s2);
    }

    pairState = state;
}
