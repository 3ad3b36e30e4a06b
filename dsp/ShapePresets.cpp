/*
 * Builds gain curves over one cycle, time and gain both running from 0 to 1, from hand-written
 * points, small generators or samples of the LFO's own shape function. Each route hands its points
 * to PumpCurve::fromPoints, whose result can be empty. The preset table is made anew on every call
 * and the lookup by name searches it, so no state is shared between calls. The conversion from six
 * values sets up an LFO to obtain a Shape, which the other conversion then samples.
 */
#include "dsp/ShapePresets.h"

#include <cmath>
#include <cstring>

namespace ShapePresets {
namespace {
using Point = PumpCurve::Point;

PumpCurve curveOf(std::initializer_list<Point> points) {
  const auto curve = PumpCurve::fromPoints(points);
  jassert(
      curve
          .has_value()); // the presets below are drawn by hand: keep them valid
  // jassert does nothing in release builds, so there a refused list of points quietly becomes the
  // default curve.
  return curve.value_or(PumpCurve::defaultCurve());
}

// Down at the beat to `lowest`, back at unity by `recovered` of the cycle,
// eased in.
PumpCurve pump(float lowest, float recovered, float tension) {
  // The last point repeats the first one's gain, so the wrap into the next cycle has no step. With
  // 0.3, 0.55 and 0.5 the gain starts at 0.3, reaches 1 at 0.55, holds until 0.96 and falls back
  // to 0.3. `recovered` has to stay below 0.96 to keep the points in time order.
  return curveOf({{0.0f, lowest, tension},
                  {recovered, 1.0f, 0.0f},
                  {0.96f, 1.0f, 0.0f},
                  {1.0f, lowest, 0.0f}});
}

PumpCurve stutter(int pulses) {
  std::vector<Point> points;
  const auto length = 1.0f / (float)pulses;

  for (int pulse = 0; pulse < pulses; ++pulse) {
    const auto start = length * (float)pulse;
    // With 4 pulses each takes 0.25 of the cycle: pulse 1 stays at unity from 0.25 to 0.375, drops
    // to 0 there and holds until 0.5. Two points at one time with different gains make the
    // vertical edge.
    points.push_back({start, 1.0f, 0.0f});
    points.push_back({start + length / 2.0f, 1.0f, 0.0f});
    points.push_back({start + length / 2.0f, 0.0f, 0.0f});
    points.push_back({start + length, 0.0f, 0.0f});
  }

  // Ends the cycle on the gain it begins with.
  points.push_back({1.0f, 1.0f, 0.0f});

  // Each pulse's end meets the next pulse's start: drop the repeated point.
  std::vector<Point> distinct;

  for (const auto &point : points)
    if (distinct.empty() || !(distinct.back() == point))
      distinct.push_back(point);

  const auto curve =
      PumpCurve::fromPoints(distinct.data(), (int)distinct.size());
  jassert(curve.has_value());
  return curve.value_or(PumpCurve::defaultCurve());
}

PumpCurve sine() {
  constexpr int segments = 32;
  std::vector<Point> points;

  for (int i = 0; i <= segments; ++i) {
    const auto time = (float)i / (float)segments;
    // The last gain is written as 0 because the float cosine of a rounded two pi need not be
    // exactly 1, and the end should equal the start. Half way, at i = 16, the gain peaks at 1.
    const auto gain =
        i == segments
            ? 0.0f
            : 0.5f -
                  0.5f * std::cos(2.0f * juce::MathConstants<float>::pi * time);
    points.push_back({time, gain, 0.0f});
  }

  return *PumpCurve::fromPoints(points.data(), (int)points.size());
}
} // namespace

std::vector<Preset> all() {
  return {
      {"Classic", fromClassic(0.5f, 0.5f, 0.1f, 1.0f, 0.1f, 1.0f)},
      {"Pump Light", pump(0.6f, 0.5f, 0.5f)},
      {"Pump Medium", pump(0.3f, 0.55f, 0.5f)},
      {"Pump Hard", pump(0.0f, 0.4f, 0.7f)},
      {"Pump Slow", pump(0.0f, 0.85f, 0.3f)},
      {"Hard Gate", curveOf({{0.0f, 1.0f, 0.0f},
                             {0.5f, 1.0f, 0.0f},
                             {0.5f, 0.0f, 0.0f},
                             {1.0f, 0.0f, 0.0f},
                             {1.0f, 1.0f, 0.0f}})},
      {"Double Dip", curveOf({{0.0f, 0.0f, 0.5f},
                              {0.3f, 1.0f, 0.0f},
                              {0.46f, 1.0f, 0.0f},
                              {0.5f, 0.0f, 0.5f},
                              {0.8f, 1.0f, 0.0f},
                              {0.96f, 1.0f, 0.0f},
                              {1.0f, 0.0f, 0.0f}})},
      {"Swell",
       curveOf({{0.0f, 0.0f, -0.5f}, {0.85f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.0f}})},
      {"Ramp Up",
       curveOf({{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}})},
      {"Ramp Down",
       curveOf({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}})},
      {"Stutter", stutter(4)},
      {"Hold Then Release", curveOf({{0.0f, 0.0f, 0.0f},
                                     {0.4f, 0.0f, -0.6f},
                                     {0.9f, 1.0f, 0.0f},
                                     {0.97f, 1.0f, 0.0f},
                                     {1.0f, 0.0f, 0.0f}})},
      {"Sine", sine()},
      {"Soft Square", curveOf({{0.0f, 1.0f, 0.0f},
                               {0.44f, 1.0f, 0.5f},
                               {0.56f, 0.0f, 0.0f},
                               {0.94f, 0.0f, 0.5f},
                               {1.0f, 1.0f, 0.0f}})},
  };
}

PumpCurve named(const char *name) {
  // The match is exact, including case. Each lookup builds all the curves and allocates, so keep
  // it off the audio thread.
  for (const auto &preset : all())
    if (std::strcmp(preset.name, name) == 0)
      return preset.curve;

  return PumpCurve::defaultCurve();
}

PumpCurve fromClassic(const LFO::Shape &shape) {
  // A slow cycle (no flattening), split half way as the classic shape is; the
  // length only sets the units of the positions.
  constexpr int numPoints = PumpCurve::maximumPoints;
  constexpr float period = 63.0f * 1024.0f;

  LFO::Cycle cycle{};
  cycle.period = period;
  cycle.attackLength = period * 0.5f;
  cycle.depthScale = 1.0f;
  cycle.blendLength = 0.15f * period;
  cycle.blendStart = period - cycle.blendLength;

  std::array<Point, numPoints> points{};

  for (int i = 0; i < numPoints; ++i) {
    const auto time = (float)i / (float)(numPoints - 1);
    const auto value = LFO::shapeAt(shape, cycle, time * period);
    // A value that is not finite becomes unity gain, since clamping alone would not reliably catch
    // a NaN.
    points[(size_t)i] = {
        time, std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 1.0f,
        0.0f};
  }

  // The end blend leads back to the start; make the ends meet exactly.
  points.back().gain = points.front().gain;
  return PumpCurve::fromPoints(points.data(), numPoints)
      .value_or(PumpCurve::defaultCurve());
}

PumpCurve fromClassic(float attackBias, float releaseBias, float attackStart,
                      float attackEnd, float releaseStart, float releaseEnd) {
  double bpm = 120.0, ppq = 0.0;
  bool playing = false;
  GainHistory history;
  // This LFO renders no audio; it exists only so that readShape() can turn the six values into a
  // Shape. The tempo and position locals just satisfy its constructor.
  LFO lfo(bpm, ppq, playing, history);
  lfo.attackBias = attackBias;
  lfo.releaseBias = releaseBias;
  lfo.attackAngleStart = attackStart;
  lfo.attackAngleEnd = attackEnd;
  lfo.releaseAngleStart = releaseStart;
  lfo.releaseAngleEnd = releaseEnd;
  return fromClassic(lfo.readShape());
}
} // namespace ShapePresets
