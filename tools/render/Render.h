#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The offline renderer behind plindo2-render: runs the plug-in's processor over an
// audio file (or the built-in demo loop) block by block, as a host would, and writes
// the result as a 24-bit WAV.
namespace render
{
enum ExitCode
{
    success = 0,
    failed = 1,     // a file could not be read or written
    badUsage = 2,   // the command line is wrong
    unmeasured = 3, // --align found too few kicks, or kicks too scattered to measure
};

inline const juce::String outputSuffix { "-pumped" };
inline const juce::String demoDryName { "plindo2-demo-dry.wav" };
inline const juce::String demoPumpedName { "plindo2-demo-pumped.wav" };

// Inputs longer than this report their progress on the error stream.
inline constexpr double progressThresholdSeconds = 30.0;

using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

// Runs one command line (without the program name). The summary goes to `out`,
// progress, warnings and errors to `err`. Returns an ExitCode.
int runRender (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err);

// The same with another processor, so the host side can be checked on its own.
int runRender (const juce::StringArray& args,
               juce::OutputStream& out,
               juce::OutputStream& err,
               const ProcessorFactory& createProcessor);
} // namespace render
