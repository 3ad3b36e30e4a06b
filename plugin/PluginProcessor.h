#pragma once

#include "dsp/BandCompressor.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/KickDetector.h"
#include "dsp/LoudnessMatch.h"
#include "dsp/Pumper.h"
#include "dsp/SwitchFade.h"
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
    // Output level handed to the meter, after the output gain. The audio thread stores
    // the envelope in `second` and raises `peak` to the largest sample magnitude it has
    // seen; the meter takes `peak` back to 0 when it reads it, so no over between two
    // reads goes unseen.
    struct Level
    {
        std::atomic<float> peak { 0.0f };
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
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    // The host's programs: "Init" (every parameter at its default), then the factory
    // presets in their menu order, so a host's own preset menu offers them. Program 0 is
    // harmless to set, which hosts do when they sync their program parameter.
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    Level outLevelL, outLevelR;

    // What the window says about a synchronised pump that stands still: whether the host
    // has reported a transport since the last preparation, and whether it is playing.
    // Written by the audio thread each block.
    std::atomic<bool> hostGaveTransport { false }, hostIsPlaying { false };
    juce::AudioProcessorValueTreeState parameters;
    // Declared right after the state it listens to, so that it is destroyed before it.
    std::unique_ptr<PresetManager> presetManager;

private:
    // The first preparation applies the preset "default", unless the host has restored a
    // saved state before it; later preparations leave the state alone.
    bool defaultPresetLoaded = false;
    // The first preparation installs the factory presets the user's folder is missing.
    bool factoryPresetsChecked = false;
    // The program last set by the host (0 until then).
    std::atomic<int> currentProgram { 0 };

    void updateTransport (int numSamples);
    // Hands the pump this block's triggers: MIDI note-ons, or kicks found on the
    // side-chain or the input, whichever "FlushTrigger" names.
    void collectTriggers (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples) noexcept;
    // Moves the power switch's fade; false once the switch is off and its fade is done,
    // when the block passes untouched.
    bool followPowerSwitch();
    void splitIntoBands (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void processMidBand (int numChannels, int numSamples);
    void compressMidBand (int numChannels, int numSamples);
    void sumBands (juce::AudioBuffer<float>& buffer, int numSamples);
    // The display's record of the block beside the pump's gains: `input` or `output` is
    // set to the largest magnitude of each sample over the channels.
    enum class DetailSide { input, output };
    void noteMagnitudes (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, DetailSide side) noexcept;
    void pushDetails (int numSamples) noexcept;
    // Steps the level followers over the channels the block processed (a mono instance
    // handed more channels has one: the others were left as they came).
    void meterOutput (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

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
    juce::AudioParameterFloat* mixPercent = nullptr;
    juce::AudioParameterBool* matchSwitch = nullptr;
    juce::AudioParameterChoice* triggerMode = nullptr;
    juce::AudioParameterFloat* triggerNote = nullptr;
    juce::AudioParameterFloat* velocityAmount = nullptr;
    juce::AudioParameterFloat* thresholdDecibels = nullptr;
    juce::AudioParameterFloat* holdOffMilliseconds = nullptr;

    KickDetector kickDetector;
    int lastDetectorSource = -1; // the trigger mode the detector last listened for

    // The switches fade between their two signals instead of stepping.
    SwitchFade powerFade, compressorFade;
    // The share of the pumped and compressed mid band against the same band untouched.
    juce::SmoothedValue<float> mixAmount { 1.0f };
    LoudnessMatch loudnessMatch;

    // Only filled while a switch or the mix needs them: the block as it came in (what the
    // power switch fades to and from), the mid band before the pump (the mix's other
    // side) and before the compressor (what its switch fades to and from).
    juce::AudioBuffer<float> dryInput, unprocessedMid, uncompressedMid;

    // What the display draws with the gains, one entry per sample of the block, and the
    // compressor's gains on their way there.
    std::vector<GainHistory::Detail> displayDetails;
    std::vector<float> compressorGains;

    // Where the crossovers are on their way to the parameters' values.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> lowMidCutoff { 20.0f }, midHighCutoff { 20000.0f };

    double preparedSampleRate = 44100.0;
    bool isPrepared = false;
    bool firstBlockAfterPreparation = true;
    // The power switch stands where it is in the first block after a preparation or a
    // reset instead of fading there.
    bool powerFadeSettled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessor)
};
