#pragma once

#include "dsp/PumpCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// Draws the drawn pump curve over the gain display and edits it with the mouse:
// - drag a point to move it (the end points move up and down together, since a cycle
//   runs into the next);
// - double-click a point to remove it, or anywhere else to add one there;
// - drag anywhere on a segment up or down to bend it.
// With a snap grid set, the points land on the nearest line of a grid of that many
// parts of the cycle. The curve runs from time 0 on the left to 1 on the right, with
// gains on the display's own scale, so the live gain behind it reads against it.
//
// Edits go out as they happen through onCurveChanged, and once the gesture is over
// (the mouse released, the double-click done) through onEditFinished with the curve
// before it, so that the whole gesture makes one undo step.
class CurveEditor : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    CurveEditor();

    // Shows a curve that changed elsewhere (undo, a preset, the host). A gesture under
    // way ends without reporting.
    void setCurve (const PumpCurve& curve);
    const PumpCurve& getCurve() const noexcept { return curve; }

    // Divisions of the cycle the points snap to (PumpCurve::coarsestGrid to finestGrid),
    // or 0 for none.
    void setSnapDivision (int division);
    int getSnapDivision() const noexcept { return snapDivision; }

    std::function<void (const PumpCurve&)> onCurveChanged;
    std::function<void (const PumpCurve& before, const juce::String& description)> onEditFinished;

    // Where a point of the curve lies in the component, and back.
    juce::Point<float> positionOf (const PumpCurve::Point& point) const noexcept;
    float timeAt (float x) const noexcept;
    float gainAt (float y) const noexcept;

    // The outline of the curve's points `first` to `last` (-1: the last), time 0 to 1
    // across the area and gains on the display's scale down it.
    static juce::Path tracePath (const PumpCurve& source, juce::Rectangle<float> area, int first = 0, int last = -1);

    // Within this distance of a point, the mouse takes the point.
    static constexpr float grabRadius = 6.0f;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    // What a press took hold of: a point, or the segment starting at a point.
    struct Grab
    {
        enum class Kind { point, segment } kind;
        int index;
        float tensionAtStart = 0.0f;
    };

    std::optional<int> pointAt (juce::Point<float> position) const;
    // The segment of nonzero length under x: the index of its first point.
    int segmentAt (float x) const;
    float snapped (float time) const;

    // Replaces the curve by these points when they make one; false (and nothing
    // changed) when they do not.
    bool apply (const std::vector<PumpCurve::Point>& points);
    std::vector<PumpCurve::Point> pointsOf (const PumpCurve& source) const;

    void movePoint (int index, juce::Point<float> position);
    void bendSegment (int index, float tensionAtStart, float dragDistance);
    void finishGesture (const juce::String& description);
    void updateHover (juce::Point<float> position);

    PumpCurve curve;
    PumpCurve curveAtGestureStart;
    std::optional<Grab> grab;
    juce::String gestureDescription;
    std::optional<int> hoveredPoint;
    int snapDivision = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
