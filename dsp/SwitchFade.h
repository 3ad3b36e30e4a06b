#pragma once

#include <vector>

// A switch between two signal paths that moves over a short S-shaped ramp instead of
// within one sample, so that turning something on or off mid-signal does not click.
// Every channel follows the same ramp; a ramp turned round half-way runs back from
// where it is.
class SwitchFade
{
public:
    static constexpr double defaultSeconds = 0.01;

    void prepare (double sampleRate, double seconds = defaultSeconds);

    // Stands at `on` at once, without a ramp.
    void reset (bool on) noexcept;
    // Moves towards `on` from wherever the ramp stands.
    void setOn (bool on) noexcept;

    bool isFullyOn() const noexcept { return position == length; }
    bool isFullyOff() const noexcept { return position == 0; }
    // Standing at the end the switch points to: blend() has nothing to mix.
    bool isSteady() const noexcept { return direction > 0 ? isFullyOn() : isFullyOff(); }

    // Puts the next `numSamples` of the switch's output into `onPath`: `onPath` where the
    // switch is fully on, `offPath` where it is fully off, a mix of the two on the ramp.
    // Advances the ramp. A sample of `offPath` that is not a finite number counts as
    // silence on the ramp (the on path has been cleaned of such samples already).
    void blend (float* const* onPath, const float* const* offPath, int numChannels, int numSamples) noexcept;

    // Weight of the on path after `steps` more samples, for inspection.
    float weightAfter (int steps) const noexcept;

private:
    int positionAfter (int steps) const noexcept;

    std::vector<float> curve { 0.0f, 1.0f }; // weight of the on path at each position
    int length = 1;                          // positions 0 (off) to length (on)
    int position = length;
    int direction = 1;
};
