// Resident memory of a process that opens the plug-in window and closes it again, at
// the scales 0.9 (the smallest), 1 and 2: each scale in a fresh process, with the
// processor alone, the window open once its artwork has settled, closed, opened again
// and closed again. Prints VmRSS in MB, VmHWM (the most the process held) and, last, the
// pixels the film strips hold while the window is open.
//
// Run it under a display and in a scratch home, since the window writes its settings:
//   bash tests/run-isolated.sh xvfb-run -a build/bench/plindo2_memory_bench

#include "editor/PluginEditor.h"
#include "editor/StripArtwork.h"
#include "plugin/PluginProcessor.h"
#include "support/TolerateXErrors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
const double scales[] { 0.9, 1.0, 2.0 };

// Long enough for the artwork decoded in the background to arrive, and for the image
// cache to let go (five seconds after the last user) of what a closed window held.
constexpr int settleMs = 6000;

void runMessagesFor (int milliseconds)
{
    const auto stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    while (std::chrono::steady_clock::now() < stopAt)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// VmRSS or VmHWM of this process, in MB.
double statusMegabytes (const char* field)
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue() / 1024.0;

    return 0.0;
}

void storeScale (double scale)
{
    juce::ApplicationProperties settings;
    settings.setStorageParameters (BrevantAudioProcessorEditor::settingsOptions());
    settings.getCommonSettings (true)->setValue (BrevantAudioProcessorEditor::sizeRatioKey, scale);
    settings.saveIfNeeded();
}

int measureInThisProcess (double scale)
{
    storeScale (scale);
    BrevantAudioProcessor processor;
    runMessagesFor (1000);
    const auto alone = statusMegabytes ("VmRSS");
    double open[2] {}, closed[2] {}, strips = 0.0;

    for (int round = 0; round < 2; ++round)
    {
        auto editor = std::make_unique<BrevantAudioProcessorEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessagesFor (settleMs);
        open[round] = statusMegabytes ("VmRSS");
        strips = (double) StripArtwork::Inspection::bytesHeld() / (1024.0 * 1024.0);

        editor.reset();
        runMessagesFor (settleMs);
        closed[round] = statusMegabytes ("VmRSS");
    }

    std::printf ("%-6.2f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f\n", scale, alone, open[0], closed[0], open[1], closed[1],
                 statusMegabytes ("VmHWM"), strips);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    tolerateXErrors();

    if (argc == 3 && juce::String (argv[1]) == "--scale")
        return measureInThisProcess (juce::String (argv[2]).getDoubleValue());

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    std::printf ("Plindo2 window, resident memory of the process in MB (VmRSS; VmHWM at the end).\n");
    std::printf ("%-6s %8s %8s %8s %8s %8s %8s %8s\n", "scale", "no win", "open", "closed", "reopen", "closed", "peak", "strips");
    std::fflush (stdout);

    for (const auto scale : scales)
    {
        juce::ChildProcess child;

        if (child.start (juce::StringArray { self, "--scale", juce::String (scale) }))
        {
            std::printf ("%s", child.readAllProcessOutput().toRawUTF8());
            std::fflush (stdout);
        }
    }

    return 0;
}
