// The RHYTHM and BLEND pages as a user meets them: where a click lands, what each
// control shows, that each moves its parameter in one gesture and resets on a
// double-click, the feel in the note value texts, and the transport hint per clock.

#include "EditorTestSupport.h"

#include "core/ProcessorTestSupport.h"
#include "editor/DesignLayout.h"
#include "editor/ValueText.h"
#include "support/PumpGain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using EditorTest::findChild;

using EditorTest::findInside;
using EditorTest::GestureCounter;

namespace
{
namespace P = Parameters;
using Page = LowerPanel::Page;

// Ties a control's component name to the page that shows it and the parameter it moves. The
// identifier is held by reference, so it must outlive the row.
struct PageControl
{
    Page page;
    const char* name;
    const juce::Identifier& parameter;
};

// The click and bubble tests walk this table, and pageControl looks names up in it, so a new
// control is covered there only once it has a row. Names have to be unique, because the lookup
// stops at the first match.
const PageControl pageControls[] {
    { Page::rhythm, "noteFeelColumn", P::noteFeelParam },
    { Page::rhythm, "offsetKnob", P::offsetParam },
    { Page::rhythm, "clockColumn", P::clockParam },
    { Page::blend, "mixKnob", P::mixParam },
    { Page::blend, "match Button", P::matchParam },
};

// A name without a row trips the debug assertion; the first row is then returned only so that the
// reference stays valid.
const PageControl& pageControl (const juce::String& name)
{
    for (const auto& row : pageControls)
        if (name == row.name)
            return row;

    jassertfalse;
    return pageControls[0];
}

Page pageOf (const juce::String& name) { return pageControl (name).page; }
const juce::Identifier& parameterOf (const juce::String& name) { return pageControl (name).parameter; }

class LowerPages : public EditorTest::Fixture
{
protected:
    // Searches the whole editor by component name, so the editor has to be open and the name has
    // to exist before the result is dereferenced.
    juce::Component& control (const char* name)
    {
        auto* found = findInside<juce::Component> (*editor, name);
        jassert (found != nullptr);
        return *found;
    }

    // The cast to a reference throws std::bad_cast if the named component is no slider, which ends
    // the test at that point. The choice columns are fetched this way too, as sliders.
    juce::Slider& pageSlider (const char* name) { return dynamic_cast<juce::Slider&> (control (name)); }

    void showPage (Page page)
    {
        // triggerClick only posts a message, so the page does not change until the pending
        // messages are delivered.
        editor->getLowerPanel().getTab (page).triggerClick();
        PixelScan::deliverPendingMessages();
    }

    // Whether the window shows the component (it is not on a desktop here).
    bool shownInWindow (juce::Component& component)
    {
        // Climbs the parents, and one hidden ancestor is enough to answer no. The walk ends only
        // at the editor, so the component must lie inside it; the editor's own visibility is not
        // looked at.
        for (auto* c = &component; c != editor.get(); c = c->getParentComponent())
            if (! c->isVisible())
                return false;

        return true;
    }

    // A control's area in the design, where the value bubble and the readouts lie.
    juce::Rectangle<int> designBounds (juce::Component& component)
    {
        auto area = component.getBounds();

        // Adds the position of each parent below the editor: a control at (10, 5) in a panel at
        // (20, 100) ends up at (30, 105). Positions leave transforms out, so the result stays in
        // design units at any window scale.
        for (auto* parent = component.getParentComponent(); parent != editor.get(); parent = parent->getParentComponent())
            area += parent->getPosition();

        return area;
    }

    // The text the readout below a knob shows.
    juce::String readoutBelow (juce::Slider& knob)
    {
        // Relies on the knob and its readout sharing a parent, and takes the first attached label
        // found there. The fallback text makes a missing readout show up in the failed comparison.
        for (auto* sibling : knob.getParentComponent()->getChildren())
            if (auto* readout = dynamic_cast<SliderAttachedLabel*> (sibling))
                return readout->getText();

        return "no readout";
    }

    // An event with the left button held, unlike GuiTest::mouseEventOn, which has no button down.
    // The press position is separate from the current one, so a drag can keep its starting point
    // while it moves.
    static juce::MouseEvent pressed (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                     bool dragged, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                 downPosition, now, clicks, dragged };
    }

    // Calls the component's own callbacks, so neither hit testing nor registered mouse listeners
    // take part. Messages are delivered afterwards because a change may reach the controls through
    // them.
    static void clickAt (juce::Component& target, juce::Point<float> spot)
    {
        target.mouseDown (pressed (target, spot, spot, false));
        target.mouseUp (pressed (target, spot, spot, false));
        PixelScan::deliverPendingMessages();
    }

    static void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to)
    {
        target.mouseDown (pressed (target, from, from, false));

        // Moves in quarters of the way, so a drag from y = 50 to y = 20 passes 42.5, 35, 27.5 and
        // 20. The press position stays at the start throughout, and the last step already lies on
        // the release point.
        for (int step = 1; step <= 4; ++step)
            target.mouseDrag (pressed (target, from + (to - from) * (float) step / 4.0f, from, true));

        target.mouseUp (pressed (target, to, from, true));
        PixelScan::deliverPendingMessages();
    }
};
} // namespace

//==============================================================================
TEST_F (LowerPages, AClickAtTheCentreOfEveryPageControlReachesIt)
{
    auto& window = openEditorAtDesignSize();

    for (const auto width : { 401, 802 })
    {
        // Multiplying before dividing keeps the design's aspect ratio in whole numbers: 802 * 854
        // / 401 is exactly 1708, while 854 / 401 on its own would be cut to 2.
        window.setSize (width, width * 854 / 401);

        for (const auto shown : { Page::rhythm, Page::blend })
        {
            showPage (shown);

            for (const auto& row : pageControls)
            {
                const auto where = juce::String (row.name) + " at width " + juce::String (width);
                auto& target = control (row.name);
                // Checked for the controls of both pages, so one that stays visible on the wrong
                // page fails here. Hidden controls are then skipped, since a click cannot reach
                // them.
                EXPECT_EQ (shownInWindow (target), row.page == shown) << where;

                if (row.page != shown)
                    continue;

                // Its own middle, and the middle of the slot it fills.
                for (auto* area : { &target, target.getParentComponent() })
                {
                    // Converts through every parent and transform between the area and the window,
                    // so the point is right at both window sizes.
                    const auto centre = window.getLocalPoint (area, area->getLocalBounds().getCentre());
                    auto* hit = window.getComponentAt (centre);
                    // A click on a child of the control counts as reaching it. If nothing was hit,
                    // isParentOf gets a null pointer and answers false.
                    EXPECT_TRUE (hit == &target || target.isParentOf (hit))
                        << where << ": the click went to " << (hit != nullptr ? hit->getName() : juce::String ("nothing"));
                }

                // Every control says what it does, in a line.
                auto* tooltip = dynamic_cast<juce::TooltipClient*> (&target);
                ASSERT_NE (tooltip, nullptr) << where;
                EXPECT_TRUE (tooltip->getTooltip().isNotEmpty()) << where;
                EXPECT_LT (tooltip->getTooltip().length(), 70) << where;
            }
        }
    }
}

//==============================================================================
TEST_F (LowerPages, EachControlShowsItsValueInItsUnit)
{
    openEditorAtDesignSize();

    struct Row
    {
        const juce::Identifier& parameter;
        float value;
        const char* shown;
    };

    // Values are in the parameter's own unit. Positive offsets carry a plus sign and zero carries
    // none.
    const Row rows[] {
        { P::offsetParam, 12.5f, "+12.5 ms" },
        { P::offsetParam, -100.0f, "-100.0 ms" },
        { P::offsetParam, 0.0f, "0.0 ms" },
        { P::mixParam, 40.0f, "40%" },
        { P::mixParam, 100.0f, "100%" },
    };

    for (const auto& row : rows)
    {
        // The parameter change reaches the knob by message, so both texts are read only after
        // delivery. The readout and the knob's own text function have to agree on the same
        // wording.
        setParameter (row.parameter, row.value);
        PixelScan::deliverPendingMessages();
        auto& knob = pageSlider (row.parameter == P::offsetParam ? "offsetKnob" : "mixKnob");
        EXPECT_EQ (readoutBelow (knob), row.shown) << row.parameter.toString();
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), row.shown);
    }

    // A column lights the row of its choice, and only that one (the choice's border is
    // the only magenta it draws); the first choice is the top row.
    showPage (Page::rhythm);
    const auto isMagenta = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() > 70; };

    // Pointers to the identifiers and name lists give both entries one tuple type and avoid
    // copying the lists.
    for (const auto& [name, parameter, names] : { std::tuple { "noteFeelColumn", &P::noteFeelParam, &P::noteFeels },
                                                  std::tuple { "clockColumn", &P::clockParam, &P::clockModes } })
    {
        auto& column = dynamic_cast<ChoiceColumn&> (control (name));

        for (int choice = 0; choice < 3; ++choice)
        {
            setParameter (*parameter, (float) choice);
            PixelScan::deliverPendingMessages();
            EXPECT_EQ (column.getTextFromValue (column.getValue()), (*names)[choice]);

            // One painting per choice is enough, as the pixels are then counted row by row.
            const auto image = PixelScan::paint (column);

            for (int row = 0; row < 3; ++row)
            {
                // The comparison works both ways: the chosen row needs more than 20 magenta
                // pixels, and the other two may have no more than 20.
                const auto lit = PixelScan::count (image, isMagenta, column.rowBounds (row));
                EXPECT_EQ (lit > 20, row == choice) << name << " row " << row << " with choice " << choice << ": " << lit;
            }
        }
    }

    // The switch shows the match's state.
    auto& match = dynamic_cast<juce::Button&> (control ("match Button"));
    // The switch has to start off, otherwise the check after the change would prove nothing.
    EXPECT_FALSE (match.getToggleState());
    setParameter (P::matchParam, 1.0f);
    PixelScan::deliverPendingMessages();
    EXPECT_TRUE (match.getToggleState());
}

//==============================================================================
TEST_F (LowerPages, ControlsMoveTheirParametersInOneGestureAndDoubleClickResets)
{
    openEditorAtDesignSize();

    // One way of operating a control, with a test of the value its parameter has afterwards.
    struct Row
    {
        const char* name;
        const juce::Identifier& parameter;
        std::function<void (juce::Component&)> operate;
        std::function<bool (float)> moved;
    };

    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
    const auto rowCentre = [] (juce::Component& c, int row) { return dynamic_cast<ChoiceColumn&> (c).rowBounds (row).getCentre().toFloat(); };

    // The rows run in order on one editor and build on each other. The clock column is clicked to
    // choice 2 before the drag takes it from there to choice 1, and the downward offset drag of 60
    // pixels first has to undo the upward one of 30. Choices are checked exactly; knobs only need
    // to pass a threshold in the right direction.
    const Row rows[] {
        { "noteFeelColumn", P::noteFeelParam, [&] (juce::Component& c) { clickAt (c, rowCentre (c, 2)); }, [] (float v) { return v == 2.0f; } },
        { "clockColumn", P::clockParam, [&] (juce::Component& c) { clickAt (c, rowCentre (c, 2)); }, [] (float v) { return v == 2.0f; } },
        { "clockColumn", P::clockParam, [&] (juce::Component& c) { drag (c, rowCentre (c, 2), rowCentre (c, 1)); }, [] (float v) { return v == 1.0f; } },
        { "offsetKnob", P::offsetParam, [&] (juce::Component& c) { drag (c, centre (c), centre (c) - juce::Point<float> (0.0f, 30.0f)); }, [] (float v) { return v > 5.0f; } },
        { "offsetKnob", P::offsetParam, [&] (juce::Component& c) { drag (c, centre (c), centre (c) + juce::Point<float> (0.0f, 60.0f)); }, [] (float v) { return v < -5.0f; } },
        { "mixKnob", P::mixParam, [&] (juce::Component& c) { drag (c, centre (c), centre (c) + juce::Point<float> (0.0f, 40.0f)); }, [] (float v) { return v < 90.0f; } },
        { "match Button", P::matchParam, [] (juce::Component& c) { dynamic_cast<juce::Button&> (c).triggerClick(); PixelScan::deliverPendingMessages(); }, [] (float v) { return v == 1.0f; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto* hostParameter = processor->parameters.getParameter (row.parameter.toString());
        GestureCounter gestures;
        // Listening starts before the page is shown, so a gesture caused by switching tabs would
        // be counted as well.
        hostParameter->addListener (&gestures);

        showPage (pageOf (row.name));
        row.operate (control (row.name));
        EXPECT_TRUE (row.moved (parameter (row.parameter))) << parameter (row.parameter);
        // The four moves of a drag still have to form one gesture: one begin at the press and one
        // end at the release.
        EXPECT_EQ (gestures.begun, 1);
        EXPECT_EQ (gestures.ended, 1);
        // The counter lives only for this pass of the loop, so it has to be removed before it goes
        // out of scope.
        hostParameter->removeListener (&gestures);
    }

    // A double-click brings each knob and column back to its parameter's default.
    for (const auto name : { "noteFeelColumn", "offsetKnob", "clockColumn", "mixKnob" })
    {
        SCOPED_TRACE (name);
        auto& knob = pageSlider (name);
        showPage (pageOf (name));
        auto* hostParameter = processor->parameters.getParameter (parameterOf (name).toString());
        // This value is normalised, from 0 to 1, not in the parameter's unit. The assertion below
        // makes sure it differs from the default, as a double-click that did nothing would pass
        // otherwise.
        hostParameter->setValueNotifyingHost (0.8f);
        PixelScan::deliverPendingMessages();
        ASSERT_NE (hostParameter->getValue(), hostParameter->getDefaultValue());

        const auto spot = knob.getLocalBounds().getCentre().toFloat();
        // No messages are delivered after this call, so the reset has to reach the parameter
        // before the callback returns.
        knob.mouseDoubleClick (pressed (knob, spot, spot, false, 2));
        EXPECT_FLOAT_EQ (hostParameter->getValue(), hostParameter->getDefaultValue());
    }
}

//==============================================================================
TEST_F (LowerPages, TheBubbleSitsOverItsOwnControlAndOffItsReadout)
{
    openEditorAtDesignSize();
    auto* bubble = findChild<ValueBubble> (*editor);
    ASSERT_NE (bubble, nullptr);

    for (const auto& row : pageControls)
    {
        auto* slider = dynamic_cast<juce::Slider*> (&control (row.name));

        // The match switch is a button, so the cast gives null and its row is passed over.
        if (slider == nullptr)
            continue;

        showPage (row.page);
        const auto spot = slider->getLocalBounds().getCentre().toFloat();
        // The event goes straight to the bubble with the slider as its event component. The
        // slider's own drag handling does not run, so its value stays put while the bubble shows
        // it.
        bubble->mouseDrag (GuiTest::mouseEventOn (*slider, spot, 1));

        ASSERT_TRUE (bubble->isVisible()) << row.name;
        EXPECT_EQ (bubble->getShownSlider(), slider);
        EXPECT_EQ (bubble->getText(), slider->getTextFromValue (slider->getValue()));
        EXPECT_TRUE (designBounds (*slider).contains (bubble->getBounds()))
            << row.name << ": " << bubble->getBounds().toString() << " outside " << designBounds (*slider).toString();

        // Everything that shares the slider's parent is checked, the readout among them.
        for (auto* sibling : slider->getParentComponent()->getChildren())
            if (sibling != slider)
            {
                EXPECT_FALSE (designBounds (*sibling).intersects (bubble->getBounds())) << row.name << " covers its readout";
            }

        // Ends the bubble's stay on this control before the next row puts it over another one.
        bubble->mouseExit (GuiTest::mouseEventOn (*slider, spot, 0));
    }
}

//==============================================================================
TEST_F (LowerPages, TheNoteValueBoxAndTheSyncRateShowTheFeel)
{
    openEditorAtDesignSize();
    auto& syncRate = slider ("syncRateKnob");

    // The editor holds several attached labels, so the right one is recognised by being visible at
    // the layout's rate position. If there is none, the text "none" matches no row and the wait
    // below runs on to its limit.
    auto rateReadout = [&] {
        for (auto* readout : EditorTest::findChildren<SliderAttachedLabel> (*editor))
            if (readout->isVisible() && readout->getBounds() == Layout::rateValue)
                return readout->getText();
        return juce::String ("none");
    };

    struct Row
    {
        float noteValue, feel;
        const char* shown;
    };

    // The note value is an index (2 is 1/8, 3 is 1/4, 6 is 2 bars), and the feel adds nothing, D
    // or T. The last row leaves the feel at 0, which the final check of this test depends on.
    const Row rows[] {
        { 3.0f, 0.0f, "1/4" },
        { 3.0f, 1.0f, "1/4 D" },
        { 3.0f, 2.0f, "1/4 T" },
        { 2.0f, 1.0f, "1/8 D" },
        { 6.0f, 2.0f, "2 bars T" },
        { 6.0f, 0.0f, "2 bars" },
    };

    for (const auto& row : rows)
    {
        // The feel may come from the host's thread.
        std::thread host ([&] {
            setParameter (P::timeParamSync, row.noteValue);
            setParameter (P::noteFeelParam, row.feel);
        });
        // After the join both parameters are set, but the displays may still be waiting for
        // messages. The wait needs both texts to match, and the expectations after it tell which
        // one did not.
        host.join();
        GuiTest::dispatchUntil ([&] { return noteValueBox().getText() == row.shown && rateReadout() == row.shown; });

        EXPECT_EQ (noteValueBox().getText(), juce::String (row.shown));
        EXPECT_EQ (rateReadout(), juce::String (row.shown));
        EXPECT_EQ (syncRate.getTextFromValue (syncRate.getValue()), juce::String (row.shown));
    }

    // What the readout shows reads back as the note value; the feel keeps its own control.
    EXPECT_EQ (syncRate.getValueFromText ("1/8 T"), 2.0);
    // The suffix is accepted and dropped: "2 bars D" gives index 6, the same as "2 bars".
    EXPECT_EQ (syncRate.getValueFromText ("2 bars D"), 6.0);
    EXPECT_EQ (parameter (P::noteFeelParam), 0.0f);
}

//==============================================================================
TEST_F (LowerPages, TheTransportHintFollowsTheClockAndTheFreeClockPumpsWithoutATransport)
{
    using Clock = P::ClockMode;

    struct Row
    {
        TransportHint::State state;
        const char* expected; // a part of the hint, or "" for none
    };

    const Row rows[] {
        { { true, false, false, Clock::song }, "set the clock to Free" },
        { { true, false, false, Clock::restart }, "no host tempo" },
        { { true, false, false, Clock::free }, "" },
        { { true, true, false, Clock::song }, "stopped" },
        { { true, true, false, Clock::restart }, "stopped" },
        { { true, true, false, Clock::free }, "" },
        { { true, true, true, Clock::restart }, "" },
        { { false, false, false, Clock::song }, "" },
    };

    for (const auto& row : rows)
    {
        const auto text = TransportHint::textFor (row.state);
        SCOPED_TRACE ("clock " + juce::String ((int) row.state.clock) + ", transport " + juce::String ((int) row.state.hostGaveTransport)
                      + ", playing " + juce::String ((int) row.state.hostPlaying));

        if (juce::String (row.expected).isEmpty())
            EXPECT_EQ (text, "");
        else
            EXPECT_TRUE (text.contains (row.expected)) << text;
    }

    // The Standalone: no play head at all. The hint follows the clock parameter, and
    // the display's gains move with the Free clock.
    processor->prepareToPlay (48000.0, 512);
    openEditorAtDesignSize();
    auto* hint = findChild<TransportHint> (*editor);
    ASSERT_NE (hint, nullptr);

    auto buffer = testsupport::makeSine (2, 512, 48000.0);
    juce::MidiBuffer midi;
    const auto& history = processor->pumper.history;

    // The lowest gain of the last second the display holds.
    auto playOneSecond = [&] {
        for (int block = 0; block < 48000 / 512; ++block)
            processor->processBlock (buffer, midi);

        hint->refresh();
        const auto gains = pumpgain::lastGains (history, 48000);
        return juce::jmin (1.0f, *std::min_element (gains.begin(), gains.end()));
    };

    EXPECT_GT (playOneSecond(), 0.999f);
    EXPECT_TRUE (hint->getText().contains ("no host tempo"));

    setParameter (P::clockParam, (float) Clock::free);
    playOneSecond();
    EXPECT_LT (playOneSecond(), 0.8f);
    EXPECT_EQ (hint->getText(), "");

    setParameter (P::clockParam, (float) Clock::restart);
    playOneSecond();
    EXPECT_GT (playOneSecond(), 0.999f);
    EXPECT_TRUE (hint->getText().contains ("no host tempo"));
}
