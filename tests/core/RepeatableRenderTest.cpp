#include "plugin/PluginProcessor.h"
#include "support/BufferChecks.h"
#include "support/HostSequence.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// How a host starts rendering again after it has played a while.
struct Restart
{
    const char* name;
    void (*apply) (juce::AudioProcessor&);
};

const Restart restarts[] {
    { "release and prepare", [] (juce::AudioProcessor& p) { p.releaseResources(); p.prepareToPlay (sampleRate, blockSize); } },
    { "reset", [] (juce::AudioProcessor& p) { p.reset(); } },
    { "release, prepare and reset", [] (juce::AudioProcessor& p) { p.releaseResources(); p.prepareToPlay (sampleRate, blockSize); p.reset(); } },
};
} // namespace

// A bounce of bar 1 after playing, stopping, jumping and moving controls sounds exactly
// like the same bounce from a new instance with the same settings: nothing of what was
// played before (filter and compressor state, level followers, the pump's cycle,
// smoother, crossfade and depth glide, the output-gain glide, the carried transport)
// reaches it.
TEST (RepeatableRender, RenderAfterRestartEqualsAFreshInstance)
{
    for (const auto synchronised : { true, false })
    {
        for (const auto& restart : restarts)
        {
            SCOPED_TRACE (std::string (restart.name) + (synchronised ? ", synchronised" : ", free running"));

            BrevantAudioProcessor played;
            ASSERT_TRUE (hostsequence::setUpPump (played));
            hostsequence::setParameter (played, "FlushSyncOn", synchronised ? 1.0f : 0.0f, 0.0f, 1.0f);
            played.prepareToPlay (sampleRate, blockSize);
            hostsequence::playAWhile (played, sampleRate, blockSize);

            juce::MemoryBlock state;
            played.getStateInformation (state);
            restart.apply (played);
            const auto again = hostsequence::renderFirstBar (played, sampleRate, blockSize);

            BrevantAudioProcessor fresh;
            fresh.setStateInformation (state.getData(), (int) state.getSize());
            fresh.prepareToPlay (sampleRate, blockSize);
            restart.apply (fresh);
            const auto first = hostsequence::renderFirstBar (fresh, sampleRate, blockSize);

            EXPECT_GT (first.getMagnitude (0, first.getNumSamples()), 0.1f);
            EXPECT_EQ (bufferchecks::firstDifference (again, first), -1);
        }
    }
}
