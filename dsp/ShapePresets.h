#pragma once

#include "dsp/LFO.h"
#include "dsp/PumpCurve.h"

#include <vector>

// Drawn shapes to start from, and the classic shape turned into points.
namespace ShapePresets {
struct Preset {
  const char *name;
  PumpCurve curve;
};

// The shapes in the order they are offered: classic pumps from light to hard,
// then the gates, dips, swells, ramps and the rest.
std::vector<Preset> all();

// The curve named so in all(); the default curve for a name it does not hold.
PumpCurve named(const char *name);

// The classic shape that `shape` describes (attack and release curves and
// windows, the end blend), drawn as points at even steps over the cycle. The
// classic shape's own smoothing and its flattening of fast cycles are left to
// the pump, which applies them to drawn shapes too.
PumpCurve fromClassic(const LFO::Shape &shape);

// The classic shape at the given parameter values (as stored in
// "FlushAtackBias" and the other five), drawn as points.
PumpCurve fromClassic(float attackBias, float releaseBias, float attackStart,
                      float attackEnd, float releaseStart, float releaseEnd);
} // namespace ShapePresets
