#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Splits a signal into low, mid and high bands with fourth-order Linkwitz-Riley filters
// so that low + mid + high is the all-pass response of the input (flat magnitude).
//
// The band layout is the classic five-filter one:
//   low  = lowpass(lowMid)  -> allpass(midHigh)   (phase-matched to the other two)
//   mid  = highpass(lowMid) -> lowpass(midHigh)
//   high = highpass(lowMid) -> highpass(midHigh)
// Each filter is the framework's topology-preserving state-variable filter
// (juce::dsp::LinkwitzRileyFilter, with its end-of-block snapping of tiny states), with
// the same states, but each step is written as the change of the two states and the
// output as weighted sums of the input and the states: mathematically the same filter,
// with a chain of three operations from one sample's state to the next instead of
// seven, which is what bounds the speed of a filter run sample by sample. The rounding
// differs from the framework's by far less than 0.001 dB.
//
// The first section that a low-pass and a high-pass at the same cutoff have in common
// (same input, same coefficients, hence the same state) runs once. The seven sections
// make four stages of four lanes (two sections, both channels each), in a chain from
// input to output. A sample moves one stage on per frame, so every frame works on four
// samples at once and no stage waits for another within it; the stages run in pairs, an
// eight-lane vector step each: two vector steps per frame. The frames at a block's start
// and end fill and empty the pipeline, so no sample is held back (no latency). On a
// CPU with AVX2 the eight-lane steps are single instructions, elsewhere pairs of
// four-lane ones: the same arithmetic lane by lane, so the same numbers.
class ThreeBandCrossover
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Takes effect for the following split; cutoffs must be below half the sample rate.
    void setCutoffs (float lowMidHz, float midHighHz);

    // Splits `numSamples` of `numChannels` channels. Non-finite input samples are taken
    // as silence; channels beyond those prepared pass whole through the mid band.
    void split (const float* const* input, float* const* low, float* const* mid, float* const* high, int numChannels, int numSamples) noexcept;

    // Two sections' worth of two channels: lanes 0 and 1 for one section, 2 and 3 for
    // another (or the same section twice); an Octet holds a Quad of the low/mid split
    // and one of the mid/high split.
    using Quad = float __attribute__ ((vector_size (16)));
    using Octet = float __attribute__ ((vector_size (32)));

private:
    struct Coefficients
    {
        double g = 0.0, R2 = 0.0, h = 0.0;
    };

    // State of four two-pole sections (s1 and s2 of the framework's filter), per lane:
    // lanes 0-3 of the low/mid split, 4-7 of the mid/high split.
    struct Sections
    {
        alignas (32) Octet s1 {};
        alignas (32) Octet s2 {};
    };

    struct PairState
    {
        // the low/mid split's shared first section (in both quarters) beside the low
        // band's all-pass and the mid/high split's first section
        Sections first;
        // the low/mid split's low-pass and high-pass second sections beside the mid/high
        // split's
        Sections second;
    };

    // Each lane's multipliers in the pipeline's steps, made when a cutoff moves: the
    // low/mid split's stages in lanes 0-3, the mid/high split's in 4-7.
    struct LaneCoefficients
    {
        alignas (32) float p[8] {}, q[8] {}, u[8] {};                // state steps
        alignas (32) float firstX[8] {}, firstS1[8] {}, firstS2[8] {};  // outputs of the first pair
        alignas (32) float secondX[8] {}, secondS1[8] {}, secondS2[8] {};
        alignas (16) float highpassX[4] {}, highpassS1[4] {}, highpassS2[4] {}; // the mid/high first high-pass
    };

    static Coefficients coefficientsFor (float cutoffHz, double sampleRate) noexcept;
    static LaneCoefficients laneCoefficientsFor (const Coefficients& lowMid, const Coefficients& midHigh) noexcept;
    void splitPair (PairState& state, const float* in0, const float* in1, float* const lows[2], float* const mids[2], float* const highs[2], int numSamples) const noexcept;
    void splitPairWide (PairState& state, const float* in0, const float* in1, float* const lows[2], float* const mids[2], float* const highs[2], int numSamples) const noexcept;

    double sampleRate = 44100.0;
    Coefficients lowMid, midHigh;
    float lowMidCutoff = -1.0f, midHighCutoff = -1.0f; // what lowMid and midHigh were made for
    LaneCoefficients laneCoefficients;
    std::vector<PairState> pairs;
    int preparedChannels = 0;
};
