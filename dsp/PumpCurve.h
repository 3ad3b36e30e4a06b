#pragma once

#include <array>
#include <initializer_list>
#include <optional>

// A drawn pump shape: the gain over one cycle as 2 to 64 points joined by
// segments. Time runs from 0 to 1 over the cycle; gain from 0 (the full depth)
// to 1 (unity). The first point sits at time 0 and the last at time 1, both
// with the same gain, so one cycle runs into the next without a step. Each
// point's tension bends the segment to the next point: 0 is straight, positive
// moves early and settles late, negative the other way round.
//
// Two points at the same time draw a vertical step. Evaluated with a step
// width, such a step becomes a raised-cosine fall or rise of that width, never
// a step in the audio.
//
// The points live in fixed storage, so a curve is copied (to the audio thread,
// into a state) without allocating.
class PumpCurve {
public:
  static constexpr int minimumPoints = 2;
  static constexpr int maximumPoints = 64;
  static constexpr float largestTension = 1.0f;

  struct Point {
    float time = 0.0f;
    float gain = 1.0f;
    float tension =
        0.0f; // of the segment that starts here; the last point's is unused

    bool operator==(const Point &other) const noexcept {
      return time == other.time && gain == other.gain &&
             tension == other.tension;
    }
  };

  // A flat curve at unity: no pump.
  PumpCurve() noexcept;

  // The curve of these points when they already make one (see isValid); nothing
  // otherwise. Never repairs.
  static std::optional<PumpCurve> fromPoints(const Point *points,
                                             int count) noexcept;
  static std::optional<PumpCurve>
  fromPoints(std::initializer_list<Point> points) noexcept;

  // Whether the points make a curve: 2 to 64 finite points, times from 0 to 1
  // never going back, the first at 0 and the last at 1, at most two points at
  // one time (one step), gains from 0 to 1 with equal first and last, tensions
  // from -1 to 1.
  static bool isValid(const Point *points, int count) noexcept;

  // The pump shape a new instance draws with: a classic pump, low at the
  // cycle's start.
  static PumpCurve defaultCurve() noexcept;

  int size() const noexcept { return numPoints; }
  const Point &operator[](int index) const noexcept {
    return points[(size_t)index];
  }
  const Point *begin() const noexcept { return points.data(); }
  const Point *end() const noexcept { return points.data() + numPoints; }

  bool operator==(const PumpCurve &other) const noexcept;
  bool operator!=(const PumpCurve &other) const noexcept {
    return !operator==(other);
  }

  // The gain at `phase` (wrapped into 0..1) as drawn: a step jumps at its time,
  // to the later point's gain.
  float valueAt(float phase) const noexcept;

  // The gain at `phase` with each step spread over `stepWidth` of the cycle,
  // centred on the step's time (limited so that a step's ramp never reaches the
  // neighbouring points). This is what the audio plays.
  float valueAt(float phase, float stepWidth) const noexcept;

  // A time moved to the nearest line of a grid of `division` equal parts of the
  // cycle (4 to 32: quarters to thirty-seconds).
  static float snapToGrid(float time, int division) noexcept;
  static constexpr int coarsestGrid = 4;
  static constexpr int finestGrid = 32;

  // How far a segment of tension `tension` has got at `x` (0..1) of its length.
  static float bend(float x, float tension) noexcept;

private:
  // The segment holding `phase`: the index of its first point, the last segment
  // of nonzero length that starts at or before `phase`.
  int segmentAt(float phase) const noexcept;
  float valueInSegment(int first, float phase) const noexcept;

  void prepareEvaluation() noexcept;

  std::array<Point, maximumPoints> points{};
  int numPoints = 0;

  // Worked out once per curve, so evaluation costs no exp() per sample: each
  // segment's bend factor, and each step's time, gains and the room its ramp
  // may take.
  struct Step {
    float time, from, to, room;
  };

  std::array<float, maximumPoints> bendFactors{};
  std::array<Step, maximumPoints / 2> steps{};
  int numSteps = 0;
};
