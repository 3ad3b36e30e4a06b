#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Loads the built VST3 and LV2 the way a DAW does, through the framework's plug-in
// hosting: nothing of the plug-in's own code is linked into this program. The build
// passes the binaries' paths in PLINDO2_VST3_BINARY and PLINDO2_LV2_BINARY.
namespace hosted
{
enum class Format
{
    vst3,
    lv2
};

inline const char* nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

// The plug-in's own file or folder for a format, or an empty File when the build gave none.
juce::File bundleOf (Format format);

// A new instance, prepared at `sampleRate` and `blockSize`; on failure nullptr and the
// reason in `error`. `beforePreparing`, when given, gets the instance first: what a host
// does between loading a plug-in and starting to play. The side-chain bus is on only when
// asked for where the format lets a host choose (VST3); an LV2's ports are all there, and
// a host that leaves the side-chain's unconnected feeds it silence.
std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error,
                                                 const std::function<void (juce::AudioPluginInstance&)>& beforePreparing = {},
                                                 bool withSideChain = false);

// Runs the message loop for a while, as a host's main thread would between events.
void pumpMessages (int milliseconds);
} // namespace hosted
