/*
 * Drives an open editor with hand-made mouse and key events and compares snapshots of the whole
 * state before and after each step, undo and redo. The fixture's helpers deliver the pending
 * messages after each action, so that a gesture is complete before the next begins or a snapshot
 * is taken. The history is reached through the processor rather than the window, and the later
 * tests rely on that: it has to survive a closed window, yet be emptied when the host restores a
 * state. Values written by a host are mixed in to check that they neither add a step nor get
 * undone.
 */
#include "EditorTestSupport.h"

#include "dsp/ShapePresets.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Undo and redo of what the window changes: each gesture (a drag, a typed value, a click,
// a curve edit, a shape picked, a preset loaded) is one step, and undoing it puts back
// the exact state before it, parameters and curve alike. Host automation makes no step.

using EditorTest::findInside;

namespace
{
// What a step may change: every parameter, the drawn curve, the preset's name.
struct Snapshot
{
    // Normalised values from 0 to 1, in the order in which the processor lists its parameters.
    std::vector<float> values;
    PumpCurve curve;
    juce::String presetName;

    // Compares floats exactly on purpose: an undo has to put back the very values, not ones close
    // to them.
    bool operator== (const Snapshot& other) const
    {
        return values == other.values && curve == other.curve && presetName == other.presetName;
    }

    bool operator!= (const Snapshot& other) const { return ! operator== (other); }

    // GoogleTest finds this function by its name and argument type and uses it to print both
    // states when a comparison fails.
    friend void PrintTo (const Snapshot& s, std::ostream* out)
    {
        *out << "preset \"" << s.presetName << "\", values";

        for (const auto value : s.values)
            *out << " " << value;

        *out << ", curve";

        for (const auto& point : s.curve)
            *out << " (" << point.time << " " << point.gain << " " << point.tension << ")";
    }
};

class UndoHistory : public EditorTest::Fixture
{
protected:
    template <typename Type>
    Type& control (const juce::String& name)
    {
        auto* found = findInside<Type> (*editor, name);
        jassert (found != nullptr);
        return *found;
    }

    Snapshot snapshot()
    {
        // Filled by position, so the order here must match the order of the fields: values, curve,
        // preset name.
        Snapshot taken { {}, processor->getDrawnCurve(), processor->presetManager->getCurrentPresetName() };

        for (auto* parameter : processor->getParameters())
            taken.values.push_back (parameter->getValue());

        return taken;
    }

    EditHistory& history() { return *processor->editHistory; }

    // `position` is where the pointer is now and `downAt` where the button went down, both in the
    // target's coordinates; a component works out the drag distance from the two. `dragged` tells
    // JUCE that the pointer has moved since the press, so that the event is no plain click.
    static juce::MouseEvent pressed (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt, int clicks, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                 downAt, now, clicks, dragged };
    }

    // From `from` by `by` in six moves, the messages of each move delivered before the next.
    static void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> by)
    {
        target.mouseDown (pressed (target, from, from, 1, false));
        PixelScan::deliverPendingMessages();

        for (int move = 1; move <= 6; ++move)
        {
            // Each position is reckoned from the start, not from the last move: a drag by -30
            // passes through -5, -10 and so on to -30, where the release happens too.
            target.mouseDrag (pressed (target, from + by * ((float) move / 6.0f), from, 1, true));
            PixelScan::deliverPendingMessages();
        }

        target.mouseUp (pressed (target, from + by, from, 1, true));
        PixelScan::deliverPendingMessages();
    }

    void dragKnob (const juce::String& name)
    {
        auto& knob = slider (name);
        // Upwards, since y grows downwards.
        drag (knob, knob.getLocalBounds().getCentre().toFloat(), { 0.0f, -30.0f });
    }

    // Double-click the readout, type, press Return.
    void type (juce::Rectangle<int> readoutBounds, const juce::String& text)
    {
        for (auto* readout : EditorTest::findChildren<SliderAttachedLabel> (*editor))
        {
            // A readout is known by its bounds, which equal the layout's rectangle only while the
            // window has its design size.
            if (readout->getBounds() != readoutBounds || ! readout->isVisible())
                continue;

            auto& label = *EditorTest::findChild<juce::Label> (*readout);
            // The cast calls through the base class, where mouseDoubleClick() is public; Label
            // narrows the access.
            static_cast<juce::Component&> (label).mouseDoubleClick (GuiTest::mouseEventOn (label, { 5.0f, 5.0f }, 2));
            auto* field = label.getCurrentTextEditor();
            // A failed ASSERT leaves only this function, so the calling test goes on after it.
            ASSERT_NE (field, nullptr);
            // Sets the text without a change notification; the Return key that follows is what
            // commits it.
            field->setText (text, false);
            field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            GuiTest::dispatchUntil ([&label] { return label.getCurrentTextEditor() == nullptr; });
            PixelScan::deliverPendingMessages();
            return;
        }

        // Reached only if no visible readout has these bounds, since a match returns from inside
        // the loop.
        ADD_FAILURE() << "no readout at " << readoutBounds.toString();
    }

    CurveEditor& curveEditor() { return *EditorTest::findChild<CurveEditor> (*editor); }

    // Sends both clicks of the double click, the second with a click count of 2. Together they may
    // add only one step to the history, so the first click must not leave one of its own.
    void doubleClickCurve (juce::Point<float> position)
    {
        auto& curve = curveEditor();
        curve.mouseDown (pressed (curve, position, position, 1, false));
        curve.mouseUp (pressed (curve, position, position, 1, false));
        curve.mouseDown (pressed (curve, position, position, 2, false));
        curve.mouseDoubleClick (pressed (curve, position, position, 2, false));
        curve.mouseUp (pressed (curve, position, position, 2, false));
        PixelScan::deliverPendingMessages();
    }

    void pickShape (const char* name)
    {
        const auto presets = ShapePresets::all();

        // The menu item's number is the preset's index counted from firstPresetShapeItem. A name
        // not in the list picks nothing, which the step test then reports as a step that changed
        // nothing.
        for (size_t index = 0; index < presets.size(); ++index)
            if (juce::String (presets[index].name) == name)
                editor->pickShape (BrevantAudioProcessorEditor::firstPresetShapeItem + (int) index);

        PixelScan::deliverPendingMessages();
    }

    void press (int key, juce::ModifierKeys modifiers)
    {
        // Handed straight to the editor, so the shortcut does not depend on which component has
        // the keyboard focus.
        editor->keyPressed (juce::KeyPress (key, modifiers, 0));
        PixelScan::deliverPendingMessages();
    }
};
} // namespace

TEST_F (UndoHistory, EveryWindowGestureIsOneStepBackToTheExactStateBeforeIt)
{
    // The file has to exist before the list is loaded, or the step that selects the box's first
    // entry would find no such preset.
    const auto preset = EditorTest::writePreset ("Deep.preset", 0.9f);
    openEditorAtDesignSize();
    editor->loadPresetList();
    PixelScan::deliverPendingMessages();

    struct Step
    {
        const char* name;
        std::function<void()> take;
    };

    // The order matters: the three curve steps work on the curve left by the shape picked before
    // them, and the preset then replaces the results of all earlier steps at once, which makes its
    // undo the hardest to get exact.
    const Step steps[] {
        { "drag a knob", [this] { dragKnob ("depthKnob"); } },
        { "type a value", [this] { type (Layout::gainValue, "-3 dB"); } },
        { "click a switch", [this] { click ("comp Button"); } },
        { "pick a shape", [this] { pickShape ("Sine"); } },
        { "drag a curve point", [this] {
             auto& curve = curveEditor();
             const auto& point = curve.getCurve()[8];
             drag (curve, curve.positionOf (point), { 3.0f, 20.0f });
         } },
        { "bend a segment", [this] {
             // Aims at a spot at time 0.6 and gain 0.1 rather than at one of the curve's points,
             // so the drag takes hold of the segment.
             auto& curve = curveEditor();
             drag (curve, curve.positionOf ({ 0.6f, 0.1f, 0.0f }), { 0.0f, -25.0f });
         } },
        { "add a curve point", [this] { doubleClickCurve (curveEditor().positionOf ({ 0.1f, 0.9f, 0.0f })); } },
        { "load a preset", [this] { presetBox().setSelectedId (1, juce::sendNotificationSync); PixelScan::deliverPendingMessages(); } },
        { "drag a page's column", [this] {
             // Changing the page is not an edit and must add no step, or the undo count below
             // would no longer match.
             editor->getLowerPanel().showPage (LowerPanel::Page::rhythm);
             auto& column = control<juce::Slider> ("clockColumn");
             drag (column, column.getLocalBounds().getCentre().toFloat(), { 0.0f, 30.0f });
         } },
    };

    // One entry more than there are steps: states[0] is the state before the first step and
    // states[k] the state after step k.
    std::vector<Snapshot> states { snapshot() };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.take();
        states.push_back (snapshot());
        EXPECT_NE (states.back(), states[states.size() - 2]) << "the step changed nothing";
    }

    EXPECT_EQ (processor->presetManager->getCurrentPresetName(), "Deep") << preset.getFullPathName();

    // Undoing step k leads back to states[k - 1]: with nine steps the first pass has k = 9, undoes
    // the column drag and expects states[8].
    for (auto k = (int) std::size (steps); k > 0; --k)
    {
        SCOPED_TRACE (juce::String ("undo ") + steps[k - 1].name);
        ASSERT_TRUE (history().canUndo());
        press ('z', juce::ModifierKeys::commandModifier);
        EXPECT_EQ (snapshot(), states[(size_t) k - 1]);
    }

    // As many undos as steps have emptied the history, so no gesture left a second step behind.
    EXPECT_FALSE (history().canUndo());

    for (size_t k = 1; k < states.size(); ++k)
    {
        SCOPED_TRACE (juce::String ("redo ") + steps[k - 1].name);
        ASSERT_TRUE (history().canRedo());
        // commandModifier is Cmd on macOS and Ctrl on other systems.
        press ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (snapshot(), states[k]);
    }

    EXPECT_FALSE (history().canRedo());
}

TEST_F (UndoHistory, HostAutomationMakesNoStepAndIsLeftAsItIs)
{
    openEditorAtDesignSize();
    auto& depth = *processor->parameters.getParameter (Parameters::depthParam.toString());
    auto& gain = *processor->parameters.getParameter (Parameters::gainParam.toString());

    // Automation from the message thread and from another thread, with and without the
    // gestures a host's own controls may send.
    depth.setValueNotifyingHost (0.2f);
    std::thread automation ([&gain] {
        for (int i = 0; i < 50; ++i)
        {
            gain.beginChangeGesture();
            gain.setValueNotifyingHost ((float) i / 50.0f);
            gain.endChangeGesture();
            gain.setValueNotifyingHost ((float) i / 100.0f);
        }
    });
    // Joined before the messages are delivered, so that everything the thread has posted is
    // handled before the history is checked.
    automation.join();
    PixelScan::deliverPendingMessages();
    EXPECT_FALSE (history().canUndo());

    // A window step in between automation: undoing it takes back only what the window did.
    const auto depthBefore = depth.getValue();
    dragKnob ("depthKnob");
    const auto depthAfter = depth.getValue();
    // If the drag had moved nothing, the undo checks below would pass without testing anything.
    ASSERT_NE (depthAfter, depthBefore);
    // Written after the window's step, so an undo that put back a whole saved state would also
    // reset the gain.
    gain.setValueNotifyingHost (0.77f);
    // Read back instead of compared with 0.77, since the parameter may round to its own steps.
    const auto automatedGain = gain.getValue();

    press ('z', juce::ModifierKeys::commandModifier);
    EXPECT_EQ (depth.getValue(), depthBefore);
    EXPECT_EQ (gain.getValue(), automatedGain);
    EXPECT_FALSE (history().canUndo());

    press ('y', juce::ModifierKeys::commandModifier);
    EXPECT_EQ (depth.getValue(), depthAfter);
}

TEST_F (UndoHistory, TheButtonsUndoAndRedoAndSayWhat)
{
    openEditorAtDesignSize();
    editor->getLowerPanel().showPage (LowerPanel::Page::shape);
    auto& undo = control<juce::Button> ("undoButton");
    auto& redo = control<juce::Button> ("redoButton");

    // Found inside the SHAPE page's slots.
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());

    const auto before = slider ("depthKnob").getValue();
    dragKnob ("depthKnob");
    // The buttons follow the history with a delay, so the test waits for the change before
    // checking it.
    GuiTest::dispatchUntil ([&undo] { return undo.isEnabled(); });
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_TRUE (undo.getTooltip().contains ("Depth")) << undo.getTooltip();

    undo.triggerClick();
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (slider ("depthKnob").getValue(), before);
    GuiTest::dispatchUntil ([&redo] { return redo.isEnabled(); });
    EXPECT_TRUE (redo.isEnabled());
    // The drag was the only step, so with it undone there is nothing left to undo.
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_TRUE (redo.getTooltip().contains ("Depth")) << redo.getTooltip();

    redo.triggerClick();
    PixelScan::deliverPendingMessages();
    EXPECT_NE (slider ("depthKnob").getValue(), before);
}

TEST_F (UndoHistory, TheHistoryOutlivesTheWindow)
{
    openEditorAtDesignSize();
    const auto before = parameter (Parameters::depthParam);
    dragKnob ("depthKnob");
    closeEditor();

    // A new editor on the same processor: its undo key has to reach the step made in the window
    // already closed.
    openEditorAtDesignSize();
    press ('z', juce::ModifierKeys::commandModifier);
    EXPECT_EQ (parameter (Parameters::depthParam), before);
}

TEST_F (UndoHistory, AHostStateRestoreStartsTheHistoryAfresh)
{
    // A restored state is the host's (a project or a program loaded): undo must not put
    // the window's earlier values back over it, whichever thread the host restores on.
    openEditorAtDesignSize();
    auto& depth = *processor->parameters.getParameter (Parameters::depthParam.toString());
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // The second round also shows that the emptied history takes new steps again.
    for (const auto onMessageThread : { true, false })
    {
        SCOPED_TRACE (onMessageThread ? "restored on the message thread" : "restored on another thread");
        // A gesture on the message thread counts as a step of the window, unlike the same calls
        // from the other thread in the automation test.
        depth.beginChangeGesture();
        // Jumps to the far side of the middle, so the value changes whatever the last restore
        // left.
        depth.setValueNotifyingHost (depth.getValue() < 0.5f ? 0.9f : 0.1f);
        depth.endChangeGesture();
        PixelScan::deliverPendingMessages();
        ASSERT_TRUE (history().canUndo());

        if (onMessageThread)
            processor->setStateInformation (saved.getData(), (int) saved.getSize());
        else
            std::thread ([&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); }).join();

        // A restore on another thread may reach the history only by way of a message, so the
        // messages come first.
        PixelScan::deliverPendingMessages();
        EXPECT_FALSE (history().canUndo());
        EXPECT_FALSE (history().canRedo());
    }
}
