#include "EditorTestSupport.h"

#include "editor/DesignLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <malloc.h>
#include <thread>

using EditorTest::findChild;
using EditorTest::findChildren;

namespace
{
juce::String sizeOf (const juce::Component& c)
{
    return juce::String (c.getWidth()) + " x " + juce::String (c.getHeight());
}

juce::String textOf (SliderAttachedLabel& label)
{
    return findChild<juce::Label> (label)->getText();
}

class PluginEditor : public EditorTest::Fixture
{
protected:
    // Which control the mouse reaches at a design point (the window at design size).
    juce::String controlAt (int x, int y)
    {
        auto* hit = editor->getComponentAt (x, y);
        return hit == nullptr ? juce::String ("nothing") : hit->getName();
    }

    bool showsFreeRateKnob() { return slider ("rateKnob").isVisible() && ! slider ("syncRateKnob").isVisible(); }
    bool showsSyncRateKnob() { return slider ("syncRateKnob").isVisible() && ! slider ("rateKnob").isVisible(); }

    static void fromAnotherThread (std::function<void()> work)
    {
        std::thread thread (std::move (work));
        thread.join();
    }
};
} // namespace

//==============================================================================
TEST_F (PluginEditor, OpensAtTheStoredScaleAndRemembersTheOneItEndsAt)
{
    struct Row
    {
        const char* stored; // "absent": no settings file
        const char* firstOpening;
        const char* nextOpening;
    };

    // A window reopens at the width it was closed at, its height following from the
    // width. The stored ratio is that width / 401 in single precision, a hair below it
    // for 361, 363 or 601; truncated without care those reopened a pixel narrower, again
    // and again (one size shrank for six openings, past the minimum size).
    const Row rows[] {
        { "absent", "401 x 854", "401 x 854" },
        { "1.0", "401 x 854", "401 x 854" },
        { "1.5", "601 x 1281", "601 x 1279" },
        { "1.4987531900405884", "601 x 1279", "601 x 1279" },
        { "0.9052368998527527", "363 x 773", "363 x 773" },
        { "0.9127181768417358", "366 x 779", "366 x 779" },
        { "0.9002493619918823", "361 x 769", "361 x 769" },
        { "2.0", "802 x 1708", "802 x 1708" },
        // Below the size where the captions stay readable (a file from an earlier
        // release allowed a third), or outside the window's limits (a hand-edited or
        // damaged file): the nearest size.
        { "0.75", "361 x 769", "361 x 769" },
        { "0.9", "361 x 769", "361 x 769" },
        { "5.0", "802 x 1708", "802 x 1708" },
        { "0.1", "361 x 769", "361 x 769" },
        // Not a usable ratio at all: the default.
        { "-1", "401 x 854", "401 x 854" },
        { "0", "401 x 854", "401 x 854" },
        { "nan", "401 x 854", "401 x 854" },
        { "inf", "401 x 854", "401 x 854" },
        { "tall", "401 x 854", "401 x 854" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stored);
        removePresetsAndSettings();

        if (juce::String (row.stored) != "absent")
            EditorTest::storeSizeRatio (row.stored);

        const auto width = openEditor().getWidth();
        EXPECT_EQ (sizeOf (*editor), row.firstOpening);
        closeEditor();

        // The scale the window had, a single-precision number (written as decimal text).
        EXPECT_NEAR ((double) EditorTest::storedSizeRatio(), (double) ((float) width / 401.0f), 1e-12);

        EXPECT_EQ (sizeOf (openEditor()), row.nextOpening);
        closeEditor();
    }
}

TEST_F (PluginEditor, ResizingKeepsTheProportionWithinTheLimitsAndScalesEveryChild)
{
    auto& window = openEditor();
    auto* limits = window.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_TRUE (window.isResizable());

    for (const auto requested : { juce::Rectangle<int> (100, 200), { 5000, 5000 }, { 600, 900 }, { 133, 2000 }, { 361, 2000 } })
    {
        SCOPED_TRACE (requested.toString());
        limits->setBoundsForComponent (&window, requested, false, false, true, true);

        EXPECT_GE (window.getWidth(), 361);
        EXPECT_GE (window.getHeight(), 769);
        EXPECT_LE (window.getWidth(), 802);
        EXPECT_LE (window.getHeight(), 1708);
        EXPECT_NEAR ((double) window.getWidth() / window.getHeight(), 401.0 / 854.0, 0.005);
    }

    // Children keep their design size and are drawn scaled.
    auto& display = *findChild<DynamicDisplay> (window);
    auto& meter = *findChild<MeterComponent> (window);

    window.setSize (802, 1708);
    EXPECT_EQ (display.getBoundsInParent(), juce::Rectangle<int> (116, 174, 374, 178));
    EXPECT_EQ (display.getColumns().size(), 187u);
    EXPECT_EQ (meter.getBoundsInParent(), juce::Rectangle<int> (606, 136, 160, 42));

    window.setSize (401, 854);
    EXPECT_EQ (display.getBoundsInParent(), juce::Rectangle<int> (58, 87, 187, 89));
    EXPECT_EQ (slider ("depthKnob").getBoundsInParent(), juce::Rectangle<int> (50, 465, 102, 94));
}

//==============================================================================
TEST_F (PluginEditor, RateKnobsFollowTheSyncSwitchFromAnyThread)
{
    setParameter (Parameters::syncOnParam, 0.0f);
    openEditor();
    EXPECT_TRUE (showsFreeRateKnob());
    closeEditor();

    setParameter (Parameters::syncOnParam, 1.0f);
    openEditor();
    EXPECT_TRUE (showsSyncRateKnob());

    // Host automation on another thread reaches the knobs through the message thread.
    fromAnotherThread ([this] { setParameter (Parameters::syncOnParam, 0.0f); });
    GuiTest::dispatchUntil ([this] { return showsFreeRateKnob(); });
    EXPECT_TRUE (showsFreeRateKnob());

    fromAnotherThread ([this] { setParameter (Parameters::syncOnParam, 1.0f); });
    GuiTest::dispatchUntil ([this] { return showsSyncRateKnob(); });
    EXPECT_TRUE (showsSyncRateKnob());

    // A change still on its way when the window closes, and changes after it closed,
    // reach nothing of the closed window.
    fromAnotherThread ([this] { setParameter (Parameters::syncOnParam, 0.0f); });
    closeEditor();
    GuiTest::dispatchFor (100);
    fromAnotherThread ([this] { setParameter (Parameters::syncOnParam, 1.0f); });
    setParameter (Parameters::syncOnParam, 0.0f);
    GuiTest::dispatchFor (100);

    openEditor();
    EXPECT_TRUE (showsFreeRateKnob());
}

TEST_F (PluginEditor, SyncSwitchSwapsTheKnobsAndTheSyncKnobSetsTheNoteValueThePumpUses)
{
    openEditor();
    auto& syncSwitch = button ("sync Button");
    EXPECT_TRUE (syncSwitch.getToggleState());

    click ("sync Button");
    EXPECT_EQ (parameter (Parameters::syncOnParam), 0.0f);
    EXPECT_FALSE (syncSwitch.getToggleState());
    EXPECT_TRUE (showsFreeRateKnob());

    click ("sync Button");
    EXPECT_EQ (parameter (Parameters::syncOnParam), 1.0f);
    EXPECT_TRUE (showsSyncRateKnob());

    // Knob and note value box show and set one parameter, the one the pump reads.
    const auto storedRateSync = parameter (Parameters::rateParamSync);
    slider ("syncRateKnob").setValue (5.0, juce::sendNotificationSync);
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (parameter (Parameters::timeParamSync), 5.0f);
    EXPECT_EQ (noteValueBox().getText(), "1 bar");
    EXPECT_EQ (parameter (Parameters::rateParamSync), storedRateSync);

    setParameter (Parameters::timeParamSync, 1.0f);
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (slider ("syncRateKnob").getValue(), 1.0);
    EXPECT_EQ (noteValueBox().getText(), "1/16");

    // Where the artwork captions it, the switch covers no other control.
    for (auto* child : editor->getChildren())
    {
        if (child != &syncSwitch && child->isVisible())
        {
            EXPECT_FALSE (child->getBoundsInParent().intersects (syncSwitch.getBoundsInParent())) << child->getName();
        }
    }
}

TEST_F (PluginEditor, OverlappingControlsGiveTheMouseToTheOneOnTop)
{
    openEditorAtDesignSize();

    struct Row
    {
        int x, y;
        const char* inSyncMode;
        const char* inFreeMode;
    };

    const Row rows[] {
        { 100, 500, "depthKnob", "depthKnob" },     // depth lies above both rate knobs
        { 120, 625, "gainSlider", "rateKnob" },     // the free knob above gain, the sync knob below
        { 230, 540, "syncRateKnob", "rateKnob" },
        { 344, 542, "sync Button", "sync Button" },
    };

    for (const float syncOn : { 1.0f, 0.0f })
    {
        setParameter (Parameters::syncOnParam, syncOn);

        for (const auto& row : rows)
            EXPECT_EQ (controlAt (row.x, row.y), syncOn != 0.0f ? row.inSyncMode : row.inFreeMode)
                << "at " << row.x << ", " << row.y;
    }
}

TEST_F (PluginEditor, DoubleClickReturnsKnobsToTheirDefaults)
{
    struct Row
    {
        const char* knob;
        const juce::Identifier& parameter;
        float moved, defaultValue;
    };

    const Row rows[] {
        { "gainSlider", Parameters::gainParam, 6.0f, 0.0f },
        { "depthKnob", Parameters::depthParam, 0.9f, 0.5f },
        { "attackBiasKnob", Parameters::attackBiasParam, 1.5f, 0.5f },
        { "releaseBiasKnob", Parameters::releaseBiasParam, 0.2f, 0.5f },
        { "compSlider", Parameters::compParam, 20.0f, 0.0f },
        { "rateKnob", Parameters::rateParam, 12.0f, 5.0f },
        { "syncRateKnob", Parameters::timeParamSync, 7.0f, 3.0f },
    };

    openEditor();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.knob);
        setParameter (row.parameter, row.moved);
        PixelScan::deliverPendingMessages();

        auto& knob = slider (row.knob);
        knob.mouseDoubleClick (GuiTest::mouseEventOn (knob, knob.getLocalBounds().getCentre().toFloat(), 2));
        EXPECT_FLOAT_EQ (parameter (row.parameter), row.defaultValue);
    }

    // The two-thumb sliders reset both their parameters.
    setParameter (Parameters::attackAngleStartParam, 0.3f);
    setParameter (Parameters::attackAngleEndParam, 0.6f);
    PixelScan::deliverPendingMessages();

    for (auto* twoThumbs : EditorTest::twoThumbSliders (*editor, DoubleParameterSlider::Orientation::horizontal))
        twoThumbs->mouseDoubleClick (GuiTest::mouseEventOn (*twoThumbs, twoThumbs->getLocalBounds().getCentre().toFloat(), 2));

    EXPECT_FLOAT_EQ (parameter (Parameters::attackAngleStartParam), 0.1f);
    EXPECT_FLOAT_EQ (parameter (Parameters::attackAngleEndParam), 1.0f);
}

TEST_F (PluginEditor, ValueTextsCarryTheirUnits)
{
    openEditor();

    EXPECT_EQ (slider ("gainSlider").getTextFromValue (-3.0), "-3.0 dB");
    EXPECT_EQ (slider ("depthKnob").getTextFromValue (0.25), "25%");
    EXPECT_EQ (EditorTest::twoThumbSliders (*editor, DoubleParameterSlider::Orientation::vertical)[0]->getTextFromValue (1234.4), "1.23 kHz");
    EXPECT_EQ (EditorTest::twoThumbSliders (*editor, DoubleParameterSlider::Orientation::horizontal)[0]->getTextFromValue (0.26), "26%");
}

TEST_F (PluginEditor, ValueLabelsShowTheKnobValuesFromTheStartAndAtEveryScale)
{
    // The depth at the slider's own starting value: attaching it changes nothing.
    setParameter (Parameters::depthParam, 0.0f);
    setParameter (Parameters::attackBiasParam, 1.25f);
    openEditor();

    // Depth and the two curves first, then the readouts of rate, gain, compressor and
    // crossovers.
    const auto labels = findChildren<SliderAttachedLabel> (*editor);
    ASSERT_EQ (labels.size(), 9);
    EXPECT_EQ (textOf (*labels[0]), "0%");
    EXPECT_EQ (textOf (*labels[1]), "1.25");
    EXPECT_EQ (textOf (*labels[2]), "0.50");

    setParameter (Parameters::depthParam, 0.42f);
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (textOf (*labels[0]), "42%");

    for (const auto width : { 133, 300, 401, 802 })
    {
        editor->setSize (width, width * 854 / 401);

        for (auto* label : labels)
        {
            EXPECT_TRUE (label->isShowing() || ! editor->isShowing());
            // The rate has one readout per rate knob, shown with its knob.
            EXPECT_TRUE (label->isVisible() || label->getBounds() == Layout::rateValue);
            EXPECT_TRUE (editor->getLocalBounds().contains (label->getBoundsInParent())) << width;
        }
    }
}

TEST_F (PluginEditor, TooltipsAreSeeThrough)
{
    auto& window = openEditorAtDesignSize();
    window.addToDesktop (0);
    window.setVisible (true);
    window.setTopLeftPosition (0, 0);
    window.toFront (true); // tips show only while the application is active

    auto& knob = slider ("depthKnob");
    knob.setTooltip ("Depth of the pump");

    auto shownTip = []() -> juce::TooltipWindow* {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)))
                if (tip->isVisible())
                    return tip;

        return nullptr;
    };

    GuiTest::dispatchFor (100);
    juce::Desktop::setMousePosition (knob.getScreenBounds().getCentre());
    GuiTest::dispatchUntil ([&] { return shownTip() != nullptr; });

    auto* tip = shownTip();
    ASSERT_NE (tip, nullptr);
    EXPECT_FALSE (tip->isOpaque());
    EXPECT_EQ (tip->getTipFor (knob), "Depth of the pump");
}

//==============================================================================
TEST_F (PluginEditor, OpensAndClosesManyTimesWhileAudioRuns)
{
    processor->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio ([this, &running] {
        auto buffer = testsupport::makeSine (2, 256, 48000.0);
        juce::MidiBuffer midi;
        auto* syncOn = processor->parameters.getParameter (Parameters::syncOnParam.toString());

        for (int block = 0; running; ++block)
        {
            processor->processBlock (buffer, midi);

            // Automation of the sync switch arrives on the audio thread too.
            if (block % 20 == 0)
                syncOn->setValueNotifyingHost (syncOn->getValue() > 0.5f ? 0.0f : 1.0f);

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto topLevelWindows = juce::Desktop::getInstance().getNumComponents();

    auto openPaintAndClose = [this] {
        auto& window = openEditor();
        PixelScan::paint (window);
        GuiTest::dispatchFor (20); // the display's and the meter's timers fire now and then
        closeEditor();
    };

    auto heapInUse = [] {
        const auto info = mallinfo2();
        return (long long) (info.uordblks + info.hblkhd);
    };

    // The framework's leak detector is compiled out of release builds, so the heap is
    // weighed instead. The framework's caches (glyphs, images, messages) take a few dozen
    // openings to fill, after which the heap stops growing; anything left behind at each
    // closing keeps it growing by at least its size per opening, round after round.
    constexpr int openingsPerRound = 20;
    constexpr long long allowedGrowthPerOpening = 100;
    long long growthPerOpening = 0;

    for (int round = 0; round < 12; ++round)
    {
        const auto before = heapInUse();

        for (int i = 0; i < openingsPerRound; ++i)
            openPaintAndClose();

        growthPerOpening = (heapInUse() - before) / openingsPerRound;

        if (growthPerOpening <= allowedGrowthPerOpening)
            break;
    }

    running = false;
    audio.join();

    EXPECT_LE (growthPerOpening, allowedGrowthPerOpening) << "bytes more in use after each opening";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), topLevelWindows);
}
