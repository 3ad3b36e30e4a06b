#include "dsp/ThreeBandCrossover.h"

#include "dsp/VectorUnits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace
{
using Quad = ThreeBandCrossover::Quad;
using Octet = ThreeBandCrossover::Octet;

// Everything a frame runs is inlined into the loop (PLINDO2_INLINE), so GCC's note that
// passing eight-lane vectors without AVX differs from passing them with it concerns no
// call here.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// Eight lanes as two four-lane registers, for CPUs without AVX2: the same arithmetic
// lane by lane as an Octet, and halves that need no shuffling.
struct QuadPair
{
    Quad lower, upper;
};

PLINDO2_INLINE QuadPair operator+ (QuadPair a, QuadPair b) noexcept { return { a.lower + b.lower, a.upper + b.upper }; }
PLINDO2_INLINE QuadPair operator- (QuadPair a, QuadPair b) noexcept { return { a.lower - b.lower, a.upper - b.upper }; }
PLINDO2_INLINE QuadPair operator* (QuadPair a, QuadPair b) noexcept { return { a.lower * b.lower, a.upper * b.upper }; }

PLINDO2_INLINE Quad lowerHalf (Octet v) noexcept { return __builtin_shufflevector (v, v, 0, 1, 2, 3); }
PLINDO2_INLINE Quad upperHalf (Octet v) noexcept { return __builtin_shufflevector (v, v, 4, 5, 6, 7); }
PLINDO2_INLINE Quad lowerHalf (QuadPair v) noexcept { return v.lower; }
PLINDO2_INLINE Quad upperHalf (QuadPair v) noexcept { return v.upper; }

template <typename Vector>
PLINDO2_INLINE Vector joined (Quad lower, Quad upper) noexcept
{
    if constexpr (std::is_same_v<Vector, Octet>)
        return __builtin_shufflevector (lower, upper, 0, 1, 2, 3, 4, 5, 6, 7);
    else
        return QuadPair { lower, upper };
}

// Lanes from memory into either kind of vector, which lays them out alike.
template <typename Vector, std::size_t count>
PLINDO2_INLINE Vector lanesOf (const float (&lanes)[count]) noexcept
{
    static_assert (sizeof (Vector) == sizeof (lanes));
    Vector v;
    std::memcpy (&v, lanes, sizeof (v));
    return v;
}

template <typename Vector>
PLINDO2_INLINE void storeInto (Octet& storage, Vector value) noexcept
{
    std::memcpy (&storage, &value, sizeof (storage));
}

template <typename Vector>
PLINDO2_INLINE Vector loadFrom (const Octet& storage) noexcept
{
    Vector value;
    std::memcpy (&value, &storage, sizeof (value));
    return value;
}

// How a section's states move: with d = x - s2,
//   s1' = s1 - q s1 + p d      (2g times the high-pass output, added to s1)
//   s2' = s2 + p s1 + u d      (2g times the band-pass output, added to s2)
// where p = 2gh, q = 2gh (R2 + g) and u = 2g^2 h.
template <typename Vector>
struct StepCoefficients
{
    Vector p, q, u;
};

// One output per lane as a weighted sum of the input and the states before the step.
template <typename Vector>
struct OutputCoefficients
{
    Vector x, s1, s2;
};

template <typename Vector>
PLINDO2_INLINE Vector outputOf (const OutputCoefficients<Vector>& c, Vector s1, Vector s2, Vector input) noexcept
{
    // The states' part first: the input, which comes from the stage before, then waits
    // for one multiply and one add.
    return c.x * input + (c.s1 * s1 + c.s2 * s2);
}

template <typename Vector>
PLINDO2_INLINE void step (const StepCoefficients<Vector>& c, Vector& s1, Vector& s2, Vector input) noexcept
{
    const auto previous = s1;
    const auto d = input - s2;
    s1 = (previous - c.q * previous) + c.p * d;
    s2 = (s2 + c.p * previous) + c.u * d;
}

// The framework's section computes yH = h (x - (R2 + g) s1 - s2), yB = g yH + s1,
// yL = g yB + s2; its outputs in terms of the input and the states:
struct Weights
{
    double x, s1, s2;
};

Weights highpassOf (double g, double R2, double h) noexcept { return { h, -h * (R2 + g), -h }; }
Weights lowpassOf (double g, double R2, double h) noexcept { return { g * g * h, g * h, h * (1.0 + R2 * g) }; }
// yL - R2 yB + yH
Weights allpassOf (double g, double R2, double h) noexcept { return { h * (g * g - R2 * g + 1.0), -2.0 * R2 * h, 2.0 * R2 * g * h }; }

// The coefficients in one form's registers.
template <typename Vector>
struct FrameCoefficients
{
    StepCoefficients<Vector> steps;
    OutputCoefficients<Vector> first, second;
    OutputCoefficients<Quad> highpass;

    template <typename LaneCoefficients>
    PLINDO2_INLINE explicit FrameCoefficients (const LaneCoefficients& c) noexcept
        : steps { lanesOf<Vector> (c.p), lanesOf<Vector> (c.q), lanesOf<Vector> (c.u) },
          first { lanesOf<Vector> (c.firstX), lanesOf<Vector> (c.firstS1), lanesOf<Vector> (c.firstS2) },
          second { lanesOf<Vector> (c.secondX), lanesOf<Vector> (c.secondS1), lanesOf<Vector> (c.secondS2) },
          highpass { lanesOf<Quad> (c.highpassX), lanesOf<Quad> (c.highpassS1), lanesOf<Quad> (c.highpassS2) }
    {
    }
};

// The sections' states in one form's registers.
template <typename Vector>
struct FrameState
{
    Vector firstS1, firstS2, secondS1, secondS2;
};

// What the last frame's steps gave, which the next frame's steps take in.
template <typename Vector>
struct StageOutputs
{
    Vector first {};   // the low/mid split's first section | the low band, the mid/high first low-pass
    Quad highpass {};  // the mid/high split's first high-pass, in lanes 2-3
    Vector second {};  // the low/mid split's second sections | the mid band, the high band
};

// One frame of the pipeline. Its four stages work on four samples at once, each on
// what the stage before it gave in the frame before: at frame j, the low/mid split's
// first section takes sample j, its second sections sample j - 1, the mid/high split's
// first sections sample j - 2 (the low band comes out) and its second sections sample
// j - 3 (the mid and high bands). No step waits for another step of the same frame.
template <typename Vector>
PLINDO2_INLINE StageOutputs<Vector> stepFrame (const FrameCoefficients<Vector>& c, FrameState<Vector>& state, Quad input, const StageOutputs<Vector>& last) noexcept
{
    const auto firstInput = joined<Vector> (input, lowerHalf (last.second));
    const auto lowpassAndHighpass = __builtin_shufflevector (upperHalf (last.first), last.highpass, 2, 3, 6, 7);
    const auto secondInput = joined<Vector> (lowerHalf (last.first), lowpassAndHighpass);

    StageOutputs<Vector> now;
    now.first = outputOf (c.first, state.firstS1, state.firstS2, firstInput);
    now.highpass = outputOf (c.highpass, upperHalf (state.firstS1), upperHalf (state.firstS2), upperHalf (firstInput));
    now.second = outputOf (c.second, state.secondS1, state.secondS2, secondInput);
    step (c.steps, state.firstS1, state.firstS2, firstInput);
    step (c.steps, state.secondS1, state.secondS2, secondInput);
    return now;
}

// The framework flushes states within 1e-8 of zero (and NaN ones) after a block. Infinite
// ones go too: input near the largest float overflows the sections, and an infinite state
// would turn every later sample into NaN.
template <typename Vector>
PLINDO2_INLINE Vector snappedToZero (Vector value) noexcept
{
    if constexpr (std::is_same_v<Vector, QuadPair>)
    {
        return { snappedToZero (value.lower), snappedToZero (value.upper) };
    }
    else
    {
        const auto magnitude = value < 0.0f ? -value : value;
        return magnitude > 1.0e-8f && magnitude <= std::numeric_limits<float>::max() ? value : Vector {};
    }
}

// Where a block's samples go in the band outputs of one channel pair.
struct PairOutputs
{
    float* const* lows;
    float* const* mids;
    float* const* highs;

    template <typename Vector>
    PLINDO2_INLINE void storeLow (const StageOutputs<Vector>& o, int i) const noexcept
    {
        const auto lowBand = upperHalf (o.first);
        lows[1][i] = lowBand[1];
        lows[0][i] = lowBand[0];
    }

    template <typename Vector>
    PLINDO2_INLINE void storeMidAndHigh (const StageOutputs<Vector>& o, int i) const noexcept
    {
        const auto midAndHigh = upperHalf (o.second);
        mids[1][i] = midAndHigh[1];
        highs[1][i] = midAndHigh[3];
        mids[0][i] = midAndHigh[0];
        highs[0][i] = midAndHigh[2];
    }
};

// Both channels twice: the shared first section runs in both quarters, so that its
// low-pass and high-pass come out side by side. A non-finite sample would poison the
// filters (and everything after them).
PLINDO2_INLINE Quad inputAt (const float* in0, const float* in1, int i) noexcept
{
    const Quad x { in0[i], in1[i], in0[i], in1[i] };
    const Quad magnitude { std::abs (x[0]), std::abs (x[1]), std::abs (x[0]), std::abs (x[1]) };
    return magnitude <= Quad {} + std::numeric_limits<float>::max() ? x : Quad {};
}

template <typename Vector>
PLINDO2_INLINE Vector keepHalves (Vector now, Vector old, bool lower, bool upper) noexcept
{
    return joined<Vector> (lower ? lowerHalf (now) : lowerHalf (old), upper ? upperHalf (now) : upperHalf (old));
}

// A frame at the start or end of a block, where some of the four stages have no sample
// to work on (`working` says which, from the first): their sections are put back as
// they were. A stage's output is stored when it worked on a sample.
template <typename Vector>
PLINDO2_INLINE void partialFrame (const FrameCoefficients<Vector>& c, FrameState<Vector>& state, StageOutputs<Vector>& last, const float* in0,
                                  const float* in1, const PairOutputs& out, int j, std::array<bool, 4> working) noexcept
{
    const auto before = state;
    last = stepFrame (c, state, working[0] ? inputAt (in0, in1, j) : Quad {}, last);

    state.firstS1 = keepHalves (state.firstS1, before.firstS1, working[0], working[2]);
    state.firstS2 = keepHalves (state.firstS2, before.firstS2, working[0], working[2]);
    state.secondS1 = keepHalves (state.secondS1, before.secondS1, working[1], working[3]);
    state.secondS2 = keepHalves (state.secondS2, before.secondS2, working[1], working[3]);

    if (working[2])
        out.storeLow (last, j - 2);

    if (working[3])
        out.storeMidAndHigh (last, j - 3);
}

// The whole block through the pipeline: frames 0 to numSamples + 2, of which the first
// three fill it and the last three empty it. Every sample leaves all four stages within
// the block: no latency.
template <typename Vector, typename LaneCoefficients, typename PairState>
PLINDO2_INLINE void splitThroughPipeline (const LaneCoefficients& coefficients, PairState& pairState, const float* in0, const float* in1,
                                          const PairOutputs& out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const FrameCoefficients<Vector> c (coefficients);
    FrameState<Vector> state { loadFrom<Vector> (pairState.first.s1), loadFrom<Vector> (pairState.first.s2),
                               loadFrom<Vector> (pairState.second.s1), loadFrom<Vector> (pairState.second.s2) };
    StageOutputs<Vector> last;

    if (numSamples < 3)
    {
        // Too short to fill the pipeline: every frame is partial.
        auto isSample = [numSamples] (int i) { return i >= 0 && i < numSamples; };

        for (int j = 0; j < numSamples + 3; ++j)
            partialFrame (c, state, last, in0, in1, out, j, { isSample (j), isSample (j - 1), isSample (j - 2), isSample (j - 3) });
    }
    else
    {
        partialFrame (c, state, last, in0, in1, out, 0, { true, false, false, false });
        partialFrame (c, state, last, in0, in1, out, 1, { true, true, false, false });
        partialFrame (c, state, last, in0, in1, out, 2, { true, true, true, false });

        // Locals of their own, so that the compiler keeps them in registers.
        auto loopState = state;
        auto loopLast = last;

        for (int j = 3; j < numSamples; ++j)
        {
            loopLast = stepFrame (c, loopState, inputAt (in0, in1, j), loopLast);
            out.storeLow (loopLast, j - 2);
            out.storeMidAndHigh (loopLast, j - 3);
        }

        state = loopState;
        last = loopLast;

        partialFrame (c, state, last, in0, in1, out, numSamples, { false, true, true, true });
        partialFrame (c, state, last, in0, in1, out, numSamples + 1, { false, false, true, true });
        partialFrame (c, state, last, in0, in1, out, numSamples + 2, { false, false, false, true });
    }

    storeInto (pairState.first.s1, snappedToZero (state.firstS1));
    storeInto (pairState.first.s2, snappedToZero (state.firstS2));
    storeInto (pairState.second.s1, snappedToZero (state.secondS1));
    storeInto (pairState.second.s2, snappedToZero (state.secondS2));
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

ThreeBandCrossover::LaneCoefficients ThreeBandCrossover::laneCoefficientsFor (const Coefficients& lowMid, const Coefficients& midHigh) noexcept
{
    const auto& [lg, lR2, lh] = lowMid;
    const auto& [mg, mR2, mh] = midHigh;
    LaneCoefficients c;

    // Lanes 0-1 (both channels) and 2-3 of one stage, 4-5 and 6-7 of the other.
    auto fill = [] (float (&lanes)[8], double first, double second, double third, double fourth) {
        const double values[] { first, first, second, second, third, third, fourth, fourth };
        std::transform (std::begin (values), std::end (values), lanes, [] (double v) { return (float) v; });
    };

    const auto lp = 2.0 * lg * lh, lq = 2.0 * lg * lh * (lR2 + lg), lu = 2.0 * lg * lg * lh;
    const auto mp = 2.0 * mg * mh, mq = 2.0 * mg * mh * (mR2 + mg), mu = 2.0 * mg * mg * mh;
    fill (c.p, lp, lp, mp, mp);
    fill (c.q, lq, lq, mq, mq);
    fill (c.u, lu, lu, mu, mu);

    auto outputs = [&fill] (Weights a, Weights b, Weights d, Weights e, float (&x)[8], float (&s1)[8], float (&s2)[8]) {
        fill (x, a.x, b.x, d.x, e.x);
        fill (s1, a.s1, b.s1, d.s1, e.s1);
        fill (s2, a.s2, b.s2, d.s2, e.s2);
    };

    const auto lowMidLowpass = lowpassOf (lg, lR2, lh), lowMidHighpass = highpassOf (lg, lR2, lh);
    const auto midHighLowpass = lowpassOf (mg, mR2, mh), midHighHighpass = highpassOf (mg, mR2, mh);
    // [low/mid first: low-pass, high-pass | low band's all-pass, mid/high first low-pass]
    outputs (lowMidLowpass, lowMidHighpass, allpassOf (mg, mR2, mh), midHighLowpass, c.firstX, c.firstS1, c.firstS2);
    // [low/mid second: low-pass, high-pass | mid/high second: low-pass, high-pass]
    outputs (lowMidLowpass, lowMidHighpass, midHighLowpass, midHighHighpass, c.secondX, c.secondS1, c.secondS2);

    std::fill (std::begin (c.highpassX), std::end (c.highpassX), (float) midHighHighpass.x);
    std::fill (std::begin (c.highpassS1), std::end (c.highpassS1), (float) midHighHighpass.s1);
    std::fill (std::begin (c.highpassS2), std::end (c.highpassS2), (float) midHighHighpass.s2);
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

    if (lowMidHz != lowMidCutoff || midHighHz != midHighCutoff)
        laneCoefficients = laneCoefficientsFor (lowMid, midHigh);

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
        if (VectorUnits::hasAvx2())
            splitPairWide (pairs[pairIndex], input[channel], input[second], lows, mids, highs, numSamples);
        else
            splitPair (pairs[pairIndex], input[channel], input[second], lows, mids, highs, numSamples);
    }
}

void ThreeBandCrossover::splitPair (PairState& pairState, const float* in0, const float* in1, float* const lows[2], float* const mids[2], float* const highs[2], int numSamples) const noexcept
{
    splitThroughPipeline<QuadPair> (laneCoefficients, pairState, in0, in1, PairOutputs { lows, mids, highs }, numSamples);
}

PLINDO2_AVX2 void ThreeBandCrossover::splitPairWide (PairState& pairState, const float* in0, const float* in1, float* const lows[2], float* const mids[2], float* const highs[2], int numSamples) const noexcept
{
    splitThroughPipeline<Octet> (laneCoefficients, pairState, in0, in1, PairOutputs { lows, mids, highs }, numSamples);
}
