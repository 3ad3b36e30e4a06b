// Processing audio at the prepared block size must not touch the heap.

#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST (RealtimeAllocation, CounterSeesFrameworkHeapBlocks)
{
    allocations::Scope counter;
    juce::HeapBlock<float> block (1000);
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.setSize (2, 4000); // grows: a second allocation

    // Keep the memory observably in use so that none of it can be optimised away.
    static float* volatile sink;
    sink = block.get();
    sink = buffer.getWritePointer (1);
    EXPECT_GE (counter.count(), 3);
}

TEST (RealtimeAllocation, ProcessingAllocatesNothingAtThePreparedBlockSize)
{
    constexpr int blockSize = 512;

    struct Scenario
    {
        const char* name;
        std::function<void (BrevantAudioProcessor&)> before; // on the test thread, outside the count
        std::function<void (BrevantAudioProcessor&, int block)> during; // inside the count
    };

    const Scenario scenarios[] {
        { "free running", [] (auto& p) { setParameter (p, Parameters::syncOnParam, 0.0f); }, {} },
        { "tempo synchronised", [] (auto& p) { setParameter (p, Parameters::syncOnParam, 1.0f); }, {} },
        { "compressor on, crossovers moved", [] (auto& p) {
              setParameter (p, Parameters::compswParam, 1.0f);
              setParameter (p, Parameters::compParam, 20.0f);
              setParameter (p, Parameters::lowMidParam, 200.0f);
              setParameter (p, Parameters::midHighParam, 2000.0f);
          }, {} },
        { "rate change crossfade", [] (auto& p) { setParameter (p, Parameters::syncOnParam, 0.0f); },
          [] (auto& p, int block) {
              if (block == 2)
                  p.parameters.getParameter ("FlushRate")->setValue (0.1f);
          } },
        { "note change crossfade", [] (auto& p) { setParameter (p, Parameters::syncOnParam, 1.0f); },
          [] (auto& p, int block) {
              if (block == 2)
                  p.parameters.getParameter ("TimeRateSync")->setValue (0.0f);
          } },
        { "shorter blocks than prepared", {}, {} },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        BrevantAudioProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);
        ScriptedPlayHead playHead;
        processor.setPlayHead (&playHead);

        if (scenario.before)
            scenario.before (processor);

        auto input = makeNoise (2, blockSize * 40, 21);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const bool shortBlocks = juce::String (scenario.name).startsWith ("shorter");

        auto runBlock = [&] (int index) {
            const auto length = shortBlocks ? 1 + (index * 97) % blockSize : blockSize;
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, length);
            for (int channel = 0; channel < 2; ++channel)
                view.copyFrom (channel, 0, input, channel, index * blockSize, length);
            playHead.next = ScriptedPlayHead::playingAt (126.0, index * blockSize * 126.0 / (60.0 * 48000.0));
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
        processor.setPlayHead (nullptr);
    }
}
