// Times the plug-in window at the scales 0.9 (the smallest), 1 and 2, and the gain
// display by itself at 0.75, 1 and 2:
//   - opening it: constructing the editor and painting it once into an image, the first
//     time in a process (artwork decoded, font made) and again once everything is warm;
//   - one frame of the live parts: the gain display's refresh, then painting the areas
//     its timer and the meter's timer mark dirty, as the window's peer would;
//   - which areas those timers repaint in a real window with audio running.
// Prints milliseconds, the median of several runs: processor time of the message thread
// (what the window costs the host's interface, whatever else the machine is doing), and
// wall time where the user waits for something.
//
// Run it under a display and in a scratch home, since it writes the window's settings:
//   bash tests/run-isolated.sh xvfb-run -a build/bench/plindo2_editor_bench

#include "editor/PluginEditor.h"
#include "editor/StripArtwork.h"
#include "plugin/PluginProcessor.h"
#include "support/TolerateXErrors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
const double scales[] { 0.9, 1.0, 2.0 };

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Processor time of the calling thread: the work the message thread does, whatever else
// the machine (and the background decoding) is doing meanwhile.
double threadMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e3 + (double) now.tv_nsec * 1.0e-6;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The window opens at the scale its settings file holds.
void storeScale (double scale)
{
    juce::ApplicationProperties settings;
    settings.setStorageParameters (BrevantAudioProcessorEditor::settingsOptions());
    settings.getCommonSettings (true)->setValue (BrevantAudioProcessorEditor::sizeRatioKey, scale);
    settings.saveIfNeeded();
}

double openAndPaintOnce (BrevantAudioProcessor& processor)
{
    const auto start = threadMilliseconds();
    BrevantAudioProcessorEditor editor (processor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return threadMilliseconds() - start;
}

void runMessagesFor (int milliseconds)
{
    const auto stopAt = Clock::now() + std::chrono::milliseconds (milliseconds);

    while (Clock::now() < stopAt)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// Audio on another thread, as a host runs it, so the display and meter have something
// to show.
class AudioThread
{
public:
    explicit AudioThread (BrevantAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            juce::Random random (1);

            while (running)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));

                processor.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::microseconds (10667)); // 512 frames at 48 kHz
            }
        });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

private:
    BrevantAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            return typed;

    return nullptr;
}

// One refresh of the display and the repaint of everything the display and the meter
// mark dirty, clipped to those areas as the window's peer clips it.
double displayFrame (BrevantAudioProcessorEditor& editor, juce::Image& canvas)
{
    auto& display = *findChild<BrevantAudioProcessorEditor::DynamicDisplay> (editor);
    auto& meter = *findChild<MeterComponent> (editor);

    juce::RectangleList<int> dirty (display.getBoundsInParent());
    dirty.add (meter.getBoundsInParent());

    const auto start = threadMilliseconds();
    display.timerCallback();
    juce::Graphics g (canvas);
    g.reduceClipRegion (dirty);
    editor.paintEntireComponent (g, true);
    return threadMilliseconds() - start;
}

// One refresh and paint of the display alone, drawn at `scale` into an image as the
// window would draw it at that size (the window itself goes no smaller than 0.9).
double displayAloneFrame (BrevantAudioProcessorEditor::DynamicDisplay& display, juce::Image& canvas, float scale)
{
    const auto start = threadMilliseconds();
    display.timerCallback();
    juce::Graphics g (canvas);
    g.fillAll (juce::Colour (0xff0d0c10));
    g.addTransform (juce::AffineTransform::scale (scale));
    display.paintEntireComponent (g, true);
    return threadMilliseconds() - start;
}

// The editor as the window shows it, noting every area it is asked to paint.
class WatchedEditor : public BrevantAudioProcessorEditor
{
public:
    using BrevantAudioProcessorEditor::BrevantAudioProcessorEditor;

    void paint (juce::Graphics& g) override
    {
        paintedAreas.push_back (g.getClipBounds());
        BrevantAudioProcessorEditor::paint (g);
    }

    std::vector<juce::Rectangle<int>> paintedAreas;
};

// The first window of a process: the time until it is painted, and until the large
// film strips, decoded in the background meanwhile, have all arrived and been drawn.
int firstOpenInThisProcess (double scale)
{
    storeScale (scale);
    BrevantAudioProcessor processor;

    const auto start = Clock::now();
    const auto startOnThisThread = threadMilliseconds();
    BrevantAudioProcessorEditor editor (processor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    const auto painted = threadMilliseconds() - startOnThisThread;
    const auto paintedWall = millisecondsSince (start);

    while (! StripArtwork::allArrived())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    std::printf ("%.3f %.3f %.3f\n", painted, paintedWall, millisecondsSince (start));
    return 0;
}

struct FirstOpen
{
    double painted, paintedWall, complete;
};

FirstOpen firstOpenInFreshProcesses (const juce::String& self, double scale, int runs)
{
    std::vector<double> painted, paintedWall, complete;

    for (int run = 0; run < runs; ++run)
    {
        juce::ChildProcess child;

        if (child.start (juce::StringArray { self, "--first-open", juce::String (scale) }))
        {
            const auto figures = juce::StringArray::fromTokens (child.readAllProcessOutput(), true);
            painted.push_back (figures[0].getDoubleValue());
            paintedWall.push_back (figures[1].getDoubleValue());
            complete.push_back (figures[2].getDoubleValue());
        }
    }

    return { median (painted), median (paintedWall), median (complete) };
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    tolerateXErrors();

    if (argc == 3 && juce::String (argv[1]) == "--first-open")
        return firstOpenInThisProcess (juce::String (argv[2]).getDoubleValue());

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    std::printf ("Plindo2 window, milliseconds (median). Processor time of the message thread,\n"
                 "and wall time for the first open and until the film strips have arrived.\n");
    std::printf ("%-6s %11s %11s %13s %12s %14s\n", "scale", "first open", "(wall)", "strips (wall)", "later opens", "display frame");

    // One untimed run first, so that no scale pays for the files and the display
    // server warming up to a new program.
    firstOpenInFreshProcesses (self, scales[0], 1);

    BrevantAudioProcessor processor;
    AudioThread audio (processor);

    for (const auto scale : scales)
    {
        const auto firstOpen = firstOpenInFreshProcesses (self, scale, 5);

        storeScale (scale);
        openAndPaintOnce (processor); // warm
        std::vector<double> opens;

        for (int run = 0; run < 20; ++run)
            opens.push_back (openAndPaintOnce (processor));

        BrevantAudioProcessorEditor editor (processor);
        juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        std::vector<double> frames;

        for (int run = 0; run < 200; ++run)
        {
            frames.push_back (displayFrame (editor, canvas));
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        std::printf ("%-6.2f %11.2f %11.2f %13.2f %12.2f %14.3f\n", scale, firstOpen.painted, firstOpen.paintedWall,
                     firstOpen.complete, median (opens), median (frames));
    }

    // The display by itself at sizes the window may not take.
    std::printf ("\nThe display alone (refresh and paint, drawn scaled into an image), milliseconds (median):\n");

    for (const auto scale : { 0.75f, 1.0f, 2.0f })
    {
        BrevantAudioProcessorEditor::DynamicDisplay display (processor.pumper.history);
        display.setSize (187, 89);
        juce::Image canvas (juce::Image::ARGB, (int) std::ceil (187 * scale), (int) std::ceil (89 * scale), true);
        std::vector<double> frames;

        for (int run = 0; run < 200; ++run)
        {
            frames.push_back (displayAloneFrame (display, canvas, scale));
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        std::printf ("  %.2f: %.3f\n", scale, median (frames));
    }

    // In a real window: what the display's and the meter's timers repaint.
    std::printf ("\nRepaints while the window sits open for 2 s with audio running:\n");

    for (const auto scale : scales)
    {
        storeScale (scale);
        WatchedEditor editor (processor);
        editor.addToDesktop (0);
        editor.setVisible (true);
        runMessagesFor (300);
        editor.paintedAreas.clear();
        runMessagesFor (2000);

        juce::Rectangle<int> largest;
        int wholeWindow = 0;

        for (const auto& area : editor.paintedAreas)
        {
            if (area.getWidth() * area.getHeight() > largest.getWidth() * largest.getHeight())
                largest = area;

            if (area.contains (editor.getLocalBounds()))
                ++wholeWindow;
        }

        auto& display = *findChild<BrevantAudioProcessorEditor::DynamicDisplay> (editor);
        auto& meter = *findChild<MeterComponent> (editor);
        const auto meterBars = editor.getLocalArea (&meter, meter.getLocalBounds());

        std::printf ("  %.2f: window %dx%d, %d paints, largest area %s (display %s, meter %s), whole window %d times\n",
                     scale, editor.getWidth(), editor.getHeight(), (int) editor.paintedAreas.size(),
                     largest.toString().toRawUTF8(), display.getBoundsInParent().toString().toRawUTF8(),
                     meterBars.toString().toRawUTF8(), wholeWindow);
    }

    return 0;
}
