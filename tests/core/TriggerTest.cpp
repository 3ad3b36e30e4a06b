// Cycles started by triggers: MIDI note-ons, kicks found on the side-chain or the input,
// and triggers handed to the pump directly.

#include "DrumPattern.h"
#include "dsp/KickDetector.h"
#include "ProcessorTestSupport.h"
#include "PumpTestSupport.h"
#include "support/PumpGain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using pumptest::PumpHost;
using testsupport::setParameter;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int glideSamples = 48; // a millisecond at 48 kHz
// A full dip therefore takes the gain from 1 down to 0.2.
constexpr float depth = 0.8f;

// The largest step between neighbouring gains in [from, to).
float largestStep (const std::vector<float>& gains, size_t from = 1, size_t to = SIZE_MAX)
{
    // Each step looks back one sample, so the scan can't start before index 1. A jump into the
    // first gain of a run is not seen here.
    auto largest = 0.0f;

    for (auto i = std::max<size_t> (from, 1); i < std::min (to, gains.size()); ++i)
        largest = std::max (largest, std::abs (gains[i] - gains[i - 1]));

    return largest;
}

// The range is cut at the end of the gains, and an empty range yields unity.
float lowestIn (const std::vector<float>& gains, size_t from, size_t to)
{
    auto lowest = 1.0f;

    for (auto i = from; i < std::min (to, gains.size()); ++i)
        lowest = std::min (lowest, gains[i]);

    return lowest;
}

// Samples where the gain leaves unity after resting there.
std::vector<int> departuresFromUnity (const std::vector<float>& gains)
{
    // Both comparisons are against exactly 1, so a trigger that restarts a cycle while the gain is
    // still down adds no entry. Index 0 has no neighbour before it, so a dip starting there is not
    // listed either.
    std::vector<int> starts;

    for (size_t i = 1; i < gains.size(); ++i)
        if (gains[i - 1] == 1.0f && gains[i] < 1.0f)
            starts.push_back ((int) i);

    return starts;
}

// The most a one-millisecond raised-cosine glide over the whole depth moves per sample,
// with room for the cycle's own movement: a step the ear hears as a click is many times this.
const float glideStepLimit = depth * juce::MathConstants<float>::pi / (2.0f * glideSamples) * 1.2f;

// A pump on triggers, without a host: a quarter-note cycle at 120 bpm (24000 samples).
struct TriggeredHost
{
    // The 60 blocks are 30720 samples, 0.64 s. They run before a test hands over its first
    // trigger, so the gains a test collects are not mixed with the depth's own movement.
    TriggeredHost()
    {
        host.prepare (sampleRate, 512);
        host.set (Parameters::syncOnParam, 1.0f);
        host.set (Parameters::timeParamSync, 3.0f);
        host.set (Parameters::depthParam, depth);
        host.set (Parameters::triggerParam, (float) Parameters::TriggerMode::midi);
        host.runBlocks (60, 512); // the depth settles
    }

    // Runs `numSamples` in blocks of 512, handing the pump each trigger (absolute sample
    // counted from this call) in the block it falls into.
    std::vector<float> run (int numSamples, const std::vector<int>& triggers, float depthFactor = 1.0f)
    {
        // The host is not reset between calls: a second run continues from the state the first one
        // left, while its trigger positions count from 0 again.
        std::vector<float> gains;

        for (int start = 0; start < numSamples; start += 512)
        {
            // The last block is shorter when the length is no multiple of 512: 48000 samples end
            // with a block of 384.
            const auto length = std::min (512, numSamples - start);

            // Triggers must be handed over before the block they belong to is run, as positions
            // inside that block: sample 1000 goes to the block starting at 512 as 488.
            for (const auto t : triggers)
                if (t >= start && t < start + length)
                    host.pumper.trigger (t - start, depthFactor);

            host.run (length);
            // The history is read after each block, asking for just that block's length, so the
            // pieces join into one gain per sample.
            const auto last = host.lastHistory (length);
            gains.insert (gains.end(), last.begin(), last.end());
        }

        return gains;
    }

    PumpHost host;
};
} // namespace

TEST (Triggers, ATriggerReachesTheDipWithinAMillisecondFollowsTheCycleThenRestsAtUnity)
{
    TriggeredHost pump;
    const auto gains = pump.run (48000, { 1000 });
    // The rest position is counted in samples from the start of the cycle, which is why the
    // trigger's 1000 is added to it below.
    const auto rest = (int) pump.host.pumper.getTriggeredPump().getRestPosition();

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (gains[(size_t) i], 1.0f) << i;

    EXPECT_LT (gains[1000], 1.0f) << "the dip starts at the trigger's own sample";

    // At the cycle's dip a millisecond later, and not lower afterwards.
    const auto dip = lowestIn (gains, 1000, 1000 + 24000);
    EXPECT_NEAR (dip, 1.0f - depth, 0.02f);
    // The glide takes 48 samples, so the gain at index 1048 should already be at the dip found
    // over the whole cycle.
    EXPECT_NEAR (gains[1000 + glideSamples], dip, 0.01f);
    // The limit comes to 0.8 * pi / 96 * 1.2, about 0.031 per sample, whereas a plain jump to the
    // dip would be a single step of 0.8.
    EXPECT_LE (largestStep (gains, 1000, 1000 + 2 * glideSamples), glideStepLimit);

    // The cycle rises to unity around its middle, where a grid cycle would turn
    // towards its next dip, and rests there.
    EXPECT_GT (rest, 24000 * 4 / 10);
    // Together the two bounds place the rest between 9600 and 14400 samples into the cycle.
    EXPECT_LT (rest, 24000 * 6 / 10);
    EXPECT_GT (gains[(size_t) (1000 + rest - 1)], 0.99f);

    // From 480 samples, or 10 ms, past the rest position the gain must be exactly 1, not merely
    // close to it.
    for (auto i = (size_t) (1000 + rest + 480); i < gains.size(); ++i)
        ASSERT_EQ (gains[i], 1.0f) << i;

    // The glide itself was checked above; this covers the rise, the arrival at unity and the rest.
    EXPECT_LE (largestStep (gains, 1000 + (size_t) glideSamples), glideStepLimit);
}

TEST (Triggers, ATriggerDuringACycleRestartsItWithoutAClick)
{
    // The second trigger lands at different points of the first cycle's rise, so the restart has
    // to glide down from different gains.
    for (const auto second : { 3000, 6000, 11000 })
    {
        SCOPED_TRACE (second);
        TriggeredHost pump;
        const auto gains = pump.run (30000, { 0, second });

        EXPECT_LT (gains[(size_t) second], gains[(size_t) second - 1]) << "the restart moves the gain down at once";
        // The restart takes the same 48 samples to the dip as a cycle that starts from unity.
        EXPECT_NEAR (gains[(size_t) (second + glideSamples)], 1.0f - depth, 0.02f);
        // A restart that jumped to the dip, or back to unity first, would show up here as one
        // large step.
        EXPECT_LE (largestStep (gains), glideStepLimit);
    }
}

TEST (Triggers, OffsetDelaysATriggersCycleAndANegativeOnePlaysItAtTheTrigger)
{
    struct Case
    {
        float offsetMs;
        int expectedStart;
    };

    // At 48 samples per millisecond, 12 ms moves the start by 576 to 1276. With 100 ms it moves to
    // 5500, several blocks after the one the trigger came in, so the pending start must outlive
    // its block. An offset of -7 ms would mean sample 364, before the trigger is known, so the
    // cycle starts at 700.
    for (const auto& c : { Case { 0.0f, 700 }, Case { 12.0f, 700 + 576 }, Case { 100.0f, 700 + 4800 }, Case { -7.0f, 700 } })
    {
        SCOPED_TRACE (c.offsetMs);
        TriggeredHost pump;
        pump.host.set (Parameters::offsetParam, c.offsetMs);
        // One block passes with the new offset before the trigger arrives.
        pump.host.runBlocks (1, 512);
        const auto gains = pump.run (12000, { 700 });
        // Comparing the whole list also rules out a second cycle, such as one at the trigger and
        // another at the delayed position.
        EXPECT_EQ (departuresFromUnity (gains), std::vector<int> { c.expectedStart });
    }
}

// The three runs use one host and are joined into one list, so the steps across both changes of
// mode are measured along with those inside the runs.
TEST (Triggers, SwitchingBetweenTheGridAndTriggersCarriesTheGainOver)
{
    TriggeredHost pump;
    pump.host.set (Parameters::triggerParam, (float) Parameters::TriggerMode::tempo);
    auto gains = pump.run (30000, {});
    pump.host.set (Parameters::triggerParam, (float) Parameters::TriggerMode::midi);
    auto triggered = pump.run (30000, { 5000 });
    gains.insert (gains.end(), triggered.begin(), triggered.end());
    pump.host.set (Parameters::triggerParam, (float) Parameters::TriggerMode::tempo);
    auto back = pump.run (30000, {});
    gains.insert (gains.end(), back.begin(), back.end());

    // No step larger than the grid's own pump takes.
    TriggeredHost grid;
    // A pump that stays on the grid supplies the measure: the larger of its own steepest step and
    // the glide limit, with one per cent of room.
    grid.host.set (Parameters::triggerParam, (float) Parameters::TriggerMode::tempo);
    const auto steady = largestStep (grid.run (48000, {}));
    EXPECT_LE (largestStep (gains), std::max (steady, glideStepLimit) * 1.01f);
}

namespace
{
// The processor on triggers, fed a steady signal, at 120 bpm with a quarter-note cycle.
struct TriggeredProcessor
{
    // The side-chain bus has to be enabled before prepareToPlay, because the layout decides how
    // many channels the processor is prepared for.
    explicit TriggeredProcessor (Parameters::TriggerMode mode, int blockSizeToUse = 512, bool sideChain = false)
        : blockSize (blockSizeToUse)
    {
        if (sideChain)
        {
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        processor.prepareToPlay (sampleRate, blockSize);
        setParameter (processor, Parameters::depthParam, depth);
        setParameter (processor, Parameters::triggerParam, (float) mode);
        // The channel count is asked for after the layout is set: the buffer must also hold the
        // side-chain's two channels when that bus is on.
        juce::AudioBuffer<float> quiet (processor.getTotalNumInputChannels(), 48000);
        quiet.clear();
        run (quiet, {}); // the depth settles
    }

    // Runs `input` through in blocks; `midi` holds note-ons at absolute sample positions.
    // Returns the pump's gains.
    std::vector<float> run (juce::AudioBuffer<float> input, const juce::MidiBuffer& midi)
    {
        std::vector<float> gains;
        const auto total = input.getNumSamples();

        for (int start = 0; start < total; start += blockSize)
        {
            const auto length = std::min (blockSize, total - start);
            juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), input.getNumChannels(), start, length);
            juce::MidiBuffer blockMidi;
            blockMidi.addEvents (midi, start, length, -start);
            processor.processBlock (block, blockMidi);

            const auto written = pumpgain::lastGains (processor.pumper.history, length);
            gains.insert (gains.end(), written.begin(), written.end());
        }

        return gains;
    }

    int blockSize;
    BrevantAudioProcessor processor;
};

juce::AudioBuffer<float> silence (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    return buffer;
}

// Braced lists fill the fields in this order, so { 30000, 61, 5, 10 } is note 61 at velocity 5 on
// channel 10, and three values leave the channel at 1.
struct NoteOn
{
    int sample, note, velocity, channel = 1;
};

juce::MidiBuffer midiOf (const std::vector<NoteOn>& notes)
{
    juce::MidiBuffer midi;

    for (const auto& n : notes)
        midi.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) n.velocity), n.sample);

    return midi;
}
} // namespace

TEST (Triggers, MidiNoteOnsTriggerAtTheirSamplesFilteredByNoteAndScaledByVelocity)
{
    struct Expected
    {
        int sample;
        float dip; // the gain a millisecond after
    };

    struct Case
    {
        const char* name;
        int blockSize;
        float noteFilter, velocityAmount;
        std::vector<NoteOn> notes;
        std::vector<Expected> expected;
        std::vector<int> departures; // where the gain leaves unity
    };

    // A trigger's depth is scaled by 1 - amount * (1 - velocity / 127). Amount 0.5 at velocity 64
    // gives a factor of 0.752 and a dip to about 0.40; amount 1 at velocity 32 gives 0.252 and a
    // dip to about 0.80.
    const auto full = 1.0f - depth;
    const auto half = 1.0f - depth * (1.0f - 0.5f * (1.0f - 64.0f / 127.0f)); // amount 0.5, velocity 64
    const auto soft = 1.0f - depth * (32.0f / 127.0f);                        // amount 1, velocity 32

    // A filter of -1 lets any note through. The mid-cycle case expects two dips but one departure,
    // since the second note finds the gain still below unity. With blocks of 256, sample 2560
    // opens a block and 2559 closes the one before it.
    const Case cases[] {
        { "any note, any channel", 512, -1, 0, { { 600, 36, 100 }, { 30000, 61, 5, 10 } }, { { 600, full }, { 30000, full } }, { 600, 30000 } },
        { "note filter", 512, 36, 0, { { 600, 38, 127 }, { 2000, 36, 127 }, { 30000, 37, 127 } }, { { 2000, full } }, { 2000 } },
        { "velocity half way", 512, -1, 0.5f, { { 600, 36, 64 } }, { { 600, half } }, { 600 } },
        { "velocity fully", 512, -1, 1.0f, { { 600, 36, 32 } }, { { 600, soft } }, { 600 } },
        { "velocity ignored at 0", 512, -1, 0.0f, { { 600, 36, 1 } }, { { 600, full } }, { 600 } },
        { "a note mid-cycle", 512, -1, 0, { { 600, 36, 127 }, { 6600, 36, 127 } }, { { 600, full }, { 6600, full } }, { 600 } },
        { "a block's first sample", 256, -1, 0, { { 2560, 36, 127 } }, { { 2560, full } }, { 2560 } },
        { "a block's last sample", 256, -1, 0, { { 2559, 36, 127 } }, { { 2559, full } }, { 2559 } },
        { "note-offs and velocity 0 do not trigger", 512, -1, 0, { { 600, 36, 0 } }, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TriggeredProcessor pump (Parameters::TriggerMode::midi, c.blockSize);
        setParameter (pump.processor, Parameters::triggerNoteParam, c.noteFilter);
        setParameter (pump.processor, Parameters::velocityParam, c.velocityAmount);
        auto midi = midiOf (c.notes);
        // Each case also gets this note-off. Where the only note is at 600 the gain is back at
        // unity by then, so a trigger from the note-off would add a departure.
        midi.addEvent (juce::MidiMessage::noteOff (1, 36), 20000);
        const auto gains = pump.run (silence (2, 48000), midi);

        EXPECT_EQ (departuresFromUnity (gains), c.departures);

        // Departures tell when cycles start but not how deep they go; the gain 48 samples after
        // each note supplies the depth.
        for (const auto& e : c.expected)
            EXPECT_NEAR (gains[(size_t) (e.sample + glideSamples)], e.dip, 0.02f) << "at " << e.sample;

        EXPECT_LE (largestStep (gains), glideStepLimit);
    }
}

TEST (Triggers, ANoteInEveryBlockHoldsTheDipWithoutAClick)
{
    TriggeredProcessor pump (Parameters::TriggerMode::midi, 64);
    std::vector<NoteOn> notes;

    // One note falls at position 10 of each 64-sample block, 150 in all. The spacing leaves 16
    // samples between the end of one 48-sample glide and the next note.
    for (int start = 0; start < 9600; start += 64)
        notes.push_back ({ start + 10, 36, 127 });

    const auto gains = pump.run (silence (2, 9600), midiOf (notes));
    // The gain never gets back to unity after the first note, so there is a single departure.
    EXPECT_EQ (departuresFromUnity (gains), std::vector<int> { 10 });
    EXPECT_LE (largestStep (gains), glideStepLimit);

    // Each note restarts the cycle at its dip: the gain stays near it.
    for (size_t i = 10 + glideSamples; i < gains.size(); ++i)
        ASSERT_LT (gains[i], 1.0f - depth + 0.05f) << i;
}

namespace
{
// Two mixes: the pattern as it is, and one with a snare of twice the body and a louder
// bass that starts in 2 ms.
const std::vector<std::pair<const char*, drumpattern::Pattern>> mixes = [] {
    drumpattern::Pattern plain, hard;
    hard.snareBody = 0.5;
    hard.bassAttackSeconds = 0.002;
    hard.bassLevel = 0.35;
    return std::vector<std::pair<const char*, drumpattern::Pattern>> { { "plain mix", plain }, { "hard snare and bass", hard } };
}();

// With a side-chain the mix goes to channels 2 and 3 and the main input stays silent, so a trigger
// can only have been heard on the side-chain. Without one, it fills the main pair.
juce::AudioBuffer<float> onBus (const juce::AudioBuffer<float>& mix, bool sideChain)
{
    juce::AudioBuffer<float> input (sideChain ? 4 : 2, mix.getNumSamples());
    input.clear();

    for (int channel = 0; channel < 2; ++channel)
        input.copyFrom (sideChain ? 2 + channel : channel, 0, mix, channel, 0, mix.getNumSamples());

    return input;
}
} // namespace

TEST (Triggers, KicksInAMixTriggerOnSideChainAndInputWithinAMillisecondNoneMissedNoneExtra)
{
    constexpr double latestMs = 1.0;

    for (const auto& [name, pattern] : mixes)
    {
        const auto mix = pattern.render();
        const auto kicks = pattern.kickSamples();

        for (const auto mode : { Parameters::TriggerMode::sideChain, Parameters::TriggerMode::input })
        {
            SCOPED_TRACE (juce::String (name) + ", " + Parameters::triggerModes[(int) mode]);
            const auto sideChain = mode == Parameters::TriggerMode::sideChain;
            TriggeredProcessor pump (mode, 512, sideChain);
            // An eighth-note cycle: back at unity before the next kick.
            setParameter (pump.processor, Parameters::timeParamSync, 2.0f);

            const auto starts = departuresFromUnity (pump.run (onBus (mix, sideChain), {}));
            ASSERT_EQ (starts.size(), kicks.size()) << "a kick missed or an extra trigger";

            auto latest = 0.0, sum = 0.0;

            for (size_t k = 0; k < kicks.size(); ++k)
            {
                const auto lateMs = (starts[k] - kicks[k]) * 1000.0 / sampleRate;
                EXPECT_GE (lateMs, 0.0) << "kick " << k;
                EXPECT_LE (lateMs, latestMs) << "kick " << k;
                latest = std::max (latest, lateMs);
                sum += lateMs;
            }

            std::printf ("[ figures  ] %s, %s: dips start %.2f ms after their kicks on average, %.2f ms at most\n", name,
                         Parameters::triggerModes[(int) mode].toRawUTF8(), sum / (double) kicks.size(), latest);
        }
    }
}

TEST (Triggers, WithoutKicksTheMixTriggersNothing)
{
    // The pair is taken by value, so switching the kicks off changes a copy and leaves the shared
    // mixes as they are.
    for (auto [name, pattern] : mixes)
    {
        pattern.withKicks = false;
        const auto mix = pattern.render();

        for (const auto mode : { Parameters::TriggerMode::sideChain, Parameters::TriggerMode::input })
        {
            SCOPED_TRACE (juce::String (name) + ", " + Parameters::triggerModes[(int) mode]);
            const auto sideChain = mode == Parameters::TriggerMode::sideChain;
            TriggeredProcessor pump (mode, 512, sideChain);
            // What is left of the mix has to pass without a single trigger; one would show as a
            // departure, as the gain rests at unity throughout.
            EXPECT_TRUE (departuresFromUnity (pump.run (onBus (mix, sideChain), {})).empty());
        }
    }
}

TEST (Triggers, HoldOffLetsOneTriggerThroughPerWindow)
{
    // Kicks 100 ms apart (a fill): a 150 ms hold-off takes every other one, 10 ms all of
    // them.
    drumpattern::Pattern pattern;
    // With snare and bass removed, the kicks set the count.
    pattern.snareBeats.clear();
    pattern.bass.clear();
    pattern.beats = 4.0;
    pattern.kickBeats.clear();

    // The kicks sit at beats 0, 0.2 and so on up to 3.0, which keeps all 16 inside the pattern's
    // four beats.
    for (int k = 0; k < 16; ++k)
        pattern.kickBeats.push_back (0.2 * k);

    // With 150 ms, the kick at 0 blocks the one at 100 ms and the one at 200 ms gets through,
    // which leaves 8 of 16. A window of 10 ms has passed long before the next kick.
    for (const auto& [holdOff, expected] : { std::pair { 150.0f, 8 }, std::pair { 10.0f, 16 } })
    {
        SCOPED_TRACE (holdOff);
        TriggeredProcessor pump (Parameters::TriggerMode::input, 512);
        setParameter (pump.processor, Parameters::holdOffParam, holdOff);
        // The shortest cycle (62.5 ms): each kick's dip is over before the next.
        setParameter (pump.processor, Parameters::timeParamSync, 0.0f);
        const auto starts = departuresFromUnity (pump.run (pattern.render(), {}));
        EXPECT_EQ ((int) starts.size(), expected);
    }
}

TEST (Triggers, SideChainModeWithoutASideChainBusHearsNothing)
{
    drumpattern::Pattern pattern;
    TriggeredProcessor pump (Parameters::TriggerMode::sideChain, 512, false);
    // The kicks are on the main input here, so a fall-back to that input when the bus is off would
    // give departures.
    EXPECT_TRUE (departuresFromUnity (pump.run (pattern.render(), {})).empty());
}

TEST (Triggers, StatesAndPresetsWithoutTheTriggerParametersLoadTheirDefaults)
{
    const juce::StringArray ids { "FlushTrigger", "FlushTriggerNote", "FlushVelocity", "FlushThreshold", "FlushHoldOff" };
    BrevantAudioProcessor older;
    // This value stays in the saved state and shows at the end that the rest of it was really
    // loaded.
    setParameter (older, Parameters::depthParam, 0.8f);
    auto state = older.parameters.copyState();

    // Each parameter is a child of the state tree with its id as a property; taking these children
    // out gives a state that knows nothing of the triggers.
    for (const auto& id : ids)
        state.removeChild (state.getChildWithProperty ("id", id), nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);

    BrevantAudioProcessor processor;
    // The receiving processor starts away from the defaults, since otherwise a load that skipped
    // the missing parameters would pass as well.
    setParameter (processor, Parameters::triggerParam, 2.0f);
    setParameter (processor, Parameters::triggerNoteParam, 36.0f);
    setParameter (processor, Parameters::velocityParam, 0.5f);
    setParameter (processor, Parameters::thresholdParam, -40.0f);
    setParameter (processor, Parameters::holdOffParam, 300.0f);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& id : ids)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Both sides are in the parameter's normalised range, so no conversion to its own units is
        // needed.
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }

    EXPECT_FLOAT_EQ (testsupport::getParameter (processor, Parameters::depthParam), 0.8f);
}

// In "Tempo" the triggers' settings, MIDI and a side-chain change nothing: the output is
// sample for sample what a processor without them makes.
TEST (Triggers, OnTheTempoGridNotesSideChainAndTriggerSettingsChangeNothing)
{
    drumpattern::Pattern pattern;
    const auto mix = pattern.render();
    const auto music = testsupport::makeSine (2, mix.getNumSamples(), sampleRate, 300.0, 0.3f);

    // Builds a new processor per call, so nothing carries over from the plain render to the one
    // with notes, side-chain and settings.
    auto render = [&] (bool withEverything) {
        BrevantAudioProcessor processor;

        if (withEverything)
        {
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        testsupport::ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, 512);
        setParameter (processor, Parameters::depthParam, 0.7f);
        setParameter (processor, Parameters::compswParam, 1.0f);
        setParameter (processor, Parameters::compParam, 12.0f);

        if (withEverything)
        {
            setParameter (processor, Parameters::triggerNoteParam, 36.0f);
            setParameter (processor, Parameters::velocityParam, 1.0f);
            setParameter (processor, Parameters::thresholdParam, -60.0f);
            setParameter (processor, Parameters::holdOffParam, 10.0f);
            setParameter (processor, Parameters::triggerParam, 0.0f);
        }

        juce::AudioBuffer<float> output (2, music.getNumSamples());
        // This is 4 with the side-chain bus and 2 without; the block is sized by it, and the drum
        // mix goes into channels 2 and 3 only when they exist.
        const auto numChannels = processor.getTotalNumInputChannels();

        for (int start = 0; start < music.getNumSamples(); start += 512)
        {
            const auto length = std::min (512, music.getNumSamples() - start);
            juce::AudioBuffer<float> block (numChannels, length);

            for (int channel = 0; channel < 2; ++channel)
            {
                block.copyFrom (channel, 0, music, channel, start, length);

                if (numChannels == 4)
                    block.copyFrom (2 + channel, 0, mix, channel, start, length);
            }

            juce::MidiBuffer midi;

            if (withEverything)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), 17);

            // At 120 bpm two beats pass per second, so the block at sample 24000 is given beat
            // 1.0. Both renders get the same positions, which keeps their grids aligned.
            playHead.next = testsupport::ScriptedPlayHead::playingAt (120.0, start * 2.0 / sampleRate);
            processor.processBlock (block, midi);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, length);
        }

        // The play head is declared after the processor and so destroyed before it; clearing the
        // pointer keeps the processor from holding a dangling one.
        processor.setPlayHead (nullptr);
        return output;
    };

    const auto plain = render (false);
    const auto withEverything = render (true);

    // Equality is exact: even a rounding difference caused by the extra inputs fails the test.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (withEverything.getSample (channel, i), plain.getSample (channel, i)) << channel << ", " << i;
}

TEST (KickDetectorRates, FindsEveryKickOfTheMixAtCommonSampleRatesAndNothingElse)
{
    for (const auto& [rate, subKicksAlone] : { std::pair { 44100.0, false }, std::pair { 88200.0, false }, std::pair { 96000.0, false },
                                              std::pair { 192000.0, false }, std::pair { 44100.0, true }, std::pair { 96000.0, true } })
    {
        SCOPED_TRACE (testing::Message() << rate << (subKicksAlone ? " Hz, sub kicks alone" : " Hz, the mix"));
        drumpattern::Pattern pattern;
        pattern.sampleRate = rate;

        if (subKicksAlone)
        {
            // A kick track of 60 Hz sines without the opening burst, as a side-chain gets it.
            pattern.subKicks = true;
            pattern.snareBeats.clear();
            pattern.bass.clear();
            pattern.withHats = false;
        }

        const auto mix = pattern.render (1);

        KickDetector detector;
        detector.prepare (rate);
        detector.setThresholdDecibels (-24.0f);
        detector.setHoldOffMilliseconds (100.0f);

        std::vector<int> found;
        const float* channels[] { mix.getReadPointer (0) };
        detector.process (channels, 1, mix.getNumSamples(), [&] (int sample) { found.push_back (sample); });

        const auto kicks = pattern.kickSamples();
        juce::String foundBeats;

        for (const auto sample : found)
            foundBeats << juce::String ((double) sample / pattern.samplesPerBeat(), 3) << " ";

        ASSERT_EQ (found.size(), kicks.size()) << "found at beats " << foundBeats;

        for (size_t k = 0; k < kicks.size(); ++k)
        {
            EXPECT_GE (found[k], kicks[k]);
            // A sub kick has no fast opening swing: it is found a few milliseconds in.
            EXPECT_LE ((found[k] - kicks[k]) * 1000.0 / rate, subKicksAlone ? 5.0 : 1.0) << "kick " << k;
        }
    }
}

// Low sounds that swing the waveform fast without being kicks: a tone that stops dead at
// its peak (a cut sample), a bass note with a 1 ms attack, a snare's 200 Hz body in a
// burst of noise.
TEST (KickDetectorRates, ANoteThatStopsDeadAHardBassAndANoisyLowBodyAreNoKicks)
{
    constexpr double rate = 48000.0;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    const std::vector<std::pair<const char*, std::function<float (double)>>> sounds {
        { "a 50 Hz tone cut at its peak", [&] (double t) { return t < 0.205 ? (float) (0.5 * std::sin (twoPi * 50.0 * t)) : 0.0f; } },
        { "an 82 Hz bass note with a 1 ms attack",
          [&] (double t) { return (float) (0.35 * std::min (1.0, t / 0.001) * std::sin (twoPi * 82.4 * t)); } },
        { "a 200 Hz body in noise",
          [&] (double t) { return (float) (0.5 * std::exp (-t / 0.08) * std::sin (twoPi * 200.0 * t) + 0.35 * std::exp (-t / 0.06) * noise (random)); } },
    };

    for (const auto& [name, sound] : sounds)
    {
        SCOPED_TRACE (name);
        KickDetector detector;
        detector.prepare (rate);
        detector.setThresholdDecibels (-24.0f);
        detector.setHoldOffMilliseconds (100.0f);
        auto kicks = 0;

        for (int i = 0; i < (int) rate / 2; ++i)
            kicks += detector.step (i < 4800 ? 0.0f : sound ((i - 4800) / rate)) ? 1 : 0;

        EXPECT_EQ (kicks, 0);
    }
}
