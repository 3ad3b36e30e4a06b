/*
 * Drives the real editor window and its processor together: a test changes a parameter, curve,
 * menu choice or mouse position on one side and reads the result on the other. The fixture opens
 * and closes the editor, and the processor outlives it, which lets a test reopen the window and
 * look for kept settings. Changes that reach the editor by message need the pending messages
 * delivered before the check.
 */
#include "EditorTestSupport.h"

#include "dsp/ShapePresets.h"

#include <gtest/gtest.h>

// The SHAPE page and the curve editor it opens: what shows when, what the shape menu
// offers, where the snap grid goes, and that the editor always shows the state's curve.

using EditorTest::findInside;

namespace
{
// Adds shape-page shortcuts to the common editor fixture. They need an open editor, since each one
// dereferences it.
class ShapePage : public EditorTest::Fixture
{
protected:
    // Looks the component up on each call, so it still finds the right one after the editor has
    // been closed and opened again.
    CurveEditor& curveEditor() { return *EditorTest::findChild<CurveEditor> (*editor); }

    void setShape (Parameters::PumpShape shape)
    {
        setParameter (Parameters::shapeParam, (float) shape);
        PixelScan::deliverPendingMessages();
    }

    // What a click at a design point of the window reaches.
    juce::String componentAt (juce::Point<int> design)
    {
        // Scale first, then shift: at a scale of 2, design point (10, 20) becomes (20, 40), to
        // which the content area's origin is added.
        const auto inWindow = (design.toFloat() * editor->getContentScale()).roundToInt() + editor->getContentArea().getPosition();
        auto* hit = editor->getComponentAt (inWindow);
        return hit == nullptr ? juce::String ("nothing") : hit->getName();
    }
};
} // namespace

TEST_F (ShapePage, TheDisplayBecomesTheCurveEditorWhileTheShapeIsDrawnAtEveryScale)
{
    openEditorAtDesignSize();
    const auto displayCentre = Layout::display.getCentre();

    for (const auto width : { 361, 401, 802 })
    {
        SCOPED_TRACE (width);
        // Multiplying before dividing keeps the proportions in whole numbers: 361 * 854 / 401
        // gives 768, while 854 / 401 on its own would be cut to 2.
        editor->setSize (width, width * 854 / 401);

        // The previous round left the shape drawn, so each width also tests the way back to
        // classic.
        setShape (Parameters::PumpShape::classic);
        EXPECT_FALSE (curveEditor().isVisible());
        EXPECT_NE (componentAt (displayCentre), "curveEditor");

        setShape (Parameters::PumpShape::drawn);
        EXPECT_TRUE (curveEditor().isVisible());
        EXPECT_EQ (componentAt (displayCentre), "curveEditor");
        // The bounds are the same at all three widths, so they are in design coordinates and the
        // scaling happens further up.
        EXPECT_EQ (curveEditor().getBounds(), Layout::display);
    }
}

TEST_F (ShapePage, ThePageShowsItsControlsEachWithATooltip)
{
    openEditorAtDesignSize();
    editor->getLowerPanel().showPage (LowerPanel::Page::shape);

    for (const auto* name : { "shapeColumn", "shapeMenuButton", "snapColumn", "undoButton", "redoButton" })
    {
        SCOPED_TRACE (name);
        auto* control = findInside<juce::Component> (editor->getLowerPanel(), name);
        ASSERT_NE (control, nullptr);
        // isVisible reports only a component's own flag, so each parent up to the editor is
        // checked as well.
        for (auto* shown = control; shown != editor.get(); shown = shown->getParentComponent())
            EXPECT_TRUE (shown->isVisible()) << shown->getName();

        EXPECT_FALSE (control->getBounds().isEmpty());

        auto* tip = dynamic_cast<juce::TooltipClient*> (control);
        ASSERT_NE (tip, nullptr);
        EXPECT_TRUE (tip->getTooltip().isNotEmpty());
    }

    editor->getLowerPanel().showPage (LowerPanel::Page::rhythm);
    // The slot is checked, not the column in it, because a child's own flag can stay set while its
    // parent is hidden.
    EXPECT_FALSE (findInside<juce::Component> (editor->getLowerPanel(), "snapColumn slot")->isVisible());
}

TEST_F (ShapePage, TheShapeMenuOffersTheClassicShapeAsSetAndEveryPresetShapeAsOneStep)
{
    openEditorAtDesignSize();

    auto menu = editor->createShapeMenu();
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        if (item.getItem().itemID != 0)
            items.add (item.getItem().text);

    ASSERT_EQ (items.size(), 1 + (int) ShapePresets::all().size());

    for (size_t index = 0; index < ShapePresets::all().size(); ++index)
        EXPECT_EQ (items[1 + (int) index], ShapePresets::all()[index].name);

    // The classic shape as its parameters set it now, and the shape switched to Drawn.
    setParameter (Parameters::attackBiasParam, 1.3f);
    setParameter (Parameters::releaseAngleEndParam, 0.6f);
    const auto curveBefore = processor->getDrawnCurve();
    editor->pickShape (BrevantAudioProcessorEditor::classicShapeItem);
    PixelScan::deliverPendingMessages();

    // The expected curve uses the values read back from the parameters, so any rounding they apply
    // is the same on both sides. The check after it rules out a curve built from fixed values
    // instead.
    EXPECT_EQ (processor->getDrawnCurve(),
               ShapePresets::fromClassic (parameter (Parameters::attackBiasParam), parameter (Parameters::releaseBiasParam),
                                          parameter (Parameters::attackAngleStartParam), parameter (Parameters::attackAngleEndParam),
                                          parameter (Parameters::releaseAngleStartParam), parameter (Parameters::releaseAngleEndParam)));
    EXPECT_NE (processor->getDrawnCurve(), ShapePresets::fromClassic (0.5f, 0.5f, 0.1f, 1.0f, 0.1f, 1.0f));
    EXPECT_EQ (parameter (Parameters::shapeParam), 1.0f);
    EXPECT_EQ (curveEditor().getCurve(), processor->getDrawnCurve());

    // Curve and shape come back together.
    processor->editHistory->undo();
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (processor->getDrawnCurve(), curveBefore);
    EXPECT_EQ (parameter (Parameters::shapeParam), 0.0f);
    // One undo brought back both curve and shape and left nothing more to undo, so the pick was a
    // single step.
    EXPECT_FALSE (processor->editHistory->canUndo());

    // Item ids follow the order of ShapePresets::all(), so an offset of 10 picks the entry at
    // index 10.
    editor->pickShape (BrevantAudioProcessorEditor::firstPresetShapeItem + 10);
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (processor->getDrawnCurve(), ShapePresets::all()[10].curve);
    EXPECT_EQ (processor->editHistory->getUndoDescription(), juce::String ("Shape: ") + ShapePresets::all()[10].name);
}

TEST_F (ShapePage, TheSnapGridGoesToTheEditorAndStaysForTheNextWindow)
{
    openEditorAtDesignSize();
    auto& snap = *findInside<OptionColumn> (editor->getLowerPanel(), "snapColumn");
    EXPECT_EQ (curveEditor().getSnapDivision(), 0);

    const auto row = snap.rowBounds (3).getCentre().toFloat(); // "1/16"
    snap.mouseDown (GuiTest::mouseEventOn (snap, row, 1));
    EXPECT_EQ (curveEditor().getSnapDivision(), 16);

    closeEditor();
    openEditorAtDesignSize();
    EXPECT_EQ (curveEditor().getSnapDivision(), 16);
    // The column is looked up again because snap referred to one that went with the first window.
    EXPECT_EQ (findInside<OptionColumn> (editor->getLowerPanel(), "snapColumn")->getSelected(), 3);
}

TEST_F (ShapePage, TheEditorShowsTheStatesCurveHoweverItChanged)
{
    openEditorAtDesignSize();
    setShape (Parameters::PumpShape::drawn);
    const auto stutter = ShapePresets::named ("Stutter");

    // Set on the message thread, restored with a state from another thread, loaded with a preset.
    processor->setDrawnCurve (stutter);
    // No messages are delivered before this check, so a change made on the message thread has to
    // reach the editor at once.
    EXPECT_EQ (curveEditor().getCurve(), stutter);

    juce::MemoryBlock state;
    processor->setDrawnCurve (ShapePresets::named ("Sine"));
    processor->getStateInformation (state);
    // Moves away from the saved Sine curve, so that restoring the state makes a visible
    // difference.
    processor->setDrawnCurve (stutter);
    std::thread host ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
    // This blocks the message thread, so setStateInformation has to finish without waiting for it.
    // The editor can follow only once messages are dispatched below.
    host.join();
    GuiTest::dispatchUntil ([this] { return curveEditor().getCurve() == ShapePresets::named ("Sine"); });
    EXPECT_EQ (curveEditor().getCurve(), ShapePresets::named ("Sine"));

    const auto file = EditorTest::writePreset ("Plain.preset", 0.4f);
    processor->presetManager->loadPresetFile (file);
    PixelScan::deliverPendingMessages();
    // Sine was showing before, so loading this preset replaces the curve with the default and does
    // not keep the old one.
    EXPECT_EQ (curveEditor().getCurve(), PumpCurve::defaultCurve());
}

TEST_F (ShapePage, TheClassicShapesControlsDimWhileTheDrawnShapePlays)
{
    openEditorAtDesignSize();
    const char* classicControls[] { "attackBiasKnob", "releaseBiasKnob" };

    // Classic comes second, to show that the dimming is also taken back.
    for (const auto shape : { Parameters::PumpShape::drawn, Parameters::PumpShape::classic })
    {
        setShape (shape);

        for (const auto* name : classicControls)
        {
            auto* control = findInside<juce::Slider> (*editor, name);
            ASSERT_NE (control, nullptr) << name;
            EXPECT_EQ (control->getAlpha() < 1.0f, shape == Parameters::PumpShape::drawn) << name;
            EXPECT_TRUE (control->isEnabled()) << name << ": dimmed, still set for later";
        }
    }
}
