#include "editor/CurveEditor.h"

#include "editor/BackgroundArt.h"
#include "editor/GainScale.h"

namespace
{
// The ends of the cycle sit this far in from the sides, so their points show whole.
constexpr float sideInset = 4.0f;
constexpr float lineThickness = 2.5f;
constexpr float pointRadius = 2.5f;
constexpr float activePointRadius = 3.5f;
// The live gain and audio behind the curve are dimmed this much, so the curve reads first.
constexpr float backdropAlpha = 0.62f;
// A drag of half the height bends a segment from straight to its fullest.
constexpr float bendPerHeight = 2.0f;
} // namespace

CurveEditor::CurveEditor()
{
    setName ("curveEditor");
    setTooltip ("Drag points or bend lines; double-click adds or removes");
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void CurveEditor::setCurve (const PumpCurve& newCurve)
{
    if (newCurve == curve)
        return;

    curve = newCurve;
    curveAtGestureStart = curve;
    grab.reset();
    hoveredPoint.reset();
    repaint();
}

void CurveEditor::setSnapDivision (int division)
{
    snapDivision = division > 0 ? juce::jlimit (PumpCurve::coarsestGrid, PumpCurve::finestGrid, division) : 0;
    repaint();
}

juce::Point<float> CurveEditor::positionOf (const PumpCurve::Point& point) const noexcept
{
    const auto width = (float) getWidth() - 2.0f * sideInset;
    return { sideInset + point.time * width, GainScale::depthOf (point.gain) * (float) getHeight() };
}

float CurveEditor::timeAt (float x) const noexcept
{
    const auto width = juce::jmax (1.0f, (float) getWidth() - 2.0f * sideInset);
    return juce::jlimit (0.0f, 1.0f, (x - sideInset) / width);
}

float CurveEditor::gainAt (float y) const noexcept
{
    // The inverse of GainScale::depthOf, whose bottom lies at 0.99 of the height.
    const auto bottom = GainScale::depthOf (0.0f) * (float) juce::jmax (1, getHeight());
    return juce::jlimit (0.0f, 1.0f, 1.0f - y / bottom);
}

float CurveEditor::snapped (float time) const
{
    return snapDivision > 0 ? PumpCurve::snapToGrid (time, snapDivision) : time;
}

std::optional<int> CurveEditor::pointAt (juce::Point<float> position) const
{
    std::optional<int> nearest;
    auto nearestDistance = grabRadius;

    for (int index = 0; index < curve.size(); ++index)
    {
        if (const auto distance = positionOf (curve[index]).getDistanceFrom (position); distance <= nearestDistance)
        {
            nearest = index;
            nearestDistance = distance;
        }
    }

    return nearest;
}

int CurveEditor::segmentAt (float x) const
{
    const auto time = timeAt (x);

    for (int index = curve.size() - 2; index > 0; --index)
        if (curve[index].time <= time && curve[index + 1].time > curve[index].time)
            return index;

    // Before every other segment: the first one of nonzero length.
    for (int index = 0; index < curve.size() - 1; ++index)
        if (curve[index + 1].time > curve[index].time)
            return index;

    return 0;
}

std::vector<PumpCurve::Point> CurveEditor::pointsOf (const PumpCurve& source) const
{
    return { source.begin(), source.end() };
}

bool CurveEditor::apply (const std::vector<PumpCurve::Point>& points)
{
    const auto changed = PumpCurve::fromPoints (points.data(), (int) points.size());

    if (! changed.has_value())
        return false;

    if (*changed != curve)
    {
        curve = *changed;
        repaint();

        // A copy: whoever hears of the change may show another curve meanwhile.
        if (onCurveChanged != nullptr)
            onCurveChanged (PumpCurve (curve));
    }

    return true;
}

void CurveEditor::movePoint (int index, juce::Point<float> position)
{
    auto points = pointsOf (curve);
    const auto last = (int) points.size() - 1;
    const auto gain = gainAt (position.y);

    if (index == 0 || index == last)
    {
        points.front().gain = gain;
        points.back().gain = gain;
        apply (points);
        return;
    }

    auto& point = points[(size_t) index];
    point.gain = gain;
    point.time = juce::jlimit (points[(size_t) index - 1].time, points[(size_t) index + 1].time, snapped (timeAt (position.x)));

    // Onto a neighbour that already shares its time with another point: only the gain moves.
    if (! apply (points))
    {
        point.time = curve[index].time;
        apply (points);
    }
}

void CurveEditor::bendSegment (int index, float tensionAtStart, float dragDistance)
{
    const auto rise = curve[index + 1].gain - curve[index].gain;

    // A flat segment has nothing to bend.
    if (std::abs (rise) < 1.0e-4f)
        return;

    // Up bows the segment up, whichever way it runs: a rising segment rises sooner, a
    // falling one falls later.
    const auto upward = -dragDistance / juce::jmax (1.0f, (float) getHeight()) * bendPerHeight;
    auto points = pointsOf (curve);
    points[(size_t) index].tension = juce::jlimit (-PumpCurve::largestTension, PumpCurve::largestTension,
                                                   tensionAtStart + (rise > 0.0f ? upward : -upward));
    apply (points);
}

void CurveEditor::finishGesture (const juce::String& description)
{
    grab.reset();

    if (curve != curveAtGestureStart && onEditFinished != nullptr)
        onEditFinished (curveAtGestureStart, description);

    curveAtGestureStart = curve;
    repaint();
}

void CurveEditor::updateHover (juce::Point<float> position)
{
    const auto point = pointAt (position);
    // Not the dragging hand: on X11 the framework makes that cursor from a GIF, and its
    // GIF reader indexes outside its table while doing so (seen under the sanitizers).
    setMouseCursor (point.has_value() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::UpDownResizeCursor);

    if (point != hoveredPoint)
    {
        hoveredPoint = point;
        repaint();
    }
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    hoveredPoint.reset();
    repaint();
}

void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    curveAtGestureStart = curve;

    if (const auto point = pointAt (e.position))
    {
        const auto end = *point == 0 || *point == curve.size() - 1;
        grab = Grab { Grab::Kind::point, *point };
        gestureDescription = end ? "Curve: move the ends" : "Curve: move point";
    }
    else
    {
        const auto segment = segmentAt (e.position.x);
        grab = Grab { Grab::Kind::segment, segment, curve[segment].tension };
        gestureDescription = "Curve: bend segment";
    }

    repaint();
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! grab.has_value())
        return;

    if (grab->kind == Grab::Kind::point)
        movePoint (grab->index, e.position);
    else
        bendSegment (grab->index, grab->tensionAtStart, (float) e.getDistanceFromDragStartY());
}

void CurveEditor::mouseUp (const juce::MouseEvent& e)
{
    if (grab.has_value())
        finishGesture (gestureDescription);

    updateHover (e.position);
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    grab.reset();
    auto points = pointsOf (curve);

    if (const auto point = pointAt (e.position))
    {
        // The ends stay: a curve always spans the whole cycle.
        if (*point == 0 || *point == curve.size() - 1)
            return;

        points.erase (points.begin() + *point);
        apply (points);
        finishGesture ("Curve: remove point");
        return;
    }

    if (curve.size() >= PumpCurve::maximumPoints)
        return;

    const auto time = snapped (timeAt (e.position.x));
    auto after = std::upper_bound (points.begin() + 1, points.end() - 1, time,
                                   [] (float value, const PumpCurve::Point& p) { return value < p.time; });
    // The new point carries on the bend of the segment it splits.
    const auto tension = std::prev (after)->tension;
    points.insert (after, { time, gainAt (e.position.y), tension });

    if (apply (points))
        finishGesture ("Curve: add point");
}

juce::Path CurveEditor::tracePath (const PumpCurve& source, juce::Rectangle<float> area, int first, int last)
{
    last = last < 0 ? source.size() - 1 : juce::jmin (last, source.size() - 1);

    auto place = [area] (float time, float gain) {
        return juce::Point<float> (area.getX() + time * area.getWidth(), area.getY() + GainScale::depthOf (gain) * area.getHeight());
    };

    juce::Path path;
    path.startNewSubPath (place (source[first].time, source[first].gain));

    for (int index = first; index < last; ++index)
    {
        const auto& from = source[index];
        const auto& to = source[index + 1];
        // A straight segment (or a step) is one line; a bent one a line per unit of width.
        const auto steps = from.tension == 0.0f ? 1 : juce::jmax (2, juce::roundToInt ((to.time - from.time) * area.getWidth()));

        for (int step = 1; step <= steps; ++step)
        {
            const auto x = (float) step / (float) steps;
            path.lineTo (place (from.time + (to.time - from.time) * x, from.gain + (to.gain - from.gain) * PumpCurve::bend (x, from.tension)));
        }
    }

    return path;
}

void CurveEditor::paint (juce::Graphics& g)
{
    g.setColour (ArtPalette::groove.withAlpha (backdropAlpha));
    g.fillRect (getLocalBounds());

    if (snapDivision > 0)
    {
        for (int line = 0; line <= snapDivision; ++line)
        {
            // Quarters of the cycle stand out from the finer lines.
            const auto quarter = (line * 4) % snapDivision == 0;
            g.setColour (ArtPalette::lavender.withAlpha (quarter ? 0.22f : 0.1f));
            const auto x = positionOf ({ (float) line / (float) snapDivision, 1.0f, 0.0f }).x;
            g.drawVerticalLine (juce::roundToInt (x), 0.0f, (float) getHeight());
        }
    }

    const auto area = getLocalBounds().toFloat().reduced (sideInset, 0.0f);
    const auto line = tracePath (curve, area);
    juce::Path bent;

    if (grab.has_value() && grab->kind == Grab::Kind::segment)
        bent = tracePath (curve, area, grab->index, grab->index + 1);

    const juce::PathStrokeType stroke (lineThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (ArtPalette::hotMagenta);
    g.strokePath (line, stroke);

    if (! bent.isEmpty())
    {
        g.setColour (ArtPalette::white);
        g.strokePath (bent, stroke);
    }

    for (int index = 0; index < curve.size(); ++index)
    {
        const auto active = (grab.has_value() && grab->kind == Grab::Kind::point && grab->index == index)
                            || (! grab.has_value() && hoveredPoint == index);
        const auto radius = active ? activePointRadius : pointRadius;
        const auto centre = positionOf (curve[index]);
        const auto dot = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

        g.setColour (active ? ArtPalette::white : ArtPalette::lavender);
        g.fillEllipse (dot);
        g.setColour (ArtPalette::magenta);
        g.drawEllipse (dot, 1.0f);
    }
}
