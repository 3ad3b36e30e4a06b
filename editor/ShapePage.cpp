/*
 * Implements three mouse-driven controls: a column of rows with one selected, a button that shows
 * a curve, and an undo or redo button. They paint themselves from their current state with the
 * shared PageLook helpers, so a change of state is followed by a repaint. In the column a click is
 * turned into a row index and passed to setSelected, which is where the selection changes and the
 * listener is told.
 */
#include "editor/ShapePage.h"

#include "editor/BackgroundArt.h"
#include "editor/CurveEditor.h"
#include "editor/PageControls.h"

namespace
{
constexpr float faceCorner = 4.0f;
constexpr float disabledAlpha = 0.35f;
} // namespace

OptionColumn::OptionColumn (const juce::String& name, const juce::StringArray& rowNames)
    : juce::Component (name), names (rowNames)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void OptionColumn::setSelected (int index, juce::NotificationType notification)
{
    // Out-of-range indices are clamped: with 4 rows, -1 becomes 0 and 9 becomes 3. The inner limit
    // keeps the upper bound at 0 when there are no rows.
    index = juce::jlimit (0, juce::jmax (0, names.size() - 1), index);

    // Choosing the current row again neither repaints nor calls onChange, which also ends the loop
    // if a handler sets the same row back.
    if (index == selected)
        return;

    // Stored before the callback so that a handler asking for the selection sees the new one.
    selected = index;
    repaint();

    // Every notification type other than dontSendNotification calls the handler directly, before
    // this method returns.
    if (notification != juce::dontSendNotification && onChange != nullptr)
        onChange (selected);
}

juce::Rectangle<int> OptionColumn::rowBounds (int index) const
{
    return PageLook::rowBounds (getLocalBounds(), index, names.size());
}

void OptionColumn::paint (juce::Graphics& g)
{
    for (int index = 0; index < names.size(); ++index)
    {
        const auto row = rowBounds (index).toFloat();
        const auto lit = index == selected;
        // The hover is worked out from the mouse position at paint time and not stored, which is
        // why mouse moves and exits must repaint. The selected row shows no hover.
        const auto hovered = ! lit && isMouseOver() && row.contains (getMouseXYRelative().toFloat());
        PageLook::paintRow (g, row, names[index], lit, hovered);
    }
}

void OptionColumn::mouseDown (const juce::MouseEvent& e)
{
    const auto pitch = (float) getHeight() / (float) juce::jmax (1, names.size());
    // With 4 rows in a height of 100 the pitch is 25, so a click at 60 picks row 2; one at 100
    // gives 4, which setSelected clamps to 3. This even split has to agree with the rows that
    // rowBounds paints.
    setSelected ((int) (e.position.y / pitch), juce::sendNotification);
}

void OptionColumn::mouseMove (const juce::MouseEvent&)
{
    repaint();
}

void OptionColumn::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

//==============================================================================
ShapeMenuButton::ShapeMenuButton (const juce::String& name)
    : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ShapeMenuButton::setCurve (const PumpCurve& newCurve)
{
    if (newCurve != curve)
    {
        curve = newCurve;
        repaint();
    }
}

void ShapeMenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto face = getLocalBounds().toFloat().reduced (1.0f);
    PageLook::paintRowFace (g, face, down, highlighted);

    // The curve in the upper part, a menu's arrow under it.
    auto inside = face.reduced (5.0f, 5.0f);
    // Taken off before the curve is traced so the two cannot overlap: a button 40 high leaves 28
    // inside, 7 for the arrow and 19 for the curve after its margin.
    const auto arrowArea = inside.removeFromBottom (7.0f);
    g.setColour (highlighted || down ? ArtPalette::hotMagenta : ArtPalette::magenta.brighter (0.3f));
    g.strokePath (CurveEditor::tracePath (curve, inside.reduced (0.0f, 1.0f)),
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path arrow;
    const auto centre = arrowArea.getCentre();
    arrow.addTriangle (centre.x - 4.0f, centre.y - 1.5f, centre.x + 4.0f, centre.y - 1.5f, centre.x, centre.y + 2.5f);
    g.setColour (highlighted ? ArtPalette::lavender : ArtPalette::dimText);
    g.fillPath (arrow);
}

//==============================================================================
HistoryButton::HistoryButton (const juce::String& name, Direction directionToShow)
    : juce::Button (name), direction (directionToShow)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HistoryButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    const auto face = getLocalBounds().toFloat().reduced (1.0f);
    g.saveState();

    if (! enabled)
        g.setOpacity (disabledAlpha);

    // A disabled button shows neither the pressed nor the hovered face.
    PageLook::paintRowFace (g, face, down && enabled, highlighted && enabled);

    // A hook bending back (undo) or forward (redo), drawn for undo and mirrored for redo.
    const auto size = juce::jmin (face.getWidth(), face.getHeight()) * 0.5f;
    const auto box = juce::Rectangle<float> (size, size).withCentre (face.getCentre());
    juce::Path hook;
    // The line starts at a quarter of the box, inside the arrow head that reaches to 0.35, so no
    // gap shows where they meet.
    hook.startNewSubPath (box.getX() + size * 0.25f, box.getY() + size * 0.3f);
    hook.lineTo (box.getX() + size * 0.6f, box.getY() + size * 0.3f);
    hook.quadraticTo (box.getRight(), box.getY() + size * 0.3f, box.getRight(), box.getY() + size * 0.62f);
    hook.quadraticTo (box.getRight(), box.getBottom(), box.getX() + size * 0.6f, box.getBottom());
    hook.lineTo (box.getX() + size * 0.35f, box.getBottom());

    juce::Path head;
    head.addTriangle (box.getX(), box.getY() + size * 0.3f,
                      box.getX() + size * 0.35f, box.getY(),
                      box.getX() + size * 0.35f, box.getY() + size * 0.6f);

    if (direction == Direction::redo)
    {
        // Flips about the box's own centre so the sign stays in place: in a box from 10 to 20, the
        // tip at 10 moves to 20. Hook and head need the same transform to stay joined.
        const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f, box.getCentreX(), 0.0f);
        hook.applyTransform (mirror);
        head.applyTransform (mirror);
    }

    const auto colour = highlighted && enabled ? ArtPalette::white : ArtPalette::lavender;
    g.setColour (colour);
    g.strokePath (hook, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (head);
    g.restoreState();
}
