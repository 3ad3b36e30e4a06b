// Processing audio at the prepared block size must not touch the heap.

#include "ProcessorTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/HostSequence.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST (RealtimeAllocation, CounterSeesFrameworkHeapBlocks)
{
    // JUCE heap blocks come from malloc rather than operator new, so a counter that watched only
    // new would report zero everywhere. Three are expected: the block, the buffer and its growth
    // from 1000 to 4000 samples. More are accepted, since the framework may allocate for its own
    // needs.
    allocations::Scope counter;
    juce::HeapBlock<float> block (1000);
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.setSize (2, 4000); // grows: a second allocation

    // Keep the memory observably in use so that none of it can be optimised away.
    static float* volatile sink;
    sink = block.get();
    sink = buffer.getWritePointer (1);
    EXPECT_GE (counter.count(), 3) << sink;
}

TEST (RealtimeAllocation, ProcessingAllocatesNothingAtThePreparedBlockSize)
{
    constexpr int blockSize = 512;
    using Setup = std::function<void (BrevantAudioProcessor&)>;

    struct Scenario
    {
        const char* name;
        Setup before; // on the test thread, outside the count
        // Runs between blocks while counting, so a change that allocates by itself would fail the
        // scenario. An empty function is skipped, which is why scenarios can pass {} here.
        std::function<void (BrevantAudioProcessor&, int block)> during; // inside the count
        double sampleRate = 48000.0;
        std::function<void (juce::AudioBuffer<float>&)> spoilInput = {};
        bool shortBlocks = false;
    };

    const auto free = [] (auto& p) { setParameter (p, Parameters::syncOnParam, 0.0f); };
    const auto synchronised = [] (auto& p) { setParameter (p, Parameters::syncOnParam, 1.0f); };
    // Both crossovers go to 20000 Hz. At 8 kHz that is far beyond the Nyquist limit of 4000 Hz,
    // while at 384 kHz the limit is 192000 Hz and the same values lie below it.
    const auto crossoversAboveNyquist = [] (auto& p) {
        setParameter (p, Parameters::compswParam, 1.0f);
        setParameter (p, Parameters::lowMidParam, 20000.0f);
        setParameter (p, Parameters::midHighParam, 20000.0f);
    };
    // The fixed seed makes the parameter jumps repeatable. The lambda holds it by reference, so
    // each draw moves the sequence on.
    juce::Random random (4);

    const Scenario scenarios[] {
        { "free running", free, {} },
        { "tempo synchronised", synchronised, {} },
        { "compressor on, crossovers moved", [] (auto& p) {
              setParameter (p, Parameters::compswParam, 1.0f);
              setParameter (p, Parameters::compParam, 20.0f);
              setParameter (p, Parameters::lowMidParam, 200.0f);
              setParameter (p, Parameters::midHighParam, 2000.0f);
          }, {} },
        { "rate change crossfade", free,
          [] (auto& p, int block) {
              if (block == 2)
                  p.parameters.getParameter ("FlushRate")->setValue (0.1f);
          } },
        { "note change crossfade", synchronised,
          [] (auto& p, int block) {
              if (block == 2)
                  p.parameters.getParameter ("TimeRateSync")->setValue (0.0f);
          } },
        { "shorter blocks than prepared", {}, {}, 48000.0, {}, true },
        { "every parameter jumping between its limits every block", {},
          [&random] (auto& p, int) {
              // FlushOn is left out of the draw and keeps its value, while every other parameter
              // goes to one end of its range or the other.
              for (auto* parameter : p.getParameters())
                  if (parameter != p.parameters.getParameter ("FlushOn"))
                      parameter->setValue (random.nextBool() ? 1.0f : 0.0f);
          } },
        { "rate and note changes during crossfades", {},
          [] (auto& p, int block) {
              // The three values flip together every third block: 1 at block 3, 0 at block 6, 1 at
              // block 9. That is shorter than a crossfade, so changes arrive while an earlier one
              // is in progress.
              if (block % 3 == 0)
                  for (const auto* id : { "FlushRate", "TimeRateSync", "FlushSyncOn" })
                      p.parameters.getParameter (id)->setValue ((float) ((block / 3) % 2));
          } },
        { "garbage input: NaN, infinities, huge and denormal samples", {}, {}, 48000.0,
          [] (auto& input) {
              const float garbage[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::max(), 1.0e30f, 1.0e-40f };
              // One bad sample every 101 puts about five into each block. The channel alternates
              // while the kind cycles through five, and as five is odd each channel gets every
              // kind.
              for (int i = 0; i < input.getNumSamples(); i += 101)
                  input.setSample (i % 2, i, garbage[(i / 101) % 5]);
          } },
        { "8 kHz, crossovers above Nyquist", crossoversAboveNyquist, {}, 8000.0 },
        { "384 kHz", crossoversAboveNyquist, {}, 384000.0 },
        { "prepared again at another sample rate", [] (auto& p) { p.prepareToPlay (96000.0, blockSize); }, {} },
        { "mix, loudness match and both switches fading in and out", [] (auto& p) {
              setParameter (p, Parameters::mixParam, 40.0f);
              setParameter (p, Parameters::matchParam, 1.0f);
              setParameter (p, Parameters::compParam, 20.0f);
          },
          [] (auto& p, int block) {
              // The switches follow cycles of 6, 4, 5 and 14 blocks, which coincide only every
              // 420, so the 39 counted blocks never repeat a combined pattern.
              p.parameters.getParameter ("FlushOn")->setValue (block % 6 < 4 ? 1.0f : 0.0f);
              p.parameters.getParameter ("CompOn")->setValue (block % 4 < 2 ? 1.0f : 0.0f);
              p.parameters.getParameter ("FlushMix")->setValue (block % 5 < 2 ? 0.4f : 1.0f);
              p.parameters.getParameter ("FlushMatch")->setValue (block % 14 < 10 ? 1.0f : 0.0f);
          } },
        { "switched off and back on, shorter blocks", [] (auto& p) { setParameter (p, Parameters::matchParam, 1.0f); },
          [] (auto& p, int block) { p.parameters.getParameter ("FlushOn")->setValue (block % 8 < 4 ? 1.0f : 0.0f); }, 48000.0, {}, true },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        BrevantAudioProcessor processor;
        processor.prepareToPlay (scenario.sampleRate, blockSize);
        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);

        if (scenario.before)
            scenario.before (processor);

        auto input = makeNoise (2, blockSize * 40, 21);
        // Spoiled once before any block runs. The slices copied later carry the bad samples into
        // the processor.
        if (scenario.spoilInput)
            scenario.spoilInput (input);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        // Block index reads its own slice of the input, even when shortened. The tempo is 100 +
        // index, and the song position climbs by a little over 3.25 beats per block, then falls
        // back at every seventh, so jumps in both directions occur.
        auto runBlock = [&] (int index) {
            // The remainder plus one lies between 1 and 512, so a short block is never empty nor
            // above the prepared size: index 1 gives 98 samples and index 6 gives 71.
            const auto length = scenario.shortBlocks ? 1 + (index * 97) % blockSize : blockSize;
            // Wraps the memory of block instead of owning any. With two channels JUCE keeps the
            // channel pointers inside the object, so making a view per block does not disturb the
            // count.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, length);
            for (int channel = 0; channel < 2; ++channel)
                view.copyFrom (channel, 0, input, channel, index * blockSize, length);
            // The tempo moves every block and the position jumps now and then.
            playHead.next = ScriptedPlayHead::playingAt (100.0 + index, (index % 7) * 3.25 + index * blockSize * 126.0 / (60.0 * 48000.0));
            processor.processBlock (view, midi);
        };

        runBlock (0); // a first block may settle lazily built state

        allocations::Scope counter;
        for (int index = 1; index < 40; ++index)
        {
            if (scenario.during)
                scenario.during (processor, index);
            runBlock (index);
        }

        EXPECT_EQ (counter.count(), 0);
        // The play head was declared after the processor and is destroyed first, so the pointer is
        // withdrawn while it is still valid.
        processor.setPlayHead (nullptr);
    }
}

TEST (RealtimeAllocation, TriggersAllocateNothing)
{
    constexpr int blockSize = 512;

    struct Scenario
    {
        const char* name;
        Parameters::TriggerMode mode;
        bool sideChain;
        bool switchModes;
    };

    const Scenario scenarios[] {
        { "MIDI notes in every block", Parameters::TriggerMode::midi, false, false },
        { "kicks on the input", Parameters::TriggerMode::input, false, false },
        { "kicks on the side-chain", Parameters::TriggerMode::sideChain, true, false },
        { "switching between every mode", Parameters::TriggerMode::midi, true, true },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        BrevantAudioProcessor processor;

        if (scenario.sideChain)
        {
            // The second input bus has to be enabled before preparing and before the channels are
            // counted below, or the buffers would lack the side-chain channels.
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }

        processor.prepareToPlay (48000.0, blockSize);
        setParameter (processor, Parameters::triggerParam, (float) scenario.mode);
        setParameter (processor, Parameters::holdOffParam, 10.0f);
        setParameter (processor, Parameters::offsetParam, 30.0f); // triggers wait across blocks

        // Bursts low enough to count as kicks, several per block.
        const auto numChannels = processor.getTotalNumInputChannels();
        juce::AudioBuffer<float> block (numChannels, blockSize);
        block.clear();
        juce::MidiBuffer midi;

        // Bursts start at 0, 128, 256 and 384, each 64 samples long with 64 of silence after it.
        // The notes come three samples after each start, on channels 1 to 4, so both kinds of
        // trigger occur four times per block.
        for (int start = 0; start < blockSize; start += 128)
        {
            for (int i = 0; i < 64; ++i)
                for (int channel = 0; channel < numChannels; ++channel)
                    block.setSample (channel, start + i, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 60.0 * i / 48000.0));

            midi.addEvent (juce::MidiMessage::noteOn (1 + start / 128, 36, (juce::uint8) 100), start + 3);
        }

        juce::AudioBuffer<float> work (numChannels, blockSize);
        auto runBlock = [&] {
            // Processing overwrites its buffer, so the prepared bursts are copied afresh each
            // time. Otherwise a block would receive the output of the previous one.
            for (int channel = 0; channel < numChannels; ++channel)
                work.copyFrom (channel, 0, block, channel, 0, blockSize);
            processor.processBlock (work, midi);
        };

        runBlock();

        allocations::Scope counter;
        for (int index = 1; index < 40; ++index)
        {
            // The normalised value runs through 1/3, 2/3, 1 and 0, so the mode setting moves
            // before every counted block.
            if (scenario.switchModes)
                processor.parameters.getParameter ("FlushTrigger")->setValue ((float) (index % 4) / 3.0f);
            runBlock();
        }

        EXPECT_EQ (counter.count(), 0);
    }
}

TEST (RealtimeAllocation, AlignListeningAllocatesNothing)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    BrevantAudioProcessor processor;
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (sampleRate, blockSize);

    hostsequence::Transport transport;
    processor.setPlayHead (&transport);

    // A kick on every beat, on the input and the side-chain alike.
    const auto numChannels = processor.getTotalNumInputChannels();
    // Kicks and transport share the same tempo, so a kick starts wherever the transport reaches a
    // whole beat.
    const auto samplesPerBeat = (int) (sampleRate * 60.0 / hostsequence::bpm);
    juce::AudioBuffer<float> work (numChannels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 played = 0;

    auto runBlock = [&] {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sinceBeat = (int) ((played + i) % samplesPerBeat);
            // Each kick lasts 4800 samples, 0.1 s, which is six full periods of 60 Hz. Its phase
            // counts from the beat, so it starts and ends at zero without a click.
            const auto sample = sinceBeat < 4800 ? 0.7f * (float) std::sin (juce::MathConstants<double>::twoPi * 60.0 * sinceBeat / sampleRate) : 0.0f;

            for (int channel = 0; channel < numChannels; ++channel)
                work.setSample (channel, i, sample);
        }

        processor.processBlock (work, midi);
        // The transport moves after the block, so the processor sees the position of the block's
        // first sample. It and played must advance by the same amount, or the kicks drift off the
        // beat.
        transport.advance (blockSize, sampleRate);
        played += blockSize;
    };

    runBlock();
    processor.alignListener.start();

    // From the start of the listen past its four bars, where it hands over its kicks.
    {
        allocations::Scope counter;

        // The limit of 20 beats is one bar more than the listen needs. If the listener never
        // finished, the loop would still end and the check on the result would fail instead of the
        // test hanging.
        while (processor.alignListener.isListening() && played < 20 * samplesPerBeat)
            runBlock();

        EXPECT_EQ (counter.count(), 0);
    }

    KickAlignment kicks;
    EXPECT_TRUE (processor.alignListener.takeResult (kicks));
    // Four bars hold 16 beats. The kick on beat 0 begins in the block played before listening
    // starts, so one fewer is accepted.
    EXPECT_GE (kicks.numKicks(), 15);
    processor.setPlayHead (nullptr);
}
