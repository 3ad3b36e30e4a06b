#include "dsp/BandCompressor.h"

#include "dsp/VectorUnits.h"

#include <cstdint>
#include <cstring>

void BandCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    envelopes.resize (juce::jmax ((size_t) 1, (size_t) spec.numChannels));
    pieceLength = (int) juce::jmax<juce::uint32> (1, spec.maximumBlockSize);
    envelopeValues.resize (envelopes.size() * (size_t) pieceLength);
    madeFor = unset; // the coefficients were for the old rate
    reset();
}

void BandCompressor::reset()
{
    std::fill (envelopes.begin(), envelopes.end(), 0.0f);
}

float BandCompressor::coefficientFor (float timeMs) const noexcept
{
    // Times under a microsecond give 0, which makes the envelope jump straight to the input and
    // avoids dividing by zero. At 48 kHz, 10 ms gives exp (-0.1309 / 10), about 0.987.
    return timeMs < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / timeMs);
}

void BandCompressor::setParameters (float thresholdDecibels, float ratio, float attackMs, float releaseMs)
{
    // Called every block: the power and the two exponentials only when a setting moves.
    const std::array<float, 4> settings { thresholdDecibels, ratio, attackMs, releaseMs };

    if (settings == madeFor)
        return;

    madeFor = settings;
    threshold = juce::Decibels::decibelsToGain (thresholdDecibels, -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackCoefficient = coefficientFor (attackMs);
    releaseCoefficient = coefficientFor (releaseMs);
}

void BandCompressor::process (float* const* channels, int numChannels, int numSamples, float* lowestGains) noexcept
{
    if (lowestGains != nullptr)
        compress<true> (channels, numChannels, numSamples, lowestGains);
    else
        compress<false> (channels, numChannels, numSamples, nullptr);
}

template <bool noteGains>
void BandCompressor::compress (float* const* channels, int numChannels, int numSamples, float* lowestGains) noexcept
{
    numChannels = juce::jmin (numChannels, (int) envelopes.size());

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = juce::jmin (pieceLength, numSamples - start);
        float* piece[2];

        // Two channels at a time in one loop: each envelope is a chain of dependent steps,
        // and two independent chains side by side take hardly longer than one.
        for (int channel = 0; channel < numChannels; channel += 2)
        {
            const auto pair = juce::jmin (2, numChannels - channel);

            for (int c = 0; c < pair; ++c)
                piece[c] = channels[channel + c] + start;

            if (pair == 2)
                followEnvelopes<2> (piece, envelopes.data() + channel, length);
            else
                followEnvelopes<1> (piece, envelopes.data() + channel, length);

            for (int c = 0; c < pair; ++c)
                applyGains (piece[c], envelopeValues.data() + (size_t) c * (size_t) pieceLength, length,
                            noteGains ? lowestGains + start : nullptr);
        }
    }
}

template <std::size_t count>
void BandCompressor::followEnvelopes (float* const* channels, float* envelopeStates, int numSamples) noexcept
{
    const auto attack = attackCoefficient, release = releaseCoefficient;
    const auto attackRest = 1.0f - attack, releaseRest = 1.0f - release;
    const float* samples[count];
    float* out[count];
    float envelope[count];

    for (std::size_t c = 0; c < count; ++c)
    {
        samples[c] = channels[c];
        out[c] = envelopeValues.data() + c * (size_t) pieceLength;
        envelope[c] = envelopeStates[c];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (std::size_t c = 0; c < count; ++c)
        {
            const auto magnitude = std::abs (samples[c][i]);
            const auto attacked = attackRest * magnitude + attack * envelope[c];
            const auto released = releaseRest * magnitude + release * envelope[c];
            envelope[c] = magnitude > envelope[c] ? attacked : released;
            out[c][i] = envelope[c];
        }
    }

    // Overflowing input leaves an infinite or NaN envelope, which would silence the
    // band for good: the next block starts afresh instead.
    for (std::size_t c = 0; c < count; ++c)
        envelopeStates[c] = std::isfinite (envelope[c]) ? envelope[c] : 0.0f;
}

// The eight-lane helpers are inlined into the AVX2 loop: GCC's note that passing such
// vectors without AVX differs from passing them with it concerns no call here.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace
{
// Float and int vectors of four lanes (the baseline's registers) or eight (AVX2's).
template <int lanes>
struct Vectors;

template <>
struct Vectors<4>
{
    using Float = float __attribute__ ((vector_size (16)));
    using Int = std::int32_t __attribute__ ((vector_size (16)));
};

template <>
struct Vectors<8>
{
    using Float = float __attribute__ ((vector_size (32)));
    using Int = std::int32_t __attribute__ ((vector_size (32)));
};

// log2 of x >= 1 (finite): x = 2^e m with m in [sqrt 1/2, sqrt 2), ln m = 2 atanh s with
// s = (m - 1) / (m + 1), |s| < 0.172, as a series to s^9 (its terms paired).
template <typename Float, typename Int>
PLINDO2_INLINE Float log2Of (Float x) noexcept
{
    const auto bits = (Int) x;
    auto exponent = ((bits >> 23) & 0xff) - 127;
    auto mantissa = (Float) ((bits & 0x007fffff) | 0x3f800000);
    const auto high = mantissa > 1.41421356f;
    mantissa = high ? mantissa * 0.5f : mantissa;
    exponent = high ? exponent + 1 : exponent;

    const auto s = (mantissa - 1.0f) / (mantissa + 1.0f);
    const auto s2 = s * s;
    const auto s4 = s2 * s2;
    const auto series = (1.0f + s2 * (1.0f / 3.0f)) + s4 * ((1.0f / 5.0f + s2 * (1.0f / 7.0f)) + s4 * (1.0f / 9.0f));
    return __builtin_convertvector (exponent, Float) + (2.0f * 1.44269504f) * s * series;
}

// 2^y for y <= 0: y = n + f with n whole and |f| <= 1/2, 2^f = e^(f ln 2) to the sixth
// power (within 2e-7), its terms paired so that they wait on each other less.
template <typename Float, typename Int>
PLINDO2_INLINE Float exp2Of (Float y) noexcept
{
    const auto rounded = __builtin_convertvector (y + (y < 0.0f ? -0.5f : 0.5f), Int); // to nearest
    const auto f = (y - __builtin_convertvector (rounded, Float)) * 0.693147181f;
    const auto f2 = f * f;
    const auto low = 1.0f + f;
    const auto middle = 0.5f + f * (1.0f / 6.0f);
    const auto high = (1.0f / 24.0f + f * (1.0f / 120.0f)) + f2 * (1.0f / 720.0f);
    const auto series = low + f2 * (middle + f2 * high);
    // 2^n as a float's exponent; below the smallest normal, nothing.
    const auto scale = (Float) ((rounded + 127) << 23);
    return rounded > -127 ? series * scale : Float {};
}

struct GainComputer
{
    float threshold, thresholdInverse, exponent;

    // Over the threshold, the power; an infinite envelope silences (as the power of
    // infinity would), a NaN one gives NaN (as std::pow would) and the next block starts
    // afresh; below the threshold, unity.
    template <typename Float, typename Int>
    PLINDO2_INLINE Float gainsAt (Float envelope) const noexcept
    {
        const auto over = envelope >= threshold;
        const auto finite = envelope <= std::numeric_limits<float>::max();
        const auto ratio = over && finite ? envelope * thresholdInverse : Float {} + 1.0f;
        const auto power = exp2Of<Float, Int> (exponent * log2Of<Float, Int> (ratio));
        const auto unity = Float {} + 1.0f, silence = Float {}, nan = Float {} + std::numeric_limits<float>::quiet_NaN();
        return over ? (finite ? power : silence) : (envelope == envelope ? unity : nan);
    }

    // The gains applied to samples[0..numSamples), `lanes` at a time, and noted.
    template <int lanes>
    PLINDO2_INLINE void apply (float* samples, const float* envelopes, int numSamples, float* lowestGains) const noexcept
    {
        using Float = typename Vectors<lanes>::Float;
        using Int = typename Vectors<lanes>::Int;
        int i = 0;

        for (; i + lanes <= numSamples; i += lanes)
        {
            Float envelope, input;
            std::memcpy (&envelope, envelopes + i, sizeof (envelope));

            // Mostly the band stays under the threshold: unity, nothing to do.
            const auto under = envelope < threshold;
            std::int64_t words[(size_t) lanes / 2];
            std::memcpy (words, &under, sizeof (words));
            auto allUnder = words[0];

            for (size_t k = 1; k < (size_t) lanes / 2; ++k)
                allUnder &= words[k];

            if (allUnder == -1)
                continue;

            std::memcpy (&input, samples + i, sizeof (input));
            const auto gains = gainsAt<Float, Int> (envelope);
            const auto output = gains * input;
            std::memcpy (samples + i, &output, sizeof (output));

            if (lowestGains != nullptr)
            {
                Float lowest;
                std::memcpy (&lowest, lowestGains + i, sizeof (lowest));
                lowest = gains < lowest ? gains : lowest;
                std::memcpy (lowestGains + i, &lowest, sizeof (lowest));
            }
        }

        using Quad = typename Vectors<4>::Float;
        using QuadInt = typename Vectors<4>::Int;

        for (; i < numSamples; ++i)
        {
            const auto gain = gainsAt<Quad, QuadInt> (Quad {} + envelopes[i])[0];
            samples[i] *= gain;

            if (lowestGains != nullptr)
                lowestGains[i] = gain < lowestGains[i] ? gain : lowestGains[i];
        }
    }
};

PLINDO2_AVX2 void applyEightAtATime (const GainComputer& computer, float* samples, const float* envelopes, int numSamples, float* lowestGains) noexcept
{
    computer.apply<8> (samples, envelopes, numSamples, lowestGains);
}
} // namespace

void BandCompressor::applyGains (float* samples, const float* envelopesOfSamples, int numSamples, float* lowestGains) const noexcept
{
    const GainComputer computer { threshold, thresholdInverse, ratioInverse - 1.0f };

    // Eight lanes where the CPU has AVX2: the same numbers, lane by lane.
    if (VectorUnits::hasAvx2())
        applyEightAtATime (computer, samples, envelopesOfSamples, numSamples, lowestGains);
    else
        computer.apply<4> (samples, envelopesOfSamples, numSamples, lowestGains);
}
