#pragma once

#include "render/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The built-in loop: four bars of four-on-the-floor kick, a sustained chord and
// sixteenth-note hats, synthesised in code so that the same loop comes out every time.
namespace render::demo
{
inline constexpr double bpm = 128.0;
inline constexpr double sampleRate = 48000.0;
inline constexpr int numChannels = 2;
inline constexpr int numBeats = 16;

// The loop at the demo's tempo, or at another (the same four bars, beats moved).
juce::AudioBuffer<float> createLoop (double loopBpm = bpm);

// Settings the demo makes before the user's own --set values, chosen so that the
// pump is plain to hear: a deep dip, and the kick's body kept out of it.
std::vector<ParameterSetting> settings();
} // namespace render::demo
