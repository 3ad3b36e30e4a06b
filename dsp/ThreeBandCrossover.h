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
// Each filter uses exactly the framework's topology-preserving formulation
// (juce::dsp::LinkwitzRileyFilter, including its end-of-block snapping of tiny states),
// so the output is the same to the bit. What differs is the cost: all five filters run
// in one pass with their state in registers, and the first section that a low-pass and
// a high-pass at the same cutoff have in common (same input, same coefficients, hence
// the same state) runs once. The six sections left run as three pairs of sections that
// take the same coefficients and do not feed each other, each pair with both channels
// in one four-lane vector register: four vector steps per frame instead of seven.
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

    // Two channels' worth of one value, processed lane by lane.
    using Pair = float __attribute__ ((vector_size (8)));
    // Two sections' worth of a Pair: lanes 0 and 1 for one section, 2 and 3 for another.
    using Quad = float __attribute__ ((vector_size (16)));

private:
    struct Coefficients
    {
        float g = 0.0f, R2 = 0.0f, h = 0.0f;
    };

    // State of two-pole sections (s1 and s2 of the framework's filter), per lane.
    template <typename Lanes>
    struct Section
    {
        Lanes s1 {}, s2 {};
    };

    // The sections side by side as they run: a Quad holds the section named first in
    // its lanes 0 and 1, the other in lanes 2 and 3.
    struct PairState
    {
        Section<Pair> lowMidFirst;
        Section<Quad> lowMidSeconds;                  // low-pass second, high-pass second
        Section<Quad> midHighAllpassAndFirst;         // all-pass of the low band, mid/high split's first
        Section<Quad> midHighSeconds;                 // low-pass second, high-pass second
    };

    static Coefficients coefficientsFor (float cutoffHz, double sampleRate) noexcept;
    void splitPair (PairState& state, const float* in0, const float* in1, float* const lows[2], float* const mids[2], float* const highs[2], int numSamples) noexcept;

    double sampleRate = 44100.0;
    Coefficients lowMid, midHigh;
    std::vector<PairState> pairs;
    int preparedChannels = 0;
};
