#pragma once

#include "dsp/CurveExchange.h"
#include "dsp/GainHistory.h"
#include "dsp/LFO.h"
#include "dsp/TriggeredPump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/PumpModes.h"

#include <array>
#include <atomic>

// Applies the pump to a block in place: decides the cycle period (free rate in hertz,
// or a note value at the host tempo), keeps tempo-synchronised cycles locked to the
// host's song position, lets the LFO write one gain per sample, multiplies the block
// by those gains and records every gain in `history` for the editor's display.
//
// A change of rate, note value, feel or mode never jumps: the running and the incoming
// cycle run side by side and are crossfaded over thirteen blocks.
//
// A synchronised cycle reads its phase, sample by sample, off a clock in beats kept in
// double precision: in the song clock it follows the host's position, absorbing the
// small drift of a tempo ramp over a block and treating anything larger as a jump; the
// restart clock counts from the last start or jump; the free clock only counts. A jump
// of the phase (a loop wrapping, a locate, a clock mode change) never steps the gain
// faster than the steady pump itself moves at the same settings.
// The processor's parameters the pump reads, found by the processor in its table.
struct PumpControls
{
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
    juce::AudioParameterChoice* noteFeelParameter = nullptr;
    juce::AudioParameterFloat* offsetParameter = nullptr;
    juce::AudioParameterChoice* clockParameter = nullptr;
    juce::AudioParameterChoice* shapeParameter = nullptr;
    juce::AudioParameterChoice* triggerParameter = nullptr;
};

class Pumper : public juce::dsp::ProcessorBase, private PumpControls
{
public:
    Pumper (const PumpControls& controls, double& bpm, bool& isPlaying, double& ppqPosition);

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

    // The drawn curve the pump plays while "FlushShape" is "Drawn". Any thread but the
    // audio thread; the audio thread takes it up at its next block, and the pump's own
    // smoother carries the gain from the old curve to the new one.
    void setDrawnCurve (const PumpCurve& curve) noexcept { drawnCurves.publish (curve); }

    // A drawn step is played as a ramp this long.
    static constexpr double drawnStepSeconds = 0.001;

    // The oscillator and its cycle state, for inspection.
    const LFO& getLFO() const noexcept { return lfo; }

    static constexpr int crossfadeBlocks = 13;

    // Phase differences between the clock and the host up to this are drift (a tempo
    // ramp, rounding in the host) and are absorbed; larger ones are jumps.
    static constexpr double jumpSeconds = 0.01;
    // Drift is absorbed by running the clock at most this much faster or slower.
    static constexpr double largestDriftCorrection = 0.1;
    // "FlushOffset" glides to a new value over this time.
    static constexpr double offsetGlideSeconds = 0.25;

    // True when "FlushTrigger" asks for cycles started by triggers rather than the grid.
    bool isTriggered() const noexcept;
    // A trigger at `sample` of the next block, its cycle `depthFactor` as deep. A
    // positive "FlushOffset" delays it (into later blocks if need be); a trigger cannot
    // be moved earlier without latency, so a negative offset plays it where it is.
    void trigger (int sample, float depthFactor) noexcept;
    const TriggeredPump& getTriggeredPump() const noexcept { return triggered; }
    // The mode switch's glide between the grid's and the triggers' gains.
    static constexpr double modeGlideSeconds = 0.01;

    // The clock's position in beats at the start of the next block.
    double getClockBeat() const noexcept { return clock.beat; }

private:
    // Where a cycle's period came from, so a tempo or sample-rate change can re-derive it.
    struct PeriodSource
    {
        bool isNote = false;
        float value = 0.0f; // note index or rate in hertz
        double bpm = 0.0;   // tempo the period was computed at (notes only)
        double sampleRate = 0.0;
        int feel = 0;       // index into Config::noteFeelMultiplier (notes only)
    };

    // The beat clock of the synchronised cycles.
    struct BeatClock
    {
        double beat = 0.0;   // position of the next sample, in beats
        double origin = 0.0; // where the restart clock's cycle last began
        bool running = false;
        PumpModes::ClockMode mode = PumpModes::ClockMode::song;
    };

    // What the clock does over one block: sample i sits at start + i * step beats.
    struct ClockBlock
    {
        double start = 0.0, step = 0.0, beatsPerSecond = 2.0;
        bool jumped = false;
    };

    // Carries one cycle's gain over a jump of its phase: while active, the gain moves
    // toward the cycle at its new place by at most `limit` per sample, never more than
    // the largest step the steady pump has been seen to take, and stays limited until
    // the shared smoother has settled on the new place.
    struct Relock
    {
        // After a start, a resume or a jump the shared smoother may still be settling:
        // steps are not taken as steady ones for this long.
        static constexpr double settleSeconds = 0.1;

        float lastGain = 1.0f;
        float previousTarget = 1.0f;
        bool hasPrevious = false;
        bool active = false;
        float limit = 0.0f;
        int unmeasuredSamples = 0;
        double largestStepPerCycle = 0.0; // largest steady step times the samples per cycle
        // The largest steady step of the block being followed, folded into
        // largestStepPerCycle at its end: a float times a whole number of samples is exact
        // in double, so the largest product is the product of the largest step.
        float largestStep = 0.0f;

        void settle (double sampleRate) noexcept
        {
            unmeasuredSamples = (int) (settleSeconds * sampleRate);
        }

        void start (double sampleRate) noexcept
        {
            active = true;
            limit = 0.0f;
            settle (sampleRate);
        }

        // Sets the limit from the first gain the cycle has at its new place, before the
        // smoother has moved there.
        void aim (float settledGain, double cycleSamples) noexcept
        {
            // A curve that spans `distance` moves at least twice that per cycle, so this
            // never exceeds the steady pump's largest step, and meets it within a cycle.
            const auto distance = (double) std::abs (settledGain - lastGain);
            limit = (float) (juce::jmax (largestStepPerCycle, 2.0 * distance) / cycleSamples);
        }

        // The pump rests at unity; it will start from there.
        void rest (double sampleRate) noexcept
        {
            lastGain = 1.0f;
            hasPrevious = false;
            active = false;
            settle (sampleRate);
        }

        inline float follow (float target) noexcept;

        void foldSteps (double cycleSamples) noexcept
        {
            largestStepPerCycle = juce::jmax (largestStepPerCycle, (double) largestStep * cycleSamples);
            largestStep = 0.0f;
        }
    };

    void copyParametersIntoLFO();
    float currentRateValue (bool sync) const noexcept;
    int periodFor (const PeriodSource& source) const noexcept;
    void refreshPeriods (bool sync, double hostBpm) noexcept;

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
    ClockBlock advanceClock (int numSamples, double hostBpm) noexcept;
    // Multiplies `block` by the gains itself where it can do so in the loop that makes
    // them (true then), which waits on each sample's previous gain anyway.
    bool renderGains (int numSamples, const ClockBlock& clockBlock, const juce::dsp::AudioBlock<float>& block) noexcept;
    double noteBeatsOf (const PeriodSource& source) const noexcept;
    bool followsClock (const PeriodSource& source) const noexcept;
    void applyGains (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;
    void processTriggered (const juce::dsp::AudioBlock<float>& block, double hostBpm) noexcept;
    // How far the grid's gain is bent towards the triggers' last one, per sample, while a
    // switch back from triggers glides; 0 otherwise.
    float bendFromTriggers (float gridGain) noexcept;
    float lastTempoGain (int numSamples) const noexcept;

    juce::dsp::ProcessSpec spec {};
    double& bpm;
    double& ppqPosition;
    bool& isPlaying;

    LFO lfo;

    bool changePending = false;
    std::atomic<bool> swapNow { false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depthSmoothed { 0.0f };


    // Per sample of a block: the depth, and the shape value each cycle aims at.
    juce::AudioBuffer<float> shapeTargets;
    juce::AudioBuffer<float> shapeWork; // LFO::shapesAt's scratch

    CurveExchange drawnCurves;
    // The shape value each cycle last played. A drawn shape moves from it no faster than
    // a drawn step's ramp does at its steepest, so neither a new curve nor a segment
    // steeper than a step ever jumps.
    float runningShapeValue = 0.0f, incomingShapeValue = 0.0f;

    TriggeredPump triggered;
    bool wasTriggered = false;
    float lastGain = 1.0f;
    float modeGlideFrom = 0.0f; // difference to the grid's gain where the glide began
    int modeGlideDone = 0, modeGlideLength = 0;

    BeatClock clock;
    Relock runningRelock, incomingRelock;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> offsetSmoothed { 0.0f }; // milliseconds
    bool offsetStarted = false;
    bool wasHeld = false;
    // Shape and depth settings the steady steps were measured at (the last two: the
    // drawn shape in use and which drawn curve).
    std::array<float, 13> measuredSettings {};
    int lastFeel = 0;

    // The mode lastRateValue belongs to: a note index and a rate can be equal numbers.
    bool lastRateIsNote = false;

    // What the running and the incoming cycle were computed from. Each cycle keeps its
    // own note value for the tempo lock and its stride, also while they crossfade.
    PeriodSource runningSource, pendingSource;

    JUCE_DECLARE_NON_COPYABLE (Pumper)
};
