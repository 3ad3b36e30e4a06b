// Times the pump engine alone on a stereo block at 48 kHz, 512 frames, in the cases
// that cost most: a steady cycle, a crossfade (two oscillators per sample) and a
// fast short-note cycle, each with the classic and with a drawn shape (the stutter:
// eight steps to ramp). Prints processor nanoseconds per frame.

#include "dsp/Pumper.h"
#include "dsp/ShapePresets.h"
#include "plugin/Parameters.h"
#include "support/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <ctime>

namespace
{
class Host : private BareProcessor
{
public:
    Host() : parameters (*this, nullptr, Parameters::stateType, Parameters::createLayout()), pumper (Parameters::pumpControls (parameters), bpm, isPlaying, ppq) {}

    void set (const juce::Identifier& id, float value)
    {
        auto* parameter = parameters.getParameter (id.toString());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::AudioProcessorValueTreeState parameters;
    double bpm = 120.0;
    bool isPlaying = true;
    double ppq = 0.0;
    Pumper pumper;
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double nanosecondsPerFrame (Host& host, int numBlocks, bool changeEveryFourteen)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    // Processor time, not wall time: the figure should not depend on what else the
    // machine is doing.
    const auto start = std::clock();

    for (int b = 0; b < numBlocks; ++b)
    {
        if (changeEveryFourteen && b % 14 == 0)
            host.set (Parameters::rateParam, (b / 14) % 2 == 0 ? 3.0f : 4.0f);

        juce::dsp::AudioBlock<float> block (buffer);
        host.pumper.process (juce::dsp::ProcessContextReplacing<float> (block));
        host.ppq += blockSize * host.bpm / (60.0 * sampleRate);
    }

    const auto elapsed = (double) (std::clock() - start) * 1.0e9 / CLOCKS_PER_SEC;
    return elapsed / ((double) numBlocks * blockSize);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    constexpr int numBlocks = 20000; // about 3.5 minutes of audio

    struct Case
    {
        const char* name;
        bool sync;
        float rateOrNote;
        bool crossfading;
    };

    const Case cases[] = {
        { "free 5 Hz, steady", false, 5.0f, false },
        { "free, crossfading all the time", false, 3.0f, true },
        { "sync 1/32, steady", true, 0.0f, false },
        { "sync 1/4, steady", true, 3.0f, false },
    };

    for (const auto drawn : { false, true })
    {
        for (const auto& c : cases)
        {
            Host host;
            host.pumper.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
            host.set (Parameters::syncOnParam, c.sync ? 1.0f : 0.0f);
            host.set (c.sync ? Parameters::timeParamSync : Parameters::rateParam, c.rateOrNote);
            host.set (Parameters::shapeParam, drawn ? 1.0f : 0.0f);
            host.pumper.setDrawnCurve (ShapePresets::named ("Stutter"));
            nanosecondsPerFrame (host, 100, false); // settle
            std::printf ("%-8s %-34s %6.2f ns per frame\n", drawn ? "drawn" : "classic", c.name,
                         nanosecondsPerFrame (host, numBlocks, c.crossfading));
        }
    }

    return 0;
}
