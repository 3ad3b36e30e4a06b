#pragma once

#include <array>

// The gain axis of the pump display, shared by the display, which draws the gain on it,
// and the background, which marks it in decibels beside the display's well.
namespace GainScale
{
// How far down the display a gain lies, as a share of its height: unity on the top edge,
// silence at 0.99 so a full dip stays inside. Gains outside 0 … 1 (and not-a-number, as
// silence) lie at the nearest edge.
inline float depthOf (float gain) noexcept
{
    constexpr float bottom = 0.99f;

    if (! (gain > 0.0f))
        return bottom;

    return (1.0f - (gain < 1.0f ? gain : 1.0f)) * bottom;
}

// The marks, in decibels: close together near unity, where a pump mostly moves.
constexpr std::array<float, 5> marksDecibels { 0.0f, -3.0f, -6.0f, -12.0f, -24.0f };
} // namespace GainScale
