#include "dsp/ThreeBandCrossover.h"

namespace
{
using Quad = ThreeBandCrossover::Quad;

// How a section's states move: with d = x - s2,
//   s1' = s1 - q s1 + p d      (2g times the high-pass output, added to s1)
//   s2' = s2 + p s1 + u d      (2g times the band-pass output, added to s2)
// where p = 2gh, q = 2gh (R2 + g) and u = 2g^2 h.
struct StepCoefficients
{
    Quad p, q, u;
};

// One output per lane as a weighted sum of the input and the states before the step.
struct OutputCoefficients
{
    Quad x, s1, s2;
};

template <typename Section>
inline Quad outputOf (const OutputCoefficients& c, const Section& state, Quad input) noexcept
{
    return c.x * input + c.s1 * state.s1 + c.s2 * state.s2;
}

template <typename Section>
inline void step (const StepCoefficients& c, Section& state, Quad input) noexcept
{
    const auto s1 = state.s1;
    const auto d = input - state.s2;
    state.s1 = (s1 - c.q * s1) + c.p * d;
    state.s2 = (state.s2 + c.p * s1) + c.u * d;
}

Quad lanes (double low, double high) noexcept
{
    return Quad { (float) low, (float) low, (float) high, (float) high };
}

// The outputs of the framework's section in terms of the input and the states (the
// section computes yH = h (x - (R2 + g) s1 - s2), yB = g yH + s1, yL = g yB + s2).
struct Weights
{
    double x, s1, s2;
};

Weights highpassOf (double g, double R2, double h) noexcept { return { h, -h * (R2 + g), -h }; }
Weights lowpassOf (double g, double R2, double h) noexcept { return { g * g * h, g * h, h * (1.0 + R2 * g) }; }
// yL - R2 yB + yH
Weights allpassOf (double g, double R2, double h) noexcept { return { h * (g * g - R2 * g + 1.0), -2.0 * R2 * h, 2.0 * R2 * g * h }; }

OutputCoefficients outputLanes (Weights low, Weights high) noexcept
{
    return { lanes (low.x, high.x), lanes (low.s1, high.s1), lanes (low.s2, high.s2) };
}

StepCoefficients stepLanes (double g, double R2, double h) noexcept
{
    return { lanes (2.0 * g * h, 2.0 * g * h), lanes (2.0 * g * h * (R2 + g), 2.0 * g * h * (R2 + g)), lanes (2.0 * g * g * h, 2.0 * g * g * h) };
}

// The framework flushes states within 1e-8 of zero (and NaN ones) after a block. Infinite
// ones go too: input near the largest float overflows the sections, and an infinite state
// would turn every later sample into NaN.
inline void snapToZero (Quad& value) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        if (! (value[lane] < -1.0e-8f || value[lane] > 1.0e-8f) || std::isinf (value[lane]))
            value[lane] = 0.0f;
}
} // namespace

ThreeBandCrossover::Coefficients ThreeBandCrossover::coefficientsFor (float cutoffHz, double rate) noexcept
{
    Coefficients c;
    c.g = std::tan (juce::MathConstants<double>::pi * cutoffHz / rate);
    c.R2 = std::sqrt (2.0);
    c.h = 1.0 / (1.0 + c.R2 * c.g + c.g * c.g);
    return c;
}

void ThreeBandCrossover::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    preparedChannels = (int) spec.numChannels;
    // The coefficients were for the old rate; the next setCutoffs() works them out anew.
    lowMidCutoff = midHighCutoff = -1.0f;
    pairs.resize ((size_t) (preparedChannels + 1) / 2);
    reset();
}

void ThreeBandCrossover::reset()
{
    std::fill (pairs.begin(), pairs.end(), PairState {});
}

void ThreeBandCrossover::setCutoffs (float lowMidHz, float midHighHz)
{
    // Called every block: the tangents are worked out only when a cutoff moves.
    if (lowMidHz != lowMidCutoff)
        lowMid = coefficientsFor (lowMidHz, sampleRate);

    if (midHighHz != midHighCutoff)
        midHigh = coefficientsFor (midHighHz, sampleRate);

    lowMidCutoff = lowMidHz;
    midHighCutoff = midHighHz;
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
    const auto& [lg, lR2, lh] = lowMid;
    const auto& [mg, mR2, mh] = midHigh;
    const auto lowMidStep = stepLanes (lg, lR2, lh);
    const auto midHighStep = stepLanes (mg, mR2, mh);
    // Low-pass in lanes 0 and 1, high-pass in 2 and 3.
    const auto lowMidSplit = outputLanes (lowpassOf (lg, lR2, lh), highpassOf (lg, lR2, lh));
    const auto midHighSplit = outputLanes (lowpassOf (mg, mR2, mh), highpassOf (mg, mR2, mh));
    // The low band's all-pass beside the mid/high split's first low-pass; its high-pass.
    const auto allpassAndLowpass = outputLanes (allpassOf (mg, mR2, mh), lowpassOf (mg, mR2, mh));
    const auto highpass = outputLanes (highpassOf (mg, mR2, mh), highpassOf (mg, mR2, mh));
    const auto largest = Quad {} + std::numeric_limits<float>::max();
    auto state = pairState;

    for (int i = 0; i < numSamples; ++i)
    {
        // Both channels twice: the shared first section runs in both halves, so that its
        // low-pass and high-pass come out side by side.
        Quad x { in0[i], in1[i], in0[i], in1[i] };

        // A non-finite sample would poison the filters (and everything after them).
        const Quad magnitude { std::abs (x[0]), std::abs (x[1]), std::abs (x[0]), std::abs (x[1]) };
        x = magnitude <= largest ? x : Quad {};

        const auto first = outputOf (lowMidSplit, state.lowMidFirst, x);
        step (lowMidStep, state.lowMidFirst, x);

        // Low part in lanes 0-1, everything above the low/mid cutoff in 2-3.
        const auto second = outputOf (lowMidSplit, state.lowMidSeconds, first);
        step (lowMidStep, state.lowMidSeconds, first);

        const auto lowBandAndMidHighLowpass = outputOf (allpassAndLowpass, state.midHighAllpassAndFirst, second);
        const auto midHighHighpass = outputOf (highpass, state.midHighAllpassAndFirst, second);
        step (midHighStep, state.midHighAllpassAndFirst, second);

        const auto third = __builtin_shufflevector (lowBandAndMidHighLowpass, midHighHighpass, 2, 3, 6, 7);
        const auto midAndHigh = outputOf (midHighSplit, state.midHighSeconds, third);
        step (midHighStep, state.midHighSeconds, third);

        lows[1][i] = lowBandAndMidHighLowpass[1];
        mids[1][i] = midAndHigh[1];
        highs[1][i] = midAndHigh[3];
        lows[0][i] = lowBandAndMidHighLowpass[0];
        mids[0][i] = midAndHigh[0];
        highs[0][i] = midAndHigh[2];
    }

    for (auto* section : { &state.lowMidFirst, &state.lowMidSeconds, &state.midHighAllpassAndFirst, &state.midHighSeconds })
    {
        snapToZero (section->s1);
        snapToZero (section->s2);
    }

    pairState = state;
}
