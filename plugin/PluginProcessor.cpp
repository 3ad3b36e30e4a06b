#include "plugin/PluginProcessor.h"

#include "files/CheckedXml.h"
#include "presets/FactoryPresets.h"

namespace
{
constexpr double levelTimeConstantSeconds = 0.1;
constexpr double outputGainRampSeconds = 0.02;
constexpr double mixRampSeconds = 0.02;

constexpr float compressorRatio = 3.0f;
constexpr float compressorAttackMs = 11.0f;
constexpr float compressorReleaseMs = 54.0f;

// Linkwitz-Riley filters become unstable at and above half the sample rate, and the
// crossover range reaches 20 kHz: keep every cutoff safely below Nyquist.
constexpr double maximumCutoffRatio = 0.45;

// A crossover that jumps (a preset, a restored state, automation at its limits) leaves the
// filters holding states that belong to the old cutoff, which thumps at up to four times
// the signal's level; gliding to the new one over 20 ms, in steps of 32 samples, does not.
constexpr double crossoverGlideSeconds = 0.02;
constexpr int crossoverGlideStep = 32;

// The layouts allowed are mono and stereo.
constexpr int maximumChannels = 2;

// Copies the first channels of a block into `copy`, which grows only for a block longer
// than prepared.
void copyInto (juce::AudioBuffer<float>& copy, const float* const* channels, int numChannels, int numSamples)
{
    copy.setSize (juce::jmax (numChannels, copy.getNumChannels()), juce::jmax (numSamples, copy.getNumSamples()), true, false, true);

    for (int channel = 0; channel < numChannels; ++channel)
        copy.copyFrom (channel, 0, channels[channel], numSamples);
}

// The text of the framework's XML-in-binary state block (magic "VC2!", the text's length,
// the text, a zero byte), cut where getXmlFromBinary would cut it: at the length field or
// the end of the block, whichever comes first, and at a zero byte. Empty when the block
// is not one. The framework would hand these bytes to its parser unchecked.
std::string_view xmlTextOfStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    constexpr int headerSize = 8;

    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto lengthField = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (lengthField <= 0)
        return {};

    const std::string_view text (static_cast<const char*> (data) + headerSize, (size_t) juce::jmin (sizeInBytes - headerSize, lengthField));
    return text.substr (0, text.find ('\0'));
}
} // namespace

BrevantAudioProcessor::BrevantAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, Parameters::stateType, Parameters::createLayout()),
      pumper (Parameters::pumpControls (parameters), bpm, isPlaying, ppqPosition)
{
    parameters.state.setProperty (Parameters::presetNameProperty, juce::String(), nullptr);
    presetManager = std::make_unique<PresetManager> (parameters, PresetManager::StateRules { Parameters::replaceState, CurveState::curveOf });
    editHistory = std::make_unique<EditHistory> (parameters, *presetManager);

    lowMidFrequency = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::lowMidParam);
    midHighFrequency = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::midHighParam);
    outputGainDecibels = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::gainParam);
    compressionAmount = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::compParam);
    powerSwitch = Parameters::find<juce::AudioParameterBool> (parameters, Parameters::onParam);
    compressorSwitch = Parameters::find<juce::AudioParameterBool> (parameters, Parameters::compswParam);
    mixPercent = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::mixParam);
    matchSwitch = Parameters::find<juce::AudioParameterBool> (parameters, Parameters::matchParam);
    triggerMode = Parameters::find<juce::AudioParameterChoice> (parameters, Parameters::triggerParam);
    triggerNote = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::triggerNoteParam);
    velocityAmount = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::velocityParam);
    thresholdDecibels = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::thresholdParam);
    holdOffMilliseconds = Parameters::find<juce::AudioParameterFloat> (parameters, Parameters::holdOffParam);

    parameters.state.addListener (&drawnCurveFollower);
    drawnCurveFollower.update();

    // Without a message loop (no framework initialised, or one that never dispatches, as
    // in the LV2 build step) the call is dropped with nothing done.
    pendingSetUp = std::make_shared<PendingSetUp>();
    pendingSetUp->processor = this;
    juce::MessageManager::callAsync ([pending = pendingSetUp] {
        const std::scoped_lock lock (pending->lock);

        if (pending->processor != nullptr)
            pending->processor->setUpUserPresets();
    });
}

BrevantAudioProcessor::~BrevantAudioProcessor()
{
    // Waits for a set-up that is running on the message thread right now.
    const std::scoped_lock lock (pendingSetUp->lock);
    pendingSetUp->processor = nullptr;

    parameters.state.removeListener (&drawnCurveFollower);
}

void BrevantAudioProcessor::setUpUserPresets()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (std::exchange (userPresetsSetUp, true))
        return;

    FactoryPresets::installMissing (PresetManager::defaultDirectory);

    const std::scoped_lock lock (hostStateLock);

    if (! hostGaveState)
        presetManager->loadPreset ("default");
}

bool BrevantAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != output)
        return false;

    // The side-chain is optional: off, mono or stereo, whatever the main buses are.
    if (layouts.inputBuses.size() > 1)
    {
        const auto sideChain = layouts.getChannelSet (true, 1);

        if (! sideChain.isDisabled() && sideChain != juce::AudioChannelSet::mono() && sideChain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void BrevantAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Without a usable sample rate nothing has a meaning in time: blocks pass through
    // untouched until a preparation brings one.
    isPrepared = std::isfinite (sampleRate) && sampleRate > 0.0;

    if (! isPrepared)
        return;

    preparedSampleRate = sampleRate;
    const auto numChannels = (juce::uint32) juce::jmax (1, getTotalNumOutputChannels());
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), numChannels };

    compressor.prepare (spec);
    pumper.prepare (spec);

    crossover.prepare (spec);

    for (auto* buffer : { &bandBuffers[0], &bandBuffers[1], &bandBuffers[2], &dryInput, &unprocessedMid, &uncompressedMid })
        buffer->setSize ((int) numChannels, (int) spec.maximumBlockSize);

    displayDetails.ensureSize ((int) spec.maximumBlockSize);

    powerFade.prepare (sampleRate);
    compressorFade.prepare (sampleRate);
    mixAmount.reset (sampleRate, mixRampSeconds);
    loudnessMatch.prepare (sampleRate, (int) spec.maximumBlockSize, (int) numChannels);

    for (auto& follower : levelFollowers)
    {
        if (follower == nullptr)
            follower = std::make_unique<EnvelopeFollower> ((float) levelTimeConstantSeconds);

        follower->prepare (sampleRate);
    }

    outputGain.setRampDurationSeconds (outputGainRampSeconds);
    outputGain.prepare (spec);
    lowMidCutoff.reset (sampleRate, crossoverGlideSeconds);
    midHighCutoff.reset (sampleRate, crossoverGlideSeconds);

    hostTransport.prepare (sampleRate);
    kickDetector.prepare (sampleRate);
    alignListener.prepare (sampleRate);
    reset();
}

void BrevantAudioProcessor::reset()
{
    crossover.reset();
    compressor.reset();
    pumper.reset();

    for (auto& follower : levelFollowers)
        if (follower != nullptr)
            follower->reset();

    outputGain.reset();
    loudnessMatch.reset();
    firstBlockAfterPreparation = true;
    powerFadeSettled = false;

    kickDetector.reset();
    lastDetectorSource = -1;

    hostTransport.reset();
    const HostTransport::Block noTransport;
    bpm = noTransport.bpm;
    ppqPosition = noTransport.ppqPosition;
    isPlaying = noTransport.isPlaying;
    hostGaveTransport.store (false, std::memory_order_relaxed);
    hostIsPlaying.store (false, std::memory_order_relaxed);
}

void BrevantAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Followed even while switched off, so that a transport carried forward between the
    // host's reports stays on the beat when the pump is switched back on.
    updateTransport (buffer.getNumSamples());

    if (! isPrepared)
        return;

    const auto numChannels = juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels(), maximumChannels);
    const auto numSamples = buffer.getNumSamples();

    // Before the power switch: triggers keep their timing while the pump is faded out.
    collectTriggers (buffer, midi, numSamples);
    listenForAlignment (buffer, numSamples);

    displayDetails.ensureSize (numSamples); // grows only for a block larger than prepared
    displayDetails.compressorNoted = displayDetails.wetNoted = false;

    if (! followPowerSwitch())
    {
        // What is heard now is the input itself: the display shows unity gain.
        pumper.history.pushRepeated (1.0f, numSamples);
        noteMagnitudes (buffer, numChannels, numSamples, displayDetails.input.data());
        std::copy_n (displayDetails.input.data(), numSamples, displayDetails.output.data());
        pushDetails (numSamples);
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    const auto numInputChannels = getMainBusNumInputChannels();

    for (auto channel = numInputChannels; channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numChannels <= 0 || numSamples <= 0)
        return;

    outputGain.setGainDecibels (outputGainDecibels->get());
    const auto maximumCutoff = (float) (maximumCutoffRatio * preparedSampleRate);
    lowMidCutoff.setTargetValue (juce::jmin (lowMidFrequency->get(), maximumCutoff));
    midHighCutoff.setTargetValue (juce::jmin (midHighFrequency->get(), maximumCutoff));
    mixAmount.setTargetValue (juce::jlimit (0.0f, 1.0f, mixPercent->get() / 100.0f));
    loudnessMatch.setOn (matchSwitch->get());

    // The first block after a preparation starts at the current gain, crossovers, mix
    // and compressor switch instead of gliding from silence, from the defaults or from
    // values that a state restore has since replaced.
    if (std::exchange (firstBlockAfterPreparation, false))
    {
        outputGain.reset();
        lowMidCutoff.setCurrentAndTargetValue (lowMidCutoff.getTargetValue());
        midHighCutoff.setCurrentAndTargetValue (midHighCutoff.getTargetValue());
        mixAmount.setCurrentAndTargetValue (mixAmount.getTargetValue());
        compressorFade.reset (compressorSwitch->get());
    }

    compressor.setParameters (-compressionAmount->get(), compressorRatio, compressorAttackMs, compressorReleaseMs);

    if (! powerFade.isSteady())
        copyInto (dryInput, buffer.getArrayOfReadPointers(), numChannels, numSamples);

    noteMagnitudes (buffer, numChannels, numSamples, displayDetails.input.data());
    loudnessMatch.measureReference (buffer.getArrayOfReadPointers(), numChannels, numSamples);
    splitIntoBands (buffer, numChannels, numSamples);
    processMidBand (numChannels, numSamples);
    sumBands (buffer, numSamples);
    loudnessMatch.process (buffer.getArrayOfWritePointers(), numChannels, numSamples);

    // At 0 dB, standing still, the gain would multiply every sample by exactly one.
    if (outputGain.isSmoothing() || outputGain.getGainLinear() != 1.0f)
    {
        juce::dsp::AudioBlock<float> outputBlock (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
        outputGain.process (juce::dsp::ProcessContextReplacing<float> (outputBlock));
    }

    // Switching on or off, the band's gain moves between the processed one and unity.
    if (! powerFade.isSteady())
    {
        if (! std::exchange (displayDetails.wetNoted, true))
            std::fill_n (displayDetails.wet.begin(), numSamples, 1.0f);

        for (int i = 0; i < numSamples; ++i)
            displayDetails.wet[(size_t) i] *= powerFade.weightAfter (i + 1);
    }

    powerFade.blend (buffer.getArrayOfWritePointers(), dryInput.getArrayOfReadPointers(), numChannels, numSamples);

    // After the gain and the power switch's fade: the meter sits beside the gain knob and
    // must show what is heard.
    meterOutput (buffer, numChannels, numSamples);
    noteMagnitudes (buffer, numChannels, numSamples, displayDetails.output.data());
    pushDetails (numSamples);
}

void BrevantAudioProcessor::collectTriggers (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples) noexcept
{
    using Parameters::TriggerMode;
    const auto mode = (TriggerMode) triggerMode->getIndex();

    if (mode == TriggerMode::tempo || numSamples <= 0)
        return;

    if (mode == TriggerMode::midi)
    {
        const auto note = juce::roundToInt (triggerNote->get());
        const auto amount = juce::jlimit (0.0f, 1.0f, velocityAmount->get());

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();

            if (! message.isNoteOn() || (note >= 0 && message.getNoteNumber() != note))
                continue;

            const auto velocity = (float) message.getVelocity() / 127.0f;
            pumper.trigger (juce::jlimit (0, numSamples - 1, metadata.samplePosition), 1.0f - amount * (1.0f - velocity));
        }

        return;
    }

    // A new source starts the detector afresh, so what it heard from the other one
    // cannot fire it.
    if (std::exchange (lastDetectorSource, (int) mode) != (int) mode)
        kickDetector.reset();

    kickDetector.setThresholdDecibels (thresholdDecibels->get());
    kickDetector.setHoldOffMilliseconds (holdOffMilliseconds->get());

    // The side-chain's channels follow the main input's in the buffer; without a
    // side-chain (the host offers none, or leaves it off) there is nothing to hear.
    const auto sideChain = mode == TriggerMode::sideChain;
    const auto first = sideChain ? getMainBusNumInputChannels() : 0;
    const auto count = juce::jmin (sideChain ? getChannelCountOfBus (true, 1) : getMainBusNumInputChannels(),
                                   buffer.getNumChannels() - first, maximumChannels);

    if (count <= 0)
        return;

    std::array<const float*, maximumChannels> channels {};

    for (int channel = 0; channel < count; ++channel)
        channels[(size_t) channel] = buffer.getReadPointer (first + channel);

    kickDetector.process (channels.data(), count, numSamples, [this] (int sample) { pumper.trigger (sample, 1.0f); });
}

void BrevantAudioProcessor::listenForAlignment (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    alignListener.setThresholdDecibels (thresholdDecibels->get());
    alignListener.setHoldOffMilliseconds (holdOffMilliseconds->get());

    const auto numInputs = juce::jmin (getMainBusNumInputChannels(), buffer.getNumChannels(), maximumChannels);
    const auto numSideChannels = juce::jlimit (0, maximumChannels, juce::jmin (getChannelCountOfBus (true, 1), buffer.getNumChannels() - numInputs));
    std::array<const float*, maximumChannels> input {}, sideChain {};

    for (int channel = 0; channel < numInputs; ++channel)
        input[(size_t) channel] = buffer.getReadPointer (channel);

    for (int channel = 0; channel < numSideChannels; ++channel)
        sideChain[(size_t) channel] = buffer.getReadPointer (numInputs + channel);

    alignListener.process (sideChain.data(), numSideChannels, input.data(), juce::jmax (0, numInputs), numSamples, ppqPosition, bpm, isPlaying);
}

void BrevantAudioProcessor::noteMagnitudes (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float* into) noexcept
{
    if (numChannels <= 0)
    {
        std::fill_n (into, numSamples, 0.0f);
        return;
    }

    // The first channel (or stereo pair) sets each value, the rest can only raise it.
    int channel = 0;

    if (numChannels >= 2)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);

        for (int i = 0; i < numSamples; ++i)
            into[i] = juce::jmax (std::abs (left[i]), std::abs (right[i]));

        channel = 2;
    }
    else
    {
        const auto* samples = buffer.getReadPointer (0);

        for (int i = 0; i < numSamples; ++i)
            into[i] = std::abs (samples[i]);

        channel = 1;
    }

    for (; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            into[i] = juce::jmax (into[i], std::abs (samples[i]));
    }
}

void BrevantAudioProcessor::DisplayDetails::ensureSize (int numSamples)
{
    if ((int) input.size() < numSamples)
        for (auto* column : { &input, &output, &compressorGain, &wet })
            column->resize ((size_t) numSamples);
}

GainHistory::DetailColumns BrevantAudioProcessor::DisplayDetails::columns() const noexcept
{
    return { input.data(), output.data(), compressorNoted ? compressorGain.data() : nullptr, wetNoted ? wet.data() : nullptr, 1.0f };
}

void BrevantAudioProcessor::pushDetails (int numSamples) noexcept
{
    pumper.history.pushDetails (displayDetails.columns(), numSamples);
}

bool BrevantAudioProcessor::followPowerSwitch()
{
    const auto switchedOn = powerSwitch->get();

    if (! std::exchange (powerFadeSettled, true))
    {
        powerFade.reset (switchedOn);
    }
    else if (switchedOn && powerFade.isFullyOff())
    {
        // Back from off: the filters and the compressor start from silence rather than
        // from what they held when the signal stopped passing through them, and the gain,
        // crossovers and mix stand at their values. The processed signal fades in from
        // zero, so nothing of this is heard as a step.
        crossover.reset();
        compressor.reset();
        firstBlockAfterPreparation = true;
    }

    powerFade.setOn (switchedOn);
    return switchedOn || ! powerFade.isFullyOff();
}

void BrevantAudioProcessor::updateTransport (int numSamples)
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* host = getPlayHead())
        position = host->getPosition();

    const auto transport = hostTransport.update (position, numSamples);
    bpm = transport.bpm;
    ppqPosition = transport.ppqPosition;
    isPlaying = transport.isPlaying;

    if (position.hasValue())
        hostGaveTransport.store (true, std::memory_order_relaxed);

    hostIsPlaying.store (isPlaying, std::memory_order_relaxed);
}

void BrevantAudioProcessor::splitIntoBands (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    auto& [low, mid, high] = bandBuffers;

    for (auto* band : { &low, &mid, &high })
        band->setSize (numChannels, numSamples, false, false, true);

    // Steady cutoffs split the whole block at once; gliding ones step every few samples.
    for (int start = 0; start < numSamples;)
    {
        const auto gliding = lowMidCutoff.isSmoothing() || midHighCutoff.isSmoothing();
        const auto length = gliding ? juce::jmin (crossoverGlideStep, numSamples - start) : numSamples - start;
        std::array<const float*, maximumChannels> input {};
        std::array<float*, maximumChannels> lowPart {}, midPart {}, highPart {};

        for (int channel = 0; channel < numChannels; ++channel)
        {
            input[(size_t) channel] = buffer.getReadPointer (channel, start);
            lowPart[(size_t) channel] = low.getWritePointer (channel, start);
            midPart[(size_t) channel] = mid.getWritePointer (channel, start);
            highPart[(size_t) channel] = high.getWritePointer (channel, start);
        }

        crossover.setCutoffs (lowMidCutoff.getCurrentValue(), midHighCutoff.getCurrentValue());
        crossover.split (input.data(), lowPart.data(), midPart.data(), highPart.data(), numChannels, length);
        lowMidCutoff.skip (length);
        midHighCutoff.skip (length);
        start += length;
    }
}

void BrevantAudioProcessor::processMidBand (int numChannels, int numSamples)
{
    auto& midBand = bandBuffers[1];
    auto* const* mid = midBand.getArrayOfWritePointers();

    // Blended with the band as it left the crossover, not with the input: the same phase,
    // so no mix combs.
    const auto mixing = mixAmount.isSmoothing() || mixAmount.getTargetValue() < 1.0f;

    if (mixing)
        copyInto (unprocessedMid, mid, numChannels, numSamples);

    juce::dsp::AudioBlock<float> midBlock (mid, (size_t) numChannels, (size_t) numSamples);
    pumper.processIgnoringSwitch (juce::dsp::ProcessContextReplacing<float> (midBlock));
    compressMidBand (numChannels, numSamples);

    if (! mixing)
        return;

    const auto* const* unprocessed = unprocessedMid.getArrayOfReadPointers();

    displayDetails.wetNoted = true;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto wet = mixAmount.getNextValue();
        displayDetails.wet[(size_t) i] = wet;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto dry = unprocessed[channel][i];
            mid[channel][i] = dry + wet * (mid[channel][i] - dry);
        }
    }
}

void BrevantAudioProcessor::compressMidBand (int numChannels, int numSamples)
{
    const auto switchedOn = compressorSwitch->get();

    // Switched on from off: from an empty envelope, that is from unity gain.
    if (switchedOn && compressorFade.isFullyOff())
        compressor.reset();

    compressorFade.setOn (switchedOn);

    if (compressorFade.isFullyOff() && ! switchedOn)
        return;

    auto* const* mid = bandBuffers[1].getArrayOfWritePointers();
    auto* gains = displayDetails.compressorGain.data();
    std::fill_n (gains, numSamples, 1.0f);
    displayDetails.compressorNoted = true;

    if (compressorFade.isSteady())
    {
        compressor.process (mid, numChannels, numSamples, gains);
        return;
    }

    copyInto (uncompressedMid, mid, numChannels, numSamples);
    compressor.process (mid, numChannels, numSamples, gains);

    // On the ramp the band hears the compressor's gain only in part.
    for (int i = 0; i < numSamples; ++i)
        gains[i] = 1.0f + compressorFade.weightAfter (i + 1) * (gains[i] - 1.0f);

    compressorFade.blend (mid, uncompressedMid.getArrayOfReadPointers(), numChannels, numSamples);
}

void BrevantAudioProcessor::sumBands (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto numChannels = bandBuffers[0].getNumChannels();

    // One pass per channel, adding in the order a copy and two additions would.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* low = bandBuffers[0].getReadPointer (channel);
        const auto* mid = bandBuffers[1].getReadPointer (channel);
        const auto* high = bandBuffers[2].getReadPointer (channel);
        auto* out = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            out[i] = (low[i] + mid[i]) + high[i];
    }
}

void BrevantAudioProcessor::meterOutput (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (levelFollowers[0] == nullptr || numChannels <= 0) // not prepared yet
        return;

    // The meter only ever lowers `peak` to 0, so losing a race with it costs nothing but
    // a peak the meter has already taken.
    auto publish = [] (Level& level, float envelope, float peak) {
        level.second.store (envelope, std::memory_order_relaxed);

        if (peak > level.peak.load (std::memory_order_relaxed))
            level.peak.store (peak, std::memory_order_relaxed);
    };

    auto& left = *levelFollowers[0];

    // A mono instance drives both meters from its one channel.
    if (numChannels < 2)
    {
        float peaks[1];
        EnvelopeFollower::follow ({ &left }, { buffer.getReadPointer (0) }, numSamples, peaks);
        publish (outLevelL, left.envelope, peaks[0]);
        publish (outLevelR, left.envelope, peaks[0]);
        return;
    }

    auto& right = *levelFollowers[1];
    float peaks[2];
    EnvelopeFollower::follow ({ &left, &right }, { buffer.getReadPointer (0), buffer.getReadPointer (1) }, numSamples, peaks);
    publish (outLevelL, left.envelope, peaks[0]);
    publish (outLevelR, right.envelope, peaks[1]);
}

int BrevantAudioProcessor::getNumPrograms()
{
    // Counted once: wrappers ask often, and from any thread.
    static const int numPrograms = 1 + (int) FactoryPresets::all().size();
    return numPrograms;
}

const juce::String BrevantAudioProcessor::getProgramName (int index)
{
    if (index == 0)
        return "Init";

    const auto presets = FactoryPresets::all();
    return juce::isPositiveAndBelow (index - 1, (int) presets.size()) ? presets[(size_t) index - 1].name : juce::String();
}

void BrevantAudioProcessor::setCurrentProgram (int index)
{
    const auto presets = FactoryPresets::all();

    if (! juce::isPositiveAndBelow (index, 1 + (int) presets.size()))
        return;

    // An empty state gives every parameter its default.
    juce::ValueTree tree (Parameters::stateType);
    juce::String name;

    if (index > 0)
    {
        const auto& preset = presets[(size_t) index - 1];
        const auto xml = CheckedXml::parse (std::string_view (preset.data, (size_t) preset.size));

        if (xml == nullptr)
            return;

        tree = juce::ValueTree::fromXml (*xml);
        name = preset.name;

        if (! tree.isValid())
            return;
    }

    // A program the host chose before the preset "default" is applied stays.
    const std::scoped_lock lock (hostStateLock);
    presetManager->loadPresetState (tree, name);
    currentProgram = index;
    hostGaveState = true;
}

void BrevantAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void BrevantAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = CheckedXml::parse (xmlTextOfStateBlock (data, sizeInBytes));

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    {
        const std::scoped_lock lock (hostStateLock);
        Parameters::replaceState (parameters, tree);
        presetManager->rememberValuesAsLoaded();
        hostGaveState = true;
    }

    // The state is the host's now (a project or a program loaded): undoing the window's
    // earlier steps would put them back over it. The history lives on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        editHistory->clear();
    }
    else
    {
        juce::MessageManager::callAsync ([pending = pendingSetUp] {
            const std::scoped_lock lock (pending->lock);

            if (pending->processor != nullptr)
                pending->processor->editHistory->clear();
        });
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevantAudioProcessor();
}
