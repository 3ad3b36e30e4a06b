#include "dsp/Pumper.h"

#include "dsp/VectorUnits.h"

#if PLINDO2_HAS_AVX2_FORMS
#include <immintrin.h>
#endif


namespace
{
constexpr double depthSmoothingSeconds = 0.5;
constexpr float crossfadeStep = 0.08f;

// Longest period we keep, so every period, position and their float products stay
// far inside int range (a 32-beat note at 1 bpm and 192 kHz is still shorter).
constexpr int maximumPeriod = 1 << 29;

// A parameter read that never hands NaN or infinity to the oscillator: such a value
// falls back to the parameter's default.
float finiteValueOf (const juce::AudioParameterFloat& parameter) noexcept
{
    const auto value = parameter.get();
    if (std::isfinite (value))
        return value;

    const auto& asParameter = static_cast<const juce::AudioProcessorParameter&> (parameter);
    return parameter.convertFrom0to1 (asParameter.getDefaultValue());
}

// Float to int without undefined behaviour: NaN gives 0, the rest is limited to the
// range periods and positions may take.
int toInt (float value) noexcept
{
    if (! (std::abs (value) < (float) maximumPeriod))
        return std::isnan (value) ? 0 : (value > 0.0f ? maximumPeriod : -maximumPeriod);

    return (int) value;
}

// A block's beats: sample i sits at start + i * step - origin - offset_i * beatsPerMillisecond,
// offset_i in milliseconds.
struct ClockLine
{
    double start, step, origin, beatsPerMillisecond;
};

// The same line in cycles of `cycleBeats` beats, whole cycles taken away from its start
// (exactly), so that far into a song the per-sample phases keep their precision.
struct PhaseLine
{
    double first, perSample, perMillisecond;

    PhaseLine (const ClockLine& line, double cycleBeats) noexcept
    {
        const auto perBeat = 1.0 / cycleBeats;
        first = (line.start - line.origin) * perBeat;
        first -= std::floor (first);
        perSample = line.step * perBeat;
        perMillisecond = line.beatsPerMillisecond * perBeat;
    }
};

// A cycle's phase (fraction of a turn) as a position in the cycle's units, kept inside it.
inline float positionOf (double phase, float wrapAt) noexcept
{
    const auto position = (float) (phase * (double) wrapAt);
    return position < wrapAt && position >= 0.0f ? position : 0.0f;
}

// Sample i's position, one at a time (the blocks' tails).
inline float positionAt (const PhaseLine& line, const float* offsets, int i, float wrapAt) noexcept
{
    const auto phase = line.first + (double) i * line.perSample - (double) offsets[i] * line.perMillisecond;
    return positionOf (phase - std::floor (phase), wrapAt);
}

using DoublePair = double __attribute__ ((vector_size (16)));

// std::floor of both lanes, to the bit (a whole number, -0.0, infinity and NaN come
// back as they are), without SSE4.1's rounding instruction: below 2^52, adding and
// taking away 2^52 rounds to the nearest whole number, exactly.
DoublePair floorOf (DoublePair x) noexcept
{
    const DoublePair big { 4503599627370496.0, 4503599627370496.0 };
    const DoublePair one { 1.0, 1.0 };
    const auto negative = x < 0.0;
    const auto magnitude = negative ? -x : x;
    auto nearest = (magnitude + big) - big;
    nearest = negative ? -nearest : nearest;
    const auto below = nearest > x ? nearest - one : nearest;
    return magnitude < big && below != x ? below : x;
}

// Each sample's position on the clock, two at a time in the baseline's registers.
void positionsOnClock (const PhaseLine& line, const float* offsets, float wrapAt, float* out, int numSamples) noexcept
{
    int i = 0;

    for (; i + 2 <= numSamples; i += 2)
    {
        const DoublePair index { (double) i, (double) (i + 1) };
        const DoublePair offset { (double) offsets[i], (double) offsets[i + 1] };
        auto phase = line.first + index * line.perSample - offset * line.perMillisecond;
        phase -= floorOf (phase);
        out[i] = positionOf (phase[0], wrapAt);
        out[i + 1] = positionOf (phase[1], wrapAt);
    }

    for (; i < numSamples; ++i)
        out[i] = positionAt (line, offsets, i, wrapAt);
}

#if PLINDO2_HAS_AVX2_FORMS
// The same numbers four at a time, with AVX's rounding instruction.
PLINDO2_AVX2 void positionsOnClockWide (const PhaseLine& line, const float* offsets, float wrapAt, float* out, int numSamples) noexcept
{
    const auto first = _mm256_set1_pd (line.first), perSample = _mm256_set1_pd (line.perSample);
    const auto perMillisecond = _mm256_set1_pd (line.perMillisecond), cycle = _mm256_set1_pd ((double) wrapAt);
    const auto end = _mm_set1_ps (wrapAt), zero = _mm_setzero_ps();
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto index = _mm256_add_pd (_mm256_set1_pd ((double) i), _mm256_setr_pd (0.0, 1.0, 2.0, 3.0));
        const auto offset = _mm256_cvtps_pd (_mm_loadu_ps (offsets + i));
        auto phase = _mm256_sub_pd (_mm256_add_pd (first, _mm256_mul_pd (index, perSample)), _mm256_mul_pd (offset, perMillisecond));
        phase = _mm256_sub_pd (phase, _mm256_floor_pd (phase));
        const auto position = _mm256_cvtpd_ps (_mm256_mul_pd (phase, cycle));
        const auto inside = _mm_and_ps (_mm_cmplt_ps (position, end), _mm_cmpge_ps (position, zero));
        _mm_storeu_ps (out + i, _mm_and_ps (position, inside));
    }

    for (; i < numSamples; ++i)
        out[i] = positionAt (line, offsets, i, wrapAt);
}
#endif

// A free-running cycle's position moved later by `delay` position units.
float shiftedPosition (float position, float delay, float wrapAt) noexcept
{
    if (delay == 0.0f)
        return position;

    auto shifted = std::fmod (position - delay, wrapAt);

    if (shifted < 0.0f)
        shifted += wrapAt;

    return shifted < wrapAt && shifted >= 0.0f ? shifted : 0.0f;
}

// One step along a cycle, wrapping once, as the oscillator steps.
float advanced (float position, float increment, float wrapAt) noexcept
{
    auto next = position + increment;

    if (next >= wrapAt)
        next -= wrapAt;

    return next;
}

int noteIndexOf (float value) noexcept
{
    const auto last = (int) Config::stepDivisionMultiplier.size() - 1;
    return std::isfinite (value) ? juce::jlimit (0, last, (int) value) : 0;
}

int halfOf (int period) noexcept
{
    return (int) ((float) period * 0.5f);
}

// Where a cycle's attack gives way to its release, in the cycle's position units. A
// dotted or triplet cycle keeps the shape of its straight note, stretched to its own
// length: its attack ends at the same fraction of the cycle (half way, or at the end for
// the notes shorter than a beat, whose cycles are all attack).
int attackLengthOf (bool isNote, float noteValue, int feel, int period) noexcept
{
    if (! isNote || feel == 0)
        return halfOf (period);

    const auto straight = Config::stepDivisionMultiplier[(size_t) noteIndexOf (noteValue)];
    const auto length = (float) (straight * Config::noteFeelMultiplier[(size_t) feel]);
    const auto wrapAt = length > 1.0f ? period : juce::jmax (1, (int) ((float) period * length));
    return straight >= 1.0 ? halfOf (wrapAt) : wrapAt;
}
} // namespace

Pumper::Pumper (const PumpControls& controls, double& hostBpm, bool& hostIsPlaying, double& hostPpqPosition)
    : PumpControls (controls),
      bpm (hostBpm),
      ppqPosition (hostPpqPosition),
      isPlaying (hostIsPlaying),
      lfo (hostBpm, hostPpqPosition, hostIsPlaying, history)
{
}

void Pumper::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    // An unusable sample rate leaves the pump unprepared: process() then passes
    // blocks through untouched.
    const auto sampleRate = std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0 ? spec.sampleRate : 0.0;
    lfo.prepare (sampleRate);

    if (sampleRate > 0.0)
    {
        depthSmoothed.reset (sampleRate, depthSmoothingSeconds);
        offsetSmoothed.reset (sampleRate, offsetGlideSeconds);
    }

    triggered.prepare (sampleRate);

    const auto numSamples = (int) juce::jmax<juce::uint32> (1, spec.maximumBlockSize);
    const auto numChannels = (int) juce::jmax<juce::uint32> (1, spec.numChannels);
    lfo.currentGain.setSize (3, numSamples);
    lfo.pendingGain.setSize (3, numSamples);
    shapeTargets.setSize (3, numSamples);
    shapeWork.setSize (1, LFO::workPerSample * numSamples);
    lfo.blockCopy.setSize (numChannels, numSamples);

    reset();
}

void Pumper::reset()
{
    lfo.resetCycle();
    changePending = false;
    swapNow = false;
    depthSmoothed.setCurrentAndTargetValue (0.0f);
    lastRateIsNote = false;
    runningSource = {};
    pendingSource = {};
    clock = {};
    runningRelock = {};
    incomingRelock = {};
    runningRelock.settle (lfo.sampleRate);
    incomingRelock.settle (lfo.sampleRate);
    offsetStarted = false;
    measuredSettings = {};
    lastFeel = 0;
    runningShapeValue = 0.0f;
    incomingShapeValue = 0.0f;
    triggered.reset();
    wasTriggered = false;
    lastGain = 1.0f;
    modeGlideDone = modeGlideLength = 0;
}

bool Pumper::isTriggered() const noexcept
{
    return triggerParameter->getIndex() != (int) PumpModes::TriggerMode::tempo;
}

void Pumper::trigger (int sample, float depthFactor) noexcept
{
    const auto delayMs = juce::jmax (0.0f, finiteValueOf (*offsetParameter));
    triggered.trigger (sample + juce::roundToInt (delayMs * lfo.sampleRate / 1000.0), depthFactor);
}

void Pumper::copyParametersIntoLFO()
{
    constexpr auto relaxed = std::memory_order_relaxed;
    lfo.rate.store (finiteValueOf (*rateParameter), relaxed);
    lfo.syncIndex.store ((float) noteIndexOf ((float) noteValueParameter->getIndex()), relaxed);
    lfo.depth.store (finiteValueOf (*depthParameter), relaxed);
    lfo.attackBias.store (finiteValueOf (*attackBiasParameter), relaxed);
    lfo.releaseBias.store (finiteValueOf (*releaseBiasParameter), relaxed);
    lfo.attackAngleStart.store (finiteValueOf (*attackAngleStartParameter), relaxed);
    lfo.attackAngleEnd.store (finiteValueOf (*attackAngleEndParameter), relaxed);
    lfo.releaseAngleStart.store (finiteValueOf (*releaseAngleStartParameter), relaxed);
    lfo.releaseAngleEnd.store (finiteValueOf (*releaseAngleEndParameter), relaxed);
    lfo.syncOn.store (syncParameter->get(), relaxed);
    lfo.freeClock.store (clockParameter->getIndex() == (int) PumpModes::ClockMode::free, relaxed);
}

float Pumper::currentRateValue (bool sync) const noexcept
{
    if (sync)
        return lfo.syncIndex.load (std::memory_order_relaxed);

    // A rate of zero or below would mean an endless cycle: run at the slowest rate.
    const auto rate = lfo.rate.load (std::memory_order_relaxed);
    return rate > 0.0f ? rate : rateParameter->getNormalisableRange().start;
}

int Pumper::periodFor (const PeriodSource& source) const noexcept
{
    const auto cyclesPerSecond = source.isNote ? (source.bpm / 60.0) / noteBeatsOf (source) : (double) source.value;
    const auto samples = lfo.sampleRate / cyclesPerSecond;

    if (! (samples >= 1.0))
        return 1;

    return samples < (double) maximumPeriod ? (int) samples : maximumPeriod;
}

void Pumper::refreshPeriods (bool sync, double hostBpm) noexcept
{
    // A period is a number of samples: it goes stale when the sample rate changes and,
    // for a note value in synchronised mode, when the tempo does. Re-derive it then,
    // keeping the cycle's phase; a synchronised cycle is re-aligned with the song
    // position right after anyway.
    auto refresh = [sync, hostBpm, this] (PeriodSource& source, int& period, int& attackLength, int& position) {
        const auto tempoMoved = sync && source.isNote && source.bpm != hostBpm;

        if (source.sampleRate == lfo.sampleRate && ! tempoMoved)
            return;

        if (tempoMoved)
            source.bpm = hostBpm;

        source.sampleRate = lfo.sampleRate;
        const auto newPeriod = periodFor (source);
        position = toInt ((float) newPeriod * ((float) position / (float) period));
        period = newPeriod;
        attackLength = attackLengthOf (source.isNote, source.value, source.feel, newPeriod);
    };

    refresh (runningSource, lfo.period, lfo.attackLength, lfo.position);

    if (changePending)
        refresh (pendingSource, lfo.pendingPeriod, lfo.pendingAttackLength, lfo.pendingPosition);
}

double Pumper::noteBeatsOf (const PeriodSource& source) const noexcept
{
    return Config::stepDivisionMultiplier[(size_t) noteIndexOf (source.value)] * Config::noteFeelMultiplier[(size_t) source.feel];
}

bool Pumper::followsClock (const PeriodSource& source) const noexcept
{
    return source.isNote && lfo.syncOn.load (std::memory_order_relaxed);
}

Pumper::Stride Pumper::strideFor (const PeriodSource& source, int period) noexcept
{
    // Short note values advance by their length in beats per sample over a period
    // scaled the same way: positions are in beats times samples per beat, and the
    // cycle still lasts `period` samples.
    const auto noteLength = source.isNote
        ? (float) (Config::stepDivisionMultiplier[(size_t) noteIndexOf (source.value)] * Config::noteFeelMultiplier[(size_t) source.feel])
        : 1.0f;

    if (noteLength > 1.0f)
        return { 1.0f, period };

    return { noteLength, juce::jmax (1, (int) ((float) period * noteLength)) };
}

void Pumper::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (! onParameter->get())
        return;

    processIgnoringSwitch (context);
}

void Pumper::processIgnoringSwitch (const juce::dsp::ProcessContextReplacing<float>& context)
{
    copyParametersIntoLFO();

    const auto hostBpm = bpm;

    if (! (hostBpm > 0.0 && std::isfinite (hostBpm)) || ! (lfo.sampleRate > 0.0))
        return;

    const auto& block = context.getOutputBlock();
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = (int) block.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    lfo.currentGain.setSize (3, numSamples, false, false, true);
    shapeTargets.setSize (3, numSamples, false, false, true);
    shapeWork.setSize (1, LFO::workPerSample * numSamples, false, false, true);

    const auto triggeredNow = isTriggered();

    if (triggeredNow != std::exchange (wasTriggered, triggeredNow))
    {
        // Whichever way the mode changed, the gain carries on from where it was.
        if (triggeredNow)
        {
            triggered.startFrom (lastGain);
        }
        else
        {
            modeGlideFrom = triggered.getLastGain();
            modeGlideDone = 0;
            modeGlideLength = juce::jmax (1, juce::roundToInt (modeGlideSeconds * lfo.sampleRate));
        }
    }

    if (triggeredNow)
    {
        processTriggered (block, hostBpm);
        return;
    }

    const auto sync = lfo.syncOn.load (std::memory_order_relaxed);
    updateCycles (sync, hostBpm);
    depthSmoothed.setTargetValue (lfo.depth.load (std::memory_order_relaxed));

    // The offset starts where it is set and glides only when it is moved.
    offsetSmoothed.setTargetValue (finiteValueOf (*offsetParameter));

    if (! std::exchange (offsetStarted, true))
        offsetSmoothed.setCurrentAndTargetValue (offsetSmoothed.getTargetValue());

    const auto clockBlock = advanceClock (numSamples, hostBpm);
    if (! renderGains (numSamples, clockBlock, block))
        applyGains (block, numSamples);
    lastGain = lastTempoGain (numSamples);
}

float Pumper::lastTempoGain (int numSamples) const noexcept
{
    const auto running = lfo.currentGain.getSample (2, numSamples - 1);

    if (! changePending)
        return running;

    // applyGains() has already moved the crossfade on by a step.
    const auto weight = swapNow ? 1.0f : juce::jmax (0.0f, lfo.crossfade - crossfadeStep);
    return running + weight * (lfo.pendingGain.getSample (2, numSamples - 1) - running);
}

float Pumper::bendFromTriggers (float gridGain) noexcept
{
    if (modeGlideDone >= modeGlideLength)
        return 0.0f;

    // Measured against the grid's first gain.
    if (modeGlideDone == 0)
        modeGlideFrom -= gridGain;

    ++modeGlideDone;
    return modeGlideFrom * 0.5f * (1.0f + std::cos (LFO::pi * (float) modeGlideDone / (float) modeGlideLength));
}

void Pumper::processTriggered (const juce::dsp::AudioBlock<float>& block, double hostBpm) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const auto sync = lfo.syncOn.load (std::memory_order_relaxed);
    const auto feel = sync ? juce::jlimit (0, (int) Config::noteFeelMultiplier.size() - 1, noteFeelParameter->getIndex()) : 0;
    const PeriodSource source { sync, currentRateValue (sync), hostBpm, lfo.sampleRate, feel };

    // Each trigger starts a fresh cycle, so a new length simply applies from here on.
    const auto period = periodFor (source);
    const auto stride = strideFor (source, period);
    const auto cycle = lfo.cycleFor (stride.period, attackLengthOf (source.isNote, source.value, source.feel, period));

    depthSmoothed.setTargetValue (lfo.depth.load (std::memory_order_relaxed));
    offsetSmoothed.setTargetValue (finiteValueOf (*offsetParameter));
    offsetSmoothed.skip (numSamples);
    offsetStarted = true;

    auto* gains = lfo.currentGain.getWritePointer (2);

    for (int i = 0; i < numSamples; ++i)
        gains[i] = depthSmoothed.getNextValue();

    TriggeredPump::Drawn drawn;

    if (shapeParameter->getIndex() == (int) PumpModes::PumpShape::drawn)
    {
        const auto stepSamples = (float) (drawnStepSeconds * lfo.sampleRate);
        drawn.curve = &drawnCurves.read();
        drawn.generation = drawnCurves.readGeneration();
        drawn.stepWidth = stepSamples / (float) juce::jmax (1, stride.period);
        drawn.largestStep = juce::MathConstants<float>::halfPi / juce::jmax (1.0f, stepSamples);
    }

    triggered.render (gains, numSamples, lfo.readShape(), cycle, stride.increment, drawn);

    for (int k = 0; k < triggered.getNumCyclesStarted(); ++k)
        history.markTrigger (triggered.getCycleStart (k));

    history.push (gains, numSamples);

    const auto numChannels = (int) block.getNumChannels();
    const auto numShaped = numChannels == 2 ? 2 : 1;

    for (int channel = 0; channel < numShaped; ++channel)
        juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) channel), gains, numSamples);

    lastGain = triggered.getLastGain();
}

Pumper::ClockBlock Pumper::advanceClock (int numSamples, double hostBpm) noexcept
{
    using PumpModes::ClockMode;

    const auto mode = (ClockMode) juce::jlimit (0, 2, clockParameter->getIndex());
    const auto hostBeat = std::isfinite (ppqPosition) ? ppqPosition : 0.0;
    const auto beatsPerSample = hostBpm / (60.0 * lfo.sampleRate);

    ClockBlock result;
    result.beatsPerSecond = hostBpm / 60.0;
    result.step = beatsPerSample;

    // A new mode may place the cycle elsewhere: carry the gain over as for a jump. The
    // restart clock begins counting from the song's start, so entering it moves nothing.
    if (mode != clock.mode)
    {
        result.jumped = clock.running;

        if (mode == ClockMode::restart)
            clock.origin = 0.0;

        clock.mode = mode;
    }

    if (mode == ClockMode::free)
    {
        // Starts on the song's grid when the host plays, and never looks at it again.
        if (! clock.running)
            clock.beat = isPlaying ? hostBeat : 0.0;

        clock.running = true;
    }
    else if (! isPlaying)
    {
        // Rests; the next start takes the host's position as it is.
        clock.running = false;
        result.start = clock.beat;
        result.step = 0.0;
        return result;
    }
    else if (! clock.running)
    {
        clock.beat = hostBeat;
        clock.origin = hostBeat;
        clock.running = true;
    }
    else
    {
        const auto difference = hostBeat - clock.beat;

        if (std::abs (difference) > jumpSeconds * result.beatsPerSecond)
        {
            clock.beat = hostBeat;

            if (mode == ClockMode::restart)
                clock.origin = hostBeat;

            result.jumped = true;
        }
        else
        {
            // Drift is spread over the block, so the phase never steps at its edges.
            const auto largest = largestDriftCorrection * beatsPerSample;
            result.step += juce::jlimit (-largest, largest, difference / (double) numSamples);
        }
    }

    result.start = clock.beat;
    clock.beat += result.step * (double) numSamples;
    return result;
}

void Pumper::updateCycles (bool sync, double hostBpm) noexcept
{
    const auto rateValue = currentRateValue (sync);
    const auto feel = sync ? juce::jlimit (0, (int) Config::noteFeelMultiplier.size() - 1, noteFeelParameter->getIndex()) : 0;
    const PeriodSource wanted { sync, rateValue, hostBpm, lfo.sampleRate, feel };

    // First block: start the cycle right away.
    if (lfo.period == 0)
    {
        runningSource = wanted;
        lfo.period = periodFor (wanted);
        lfo.attackLength = attackLengthOf (wanted.isNote, wanted.value, wanted.feel, lfo.period);
        lastRateIsNote = sync;
        lastFeel = feel;
    }

    // The previous crossfade has finished: the incoming cycle takes over.
    if (swapNow.exchange (false))
    {
        lfo.position = lfo.pendingPosition;
        lfo.period = lfo.pendingPeriod;
        lfo.attackLength = lfo.pendingAttackLength;
        runningSource = pendingSource;
        runningRelock = incomingRelock;
        runningShapeValue = incomingShapeValue;
        changePending = false;
    }

    // A new rate, note value or mode starts a crossfade; one arriving during a
    // crossfade waits for the next.
    if (rateValue != lfo.lastRateValue || sync != lastRateIsNote || feel != lastFeel)
    {
        if (! changePending)
        {
            lastFeel = feel;
            incomingRelock = {};
            incomingRelock.settle (lfo.sampleRate);
            incomingShapeValue = runningShapeValue;
            pendingSource = wanted;
            lfo.pendingPeriod = periodFor (wanted);
            lfo.pendingAttackLength = attackLengthOf (wanted.isNote, wanted.value, wanted.feel, lfo.pendingPeriod);
            lfo.lastRateValue = rateValue;
            lastRateIsNote = sync;
            lfo.pendingPosition = toInt ((float) lfo.pendingPeriod * ((float) lfo.position / (float) lfo.period));
        }

        changePending = true;
    }

    refreshPeriods (sync, hostBpm);
}

inline float Pumper::Relock::follow (float target) noexcept
{
    auto out = target;

    if (active)
    {
        const auto distance = target - lastGain;

        if (std::abs (distance) > limit)
            out = lastGain + (distance > 0.0f ? limit : -limit);
        else if (unmeasuredSamples <= 0)
            active = false;
    }
    else if (hasPrevious && unmeasuredSamples <= 0)
    {
        largestStep = juce::jmax (largestStep, std::abs (target - previousTarget));
    }

    if (unmeasuredSamples > 0)
        --unmeasuredSamples;

    previousTarget = target;
    hasPrevious = true;
    lastGain = out;
    return out;
}

bool Pumper::renderGains (int numSamples, const ClockBlock& clockBlock, const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto runningStride = strideFor (runningSource, lfo.period);
    const auto incomingStride = strideFor (pendingSource, lfo.pendingPeriod);

    if (changePending)
        lfo.pendingGain.setSize (3, numSamples, false, false, true);

    auto* runningGains = lfo.currentGain.getWritePointer (2);
    auto* incomingGains = lfo.pendingGain.getWritePointer (2);

    if (lfo.isHeld())
    {
        // Synchronised with the host stopped: unity gain, the cycle stands still.
        for (int i = 0; i < numSamples; ++i)
        {
            depthSmoothed.getNextValue();
            const auto gain = 1.0f + bendFromTriggers (1.0f);
            runningGains[i] = gain;

            if (changePending)
                incomingGains[i] = gain;
        }

        history.push (runningGains, numSamples);

        offsetSmoothed.skip (numSamples);

        for (auto* relock : { &runningRelock, &incomingRelock })
            relock->rest (lfo.sampleRate);

        return false;
    }

    const auto shape = lfo.readShape();
    const auto running = lfo.cycleFor (runningStride.period, lfo.attackLength);
    const auto incoming = changePending ? lfo.cycleFor (incomingStride.period, lfo.pendingAttackLength) : running;
    auto smoothed = lfo.smoothedShape; // one smoother, shared by both cycles

    // The drawn shape replaces only the gain at each phase: periods, clock, offset, depth
    // and the smoother are the classic shape's. Its steps ramp over a fixed time, which
    // is a different share of each cycle.
    const auto drawn = shapeParameter->getIndex() == (int) PumpModes::PumpShape::drawn;
    const PumpCurve* curve = drawn ? &drawnCurves.read() : nullptr;
    const auto stepSamples = (float) (drawnStepSeconds * lfo.sampleRate);
    const auto runningStepWidth = stepSamples / (float) juce::jmax (1, lfo.period);
    const auto incomingStepWidth = stepSamples / (float) juce::jmax (1, lfo.pendingPeriod);
    auto shapeValue = [&shape, curve] (const LFO::Cycle& cycle, float position, float stepWidth) {
        return curve != nullptr ? curve->valueAt (position / cycle.period, stepWidth) : LFO::shapeAt (shape, cycle, position);
    };
    const auto largestDrawnStep = juce::MathConstants<float>::halfPi / juce::jmax (1.0f, stepSamples);
    auto playedShapeValue = [&shapeValue, curve, largestDrawnStep] (const LFO::Cycle& cycle, float position, float stepWidth, float& played) {
        const auto target = shapeValue (cycle, position, stepWidth);
        played = curve != nullptr ? played + juce::jlimit (-largestDrawnStep, largestDrawnStep, target - played) : target;
        return played;
    };

    // Steady steps are measured afresh whenever the shape or depth moves.
    const std::array<float, 13> settings { shape.attackOneMinusBias, shape.attackBias, shape.attackWindow, shape.attackOffset,
                                           shape.fadeInEnd, shape.releaseOneMinusBias, shape.releaseBias, shape.releaseWindow,
                                           shape.releaseOffset, lfo.depth.load (std::memory_order_relaxed),
                                           (float) lfo.period, drawn ? 1.0f : 0.0f,
                                           drawn ? (float) (drawnCurves.readGeneration() & 0xffffff) : 0.0f };

    if (settings != measuredSettings)
    {
        measuredSettings = settings;
        runningRelock.largestStepPerCycle = 0.0;
        incomingRelock.largestStepPerCycle = 0.0;
    }

    const auto runningOnClock = followsClock (runningSource);
    const auto incomingOnClock = changePending && followsClock (pendingSource);
    const auto runningBeats = noteBeatsOf (runningSource);
    const auto incomingBeats = noteBeatsOf (pendingSource);

    if (clockBlock.jumped)
    {
        if (runningOnClock)
            runningRelock.start (lfo.sampleRate);

        if (incomingOnClock)
            incomingRelock.start (lfo.sampleRate);
    }

    // The first sample of a jumped cycle aims its carried gain at the new place.
    const auto aimRunning = clockBlock.jumped && runningOnClock;
    const auto aimIncoming = clockBlock.jumped && incomingOnClock;
    auto settledGainAt = [&shapeValue] (const LFO::Cycle& cycle, float position, float depth, float stepWidth) {
        const auto t = shapeValue (cycle, position, stepWidth);
        auto settled = t;
        return LFO::gainFor (t, cycle, depth, settled);
    };

    const auto origin = clock.mode == PumpModes::ClockMode::restart ? clock.origin : 0.0;
    const auto beatsPerMillisecond = clockBlock.beatsPerSecond / 1000.0;
    const auto samplesPerMillisecond = (float) (lfo.sampleRate / 1000.0);
    const auto runningCycleSamples = (double) lfo.period;
    const auto incomingCycleSamples = (double) lfo.pendingPeriod;
    auto runningPosition = (float) lfo.position;
    auto incomingPosition = (float) lfo.pendingPosition;
    auto runningAt = runningPosition, incomingAt = incomingPosition;

    // Passes over the block, each doing per sample exactly what one pass would. The
    // first finds each sample's depth and the cycles' positions; the next turns the
    // positions into the shape values the cycles aim at, its sine calls (which leave no
    // register intact) gathered in a loop of their own. The last runs the chains that
    // carry over from sample to sample (the smoother, the relocks) with everything in
    // registers.
    auto* depths = shapeTargets.getWritePointer (0);
    auto* runningTargets = shapeTargets.getWritePointer (1);
    auto* incomingTargets = shapeTargets.getWritePointer (2);

    // The depth and the offset (for the positions) per sample; mostly they stand still.
    auto* offsets = shapeWork.getWritePointer (0);
    auto glide = [numSamples] (auto& smoother, float* out) {
        if (! smoother.isSmoothing())
        {
            std::fill_n (out, numSamples, smoother.getTargetValue());
            return;
        }

        for (int i = 0; i < numSamples; ++i)
            out[i] = smoother.getNextValue();
    };

    glide (depthSmoothed, depths);
    glide (offsetSmoothed, offsets);

    // Each cycle's position per sample: read off the clock, or stepped along.
    const ClockLine line { clockBlock.start, clockBlock.step, origin, beatsPerMillisecond };
    auto place = [&] (bool onClock, double cycleBeats, const LFO::Cycle& cycle, float increment, float& position, float* targets) {
        if (onClock)
        {
            const PhaseLine phases (line, cycleBeats);

#if PLINDO2_HAS_AVX2_FORMS
            if (VectorUnits::hasAvx2())
            {
                positionsOnClockWide (phases, offsets, cycle.period, targets, numSamples);
                return;
            }
#endif
            positionsOnClock (phases, offsets, cycle.period, targets, numSamples);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            targets[i] = shiftedPosition (position, offsets[i] * samplesPerMillisecond, cycle.period);
            position = advanced (position, increment, cycle.period);
        }
    };

    place (runningOnClock, runningBeats, running, runningStride.increment, runningPosition, runningTargets);
    runningAt = runningTargets[numSamples - 1];

    if (aimRunning)
        runningRelock.aim (settledGainAt (running, runningTargets[0], depths[0], runningStepWidth), runningCycleSamples);

    if (changePending)
    {
        place (incomingOnClock, incomingBeats, incoming, incomingStride.increment, incomingPosition, incomingTargets);
        incomingAt = incomingTargets[numSamples - 1];

        if (aimIncoming)
            incomingRelock.aim (settledGainAt (incoming, incomingTargets[0], depths[0], incomingStepWidth), incomingCycleSamples);
    }

    // The positions just written become the shape values there.
    auto* sineWork = shapeWork.getWritePointer (0);
    auto shapeValuesInPlace = [&] (const LFO::Cycle& cycle, float* targets, float stepWidth, float& played) {
        if (curve != nullptr)
        {
            for (int i = 0; i < numSamples; ++i)
                targets[i] = playedShapeValue (cycle, targets[i], stepWidth, played);
        }
        else
        {
            LFO::shapesAt (shape, cycle, targets, targets, numSamples, sineWork);

            if (numSamples > 0)
                played = targets[numSamples - 1];
        }
    };

    shapeValuesInPlace (running, runningTargets, runningStepWidth, runningShapeValue);

    if (changePending)
        shapeValuesInPlace (incoming, incomingTargets, incomingStepWidth, incomingShapeValue);

    // Copies, so that the compiler may keep them in registers: the gains written below are
    // floats that could, for all it knows, overlap the members.
    auto runningFollower = runningRelock;
    auto appliedHere = false;
    auto incomingFollower = incomingRelock;

    if (changePending)
    {
        // The cycles share one smoother: the running cycle steps it first, then the incoming.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gridGain = runningFollower.follow (LFO::gainFor (runningTargets[i], running, depths[i], smoothed));
            const auto bend = bendFromTriggers (gridGain);
            runningGains[i] = gridGain + bend;
            incomingGains[i] = incomingFollower.follow (LFO::gainFor (incomingTargets[i], incoming, depths[i], smoothed)) + bend;
        }
    }
    else if (modeGlideDone < modeGlideLength)
    {
        // Just back from triggers: the grid's gains bend from where the triggers left off.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gridGain = runningFollower.follow (LFO::gainFor (runningTargets[i], running, depths[i], smoothed));
            runningGains[i] = gridGain + bendFromTriggers (gridGain);
        }
    }
    else
    {
        // A stereo pair is shaped on both sides, anything else on its first channel only
        // (as applyGains() does).
        const auto numChannels = (int) block.getNumChannels();
        auto* first = block.getChannelPointer (0);
        auto* second = block.getChannelPointer (numChannels == 2 ? 1 : 0);
        const auto shapesSecond = numChannels == 2;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = runningFollower.follow (LFO::gainFor (runningTargets[i], running, depths[i], smoothed));
            runningGains[i] = gain;
            first[i] *= gain;

            if (shapesSecond)
                second[i] *= gain;
        }

        appliedHere = true;
    }

    runningFollower.foldSteps (runningCycleSamples);
    incomingFollower.foldSteps (incomingCycleSamples);
    runningRelock = runningFollower;
    incomingRelock = incomingFollower;

    // The display draws the gain heard: during a crossfade, halfway between the cycles.
    if (changePending)
        history.pushEach (numSamples, [runningGains, incomingGains] (int i) { return (runningGains[i] + incomingGains[i]) / 2.0f; });
    else
        history.push (runningGains, numSamples);

    lfo.smoothedShape = smoothed;
    lfo.noteLastCycle (changePending ? incoming : running);

    // A cycle on the clock is where the clock put it; its position is kept for inspection
    // and for a switch to the free rate, which runs on from there.
    if (runningOnClock)
        runningPosition = advanced (runningAt, runningStride.increment, running.period);

    if (incomingOnClock)
        incomingPosition = advanced (incomingAt, incomingStride.increment, incoming.period);

    lfo.position = toInt (runningPosition);
    lfo.pendingPosition = toInt (incomingPosition);
    return appliedHere;
}

void Pumper::applyGains (const juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    using Vector = juce::FloatVectorOperations;

    const auto numChannels = (int) block.getNumChannels();
    // A stereo pair is shaped on both sides; anything else on its first channel only.
    const auto numShaped = numChannels == 2 ? 2 : 1;
    const auto length = juce::jmin (numSamples, lfo.currentGain.getNumSamples());

    if (! changePending)
    {
        for (int channel = 0; channel < numShaped; ++channel)
            Vector::multiply (block.getChannelPointer ((size_t) channel), lfo.currentGain.getReadPointer (2), length);

        return;
    }

    // Grows only for a block larger than prepared.
    if (lfo.blockCopy.getNumChannels() < numChannels || lfo.blockCopy.getNumSamples() < numSamples)
        lfo.blockCopy.setSize (juce::jmax (numChannels, lfo.blockCopy.getNumChannels()),
                               juce::jmax (numSamples, lfo.blockCopy.getNumSamples()),
                               false, false, true);

    const auto incomingLength = juce::jmin (numSamples, lfo.pendingGain.getNumSamples());
    const auto weight = lfo.crossfade;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer ((size_t) channel);
        auto* copy = lfo.blockCopy.getWritePointer (channel);
        Vector::copy (copy, samples, numSamples);

        if (channel < numShaped)
        {
            Vector::multiply (samples, lfo.currentGain.getReadPointer (2), length);
            Vector::multiply (copy, lfo.pendingGain.getReadPointer (2), incomingLength);
        }

        Vector::multiply (samples, 1.0f - weight, numSamples);
        Vector::multiply (copy, weight, numSamples);
        Vector::add (samples, copy, numSamples);
    }

    lfo.crossfade += crossfadeStep;

    if (lfo.crossfade >= 1.0f)
    {
        lfo.crossfade = 0.0f;
        swapNow = true;
    }
}
