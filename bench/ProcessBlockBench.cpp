// processBlock at 48 kHz stereo: blocks of 64, 512 and 2048 frames, free-running and
// tempo-synchronised, compressor off and on, with and without a 50 % mix and the
// loudness match; then synchronised with the compressor on and either the kick detector
// triggering the pump from the input or the compressor working on every sample (48 dB).
// Reports nanoseconds per stereo frame and the real-time factor (seconds of audio
// processed per second of processing).

#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;

struct SteadyTransport : juce::AudioPlayHead
{
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
};

void set (BrevantAudioProcessor& processor, const juce::Identifier& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id.toString());
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Pink-ish noise with a kick on every beat at about -16 dBFS RMS, so the compressor works.
juce::AudioBuffer<float> makeProgramme (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    float smooth = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        smooth = 0.9f * smooth + 0.1f * noise (random);
        const auto sinceBeat = (double) (i % 24000) / sampleRate;
        const auto kick = (float) (0.6 * std::exp (-sinceBeat * 25.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * sinceBeat));
        buffer.setSample (0, i, smooth * 2.0f + kick);
        buffer.setSample (1, i, smooth * 1.8f + kick);
    }
    return buffer;
}

enum class Variant
{
    plain,
    inputTrigger,
    compressorWorkingThroughout
};

void run (benchmark::State& state, int blockSize, bool synchronised, bool compressorOn, bool blended, Variant variant)
{
    juce::ScopedJuceInitialiser_GUI framework;
    BrevantAudioProcessor processor;
    SteadyTransport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (sampleRate, blockSize);
    set (processor, Parameters::syncOnParam, synchronised ? 1.0f : 0.0f);
    set (processor, Parameters::compswParam, compressorOn ? 1.0f : 0.0f);
    set (processor, Parameters::compParam, variant == Variant::compressorWorkingThroughout ? 48.0f : 12.0f);

    if (variant == Variant::inputTrigger)
        set (processor, Parameters::triggerParam, 3.0f); // "Input"

    set (processor, Parameters::lowMidParam, 200.0f);
    set (processor, Parameters::midHighParam, 2000.0f);
    set (processor, Parameters::depthParam, 0.8f);
    set (processor, Parameters::mixParam, blended ? 50.0f : 100.0f);
    set (processor, Parameters::matchParam, blended ? 1.0f : 0.0f);

    const auto programme = makeProgramme ((int) sampleRate * 4);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        // Refilling the block costs about 0.1 ns per frame; pausing the clock would cost more.
        if (position + blockSize > programme.getNumSamples())
            position = 0;
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, programme, channel, position, blockSize);
        transport.ppq = position * 120.0 / (60.0 * sampleRate);
        position += blockSize;

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    processor.setPlayHead (nullptr);
}

void processBlock (benchmark::State& state)
{
    run (state, (int) state.range (0), state.range (1) != 0, state.range (2) != 0, state.range (3) != 0, Variant::plain);
}

void processBlockInputTrigger (benchmark::State& state)
{
    run (state, (int) state.range (0), true, true, false, Variant::inputTrigger);
}

void processBlockCompressingThroughout (benchmark::State& state)
{
    run (state, (int) state.range (0), true, true, false, Variant::compressorWorkingThroughout);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "block", "sync", "comp", "blend" })
    ->ArgsProduct ({ { 64, 512, 2048 }, { 0, 1 }, { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (processBlockInputTrigger)->ArgName ("block")->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockCompressingThroughout)->ArgName ("block")->Arg (64)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
