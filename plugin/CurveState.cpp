#include "plugin/CurveState.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace CurveState {
namespace {
// A stored number as a finite float, read strictly: the framework's own reader
// takes "0.5abc" as 0.5 and overflows on a long exponent.
std::optional<float> numberOf(const juce::var &value) {
  double number = 0.0;

  if (value.isInt() || value.isInt64() || value.isDouble()) {
    number = (double)value;
  } else if (value.isString()) {
    const auto text = value.toString().trim().toStdString();

    if (const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), number);
        error != std::errc() || end != text.data() + text.size() ||
        text.empty())
      return std::nullopt;
  } else {
    return std::nullopt;
  }

  if (!std::isfinite(number) || std::abs(number) > 1.0e6)
    return std::nullopt;

  return (float)number;
}
} // namespace

juce::ValueTree toTree(const PumpCurve &curve) {
  juce::ValueTree tree(curveType);

  for (const auto &point : curve)
    tree.appendChild(
        juce::ValueTree(pointType, {{timeProperty, point.time},
                                    {gainProperty, point.gain},
                                    {tensionProperty, point.tension}}),
        nullptr);

  return tree;
}

std::optional<PumpCurve> fromTree(const juce::ValueTree &curveTree) {
  if (!curveTree.hasType(curveType))
    return std::nullopt;

  const auto count = curveTree.getNumChildren();

  if (count < PumpCurve::minimumPoints || count > PumpCurve::maximumPoints)
    return std::nullopt;

  std::vector<PumpCurve::Point> points;
  points.reserve((size_t)count);

  for (const auto &child : curveTree) {
    if (!child.hasType(pointType))
      return std::nullopt;

    const auto time = numberOf(child.getProperty(timeProperty));
    const auto gain = numberOf(child.getProperty(gainProperty));

    if (!time.has_value() || !gain.has_value())
      return std::nullopt;

    auto tension = 0.0f;

    if (child.hasProperty(tensionProperty)) {
      const auto stored = numberOf(child.getProperty(tensionProperty));

      if (!stored.has_value())
        return std::nullopt;

      tension = juce::jlimit(-PumpCurve::largestTension,
                             PumpCurve::largestTension, *stored);
    }

    points.push_back({*time, juce::jlimit(0.0f, 1.0f, *gain), tension});
  }

  // The ends meet: a cycle never steps into the next.
  points.back().gain = points.front().gain;

  return PumpCurve::fromPoints(points.data(), (int)points.size());
}

PumpCurve curveOf(const juce::ValueTree &state) {
  if (const auto stored = fromTree(state.getChildWithName(curveType)))
    return *stored;

  return PumpCurve::defaultCurve();
}

void setCurve(juce::ValueTree &state, const PumpCurve &curve,
              juce::UndoManager *undoManager) {
  // The new curve goes in before the old one goes out: whoever follows the state (the
  // pump, while audio plays) sees the old curve and then the new, never the default in
  // between.
  std::vector<juce::ValueTree> old;

  for (const auto &child : state)
    if (child.hasType(curveType))
      old.push_back(child);

  if (curve != PumpCurve::defaultCurve())
    state.appendChild(toTree(curve), undoManager);

  for (auto &child : old)
    state.removeChild(child, undoManager);
}
} // namespace CurveState
