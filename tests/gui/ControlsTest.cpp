// The window's controls as a user meets them: where the mouse lands, what each value
// reads, what typing does, where the value bubble goes, the compressor fader, resets,
// what FREE mode dims and the hint for a synchronised pump with no transport.

#include "EditorTestSupport.h"

#include "core/ProcessorTestSupport.h"
#include "editor/DesignLayout.h"
#include "editor/ValueBubble.h"
#include "editor/ValueText.h"

#include <gtest/gtest.h>

using EditorTest::findChild;
using EditorTest::findChildren;

namespace
{
namespace P = Parameters;

class Controls : public EditorTest::Fixture
{
protected:
    // Every control a user can operate, as the window shows it now.
    juce::Array<juce::Component*> visibleControls()
    {
        juce::Array<juce::Component*> controls;

        // Looks at direct children only, so a readout is listed once as itself and the text label
        // inside it is not. Hidden controls are left out, which is why tests gather the list again
        // after a change of mode.
        for (auto* child : editor->getChildren())
            if (child->isVisible()
                && (dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr
                    || dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<SliderAttachedLabel*> (child) != nullptr))
                controls.add (child);

        return controls;
    }

    static juce::String describe (juce::Component* c)
    {
        if (c == nullptr)
            return "nothing";

        // The type name comes from the compiler and serves failure messages only; no check should
        // depend on its spelling.
        return c->getName().isNotEmpty() ? c->getName() : juce::String (typeid (*c).name()) + " at " + c->getBounds().toString();
    }

    // Picks by the order in which the editor's children are found: the tests use 0 for the attack
    // window and 1 for the release window. The jassert acts in debug builds only, so the index has
    // to stay within 0 to 2.
    juce::Slider& twoThumbSlider (int index)
    {
        juce::Array<juce::Slider*> found;

        for (auto* s : findChildren<juce::Slider> (*editor))
            if (s->isTwoValue())
                found.add (s);

        jassert (found.size() == 3);
        return *found[index];
    }

    DoubleParameterSlider& crossover() { return *EditorTest::twoThumbSliders (*editor, DoubleParameterSlider::Orientation::vertical)[0]; }

    // Finds a readout by its exact bounds, so the tests that use it open the editor at design
    // size, where the Layout rectangles apply. A hidden readout at the same place is passed over.
    SliderAttachedLabel& readoutAt (juce::Rectangle<int> bounds)
    {
        for (auto* label : findChildren<SliderAttachedLabel> (*editor))
            if (label->getBounds() == bounds && label->isVisible())
                return *label;

        // Records the failure without ending the test. The function has to return a reference, so
        // it hands back the first readout and the checks that follow may fail as well.
        ADD_FAILURE() << "no readout at " << bounds.toString();
        return *findChildren<SliderAttachedLabel> (*editor).getFirst();
    }

    static juce::Label& innerLabel (SliderAttachedLabel& readout) { return *findChild<juce::Label> (readout); }

    // Double-click the readout, type, press Return.
    static void type (SliderAttachedLabel& readout, const juce::String& text)
    {
        auto& label = innerLabel (readout);
        // Label declares its mouse handler protected while Component has it public. Calling
        // through the base reaches the same virtual method.
        static_cast<juce::Component&> (label).mouseDoubleClick (GuiTest::mouseEventOn (label, { 5.0f, 5.0f }, 2));
        // The text editor exists only while the label is being edited, so this is null if the
        // double-click did not start an edit.
        auto* field = label.getCurrentTextEditor();
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // check.
        ASSERT_NE (field, nullptr);
        // No change message is sent for the text itself. The Return key below is what enters it,
        // as it would for a user.
        field->setText (text, false);
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The edit is over once the label has let go of its text editor. Only then are the
        // remaining messages delivered, so the caller reads the parameter and the readout after
        // both have settled.
        GuiTest::dispatchUntil ([&label] { return label.getCurrentTextEditor() == nullptr; });
        PixelScan::deliverPendingMessages();
    }

    // Builds a left-button event by hand because the fader test needs a press position that
    // differs from the current one, and a say in the dragged flag. Both positions are in the
    // target's own coordinates.
    static juce::MouseEvent pressed (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                 downPosition, now, 1, dragged };
    }
};
} // namespace

//==============================================================================
TEST_F (Controls, AClickAtTheCentreOfEveryControlReachesThatControl)
{
    openEditorAtDesignSize();

    // Both modes are tried, as the set of visible controls can change with the sync switch.
    for (const float syncOn : { 1.0f, 0.0f })
    {
        setParameter (P::syncOnParam, syncOn);
        // The editor takes up a parameter change through the message queue, so the queue has to be
        // emptied before the controls are listed.
        PixelScan::deliverPendingMessages();
        const auto controls = visibleControls();
        // Guards the loop below, which would pass without checking anything if the list came back
        // empty.
        EXPECT_GE (controls.size(), 25);

        for (auto* control : controls)
        {
            const auto centre = control->getBounds().getCentre();
            // Asks the editor which component a click would land on, so anything lying over the
            // control's middle shows up as the wrong hit.
            auto* hit = editor->getComponentAt (centre);

            // A readout hands the click to the text label it holds.
            const bool reached = hit == control || (hit != nullptr && control->isParentOf (hit));
            EXPECT_TRUE (reached) << describe (control) << " at " << centre.toString() << " gave the click to " << describe (hit)
                                  << (syncOn != 0.0f ? " (sync)" : " (free)");
        }
    }

    // The note value box, below the meter's area, opens from its middle.
    auto* hit = editor->getComponentAt (Layout::syncTimeBox.getCentre());
    // The hit may be the box itself or a child of it, such as the label that shows its text.
    EXPECT_TRUE (hit == &noteValueBox() || noteValueBox().isParentOf (hit)) << describe (hit);
}

//==============================================================================
TEST_F (Controls, EveryValueIsShownInItsUnit)
{
    // Set before the editor opens, so the first group of checks covers the values it picks up on
    // opening. Changes made while it is open are checked further down.
    setParameter (P::rateParam, 6.6f);
    setParameter (P::gainParam, -3.0f);
    setParameter (P::compParam, 12.7f);
    setParameter (P::depthParam, 0.8f);
    setParameter (P::lowMidParam, 250.0f);
    setParameter (P::midHighParam, 2500.0f);
    // The value is an index into the note values: 6 reads "2 bars" here, and the tests below use 3
    // for "1/4" and 1 for "1/16".
    setParameter (P::timeParamSync, 6.0f);
    openEditorAtDesignSize();

    struct Row
    {
        juce::Rectangle<int> readout;
        const char* text;
    };

    // Synchronised mode is the starting state, so the rate readout shows the note value and not
    // the 6.6 Hz set above. The attack curve was not set, so its row shows the default.
    const Row inSync[] {
        { Layout::depthValue, "80%" },
        { Layout::gainValue, "-3.0 dB" },
        { Layout::compValue, "12.7 dB" },
        { Layout::rateValue, "2 bars" },
        { Layout::crossoverLowValue, "250 Hz" },
        { Layout::crossoverHighValue, "2.5 kHz" },
        { Layout::attackCurveValue, "0.50" },
    };

    for (const auto& row : inSync)
        EXPECT_EQ (readoutAt (row.readout).getText(), row.text);

    EXPECT_EQ (noteValueBox().getText(), "2 bars");

    setParameter (P::syncOnParam, 0.0f);
    PixelScan::deliverPendingMessages();
    // The same place on the window now shows the free rate, which was kept while the pump was in
    // sync.
    EXPECT_EQ (readoutAt (Layout::rateValue).getText(), "6.60 Hz");

    // Host changes reach the crossover readouts, which no slider listener would tell.
    setParameter (P::midHighParam, 12500.0f);
    setParameter (P::lowMidParam, 80.0f);
    PixelScan::deliverPendingMessages();
    // From 1000 Hz up the values here read in kHz with one decimal, while 80 and 250 read as whole
    // Hz.
    EXPECT_EQ (readoutAt (Layout::crossoverHighValue).getText(), "12.5 kHz");
    EXPECT_EQ (readoutAt (Layout::crossoverLowValue).getText(), "80 Hz");

    // The windows, which have no readout, show their values in the bubble.
    setParameter (P::attackAngleStartParam, 0.3f);
    PixelScan::deliverPendingMessages();
    // There is no readout to look at, so the slider's own text conversion is asked: 0.3 reads
    // "30%".
    EXPECT_EQ (twoThumbSlider (0).getTextFromValue (twoThumbSlider (0).getMinValue()), "30%");
}

TEST_F (Controls, TypedTextIsReadInItsUnitAndTextThatIsNoValueChangesNothing)
{
    // Differs from the first typed value, so the 75% row proves that typing changed something.
    setParameter (P::depthParam, 0.4f);
    openEditorAtDesignSize();

    // The parameter is held by reference, to one of the identifiers in Parameters, which outlive
    // the table.
    struct Row
    {
        juce::Rectangle<int> readout;
        const char* typed;
        const juce::Identifier& parameter;
        float expected;
    };

    // In order: each row starts where the one before left the parameter.
    const Row rows[] {
        { Layout::depthValue, "75%", P::depthParam, 0.75f },
        { Layout::depthValue, "abc", P::depthParam, 0.75f },
        { Layout::depthValue, "", P::depthParam, 0.75f },
        { Layout::depthValue, "30", P::depthParam, 0.30f },
        { Layout::depthValue, "250%", P::depthParam, 1.0f }, // clamped
        { Layout::gainValue, "-3 dB", P::gainParam, -3.0f },
        { Layout::gainValue, "loud", P::gainParam, -3.0f },
        { Layout::compValue, "10", P::compParam, 10.0f },
        { Layout::crossoverHighValue, "2.5k", P::midHighParam, 2500.0f },
        { Layout::crossoverLowValue, "250 Hz", P::lowMidParam, 250.0f },
        { Layout::crossoverLowValue, "5k", P::lowMidParam, 5000.0f }, // pushes the upper thumb along
        { Layout::rateValue, "2 bars", P::timeParamSync, 6.0f },
        { Layout::rateValue, "1/4", P::timeParamSync, 3.0f },
        { Layout::rateValue, "1/5", P::timeParamSync, 3.0f },
        { Layout::attackCurveValue, "1.5", P::attackBiasParam, 1.5f },
    };

    // Depth goes to 0.75, stays there for "abc" and for empty text, takes "30" as 30 percent, and
    // stops at 1.0 for "250%". In the same way "loud" leaves the gain at -3 dB, and "1/5", which
    // is no note value, leaves the index at 3.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("\"") + row.typed + "\" into the readout at " + row.readout.toString());
        auto& readout = readoutAt (row.readout);
        type (readout, row.typed);
        EXPECT_NEAR (parameter (row.parameter), row.expected, 1.0e-4);
        // The readout has to show what the parameter holds and not what was typed: after "abc" it
        // reads 75% again, and after "250%" it reads the limit.
        EXPECT_EQ (readout.getText(), ValueText::format (row.parameter, parameter (row.parameter)));
    }

    // The upper frequency was typed as 2500 and the lower one then as 5000. The pair has to stay
    // in order, so the upper one must have risen to at least 5000.
    EXPECT_GE (parameter (P::midHighParam), 5000.0f);
}

//==============================================================================
TEST_F (Controls, TheBubbleSitsInsideTheControlAndOffEveryReadout)
{
    openEditorAtDesignSize();
    auto* bubble = findChild<ValueBubble> (*editor);
    ASSERT_NE (bubble, nullptr);

    // The thumbs of the three pairs go to the ends of their ranges, where the bubble has the least
    // room beside them.
    setParameter (P::attackAngleStartParam, 0.0f);
    setParameter (P::attackAngleEndParam, 1.0f);
    setParameter (P::releaseAngleStartParam, 0.0f);
    setParameter (P::releaseAngleEndParam, 1.0f);
    setParameter (P::lowMidParam, 20.0f);
    setParameter (P::midHighParam, 20000.0f);
    setParameter (P::compParam, 48.0f);
    PixelScan::deliverPendingMessages();

    for (const float syncOn : { 1.0f, 0.0f })
    {
        setParameter (P::syncOnParam, syncOn);
        PixelScan::deliverPendingMessages();

        for (auto* slider : findChildren<juce::Slider> (*editor))
        {
            if (! slider->isVisible())
                continue;

            // Hover and drag at each thumb (a one-value slider's middle).
            juce::Array<juce::Point<float>> spots;

            if (slider->isTwoValue())
            {
                for (const auto value : { slider->getMinValue(), slider->getMaxValue() })
                {
                    // The position is measured along the slider's own axis, so it is an x for a
                    // horizontal slider and a y for a vertical one.
                    const auto along = slider->getPositionOfValue (value);
                    spots.add (slider->isHorizontal() ? juce::Point<float> (along, slider->getHeight() / 2.0f)
                                                      : juce::Point<float> (slider->getWidth() / 2.0f, along + 10.0f));
                }
            }
            else
            {
                spots.add (slider->getLocalBounds().getCentre().toFloat());
            }

            for (const auto spot : spots)
            {
                const auto where = describe (slider) + " at " + spot.toString();
                // The events go straight to the bubble and name the slider as their component, so
                // no real pointer is involved. Hover and drag are both sent, as either has to
                // leave the bubble in place.
                bubble->mouseEnter (GuiTest::mouseEventOn (*slider, spot, 0));
                bubble->mouseDrag (GuiTest::mouseEventOn (*slider, spot, 1));

                // The checks on text and position mean nothing for a hidden bubble, so the test
                // stops here if it is not showing.
                ASSERT_TRUE (bubble->isVisible()) << where;
                EXPECT_EQ (bubble->getShownSlider(), slider) << where;
                EXPECT_FALSE (bubble->getText().isEmpty()) << where;
                EXPECT_TRUE (slider->getBounds().contains (bubble->getBounds())) << where << ": " << bubble->getBounds().toString();

                // Checks against every visible readout, not just the slider's own, since a bubble
                // may reach over a neighbour's.
                for (auto* readout : findChildren<SliderAttachedLabel> (*editor))
                {
                    if (readout->isVisible())
                    {
                        EXPECT_FALSE (readout->getBounds().intersects (bubble->getBounds()))
                            << where << " covers the readout at " << readout->getBounds().toString();
                    }
                }

                // Nor does it cover the caption under RATE or the transport hint.
                EXPECT_FALSE (bubble->getBounds().intersects (Layout::rateUnitCaption)) << where;

                // Leaving has to hide the bubble, which also lets each spot start from a hidden
                // one.
                bubble->mouseExit (GuiTest::mouseEventOn (*slider, spot, 0));
                EXPECT_FALSE (bubble->isVisible()) << where;
            }
        }
    }

    // Both crossover thumbs at the bottom: the upper one's bubble still keeps off the readouts.
    setParameter (P::midHighParam, 20.0f);
    // The lower frequency is already at 20 Hz, so both thumbs now share one position.
    PixelScan::deliverPendingMessages();
    {
        auto& bandSlider = crossover();
        const juce::Point<float> spot (29.0f, bandSlider.getPositionOfValue (20.0) + 10.0f);
        bubble->mouseDrag (GuiTest::mouseEventOn (bandSlider, spot, 1));
        EXPECT_TRUE (bandSlider.getBounds().contains (bubble->getBounds()));
        EXPECT_FALSE (bubble->getBounds().intersects (Layout::crossoverHighValue)) << bubble->getBounds().toString();
        EXPECT_FALSE (bubble->getBounds().intersects (Layout::crossoverLowValue)) << bubble->getBounds().toString();
    }
    // Moves the thumbs apart again. The check below needs two distinct positions to tell which
    // thumb the bubble reads.
    setParameter (P::midHighParam, 20000.0f);
    PixelScan::deliverPendingMessages();

    // A two-thumb slider's bubble tells the thumb near the pointer.
    auto& bandSlider = crossover();
    const auto lowerSpot = juce::Point<float> (29.0f, bandSlider.getPositionOfValue (bandSlider.getMinValue()) + 10.0f);
    // A plain move without a button has to switch the reading. The same slider gives "20 Hz" near
    // the lower thumb and "20.0 kHz" near the upper one.
    bubble->mouseMove (GuiTest::mouseEventOn (bandSlider, lowerSpot, 0));
    EXPECT_EQ (bubble->getText(), "20 Hz");
    const auto upperSpot = juce::Point<float> (29.0f, bandSlider.getPositionOfValue (bandSlider.getMaxValue()) + 10.0f);
    bubble->mouseMove (GuiTest::mouseEventOn (bandSlider, upperSpot, 0));
    EXPECT_EQ (bubble->getText(), "20.0 kHz");
}

TEST_F (Controls, ThePointerRestingOnAnySliderShowsItsBubble)
{
    auto& window = openEditorAtDesignSize();
    // This test moves the real mouse pointer instead of handing events to the bubble, so the
    // window has to be on the desktop and in front. The short wait lets the window system show it
    // first.
    window.addToDesktop (0);
    window.setTopLeftPosition (0, 0);
    window.toFront (true);
    GuiTest::dispatchFor (100);

    auto* bubble = findChild<ValueBubble> (*editor);
    ASSERT_NE (bubble, nullptr);

    for (auto* slider : findChildren<juce::Slider> (*editor))
    {
        if (! slider->isVisible())
            continue;

        // Where the slider is on top: its middle, or a thumb's ring for a two-thumb one.
        auto spot = slider->getLocalBounds().getCentre();

        if (slider->isTwoValue())
        {
            const auto along = juce::roundToInt (slider->getPositionOfValue (slider->getMaxValue()));
            // The spot is 14 pixels below the value's position on a vertical slider, on the ring
            // of the upper thumb and not at its centre.
            spot = slider->isHorizontal() ? juce::Point<int> (along, spot.y) : juce::Point<int> (spot.x, along + 14);
        }

        // The pointer is set in screen coordinates, and the move arrives later through the message
        // loop. So the test waits for the bubble to name this slider and only then checks it.
        juce::Desktop::setMousePosition (slider->localPointToGlobal (spot));
        GuiTest::dispatchUntil ([&] { return bubble->getShownSlider() == slider; });
        EXPECT_EQ (bubble->getShownSlider(), slider) << describe (slider);
        EXPECT_TRUE (bubble->isVisible()) << describe (slider);
    }

    // A point near the lower left corner of the 854 high window, away from the sliders, so the
    // last bubble has to go.
    juce::Desktop::setMousePosition ({ window.getScreenX() + 5, window.getScreenY() + 840 });
    GuiTest::dispatchUntil ([&] { return ! bubble->isVisible(); });
    EXPECT_FALSE (bubble->isVisible());
}

//==============================================================================
TEST_F (Controls, CompressorFaderFollowsThePointerAndTheSlotTakesClicks)
{
    openEditorAtDesignSize();
    auto& fader = slider ("compSlider");
    const auto width = (float) fader.getWidth();
    const auto middle = fader.getHeight() / 2.0f;

    // Where the artwork draws the cap's centre for a value (the frame the look picks).
    auto capX = [&] {
        // Works out where the cap is drawn from the frame number, 0 to 63: frame 0 puts its centre
        // at the left margin and frame 63 at the right one. On a fader 187 pixels wide one frame
        // is a little under 3 pixels, which is why the checks allow 3.
        const auto frame = FilmStripKnobLookAndFeel::frameForSlider (fader);
        const auto left = CustomLookAndFeelD::slotMargin * width;
        return left + (width - 2.0f * left) * (float) frame / 63.0f;
    };

    // A press on the cap, then 60 pixels of travel each way: the cap stays under the pointer.
    const auto start = capX();
    // The press is exactly on the cap's centre, so any later distance between cap and pointer
    // comes from the drag.
    fader.mouseDown (pressed (fader, { start, middle }, { start, middle }, false));

    // Each offset counts from the press, not from the offset before, and the press position stays
    // the same in every event. The last one, 0, has to bring the cap back to where it began.
    for (const auto offset : { 20.0f, 60.0f, 100.0f, -10.0f, 0.0f })
    {
        const juce::Point<float> to { start + offset, middle };
        fader.mouseDrag (pressed (fader, to, { start, middle }, true));
        EXPECT_NEAR (capX(), to.x, 3.0f) << "dragged by " << offset;
    }

    fader.mouseUp (pressed (fader, { start, middle }, { start, middle }, true));

    // A click on the slot moves the cap there and sets the amount.
    for (const auto x : { 150.0f, 60.0f, 100.0f })
    {
        // Press and release at one point, with no drag between them, so the click alone has to
        // move the cap.
        fader.mouseDown (pressed (fader, { x, middle }, { x, middle }, false));
        fader.mouseUp (pressed (fader, { x, middle }, { x, middle }, false));
        PixelScan::deliverPendingMessages();
        EXPECT_NEAR (capX(), x, 3.0f);
        // The picture following the click is not enough; the parameter has to hold the value that
        // the fader shows.
        EXPECT_NEAR (parameter (P::compParam), (float) fader.getValue(), 1.0e-4);
    }

    // The last click was at 100, well into the slot. This rules out a fader and a parameter that
    // agree only because both stayed at zero.
    EXPECT_GT (parameter (P::compParam), 5.0f);
}

//==============================================================================
TEST_F (Controls, DoubleClickReturnsEveryControlToItsDefault)
{
    struct Row
    {
        // A function rather than a reference, so the control is looked up when its row is run.
        std::function<juce::Component&()> control;
        const juce::Identifier& parameter;
        float moved, defaultValue;
    };

    // Any window size will do here, as each click goes to the middle of the control's own bounds
    // and no Layout rectangle is used.
    openEditor();

    const Row rows[] {
        { [this]() -> juce::Component& { return slider ("gainSlider"); }, P::gainParam, 6.0f, 0.0f },
        { [this]() -> juce::Component& { return slider ("depthKnob"); }, P::depthParam, 0.9f, 0.5f },
        { [this]() -> juce::Component& { return slider ("compSlider"); }, P::compParam, 20.0f, 0.0f },
        { [this]() -> juce::Component& { return twoThumbSlider (0); }, P::attackAngleStartParam, 0.3f, 0.1f },
        { [this]() -> juce::Component& { return twoThumbSlider (0); }, P::attackAngleEndParam, 0.6f, 1.0f },
        { [this]() -> juce::Component& { return twoThumbSlider (1); }, P::releaseAngleStartParam, 0.5f, 0.1f },
        { [this]() -> juce::Component& { return twoThumbSlider (1); }, P::releaseAngleEndParam, 0.7f, 1.0f },
        { [this]() -> juce::Component& { return crossover(); }, P::lowMidParam, 300.0f, 20.0f },
        { [this]() -> juce::Component& { return crossover(); }, P::midHighParam, 3000.0f, 20000.0f },
    };

    // Every parameter moved first, so that a reset of one pair member shows on both.
    for (const auto& row : rows)
        setParameter (row.parameter, row.moved);

    PixelScan::deliverPendingMessages();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameter.toString());
        auto& control = row.control();
        // Both rows of a pair click the same middle point. With the attack window at 0.3 and 0.6
        // that point is nearer the upper thumb, yet the first row expects the lower value to be
        // reset.
        control.mouseDoubleClick (GuiTest::mouseEventOn (control, control.getLocalBounds().getCentre().toFloat(), 2));
        EXPECT_FLOAT_EQ (parameter (row.parameter), row.defaultValue);
    }

    // The pair's thumbs show the defaults too.
    EXPECT_DOUBLE_EQ (crossover().getMinValue(), 20.0);
    EXPECT_DOUBLE_EQ (crossover().getMaxValue(), 20000.0);
}

//==============================================================================
TEST_F (Controls, FreeModeDimsTheNoteValueAndCaptionsTheRate)
{
    openEditorAtDesignSize();
    // The caption is recognised by its place in the layout. If no label is there the text "none"
    // comes back, so the comparison fails with a readable message.
    auto caption = [this] {
        for (auto* label : findChildren<juce::Label> (*editor))
            if (label->getBounds() == Layout::rateUnitCaption)
                return label->getText();
        return juce::String ("none");
    };

    // A new editor starts in sync, so these two checks record the look that the second click has
    // to restore.
    EXPECT_EQ (noteValueBox().getAlpha(), 1.0f);
    EXPECT_EQ (caption(), "NOTE");

    click ("sync Button");
    EXPECT_LT (noteValueBox().getAlpha(), 0.5f);
    EXPECT_EQ (caption(), "Hz");
    // The rate was not set in this test, so the readout shows its default.
    EXPECT_EQ (readoutAt (Layout::rateValue).getText(), "5.00 Hz");

    // Dimmed, the box still sets the note value the pump takes up in sync.
    noteValueBox().setSelectedId (2);
    // A combo box reports a new selection asynchronously by default, so the parameter changes only
    // once the messages have been delivered. Item ids count from 1, so id 2 becomes index 1.
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (parameter (P::timeParamSync), 1.0f);

    click ("sync Button");
    EXPECT_EQ (noteValueBox().getAlpha(), 1.0f);
    EXPECT_EQ (caption(), "NOTE");
    // Index 1 was chosen while the box was dimmed, and the readout takes it up on the return to
    // sync.
    EXPECT_EQ (readoutAt (Layout::rateValue).getText(), "1/16");
}

//==============================================================================
TEST_F (Controls, EveryControlHasATooltip)
{
    openEditorAtDesignSize();

    for (const float syncOn : { 1.0f, 0.0f })
    {
        setParameter (P::syncOnParam, syncOn);
        PixelScan::deliverPendingMessages();

        for (auto* control : visibleControls())
        {
            auto* client = dynamic_cast<juce::TooltipClient*> (control);

            // On a readout the pointer rests on the text label inside it, so that label has to
            // carry the tooltip.
            if (auto* readout = dynamic_cast<SliderAttachedLabel*> (control))
                client = &innerLabel (*readout);

            // A control that is no tooltip client leaves a null pointer, which the next line would
            // use, so the test ends here.
            ASSERT_NE (client, nullptr) << describe (control);
            const auto tip = client->getTooltip();
            EXPECT_TRUE (tip.isNotEmpty()) << describe (control);
            EXPECT_LT (tip.length(), 70) << tip; // short: one line in the tooltip look
        }
    }
}

//==============================================================================
TEST_F (Controls, SynchronisedPumpWithoutAPlayingTransportSaysWhy)
{
    // The three flags are, in order, pump in sync, host tempo present and transport playing. Out
    // of sync there is no hint whatever the other two are, and with all three set there is nothing
    // to explain.
    EXPECT_EQ (TransportHint::textFor ({ false, false, false }), "");
    EXPECT_EQ (TransportHint::textFor ({ true, true, true }), "");
    EXPECT_TRUE (TransportHint::textFor ({ true, false, false }).contains ("no host tempo"));
    EXPECT_TRUE (TransportHint::textFor ({ true, true, false }).contains ("stopped"));

    // The block size of 256 matches the buffer that is processed below.
    processor->prepareToPlay (48000.0, 256);
    openEditorAtDesignSize();
    auto* hint = findChild<TransportHint> (*editor);
    ASSERT_NE (hint, nullptr);

    auto buffer = testsupport::makeSine (2, 256, 48000.0);
    juce::MidiBuffer midi;
    // The block has to be processed before the refresh, because the processor meets the play
    // head's state while processing. The refresh is called by hand so that the test need not wait
    // for a timer.
    auto play = [&] {
        processor->processBlock (buffer, midi);
        hint->refresh();
    };

    // The Standalone: no play head at all.
    play();
    EXPECT_TRUE (hint->getText().contains ("no host tempo"));

    // In free mode a missing tempo does not matter, so the hint has to vanish although there is
    // still no play head.
    setParameter (P::syncOnParam, 0.0f);
    play();
    EXPECT_EQ (hint->getText(), "");

    setParameter (P::syncOnParam, 1.0f);
    testsupport::ScriptedPlayHead host;
    processor->setPlayHead (&host);
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setPpqPosition (0.0);
    // The host now gives a tempo but is not playing, so the reason shown changes from the missing
    // tempo to the stopped transport.
    position.setIsPlaying (false);
    host.next = position;
    play();
    EXPECT_TRUE (hint->getText().contains ("stopped"));

    position.setIsPlaying (true);
    host.next = position;
    play();
    EXPECT_EQ (hint->getText(), "");

    // It never takes the display's clicks.
    bool takesClicks = true, childrenTakeClicks = true;
    // The call writes both answers through its arguments. They start as true, so a false below can
    // only come from the hint.
    hint->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    // The play head is local to this test while the processor belongs to the fixture, so it is
    // taken off before it goes out of scope.
    processor->setPlayHead (nullptr);
}
