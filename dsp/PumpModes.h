#pragma once

#include <array>

// The pump's modes, numbered as the processor's choice parameters list them.
namespace PumpModes
{
// The gain shape over a cycle: the attack and release curves, or the drawn curve.
enum class PumpShape
{
    classic,
    drawn
};

// What starts a cycle: the tempo grid, MIDI note-ons, or kicks found on the side-chain
// or on the input itself.
enum class TriggerMode
{
    tempo,
    midi,
    sideChain,
    input
};

// What a synchronised cycle follows: the song position, the song position counted from
// the last start or jump, or the tempo alone.
enum class ClockMode
{
    song,
    restart,
    free
};
} // namespace PumpModes

namespace Config
{
// Length of each note value (the entries of Parameters::choices) in quarter-note beats.
inline constexpr std::array<double, 9> stepDivisionMultiplier { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };

// Cycle length against the note value for each entry of Parameters::noteFeels.
inline constexpr std::array<double, 3> noteFeelMultiplier { 1.0, 1.5, 2.0 / 3.0 };
} // namespace Config
