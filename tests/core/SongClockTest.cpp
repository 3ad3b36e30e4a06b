// The synchronised pump in the whole processor, as a host drives it: far into a long song,
// at any block size, and with states and presets from before the groove parameters.

#include "ProcessorTestSupport.h"
#include "support/PumpGain.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace testsupport;

namespace
{
// Filled by position in the tests, so the order of the fields matters: { 2, 1 } is note 2 with
// feel 1, and the clock and offset stay at zero. The first three are indices into
// Parameters::choices, noteFeels and clockModes.
struct Groove
{
    int note = 3, feel = 0, clock = 0;
    float offsetMs = 0.0f;
};

// Sets every groove field, those at their defaults too, so a second call on the same processor
// leaves nothing of the first groove behind.
void apply (BrevantAudioProcessor& processor, const Groove& groove)
{
    setParameter (processor, Parameters::syncOnParam, 1.0f);
    setParameter (processor, Parameters::depthParam, 1.0f);
    setParameter (processor, Parameters::timeParamSync, (float) groove.note);
    setParameter (processor, Parameters::noteFeelParam, (float) groove.feel);
    setParameter (processor, Parameters::clockParam, (float) groove.clock);
    setParameter (processor, Parameters::offsetParam, groove.offsetMs);
}

// The pump's gains (from the display history) while a host plays from `startBeat` at a
// steady tempo, after `skipSeconds`.
std::vector<float> songGains (const Groove& groove, double startBeat, double bpm, double sampleRate, int blockSize,
                              double seconds = 6.0, double skipSeconds = 2.0)
{
    BrevantAudioProcessor processor;
    apply (processor, groove);
    processor.prepareToPlay (sampleRate, blockSize);

    ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> gains;
    const auto total = (int) (seconds * sampleRate), skip = (int) (skipSeconds * sampleRate);

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = std::min (blockSize, total - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);
        block.clear();
        playHead.next = ScriptedPlayHead::playingAt (bpm, startBeat + start * bpm / (60.0 * sampleRate));
        processor.processBlock (block, midi);

        const auto written = pumpgain::lastGains (processor.pumper.history, length);

        for (int i = 0; i < length; ++i)
            if (start + i >= skip)
                gains.push_back (written[(size_t) i]);
    }

    processor.setPlayHead (nullptr);
    return gains;
}

// Fewer than two gains have no step and give 0.
float largestStep (const std::vector<float>& gains)
{
    auto largest = 0.0f;

    for (size_t i = 1; i < gains.size(); ++i)
        largest = std::max (largest, std::abs (gains[i] - gains[i - 1]));

    return largest;
}

// Compares the common length only, and gives 0 if either is empty. The callers pass runs of equal
// duration and sample rate, so nothing is cut off.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    auto largest = 0.0f;

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));

    return largest;
}
} // namespace

TEST (SongClock, FarIntoALongSongThePumpIsTheSameAsAtItsStart)
{
    // 10,000 and 100,000 beats are whole numbers of every cycle here, so the pump must
    // play exactly what it plays from beat 0: no phase error, no step at block edges.
    struct Case
    {
        int note;
        double bpm, sampleRate;
    };

    const Case cases[] = { { 1, 120.0, 48000.0 }, { 3, 120.0, 48000.0 }, { 1, 128.0, 44100.0 }, { 3, 128.0, 44100.0 } };

    for (const auto& c : cases)
    {
        const Groove groove { c.note };
        const auto fromStart = songGains (groove, 0.0, c.bpm, c.sampleRate, 512);
        // The pump's own steepest slope from beat 0 is the yardstick: a jump at a block edge far
        // into the song would rise above it.
        const auto steadyStep = largestStep (fromStart);

        // Far positions need double precision. Near 100,000 a float moves in steps of 1/128 beat,
        // which is 187.5 samples at 120 bpm and 48 kHz.
        for (const auto beat : { 10000.0, 100000.0 })
        {
            const auto far = songGains (groove, beat, c.bpm, c.sampleRate, 512);
            const auto step = largestStep (far), difference = largestDifference (far, fromStart);
            std::printf ("%s at %g bpm, %g Hz, from beat %g: largest step %.6g (from beat 0: %.6g), largest difference %.3g\n",
                         Parameters::choices[c.note].toRawUTF8(), c.bpm, c.sampleRate, beat, step, steadyStep, difference);

            EXPECT_LE (step, steadyStep * 1.0001f) << "beat " << beat;
            EXPECT_LT (difference, 1.0e-5f) << "beat " << beat;
        }
    }
}

TEST (SongClock, BlockSizesDoNotChangeTheSynchronisedPump)
{
    // Steady tempos whose beats are not whole numbers of samples, and feels and offsets
    // whose cycles are not either.
    const Groove grooves[] = { { 3 }, { 2, 1 }, { 1, 2, 0, -13.7f }, { 5, 2, 0, 41.3f }, { 3, 0, 1 }, { 4, 1, 2 } };

    // At 44.1 kHz a beat lasts 20,671.875 samples at 128 bpm and about 27,194.24 at 97.3 bpm, so
    // beats keep falling between samples and at changing places within a block.
    for (const auto bpm : { 128.0, 97.3 })
    {
        for (const auto& groove : grooves)
        {
            // The smallest blocks serve as the reference, since the host's position is renewed
            // most often there. Starting at beat 3.3 puts the first sample inside a beat, and of
            // the 4 seconds the last 2 are compared.
            const auto reference = songGains (groove, 3.3, bpm, 44100.0, 32, 4.0);

            // The 176,400 samples are no multiple of these sizes, so each run also ends with a
            // short block: 272 samples for 512 and 4096, and 400 for 1000.
            for (const auto blockSize : { 512, 4096, 1000 })
            {
                const auto other = songGains (groove, 3.3, bpm, 44100.0, blockSize, 4.0);
                EXPECT_LT (largestDifference (reference, other), 1.0e-6f)
                    << Parameters::choices[groove.note] << " " << Parameters::noteFeels[groove.feel] << ", offset " << groove.offsetMs
                    << ", clock " << Parameters::clockModes[groove.clock] << ", " << bpm << " bpm, blocks of " << blockSize << " against 32";
            }
        }
    }
}

TEST (SongClock, BlockSizesDoNotChangeTheRenderedAudio)
{
    // Only the block size varies between calls: the processor, the input and the play head are
    // made anew each time.
    auto render = [] (int blockSize) {
        BrevantAudioProcessor processor;
        apply (processor, { 2, 1 });
        processor.prepareToPlay (44100.0, blockSize);
        auto audio = makeSine (2, 4 * 44100, 44100.0, 1000.0, 0.5f);
        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);
        processInBlocks (processor, audio, blockSize, [&] (int start) { playHead.next = ScriptedPlayHead::playingAt (128.0, start * 128.0 / (60.0 * 44100.0)); });
        processor.setPlayHead (nullptr);
        return audio;
    };

    const auto reference = render (32);

    for (const auto blockSize : { 512, 4096 })
    {
        const auto other = render (blockSize);
        auto largest = 0.0f;

        // The first two seconds are left out, as in the gain tests, so the comparison covers the
        // running pump and not its start.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 2 * 44100; i < reference.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (reference.getSample (channel, i) - other.getSample (channel, i)));

        EXPECT_LT (largest, 1.0e-6f) << "blocks of " << blockSize;
    }
}

//==============================================================================

namespace
{
// A state block as a build without the groove parameters saved it.
juce::MemoryBlock stateWithout (const juce::StringArray& ids, BrevantAudioProcessor& from)
{
    // copyState gives a separate tree, so removing entries here leaves the parameters of `from` as
    // they were.
    auto state = from.parameters.copyState();

    for (const auto& id : ids)
        state.removeChild (state.getChildWithProperty ("id", id), nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}

// These must match the saved ids exactly, because they select the entries to remove. The tests
// also look parameters up by them and use the result without a null check.
const juce::StringArray grooveIds { "FlushNoteFeel", "FlushOffset", "FlushClock" };
} // namespace

TEST (SongClock, StatesAndPresetsWithoutTheGrooveParametersLoadTheirDefaults)
{
    BrevantAudioProcessor older;
    setParameter (older, Parameters::depthParam, 0.8f);
    setParameter (older, Parameters::timeParamSync, 2.0f);
    const auto oldState = stateWithout (grooveIds, older);

    // Into an instance whose groove parameters were moved.
    BrevantAudioProcessor processor;
    // Moved first, because a new instance already holds the defaults and would pass even if
    // loading left missing parameters alone.
    apply (processor, { 3, 2, 2, -40.0f });
    processor.setStateInformation (oldState.getData(), (int) oldState.getSize());

    for (const auto& id : grooveIds)
    {
        auto* parameter = processor.parameters.getParameter (id);
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }

    // Shows that the state was really applied: the values it does contain arrive along with the
    // defaults for those it lacks.
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::depthParam), 0.8f);
    EXPECT_FLOAT_EQ (getParameter (processor, Parameters::timeParamSync), 2.0f);

    // A preset file without them, the same way.
    const auto folder = testsupport::scratchFolder();
    ASSERT_TRUE (folder.isDirectory()) << "run the tests through ctest";
    const auto presetFile = folder.getChildFile ("old.preset");
    auto presetState = older.parameters.copyState();

    for (const auto& id : grooveIds)
        presetState.removeChild (presetState.getChildWithProperty ("id", id), nullptr);

    ASSERT_TRUE (presetState.createXml()->writeTo (presetFile));
    // The state load above put the groove back at its defaults, so it has to be moved again before
    // the preset can prove anything.
    apply (processor, { 3, 1, 1, 25.0f });
    ASSERT_TRUE (processor.presetManager->loadPresetFile (presetFile));

    for (const auto& id : grooveIds)
    {
        auto* parameter = processor.parameters.getParameter (id);
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id << " from a preset";
    }

    presetFile.deleteFile();
}

TEST (SongClock, StatesWithTheGrooveParametersRoundTrip)
{
    BrevantAudioProcessor processor;
    apply (processor, { 4, 1, 2, -12.3f });
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    BrevantAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (getParameter (restored, Parameters::noteFeelParam), 1.0f);
    EXPECT_EQ (getParameter (restored, Parameters::clockParam), 2.0f);
    // The offset passes through a normalised float on its way, so its value in real units may come
    // back slightly off. The normalised values below must match exactly.
    EXPECT_NEAR (getParameter (restored, Parameters::offsetParam), -12.3f, 1.0e-4f);
    EXPECT_EQ (restored.parameters.getParameter ("FlushOffset")->getValue(), processor.parameters.getParameter ("FlushOffset")->getValue());
}

TEST (SongClock, AStateWithoutTheGrooveParametersPlaysAsOneWithThemAtTheirDefaults)
{
    // The audio a project saved before them played is the audio it plays now.
    auto render = [] (const juce::MemoryBlock& state) {
        BrevantAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.prepareToPlay (48000.0, 512);
        auto audio = makeSine (2, 3 * 48000, 48000.0, 700.0, 0.5f);
        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);
        // At 120 bpm and 48 kHz a beat is 24,000 samples, so the three seconds run from beat 7 to
        // beat 13.
        processInBlocks (processor, audio, 512, [&] (int start) { playHead.next = ScriptedPlayHead::playingAt (120.0, 7.0 + start / 24000.0); });
        processor.setPlayHead (nullptr);
        return audio;
    };

    BrevantAudioProcessor source;
    setParameter (source, Parameters::depthParam, 0.9f);
    setParameter (source, Parameters::timeParamSync, 1.0f);
    juce::MemoryBlock withDefaults;
    source.getStateInformation (withDefaults);

    // Both states come from the same source, whose groove was never moved, so the only difference
    // is whether the groove entries are present.
    const auto a = render (withDefaults), b = render (stateWithout (grooveIds, source));

    // Compares for exact equality from the very first sample, the start included. ASSERT stops at
    // the first mismatch, which would otherwise be reported for up to 144,000 samples per channel.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << "sample " << i;
}
