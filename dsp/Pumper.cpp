#include "dsp/Pumper.h"

#include "plugin/Parameters.h"

namespace
{
constexpr double depthSmoothingSeconds = 0.5;
constexpr float crossfadeStep = 0.08f;

// Note values shorter than a beat ("1/32", "1/16", "1/8") lock on their remainder in
// beats and run at fractional increments; the longer ones lock on whole beats.
constexpr int firstWholeBeatNote = 3;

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

int roundHalfToEven (float value) noexcept
{
    return toInt (std::nearbyint (value));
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
} // namespace

Pumper::Pumper (juce::AudioProcessorValueTreeState& state, double& hostBpm, bool& hostIsPlaying, float& hostPpqPosition)
    : bpm (hostBpm),
      ppqPosition (hostPpqPosition),
      lfo (hostBpm, hostPpqPosition, hostIsPlaying, history)
{
    rateParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::rateParam);
    depthParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::depthParam);
    attackBiasParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::attackBiasParam);
    releaseBiasParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::releaseBiasParam);
    attackAngleStartParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::attackAngleStartParam);
    attackAngleEndParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::attackAngleEndParam);
    releaseAngleStartParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::releaseAngleStartParam);
    releaseAngleEndParameter = Parameters::find<juce::AudioParameterFloat> (state, Parameters::releaseAngleEndParam);
    noteValueParameter = Parameters::find<juce::AudioParameterChoice> (state, Parameters::timeParamSync);
    syncParameter = Parameters::find<juce::AudioParameterBool> (state, Parameters::syncOnParam);
    onParameter = Parameters::find<juce::AudioParameterBool> (state, Parameters::onParam);
}

void Pumper::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    // An unusable sample rate leaves the pump unprepared: process() then passes
    // blocks through untouched.
    const auto sampleRate = std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0 ? spec.sampleRate : 0.0;
    lfo.prepare (sampleRate);

    if (sampleRate > 0.0)
        depthSmoothed.reset (sampleRate, depthSmoothingSeconds);

    const auto numSamples = (int) juce::jmax<juce::uint32> (1, spec.maximumBlockSize);
    const auto numChannels = (int) juce::jmax<juce::uint32> (1, spec.numChannels);
    lfo.currentGain.setSize (3, numSamples);
    lfo.pendingGain.setSize (3, numSamples);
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
    const auto cyclesPerSecond = source.isNote
        ? (source.bpm / 60.0) / Config::stepDivisionMultiplier[(size_t) noteIndexOf (source.value)]
        : (double) source.value;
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
        attackLength = halfOf (newPeriod);
    };

    refresh (runningSource, lfo.period, lfo.attackLength, lfo.position);

    if (changePending)
        refresh (pendingSource, lfo.pendingPeriod, lfo.pendingAttackLength, lfo.pendingPosition);
}

float Pumper::elapsedInNote (int noteIndex) const noexcept
{
    const auto noteLength = (float) Config::stepDivisionMultiplier[(size_t) noteIndex];
    const auto songPosition = std::isfinite (ppqPosition) ? ppqPosition : 0.0f;

    // Notes shorter than a beat: the remainder in beats, in the same units as their
    // scaled cycle.
    if (noteIndex < firstWholeBeatNote)
        return songPosition - noteLength * std::trunc (songPosition / noteLength);

    // Longer notes: the fraction of the note elapsed, counted from the last whole beat
    // that starts one.
    const auto wholeBeats = std::trunc (songPosition);
    return (songPosition - (wholeBeats - std::fmod (wholeBeats, std::trunc (noteLength)))) / noteLength;
}

Pumper::Stride Pumper::strideFor (const PeriodSource& source, int period) noexcept
{
    // Short note values advance by their length in beats per sample over a period
    // scaled the same way: positions are in beats times samples per beat, and the
    // cycle still lasts `period` samples.
    const auto noteLength = source.isNote ? (float) Config::stepDivisionMultiplier[(size_t) noteIndexOf (source.value)] : 1.0f;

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

    const auto sync = lfo.syncOn.load (std::memory_order_relaxed);
    updateCycles (sync, hostBpm);
    depthSmoothed.setTargetValue (lfo.depth.load (std::memory_order_relaxed));

    renderGains (numSamples);
    applyGains (block, numSamples);
}

void Pumper::updateCycles (bool sync, double hostBpm) noexcept
{
    const auto rateValue = currentRateValue (sync);
    const PeriodSource wanted { sync, rateValue, hostBpm, lfo.sampleRate };

    // First block: start the cycle right away.
    if (lfo.period == 0)
    {
        runningSource = wanted;
        lfo.period = periodFor (wanted);
        lfo.attackLength = halfOf (lfo.period);
        lastRateIsNote = sync;
    }

    // The previous crossfade has finished: the incoming cycle takes over.
    if (swapNow.exchange (false))
    {
        lfo.position = lfo.pendingPosition;
        lfo.period = lfo.pendingPeriod;
        lfo.attackLength = lfo.pendingAttackLength;
        runningSource = pendingSource;
        changePending = false;
    }

    // A new rate, note value or mode starts a crossfade; one arriving during a
    // crossfade waits for the next.
    if (rateValue != lfo.lastRateValue || sync != lastRateIsNote)
    {
        if (! changePending)
        {
            pendingSource = wanted;
            lfo.pendingPeriod = periodFor (wanted);
            lfo.pendingAttackLength = halfOf (lfo.pendingPeriod);
            lfo.lastRateValue = rateValue;
            lastRateIsNote = sync;
            lfo.pendingPosition = toInt ((float) lfo.pendingPeriod * ((float) lfo.position / (float) lfo.period));
        }

        changePending = true;
    }

    refreshPeriods (sync, hostBpm);

    // Each cycle locks to the song position by its own note value.
    if (sync)
    {
        if (runningSource.isNote)
            lfo.position = roundHalfToEven ((float) lfo.period * elapsedInNote (noteIndexOf (runningSource.value)));

        if (changePending && pendingSource.isNote)
            lfo.pendingPosition = roundHalfToEven ((float) lfo.pendingPeriod * elapsedInNote (noteIndexOf (pendingSource.value)));
    }
}

void Pumper::renderGains (int numSamples) noexcept
{
    const auto runningStride = strideFor (runningSource, lfo.period);
    const auto incomingStride = strideFor (pendingSource, lfo.pendingPeriod);

    if (changePending)
        lfo.pendingGain.setSize (3, numSamples, false, false, true);

    auto* runningGains = lfo.currentGain.getWritePointer (2);
    auto* incomingGains = lfo.pendingGain.getWritePointer (2);
    auto runningPosition = (float) lfo.position;
    auto incomingPosition = (float) lfo.pendingPosition;

    if (lfo.isHeld())
    {
        // Synchronised with the host stopped: unity gain, the cycle stands still.
        for (int i = 0; i < numSamples; ++i)
        {
            depthSmoothed.getNextValue();
            runningGains[i] = 1.0f;

            if (changePending)
                incomingGains[i] = 1.0f;

            history.push (1.0f);
        }
    }
    else
    {
        const auto shape = lfo.readShape();
        const auto running = lfo.cycleFor (runningStride.period, lfo.attackLength);
        auto smoothed = lfo.smoothedShape; // one smoother, shared by both cycles

        if (! changePending)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto depth = depthSmoothed.getNextValue();
                const auto gain = LFO::nextSample (shape, running, runningPosition, runningStride.increment, depth, smoothed);
                runningGains[i] = gain;
                history.push (gain);
            }

            lfo.noteLastCycle (running);
        }
        else
        {
            const auto incoming = lfo.cycleFor (incomingStride.period, lfo.pendingAttackLength);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto depth = depthSmoothed.getNextValue();
                const auto gain = LFO::nextSample (shape, running, runningPosition, runningStride.increment, depth, smoothed);
                const auto incomingGain = LFO::nextSample (shape, incoming, incomingPosition, incomingStride.increment, depth, smoothed);
                runningGains[i] = gain;
                incomingGains[i] = incomingGain;
                history.push ((gain + incomingGain) / 2.0f);
            }

            lfo.noteLastCycle (incoming);
        }

        lfo.smoothedShape = smoothed;
    }

    lfo.position = toInt (runningPosition);
    lfo.pendingPosition = toInt (incomingPosition);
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
