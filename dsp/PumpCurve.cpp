#include "dsp/PumpCurve.h"

#include <algorithm>
#include <cmath>

namespace {
// How strongly a tension of 1 bends a segment: its bend factor is e^-4, so a
// rising segment is 86 % of the way up a tenth of the way along.
constexpr float bendStrength = 4.0f;
constexpr float pi = 3.14159265f;

float bendFactorFor(float tension) noexcept {
  return std::exp(-bendStrength * tension);
}

// x of the way along a segment with the given bend factor: a rational curve
// through (0, 0) and (1, 1), rising throughout; a factor of 1 is the straight
// line.
float bendWithFactor(float x, float factor) noexcept {
  if (factor == 1.0f)
    return x;

  return x / (x + factor * (1.0f - x));
}

float wrapped(float phase) noexcept {
  if (!std::isfinite(phase))
    return 0.0f;

  phase -= std::floor(phase);
  return phase < 1.0f ? phase : 0.0f;
}
} // namespace

PumpCurve::PumpCurve() noexcept {
  points[0] = {0.0f, 1.0f, 0.0f};
  points[1] = {1.0f, 1.0f, 0.0f};
  numPoints = 2;
  prepareEvaluation();
}

bool PumpCurve::isValid(const Point *candidate, int count) noexcept {
  if (candidate == nullptr || count < minimumPoints || count > maximumPoints)
    return false;

  for (int i = 0; i < count; ++i) {
    const auto &point = candidate[i];

    if (!(point.time >= 0.0f && point.time <= 1.0f && point.gain >= 0.0f &&
          point.gain <= 1.0f && point.tension >= -largestTension &&
          point.tension <= largestTension))
      return false; // also refuses NaN

    if (i > 0 && point.time < candidate[i - 1].time)
      return false;

    if (i > 1 && point.time == candidate[i - 2].time)
      return false; // three points at one time
  }

  const auto &first = candidate[0];
  const auto &last = candidate[count - 1];

  if (first.time != 0.0f || last.time != 1.0f || first.gain != last.gain)
    return false;

  // Times 0 and 1 are one instant: a step at each end would be two steps there.
  return !(count > 2 && candidate[1].time == 0.0f &&
           candidate[count - 2].time == 1.0f);
}

std::optional<PumpCurve> PumpCurve::fromPoints(const Point *candidate,
                                               int count) noexcept {
  if (!isValid(candidate, count))
    return std::nullopt;

  PumpCurve curve;
  std::copy(candidate, candidate + count, curve.points.begin());
  curve.numPoints = count;
  curve.prepareEvaluation();
  return curve;
}

std::optional<PumpCurve>
PumpCurve::fromPoints(std::initializer_list<Point> list) noexcept {
  return fromPoints(list.begin(), (int)list.size());
}

PumpCurve PumpCurve::defaultCurve() noexcept {
  // Down at the beat, back up by 60 % of the cycle, a short fall into the next
  // beat.
  return *fromPoints({{0.0f, 0.0f, 0.5f},
                      {0.6f, 1.0f, 0.0f},
                      {0.95f, 1.0f, 0.0f},
                      {1.0f, 0.0f, 0.0f}});
}

bool PumpCurve::operator==(const PumpCurve &other) const noexcept {
  return numPoints == other.numPoints &&
         std::equal(begin(), end(), other.begin());
}

void PumpCurve::prepareEvaluation() noexcept {
  for (int i = 0; i < numPoints; ++i)
    bendFactors[(size_t)i] = bendFactorFor(points[(size_t)i].tension);

  numSteps = 0;

  for (int i = 0; i + 1 < numPoints; ++i) {
    const auto &here = points[(size_t)i];
    const auto &next = points[(size_t)i + 1];

    if (here.time != next.time)
      continue;

    // The segments on either side; at the cycle's ends they are across the
    // wrap.
    const auto before = i == 0 ? 1.0f - points[(size_t)numPoints - 2].time
                               : here.time - points[(size_t)i - 1].time;
    const auto after = i + 2 == numPoints
                           ? points[1].time
                           : points[(size_t)i + 2].time - here.time;
    steps[(size_t)numSteps++] = {here.time, here.gain, next.gain,
                                 std::min(before, after) / 2.0f};
  }
}

float PumpCurve::bend(float x, float tension) noexcept {
  return bendWithFactor(x, bendFactorFor(tension));
}

int PumpCurve::segmentAt(float phase) const noexcept {
  // The last point at or before the phase; on a step that is its later point.
  const auto *last = std::upper_bound(
      begin(), end() - 1, phase,
      [](float value, const Point &point) { return value < point.time; });
  return std::clamp((int)(last - begin()) - 1, 0, numPoints - 2);
}

float PumpCurve::valueInSegment(int first, float phase) const noexcept {
  const auto &from = points[(size_t)first];
  const auto &to = points[(size_t)first + 1];
  const auto length = to.time - from.time;

  if (!(length > 0.0f))
    return to.gain;

  const auto x = std::clamp((phase - from.time) / length, 0.0f, 1.0f);
  return from.gain +
         (to.gain - from.gain) * bendWithFactor(x, bendFactors[(size_t)first]);
}

float PumpCurve::valueAt(float phase) const noexcept {
  const auto at = wrapped(phase);
  return valueInSegment(segmentAt(at), at);
}

float PumpCurve::valueAt(float phase, float stepWidth) const noexcept {
  const auto at = wrapped(phase);
  const auto drawn = valueInSegment(segmentAt(at), at);

  if (!(stepWidth > 0.0f))
    return drawn;

  for (int i = 0; i < numSteps; ++i) {
    const auto &step = steps[(size_t)i];
    const auto halfWidth = std::min(stepWidth / 2.0f, step.room);

    // Distance from the step, the short way round the cycle.
    auto distance = at - step.time;

    if (distance >= 0.5f)
      distance -= 1.0f;
    else if (distance < -0.5f)
      distance += 1.0f;

    if (!(std::abs(distance) < halfWidth))
      continue;

    // Raised cosine from the curve as it comes to the curve as it goes on:
    // before the step the later side is held at its first gain, after it the
    // earlier side at its last, so both ends of the ramp meet the drawn curve.
    const auto c =
        (1.0f - std::cos(pi * (distance + halfWidth) / (2.0f * halfWidth))) /
        2.0f;
    return distance < 0.0f ? drawn + (step.to - drawn) * c
                           : step.from + (drawn - step.from) * c;
  }

  return drawn;
}

float PumpCurve::snapToGrid(float time, int division) noexcept {
  const auto parts = (float)std::clamp(division, coarsestGrid, finestGrid);
  return std::clamp(std::round(time * parts) / parts, 0.0f, 1.0f);
}
