// A host drives the plug-in from several threads at once. Here the audio thread processes
// blocks whose size changes every call, a second thread automates every parameter and
// moves the tempo and transport, and the message thread (this one) saves and loads
// presets, saves and restores host states and opens and closes the editor, all for a
// while. scripts/test-sanitizers.sh runs it under ThreadSanitizer for longer; the time
// comes from PLINDO2_STRESS_SECONDS (a few seconds by default).

#include "plugin/PluginProcessor.h"
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A play head whose answers another thread keeps changing.
struct MovingPlayHead : juce::AudioPlayHead
{
    std::atomic<double> bpm { 120.0 }, ppqPosition { 0.0 };
    std::atomic<bool> playing { true };

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm.load());
        info.setPpqPosition (ppqPosition.load());
        info.setIsPlaying (playing.load());
        return info;
    }
};

double stressSeconds()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("PLINDO2_STRESS_SECONDS", {}).getDoubleValue();
    return configured > 0.0 ? configured : 3.0;
}
} // namespace

TEST (ConcurrencyStress, AudioAutomationAndMessageThreadAtOnce)
{
    constexpr int preparedBlockSize = 512;
    BrevantAudioProcessor processor;
    MovingPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, preparedBlockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, nonFiniteBlocks { 0 }, automationRounds { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> storage (2, 2 * preparedBlockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (running)
        {
            // Any size, now and then none, now and then more than prepared.
            const auto size = random.nextInt (preparedBlockSize + preparedBlockSize / 4);
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, size);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < size; ++i)
                    block.setSample (channel, i, random.nextFloat() - 0.5f);

            processor.processBlock (block, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < size; ++i)
                    if (! std::isfinite (block.getSample (channel, i)))
                    {
                        ++nonFiniteBlocks;
                        channel = 2;
                        break;
                    }

            ++blocks;
        }
    });

    std::thread automation ([&] {
        juce::Random random (2);

        while (running)
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            playHead.bpm = 40.0 + 200.0 * random.nextDouble();
            playHead.ppqPosition = playHead.ppqPosition + 4.0 * random.nextDouble();
            playHead.playing = random.nextBool();
            ++automationRounds;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    auto& store = *processor.presetManager;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * stressSeconds();

    for (int round = 0; juce::Time::getMillisecondCounterHiRes() < end; ++round)
    {
        switch (round % 6)
        {
            case 0: store.savePreset (round % 12 == 0 ? "Stress A" : "Stress B"); break;
            case 1: store.loadPreset (round % 12 == 1 ? "Stress B" : "Stress A"); break;
            case 2: store.getAllPresets(); break;
            case 3:
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
            case 4:
                editor.reset (processor.createEditorIfNeeded());
                EXPECT_NE (editor, nullptr);

                if (editor != nullptr)
                {
                    editor->addToDesktop (0);
                    editor->setVisible (true);
                }
                break;
            default:
                editor.reset();
                break;
        }

        // Timers, repaints and asynchronous updates of the editor run here.
        GuiTest::dispatchFor (10);
    }

    editor.reset();
    running = false;
    audio.join();
    automation.join();
    processor.setPlayHead (nullptr);

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (automationRounds.load(), 0);
    EXPECT_EQ (nonFiniteBlocks.load(), 0);
}
