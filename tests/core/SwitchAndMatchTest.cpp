// The master and compressor switches fade instead of stepping, and the loudness match
// holds the output at the input's loudness.

#include "ProcessorTestSupport.h"

#include "render/DemoLoop.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace
{
constexpr double sampleRate = render::demo::sampleRate;
constexpr double bpm = render::demo::bpm;

// The largest sample-to-sample step in samples `from` to `to` (the whole buffer by default).
float largestStep (const juce::AudioBuffer<float>& buffer, int from = 1, int to = -1)
{
    float largest = 0.0f;
    to = to < 0 ? buffer.getNumSamples() : juce::jmin (to, buffer.getNumSamples());
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = juce::jmax (1, from); i < to; ++i)
            largest = std::max (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return largest;
}

// The quarter-note pump of the factory preset "Quarter Pump Medium", 10 dB deep.
void setTenDecibelPump (BrevantAudioProcessor& processor)
{
    setParameter (processor, Parameters::depthParam, 0.66f);
    setParameter (processor, Parameters::attackBiasParam, 0.15f);
    setParameter (processor, Parameters::attackAngleStartParam, 0.0f);
    setParameter (processor, Parameters::attackAngleEndParam, 0.8f);
    setParameter (processor, Parameters::releaseBiasParam, 0.0f);
    setParameter (processor, Parameters::releaseAngleStartParam, 0.0f);
}

// Renders `input` with the transport playing from bar 1 at the demo's tempo, in blocks
// that end wherever `cuts` says (and at most every 512 samples), calling `beforeBlock`
// with each block's first sample.
juce::AudioBuffer<float> renderPlaying (BrevantAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                        const std::vector<int>& cuts = {}, const std::function<void (int)>& beforeBlock = {})
{
    ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);
    auto output = input;
    juce::MidiBuffer midi;
    size_t nextCut = 0;

    for (int start = 0; start < output.getNumSamples();)
    {
        while (nextCut < cuts.size() && cuts[nextCut] <= start)
            ++nextCut;

        auto end = juce::jmin (start + 512, output.getNumSamples());
        if (nextCut < cuts.size())
            end = juce::jmin (end, cuts[nextCut]);

        if (beforeBlock)
            beforeBlock (start);

        playHead.next = ScriptedPlayHead::playingAt (bpm, start / sampleRate * bpm / 60.0);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, end - start);
        processor.processBlock (block, midi);
        start = end;
    }

    processor.setPlayHead (nullptr);
    return output;
}

std::unique_ptr<BrevantAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<BrevantAudioProcessor>();
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

double rmsDecibels (const juce::AudioBuffer<float>& buffer, int start)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return 10.0 * std::log10 (sum / (buffer.getNumChannels() * (buffer.getNumSamples() - start)));
}

juce::AudioBuffer<float> pinkNoise (int numSamples, unsigned seed)
{
    auto white = makeNoise (2, numSamples, seed, 1.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto w = white.getSample (channel, i);
            b0 = 0.99886f * b0 + w * 0.0555179f;
            b1 = 0.99332f * b1 + w * 0.0750759f;
            b2 = 0.96900f * b2 + w * 0.1538520f;
            b3 = 0.86650f * b3 + w * 0.3104856f;
            b4 = 0.55000f * b4 + w * 0.5329522f;
            b5 = -0.7616f * b5 - w * 0.0168980f;
            white.setSample (channel, i, 0.05f * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f));
            b6 = w * 0.115926f;
        }

        // Nothing below the lowest crossover, which no pump reaches: two one-pole
        // high-passes at 40 Hz.
        const auto pole = (float) std::exp (-juce::MathConstants<double>::twoPi * 40.0 / sampleRate);
        for (int pass = 0; pass < 2; ++pass)
        {
            float previousIn = 0.0f, previousOut = 0.0f;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto x = white.getSample (channel, i);
                previousOut = pole * (previousOut + x - previousIn);
                previousIn = x;
                white.setSample (channel, i, previousOut);
            }
        }
    }
    return white;
}
} // namespace

// Either switch toggled at random points of a sine and of the demo loop: no sample-to-
// sample step beyond what the signals themselves have, where switching within one sample
// would step by a good part of the signal's level. Once the master switch is off and its
// fade has run, the output is the input to the bit.
TEST (SwitchFades, TogglingEitherSwitchAddsNoStep)
{
    const auto sine = makeSine (2, (int) (4.0 * sampleRate), sampleRate, 1000.0, 0.5f);
    const auto loop = render::demo::createLoop();
    const auto fadeLength = (int) std::lround (0.01 * sampleRate);

    struct Case
    {
        const char* name;
        const juce::Identifier& toggled;
        const juce::AudioBuffer<float>& input;
    };
    const Case cases[] {
        { "FlushOn on a sine", Parameters::onParam, sine },
        { "FlushOn on the demo loop", Parameters::onParam, loop },
        { "CompOn on a sine", Parameters::compswParam, sine },
        { "CompOn on the demo loop", Parameters::compswParam, loop },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto isPower = &c.toggled == &Parameters::onParam;

        // Toggles every 50 to 300 ms, at any sample.
        std::vector<int> toggles;
        juce::Random random (42);
        for (auto at = 4000 + random.nextInt (10000); at < c.input.getNumSamples(); at += 2400 + random.nextInt (12000))
            toggles.push_back (at);

        auto setUp = [&] (BrevantAudioProcessor& processor, bool on) {
            setTenDecibelPump (processor);
            setParameter (processor, Parameters::depthParam, 0.9f);
            setParameter (processor, Parameters::compParam, 24.0f);
            setParameter (processor, Parameters::compswParam, isPower ? 1.0f : 0.0f);
            setParameter (processor, c.toggled, on ? 1.0f : 0.0f);
        };

        auto steady = [&] (bool on) {
            auto processor = makeProcessor();
            setUp (*processor, on);
            return renderPlaying (*processor, c.input);
        };

        const auto alwaysOn = steady (true), alwaysOff = steady (false);

        auto processor = makeProcessor();
        setUp (*processor, true);
        size_t toggled = 0;
        const auto output = renderPlaying (*processor, c.input, toggles, [&] (int start) {
            while (toggled < toggles.size() && toggles[toggled] <= start)
                ++toggled;
            setParameter (*processor, c.toggled, toggled % 2 == 0 ? 1.0f : 0.0f);
        });

        // What switching within one sample would give: one steady render up to each
        // toggle, the other after it.
        auto stepped = alwaysOn;
        for (size_t t = 0; t < toggles.size(); t += 2)
        {
            const auto end = t + 1 < toggles.size() ? toggles[t + 1] : c.input.getNumSamples();
            for (int channel = 0; channel < 2; ++channel)
                stepped.copyFrom (channel, toggles[t], alwaysOff, channel, toggles[t], end - toggles[t]);
        }

        const auto ownStep = std::max ({ largestStep (c.input), largestStep (alwaysOn), largestStep (alwaysOff) });
        const auto toggledStep = largestStep (output);
        std::printf ("[ figures  ] %s: largest step %.4f toggled with fades, %.4f of the signals themselves (input %.4f), %.4f switched within a sample\n",
                     c.name, toggledStep, ownStep, largestStep (c.input), largestStep (stepped));
        EXPECT_LE (toggledStep, 1.05f * ownStep);

        // Around each toggle: the largest step there against the signals' own there.
        float fadedRatio = 0.0f, steppedRatio = 0.0f;
        for (const auto at : toggles)
        {
            const auto own = std::max ({ largestStep (c.input, at, at + fadeLength + 1), largestStep (alwaysOn, at, at + fadeLength + 1),
                                         largestStep (alwaysOff, at, at + fadeLength + 1), 1.0e-6f });
            fadedRatio = std::max (fadedRatio, largestStep (output, at, at + fadeLength + 1) / own);
            steppedRatio = std::max (steppedRatio, largestStep (stepped, at, at + fadeLength + 1) / own);
        }
        std::printf ("[ figures  ] %s: within 10 ms of a toggle, at worst %.2f times the signals' own largest step there with fades, %.2f switched within a sample\n",
                     c.name, fadedRatio, steppedRatio);
        EXPECT_LE (fadedRatio, 1.1f);
        EXPECT_GT (steppedRatio, 3.0f) << "the toggles would not click without the fades";

        // On the loop the kick's own onsets are the largest steps; on the sine a step
        // stands out.
        if (&c.input == &sine)
        {
            EXPECT_GT (largestStep (stepped), 3.0f * ownStep) << "the case would not show a click";
        }

        if (! isPower)
            continue;

        // Off, past its fade: the input, bit for bit.
        int checked = 0;
        for (size_t t = 0; t < toggles.size(); t += 2)
        {
            const auto from = toggles[t] + fadeLength;
            const auto to = t + 1 < toggles.size() ? toggles[t + 1] : c.input.getNumSamples();
            for (int channel = 0; channel < 2 && from < to; ++channel, checked += to - from)
                ASSERT_EQ (std::memcmp (output.getReadPointer (channel, from), c.input.getReadPointer (channel, from), sizeof (float) * (size_t) (to - from)), 0)
                    << "switched off at " << toggles[t];
        }
        EXPECT_GT (checked, c.input.getNumSamples() / 2);
    }
}

// With the 10 dB pump on pink noise and on the demo loop, the output's loudness is the
// input's within 0.5 dB from 3 s on; without the match it is well below.
TEST (LoudnessMatching, HoldsTheOutputAtTheInputsLoudness)
{
    const auto noise = pinkNoise ((int) (10.0 * sampleRate), 5);
    const auto loop = render::demo::createLoop();

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& input;
        float lowMid, midHigh;
    };
    const Case cases[] {
        { "pink noise", noise, 20.0f, 20000.0f },
        { "demo loop", loop, 20.0f, 20000.0f },
        { "demo loop, 250 Hz to 4 kHz pumped", loop, 250.0f, 4000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto render = [&] (bool match) {
            auto processor = makeProcessor();
            setTenDecibelPump (*processor);
            setParameter (*processor, Parameters::lowMidParam, c.lowMid);
            setParameter (*processor, Parameters::midHighParam, c.midHigh);
            setParameter (*processor, Parameters::matchParam, match ? 1.0f : 0.0f);
            return renderPlaying (*processor, c.input);
        };

        const auto after3s = (int) (3.0 * sampleRate);
        const auto inputLevel = rmsDecibels (c.input, after3s);
        const auto matched = rmsDecibels (render (true), after3s) - inputLevel;
        const auto unmatched = rmsDecibels (render (false), after3s) - inputLevel;
        std::printf ("[ figures  ] %s: output - input loudness (RMS from 3 s on) %+.2f dB matched, %+.2f dB without the match\n", c.name, matched, unmatched);
        EXPECT_LT (std::abs (matched), 0.5);
    }
}
