#include "dsp/ThreeBandCrossover.h"

#include "ProcessorTestSupport.h"
#include "support/BaselineVectors.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The reference: five separate framework filters, run one after another over each
// block in the classic order.
struct FiveFilterReference
{
    using Filter = juce::dsp::LinkwitzRileyFilter<float>;
    using Type = juce::dsp::LinkwitzRileyFilterType;
    // The low band gets an allpass at the upper cutoff because a Linkwitz-Riley lowpass and
    // highpass add up to an allpass. Splitting mid from high turns their phase that way, and low
    // needs the same turn for the three bands to sum flat.
    Filter lowMidLowpass, midHighAllpass, lowMidHighpass, midHighLowpass, midHighHighpass;

    explicit FiveFilterReference (const juce::dsp::ProcessSpec& spec)
    {
        lowMidLowpass.setType (Type::lowpass);
        midHighAllpass.setType (Type::allpass);
        lowMidHighpass.setType (Type::highpass);
        midHighLowpass.setType (Type::lowpass);
        midHighHighpass.setType (Type::highpass);
        for (auto* f : { &lowMidLowpass, &midHighAllpass, &lowMidHighpass, &midHighLowpass, &midHighHighpass })
            f->prepare (spec);
    }

    // The filters work in place: low and mid must arrive holding the input, while whatever high
    // holds is replaced.
    void split (juce::AudioBuffer<float>& low, juce::AudioBuffer<float>& mid, juce::AudioBuffer<float>& high, float lowMid, float midHigh)
    {
        lowMidLowpass.setCutoffFrequency (lowMid);
        lowMidHighpass.setCutoffFrequency (lowMid);
        midHighAllpass.setCutoffFrequency (midHigh);
        midHighLowpass.setCutoffFrequency (midHigh);
        midHighHighpass.setCutoffFrequency (midHigh);

        auto run = [] (Filter& f, juce::AudioBuffer<float>& b) {
            juce::dsp::AudioBlock<float> block (b);
            f.process (juce::dsp::ProcessContextReplacing<float> (block));
        };
        run (lowMidLowpass, low);
        run (midHighAllpass, low);
        run (lowMidHighpass, mid);
        // The copy has to sit between these two steps: after the lower highpass, which high shares
        // with mid, and before the upper lowpass, which would remove the content high is meant to
        // keep.
        high.makeCopyOf (mid, true);
        run (midHighLowpass, mid);
        run (midHighHighpass, high);
    }
};
} // namespace

// Within 0.001 dB of the framework's filters, block after block, with cutoffs that move
// between blocks, blocks of one sample to a few hundred, tiny signals (snapped states) and
// both channel counts: no sample of a band is further from the framework's than 0.001 dB
// of the input's peak in the block (a band the cutoffs leave empty has nothing to measure
// against but the input). The eight-lane form (where the CPU has AVX) and the four-lane
// one give the same numbers.
TEST (ThreeBandCrossover, MatchesTheFrameworkFiltersWithinAThousandthOfADecibel)
{
    const auto tolerance = juce::Decibels::decibelsToGain (0.001) - 1.0;

    struct Case
    {
        double sampleRate;
        int numChannels;
        float amplitude;
    };

    for (const auto c : { Case { 48000.0, 2, 0.5f }, Case { 44100.0, 1, 0.5f }, Case { 96000.0, 2, 1.0e-7f } })
    {
        SCOPED_TRACE (c.sampleRate);
        const juce::dsp::ProcessSpec spec { c.sampleRate, 256, (juce::uint32) c.numChannels };
        FiveFilterReference reference (spec);
        ThreeBandCrossover narrow, wide;
        narrow.prepare (spec);
        wide.prepare (spec);

        const float cutoffs[][2] { { 200.0f, 2000.0f }, { 20.0f, 20000.0f }, { 5000.0f, 300.0f }, { 1000.0f, 1000.0f } };
        const int blockSizes[] { 256, 1, 7, 64, 2, 255 };

        for (int blockIndex = 0; blockIndex < 24; ++blockIndex)
        {
            const auto [lowMid, midHigh] = cutoffs[(blockIndex / 6) % 4];
            const auto size = blockSizes[blockIndex % 6];
            const auto input = testsupport::makeNoise (c.numChannels, size, (unsigned) blockIndex + 1, c.amplitude);

            juce::AudioBuffer<float> refLow (input), refMid (input), refHigh (c.numChannels, size);
            reference.split (refLow, refMid, refHigh, lowMid, midHigh);

            std::array<juce::AudioBuffer<float>, 3> narrowBands, wideBands;

            for (auto* bands : { &narrowBands, &wideBands })
                for (auto& band : *bands)
                    band.setSize (c.numChannels, size);

            for (auto [crossover, bands] : { std::pair { &narrow, &narrowBands }, std::pair { &wide, &wideBands } })
            {
                std::optional<testsupport::BaselineVectorsOnly> baseline;

                if (crossover == &narrow)
                    baseline.emplace();

                crossover->setCutoffs (lowMid, midHigh);
                crossover->split (input.getArrayOfReadPointers(), (*bands)[0].getArrayOfWritePointers(), (*bands)[1].getArrayOfWritePointers(),
                                  (*bands)[2].getArrayOfWritePointers(), c.numChannels, size);
            }

            for (int channel = 0; channel < c.numChannels; ++channel)
            {
                const auto peak = (double) input.getMagnitude (channel, 0, size);
                const juce::AudioBuffer<float>* references[] { &refLow, &refMid, &refHigh };
                const char* names[] { "low", "mid", "high" };

                for (int band = 0; band < 3; ++band)
                {
                    for (int i = 0; i < size; ++i)
                    {
                        const auto actual = narrowBands[(size_t) band].getSample (channel, i);
                        ASSERT_LE (std::abs ((double) actual - (double) references[band]->getSample (channel, i)), tolerance * peak)
                            << "block " << blockIndex << " band " << names[band] << " channel " << channel << " sample " << i;
                        ASSERT_EQ (wideBands[(size_t) band].getSample (channel, i), actual)
                            << "eight lanes, block " << blockIndex << " band " << names[band] << " channel " << channel << " sample " << i;
                    }
                }
            }
        }
    }
}

TEST (ThreeBandCrossover, NonFiniteInputIsTakenAsSilence)
{
    ThreeBandCrossover crossover;
    crossover.prepare ({ 48000.0, 64, 1 });
    crossover.setCutoffs (200.0f, 2000.0f);

    // Apart from the two bad samples the input is zero, so any output other than zero would come
    // from them. In a recursive filter a single NaN would otherwise stay in the state and spoil
    // the samples that follow.
    float input[64] {}, low[64], mid[64], high[64];
    input[3] = std::numeric_limits<float>::quiet_NaN();
    input[9] = -std::numeric_limits<float>::infinity();
    const float* inputs[] { input };
    float* lows[] { low };
    float* mids[] { mid };
    float* highs[] { high };
    crossover.split (inputs, lows, mids, highs, 1, 64);

    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (low[i] == 0.0f && mid[i] == 0.0f && high[i] == 0.0f) << i;
}
