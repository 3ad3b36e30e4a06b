// The TRIGGER page as a user meets it: each control with its value in its unit and a
// tooltip, the controls the chosen trigger does not use dimmed, and Align, which listens
// to the playing kicks and moves the offset in one gesture, or says why it did not.

#include "EditorTestSupport.h"

#include "core/DrumPattern.h"
#include "core/ProcessorTestSupport.h"
#include "support/HostSequence.h"

#include <gtest/gtest.h>

using EditorTest::findInside;
using EditorTest::GestureCounter;

namespace
{
namespace P = Parameters;
using Page = LowerPanel::Page;

// The knob(), align() and showPage() helpers look into the open editor, so a test must open it
// first; playKicks() needs only the processor.
class TriggerPage : public EditorTest::Fixture
{
protected:
    juce::Slider& knob (const char* name)
    {
        auto* found = findInside<juce::Slider> (*editor, name);
        jassert (found != nullptr);
        return *found;
    }

    AlignControl& align()
    {
        auto* found = findInside<AlignControl> (*editor, "alignControl");
        jassert (found != nullptr);
        return *found;
    }

    // Goes through the page's own tab, as a user would. triggerClick() only posts the click, so
    // the messages must be delivered before the page has really changed.
    void showPage (Page page)
    {
        editor->getLowerPanel().getTab (page).triggerClick();
        PixelScan::deliverPendingMessages();
    }

    // The text the readout below a knob shows.
    static juce::String readoutBelow (juce::Slider& slider)
    {
        // Takes the first readout among the slider's siblings, which is the right one only while
        // each knob shares its parent with its own readout alone. The fallback text makes the
        // caller's comparison fail with a readable message.
        for (auto* sibling : slider.getParentComponent()->getChildren())
            if (auto* readout = dynamic_cast<SliderAttachedLabel*> (sibling))
                return readout->getText();

        return "no readout";
    }

    // Plays a kick track whose kicks sit `shiftMs` after the beats (or, without kicks,
    // only its quiet hats) through the processor, the transport at 128 bpm, until Align
    // has heard its four bars.
    void playKicks (double shiftMs, bool withKicks = true)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 480;

        drumpattern::Pattern pattern;
        pattern.bpm = hostsequence::bpm;
        // Four bars are 16 beats. Kicks at beats 0 to 16 mark both ends of them, and two beats
        // more of audio leave the listener room to finish.
        pattern.beats = 18.0;
        pattern.withKicks = withKicks;
        pattern.snareBeats.clear();
        pattern.bass.clear();
        pattern.kickBeats = { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0 };

        // Milliseconds to beats: at 128 bpm a shift of 12 ms is 12 * 128 / 60000 = 0.0256 beats,
        // added to each kick alike.
        for (auto& beat : pattern.kickBeats)
            beat += shiftMs * pattern.bpm / 60000.0;

        const auto mix = pattern.render();
        processor->prepareToPlay (sampleRate, blockSize);

        // The processor keeps a pointer to this local transport while it plays, so the play head
        // is set back to null before the function returns.
        hostsequence::Transport transport;
        processor->setPlayHead (&transport);
        juce::AudioBuffer<float> block (2, blockSize);

        // Feeds whole blocks only; a remainder shorter than 480 samples at the end is left out.
        for (int start = 0; start + blockSize <= mix.getNumSamples(); start += blockSize)
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, mix, channel, start, blockSize);

            // An empty buffer for each block, so no note can act as a trigger. The transport moves
            // on after processBlock(), which therefore sees the position of the block's first
            // sample.
            juce::MidiBuffer midi;
            processor->processBlock (block, midi);
            transport.advance (blockSize, sampleRate);
        }

        processor->setPlayHead (nullptr);
    }
};
} // namespace

//==============================================================================
TEST_F (TriggerPage, EachControlShowsItsValueInItsUnitAndTakesTypedValues)
{
    openEditorAtDesignSize();
    showPage (Page::trigger);

    struct Row
    {
        const char* control;
        const juce::Identifier& parameter;
        float value;
        const char* shown;
        const char* typed;
        float typedValue;
    };

    // The note knob appears twice to cover both directions of its special value: -1 is shown as
    // "Any", and "Any" typed gives -1. Velocity is stored from 0 to 1 but shown and typed in
    // percent, so "25%" must give 0.25.
    const Row rows[] {
        { "thresholdKnob", P::thresholdParam, -24.0f, "-24.0 dB", "-30 dB", -30.0f },
        { "holdOffKnob", P::holdOffParam, 100.0f, "100 ms", "250 ms", 250.0f },
        { "triggerNoteKnob", P::triggerNoteParam, -1.0f, "Any", "36", 36.0f },
        { "triggerNoteKnob", P::triggerNoteParam, 36.0f, "36", "Any", -1.0f },
        { "velocityKnob", P::velocityParam, 0.5f, "50%", "25%", 0.25f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.control);
        auto& slider = knob (row.control);
        // The value is set on the parameter, not on the slider, so this also checks that the
        // window follows it once the messages are delivered.
        setParameter (row.parameter, row.value);
        PixelScan::deliverPendingMessages();
        EXPECT_TRUE (readoutBelow (slider).startsWith (row.shown)) << readoutBelow (slider);
        EXPECT_NEAR (slider.getValueFromText (row.typed), row.typedValue, 1.0e-4) << row.typed;
        EXPECT_TRUE (slider.getTooltip().isNotEmpty());
        EXPECT_LT (slider.getTooltip().length(), 70);
    }

    // The mode column lights the mode, and a click on a row chooses it.
    auto& modes = knob ("triggerColumn");
    // The cast to a reference throws if the control is of another type, which fails the test here
    // rather than in the loop.
    auto& column = dynamic_cast<ChoiceColumn&> (modes);

    for (int mode = 0; mode < P::triggerModes.size(); ++mode)
    {
        // Row bounds are in the column's own coordinates, as is the event's position, since the
        // event names the column as its component.
        const auto centre = column.rowBounds (mode).getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent press { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier,
                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &column, &column, now,
                                       centre, now, 1, false };
        // The same event serves for press and release: one click at one spot, with no drag
        // between.
        column.mouseDown (press);
        column.mouseUp (press);
        PixelScan::deliverPendingMessages();
        EXPECT_EQ (juce::roundToInt (parameter (P::triggerParam)), mode) << P::triggerModes[mode];
    }

    EXPECT_TRUE (modes.getTooltip().isNotEmpty());
    EXPECT_TRUE (align().getButton().getTooltip().isNotEmpty());
}

TEST_F (TriggerPage, ControlsTheChosenTriggerDoesNotUseAreDimmed)
{
    openEditorAtDesignSize();
    showPage (Page::trigger);

    struct Row
    {
        P::TriggerMode mode;
        bool detector, midi, align;
    };

    // Tempo stands first and last, so that Align has to be dimmed and then lit again, and the
    // detector's controls have to go dark after having been lit.
    const Row rows[] {
        { P::TriggerMode::tempo, false, false, true },
        { P::TriggerMode::midi, false, true, false },
        { P::TriggerMode::sideChain, true, false, false },
        { P::TriggerMode::input, true, false, false },
        { P::TriggerMode::tempo, false, false, true },
    };

    // Reads the parent's alpha, not the control's: the dimming is applied to the component that
    // holds the control, so caption and readout in it fade too.
    auto lit = [] (juce::Component& control) { return control.getParentComponent()->getAlpha() == 1.0f; };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (P::triggerModes[(int) row.mode]);
        // From the host, off the message thread's own path: the window follows.
        setParameter (P::triggerParam, (float) row.mode);
        PixelScan::deliverPendingMessages();

        EXPECT_EQ (lit (knob ("thresholdKnob")), row.detector);
        EXPECT_EQ (lit (knob ("holdOffKnob")), row.detector);
        EXPECT_EQ (lit (knob ("triggerNoteKnob")), row.midi);
        EXPECT_EQ (lit (knob ("velocityKnob")), row.midi);
        EXPECT_EQ (lit (align()), row.align);
        EXPECT_EQ (align().getButton().isEnabled(), row.align);
        // The mode column must stay lit in every mode, being the way to choose another.
        EXPECT_TRUE (lit (knob ("triggerColumn")));
    }
}

//==============================================================================
TEST_F (TriggerPage, AlignSetsTheOffsetOfLateKicksInOneGesture)
{
    openEditorAtDesignSize();
    showPage (Page::trigger);

    auto* offset = processor->parameters.getParameter (P::offsetParam.toString());
    GestureCounter host;
    // The parameter outlives this local counter, so the listener has to be removed again before
    // the test ends.
    offset->addListener (&host);

    align().getButton().triggerClick();
    PixelScan::deliverPendingMessages();
    EXPECT_TRUE (processor->alignListener.isListening());

    playKicks (12.0);
    // Called directly, so the result is taken now and the checks below need not wait for a timer.
    align().poll();

    // One begin and one end: a host recording automation sees a single gesture, however the offset
    // was written.
    EXPECT_EQ (host.begun, 1);
    EXPECT_EQ (host.ended, 1);
    EXPECT_NEAR (parameter (P::offsetParam), 12.0f, 0.5f);
    // It shows the offset it set.
    EXPECT_TRUE (align().getStatusText().startsWith (juce::String (KickAlignment::formatOffset (parameter (P::offsetParam)))))
        << align().getStatusText();
    EXPECT_TRUE (align().getStatusText().contains ("spread")) << align().getStatusText();
    EXPECT_FALSE (processor->alignListener.isListening());
    EXPECT_FALSE (align().getButton().getToggleState());

    offset->removeListener (&host);
}

TEST_F (TriggerPage, AlignChangesNothingWithoutKicks)
{
    openEditorAtDesignSize();
    showPage (Page::trigger);
    // Set before the counter is attached, so this change is not counted. A value other than zero
    // also shows up an Align that resets the offset.
    setParameter (P::offsetParam, 3.0f);

    auto* offset = processor->parameters.getParameter (P::offsetParam.toString());
    GestureCounter host;
    offset->addListener (&host);

    align().getButton().triggerClick();
    PixelScan::deliverPendingMessages();
    playKicks (0.0, false);
    align().poll();

    // None of the three counts can be negative, so a sum of zero means that each is zero.
    EXPECT_EQ (host.begun + host.ended + host.changes, 0);
    EXPECT_FLOAT_EQ (parameter (P::offsetParam), 3.0f);
    EXPECT_TRUE (align().getStatusText().contains ("Too few")) << align().getStatusText();
    EXPECT_TRUE (align().getTooltip().contains ("nothing changed")) << align().getTooltip();

    // A second click stops a listen under way, again without touching the offset.
    align().getButton().triggerClick();
    PixelScan::deliverPendingMessages();
    EXPECT_TRUE (processor->alignListener.isListening());
    align().getButton().triggerClick();
    PixelScan::deliverPendingMessages();
    EXPECT_FALSE (processor->alignListener.isListening());
    EXPECT_EQ (host.begun + host.ended + host.changes, 0);

    offset->removeListener (&host);
}

//==============================================================================
TEST (DynamicDisplayMarks, ATriggeredCycleIsMarkedAtItsColumnAlongTheTop)
{
    GainHistory history;
    DynamicDisplay display (history);
    // The display is 187 pixels wide, which the mark positions checked further down are reckoned
    // from.
    display.setSize (187, 89);
    const auto perColumn = display.samplesPerColumn();

    // Marks at two samples of the picture, one of gains not written yet, and the rest
    // of the picture unmarked.
    history.pushRepeated (1.0f, 40 * perColumn + 7);
    // Marks the next sample to be written, number 40 * perColumn + 7. That is in column 40 from
    // the start, and with 100 columns written in the end it is 99 - 40 = 59 back from the newest.
    history.markTrigger (0);
    history.pushRepeated (0.5f, 50 * perColumn);
    history.markTrigger (0);
    // Lies at sample 120 * perColumn + 7, while only 100 * perColumn samples are ever written, so
    // it must not appear among the columns.
    history.markTrigger (30 * perColumn); // ahead of everything written
    history.pushRepeated (1.0f, 10 * perColumn - 7);
    // Called by hand, so the display takes up the history without a running timer.
    display.timerCallback();

    // 100 columns written: the first mark lies in the 60th column back from the newest
    // (59 from 0), the second in the 10th; newest first.
    EXPECT_EQ (display.getTriggerColumns(), (std::vector<int> { 9, 59 }));

    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
    }

    // Allows each channel to be up to 39 off, since a wedge's edge may blend with what is painted
    // beneath it.
    auto isMark = [&image] (int x, int y) {
        const auto pixel = image.getPixelAt (x, y);
        const auto mark = DynamicDisplay::triggerMarkColour;
        return std::abs (pixel.getRed() - mark.getRed()) < 40 && std::abs (pixel.getGreen() - mark.getGreen()) < 40
               && std::abs (pixel.getBlue() - mark.getBlue()) < 40;
    };

    const auto width = display.getWidth();

    // The newest column is at the right edge, so columns 9 and 59 are found at x = 187 - 1 - 9 =
    // 177 and x = 127.
    for (const auto column : { 9, 59 })
        EXPECT_TRUE (isMark (width - 1 - column, 1)) << column;

    int marked = 0;

    for (int x = 0; x < width; ++x)
        marked += isMark (x, 1) ? 1 : 0;

    // Each wedge is a few pixels wide at the top, and there are two.
    EXPECT_GE (marked, 2);
    EXPECT_LE (marked, 12);
}

TEST_F (TriggerPage, ClosingTheWindowEndsAListen)
{
    openEditorAtDesignSize();
    showPage (Page::trigger);
    align().getButton().triggerClick();
    PixelScan::deliverPendingMessages();
    // Without a listen under way the last check would pass and prove nothing, so the test stops
    // here. The listener belongs to the processor, which outlives the window; closing has to end
    // the listen explicitly.
    ASSERT_TRUE (processor->alignListener.isListening());

    closeEditor();
    EXPECT_FALSE (processor->alignListener.isListening());
}
