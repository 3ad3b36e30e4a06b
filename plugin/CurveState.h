#pragma once

#include "dsp/PumpCurve.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// The drawn pump curve in the state tree (and so in host states and preset
// files): a "CURVE" child of the root holding one "POINT" per point, each with
// "time", "gain" and "tension". A tree without that child holds the default
// curve, so states and presets written before there was a curve, and every
// state whose curve was never changed, read as they always did.
namespace CurveState {
inline const juce::Identifier curveType{"CURVE"};
inline const juce::Identifier pointType{"POINT"};
inline const juce::Identifier timeProperty{"time"};
inline const juce::Identifier gainProperty{"gain"};
inline const juce::Identifier tensionProperty{"tension"};

// The child that stores `curve`.
juce::ValueTree toTree(const PumpCurve &curve);

// What a stored "CURVE" element holds, as the state checks read it: nothing
// (refused) when it has other children than points, too few or too many points,
// a point whose time or gain is missing or is not a plain number, times that go
// back, that do not start at 0 and end at 1, or more than two points at one
// time. Values that are merely out of range are repaired: gains limited to
// 0..1, tensions to -1..1 (a missing tension is straight), and the last point's
// gain set to the first's.
std::optional<PumpCurve> fromTree(const juce::ValueTree &curveTree);

// The curve a state tree holds: its first "CURVE" child when fromTree accepts
// it, the default curve otherwise.
PumpCurve curveOf(const juce::ValueTree &state);

// Stores `curve` in the state tree, in place of any curve child (none for the
// default).
void setCurve(juce::ValueTree &state, const PumpCurve &curve,
              juce::UndoManager *undoManager = nullptr);
} // namespace CurveState
