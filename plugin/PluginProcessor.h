#pragma once

#include "dsp/AlignListener.h"
#include "dsp/BandCompressor.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/KickDetector.h"
#include "dsp/LoudnessMatch.h"
#include "dsp/Pumper.h"
#include "dsp/SwitchFade.h"
#include "dsp/ThreeBandCrossover.h"
#include "plugin/CurveState.h"
#include "plugin/EditHistory.h"
#include "plugin/HostTransport.h"
#include "plugin/Parameters.h"
#include "presets/PresetBox.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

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

    // Installs the factory presets the user's folder is missing and, in an instance the
    // host has given no state or program, applies the preset "default". Folder walks and
    // file writes: message thread only. The constructor schedules it there; the first
    // call does the work, later ones nothing. Tools without a message loop call it.
    void setUpUserPresets();

    Level outLevelL, outLevelR;

    // What the window says about a synchronised pump that stands still: whether the host
    // has reported a transport since the last preparation, and whether it is playing.
    // Written by the audio thread each block.
    std::atomic<bool> hostGaveTransport { false }, hostIsPlaying { false };
    juce::AudioProcessorValueTreeState parameters;
    // Declared right after the state it listens to, so that it is destroyed before it.
    std::unique_ptr<PresetManager> presetManager;
    // Undo and redo of what the window changes; kept here so that closing the window
    // keeps it. Declared after the preset manager it uses, so that it goes first.
    std::unique_ptr<EditHistory> editHistory;
    // The curve editor's snap grid (divisions of the cycle; 0 for none), kept for the
    // next time the window opens. Message thread.
    int curveSnapDivision = 0;

private:
    // Not at preparation, which some hosts call on their audio thread; not at construction
    // either, since hosts and the LV2 build step create instances only to look at them:
    // soon after construction, on the message thread. An instance deleted first is never
    // touched: the destructor empties `processor` under the lock the call takes.
    struct PendingSetUp
    {
        std::mutex lock;
        BrevantAudioProcessor* processor = nullptr;
    };
    std::shared_ptr<PendingSetUp> pendingSetUp;
    bool userPresetsSetUp = false; // message thread only

    // Set once a state the host restored or a program it chose is in place: "default" is
    // for fresh instances, and must not overwrite a project the host reopens. Hosts call
    // from threads of their choosing, so the flag and the state change it stands for are
    // taken together under the lock, and "default" never lands after the host's state.
    std::mutex hostStateLock;
    bool hostGaveState = false;
    // The program last set by the host (0 until then).
    std::atomic<int> currentProgram { 0 };

    void updateTransport (int numSamples);
    // Hands the pump this block's triggers: MIDI note-ons, or kicks found on the
    // side-chain or the input, whichever "FlushTrigger" names.
    void collectTriggers (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples) noexcept;
    // Lets the align listener hear the side-chain and the input as they came in.
    void listenForAlignment (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // Moves the power switch's fade; false once the switch is off and its fade is done,
    // when the block passes untouched.
    bool followPowerSwitch();
    void splitIntoBands (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void processMidBand (int numChannels, int numSamples);
    void compressMidBand (int numChannels, int numSamples);
    void sumBands (juce::AudioBuffer<float>& buffer, int numSamples);
    // The display's record of the block beside the pump's gains: `into` gets the largest
    // magnitude of each sample over the channels.
    static void noteMagnitudes (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float* into) noexcept;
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

    // Hears where the kicks fall against the grid while the window's Align asks it to.
    AlignListener alignListener;

    // The drawn pump curve: kept in the state tree (so it goes wherever the state goes)
    // and handed to the pump whenever the tree's curve changes, however it changed.
    PumpCurve getDrawnCurve() const { return CurveState::curveOf (parameters.state); }
    void setDrawnCurve (const PumpCurve& curve) { CurveState::setCurve (parameters.state, curve); }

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

    // What the display draws with the gains, one value per sample of the block in each
    // column: the largest magnitudes going in and coming out, the compressor's gain (only
    // while it works) and the share of the processed band (only while the mix or the
    // power switch moves it, 1 otherwise).
    struct DisplayDetails
    {
        std::vector<float> input, output, compressorGain, wet;
        bool compressorNoted = false, wetNoted = false;

        void ensureSize (int numSamples);
        GainHistory::DetailColumns columns() const noexcept;
    };

    DisplayDetails displayDetails;

    // Where the crossovers are on their way to the parameters' values.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> lowMidCutoff { 20.0f }, midHighCutoff { 20000.0f };

    double preparedSampleRate = 44100.0;
    bool isPrepared = false;
    bool firstBlockAfterPreparation = true;
    // The power switch stands where it is in the first block after a preparation or a
    // reset instead of fading there.
    bool powerFadeSettled = false;

    // Passes the state tree's curve to the pump when a state, a preset or an edit changes
    // it. Declared after the pump and the state, so it goes first.
    struct DrawnCurveFollower final : juce::ValueTree::Listener
    {
        explicit DrawnCurveFollower (BrevantAudioProcessor& ownerToUse) : owner (ownerToUse) {}

        void update() { owner.pumper.setDrawnCurve (owner.getDrawnCurve()); }
        static bool isCurve (const juce::ValueTree& tree) { return tree.hasType (CurveState::curveType) || tree.hasType (CurveState::pointType); }

        void valueTreeRedirected (juce::ValueTree&) override { update(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override { if (isCurve (child)) update(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override { if (isCurve (child)) update(); }
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override { if (isCurve (parent)) update(); }
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override { if (isCurve (tree)) update(); }

        BrevantAudioProcessor& owner;
    };

    DrawnCurveFollower drawnCurveFollower { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessor)
};
