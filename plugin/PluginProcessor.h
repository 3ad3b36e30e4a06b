#pragma once

#include "dsp/BandCompressor.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Pumper.h"
#include "dsp/ThreeBandCrossover.h"
#include "plugin/HostTransport.h"
#include "plugin/Parameters.h"
#include "presets/PresetBox.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class BrevantAudioProcessor : public juce::AudioProcessor
{
public:
    // Output level handed to the meter; the audio thread stores the envelope in `second`.
    struct Level
    {
        std::atomic<float> first { 0.0f };
        std::atomic<float> second { 0.0f };
    };

    BrevantAudioProcessor();
    ~BrevantAudioProcessor() override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    // Back to what a fresh instance plays from: a host that renders the same bars again
    // after a preparation or a reset gets the same audio.
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Plindo2"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by name (an empty one fails validation and labels the
    // LV2 preset ""); "default" is taken by the start-up preset.
    const juce::String getProgramName (int) override { return getName(); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    Level outLevelL, outLevelR;
    juce::AudioProcessorValueTreeState parameters;
    // Declared right after the state it listens to, so that it is destroyed before it.
    std::unique_ptr<PresetManager> presetManager;

private:
    // The first preparation applies the preset "default", unless the host has restored a
    // saved state before it; later preparations leave the state alone.
    bool defaultPresetLoaded = false;
    // The first preparation installs the factory presets the user's folder is missing.
    bool factoryPresetsChecked = false;

    void updateTransport (int numSamples);
    void splitIntoBands (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void sumBands (juce::AudioBuffer<float>& buffer, int numSamples);
    void meterOutput (const juce::AudioBuffer<float>& buffer, int numSamples);

    std::array<std::unique_ptr<EnvelopeFollower>, 2> levelFollowers;

    double bpm = HostTransport::defaultBpm;
    double ppqPosition = 0.0; // double all the way to the cycle: a float is off by samples after an hour
    bool isPlaying = false;
    HostTransport hostTransport;

public:
    Pumper pumper;

private:
    // The five Linkwitz-Riley filters of the three-band split, run in one pass.
    ThreeBandCrossover crossover;

    juce::AudioParameterFloat* lowMidFrequency = nullptr;
    juce::AudioParameterFloat* midHighFrequency = nullptr;
    juce::AudioParameterFloat* outputGainDecibels = nullptr;
    juce::AudioParameterFloat* compressionAmount = nullptr;

    std::array<juce::AudioBuffer<float>, 3> bandBuffers;
    juce::dsp::Gain<float> outputGain;
    BandCompressor compressor;

    juce::AudioParameterBool* powerSwitch = nullptr;
    juce::AudioParameterBool* compressorSwitch = nullptr;

    // Where the crossovers are on their way to the parameters' values.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> lowMidCutoff { 20.0f }, midHighCutoff { 20000.0f };

    double preparedSampleRate = 44100.0;
    bool isPrepared = false;
    bool firstBlockAfterPreparation = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessor)
};
