#pragma once

#include "dsp/GainHistory.h"
#include "dsp/LFO.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// Applies the pump to a block in place: decides the cycle period (free rate in hertz,
// or a note value at the host tempo), keeps tempo-synchronised cycles locked to the
// host's song position, lets the LFO write one gain per sample, multiplies the block
// by those gains and records every gain in `history` for the editor's display.
//
// A change of rate, note value or mode never jumps: the running and the incoming
// cycle run side by side and are crossfaded over thirteen blocks.
class Pumper : public juce::dsp::ProcessorBase
{
public:
    Pumper (juce::AudioProcessorValueTreeState& parameters, double& bpm, bool& isPlaying, float& ppqPosition);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // process() whatever "FlushOn" says: the processor, which fades that switch, keeps
    // the pump running while the processed signal fades out.
    void processIgnoringSwitch (const juce::dsp::ProcessContextReplacing<float>& context);
    // Back to the state of a fresh pump: no cycle started, no crossfade, the depth
    // gliding in from 0 again. The gain history is the display's and is kept.
    void reset() override;

    // Read by the editor's display under the history's try-lock.
    GainHistory history;

    // The oscillator and its cycle state, for inspection.
    const LFO& getLFO() const noexcept { return lfo; }

    static constexpr int crossfadeBlocks = 13;

private:
    // Where a cycle's period came from, so a tempo or sample-rate change can re-derive it.
    struct PeriodSource
    {
        bool isNote = false;
        float value = 0.0f; // note index or rate in hertz
        double bpm = 0.0;   // tempo the period was computed at (notes only)
        double sampleRate = 0.0;
    };

    void copyParametersIntoLFO();
    float currentRateValue (bool sync) const noexcept;
    int periodFor (const PeriodSource& source) const noexcept;
    void refreshPeriods (bool sync, double hostBpm) noexcept;
    float elapsedInNote (int noteIndex) const noexcept;

    // How a cycle advances: per-sample increment and the period it wraps at.
    struct Stride
    {
        float increment;
        int period;
    };

    static Stride strideFor (const PeriodSource& source, int period) noexcept;
    // The three stages of a block: decide and align the cycles, let the oscillator
    // write the gains, multiply the block by them.
    void updateCycles (bool sync, double hostBpm) noexcept;
    void renderGains (int numSamples) noexcept;
    void applyGains (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;

    juce::dsp::ProcessSpec spec {};
    double& bpm;
    float& ppqPosition;

    LFO lfo;

    bool changePending = false;
    std::atomic<bool> swapNow { false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depthSmoothed { 0.0f };

    juce::AudioParameterFloat* rateParameter = nullptr;
    juce::AudioParameterFloat* depthParameter = nullptr;
    juce::AudioParameterFloat* attackBiasParameter = nullptr;
    juce::AudioParameterFloat* releaseBiasParameter = nullptr;
    juce::AudioParameterFloat* attackAngleStartParameter = nullptr;
    juce::AudioParameterFloat* attackAngleEndParameter = nullptr;
    juce::AudioParameterFloat* releaseAngleStartParameter = nullptr;
    juce::AudioParameterFloat* releaseAngleEndParameter = nullptr;
    juce::AudioParameterChoice* noteValueParameter = nullptr;
    juce::AudioParameterBool* syncParameter = nullptr;
    juce::AudioParameterBool* onParameter = nullptr;

    // The mode lastRateValue belongs to: a note index and a rate can be equal numbers.
    bool lastRateIsNote = false;

    // What the running and the incoming cycle were computed from. Each cycle keeps its
    // own note value for the tempo lock and its stride, also while they crossfade.
    PeriodSource runningSource, pendingSource;

    JUCE_DECLARE_NON_COPYABLE (Pumper)
};
