#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace render
{
// One `--set ID=value`: the value is a finite number, or a word kept in `name` for a
// choice given by name ("FlushClock=Free"); whether the ID exists, the name is one of its
// choices and the value fits its range is checked against the processor.
struct ParameterSetting
{
    juce::String id;
    double value = 0.0;
    juce::String name;
};

struct RenderOptions
{
    static constexpr int defaultBlockSize = 512;
    static constexpr int maximumBlockSize = 65536;
    static constexpr double minimumBpm = 1.0;
    static constexpr double maximumBpm = 999.0;
    // A limit that keeps the song position a sane number; the processor carries it in
    // double precision, exact to far below a sample there.
    static constexpr double maximumStartPpq = 1.0e6;

    bool showHelp = false;
    bool listPresets = false;
    // Measure where INPUT's kicks (or the side-chain's) fall against the beat grid and
    // print the offset instead of rendering.
    bool align = false;

    juce::File input;  // none: render the built-in demo loop
    juce::File output; // none: derive the name from the input, or use the demo's names
    juce::File outputFolder;

    // Fed to the side-chain bus beside INPUT (same sample rate; shorter files end in
    // silence), and note-ons played at their times at the tempo, none of them when empty.
    juce::File sideChain;
    juce::File midiFile;

    // At most one of these: a preset of the user's preset folder, or any preset file.
    // Loaded after the processor is prepared, before any setting. A name is "NAME",
    // found at any depth as the plug-in finds it, or "FOLDER/NAME", the preset NAME in
    // the sub-folder FOLDER, as --list-presets shows it.
    juce::String presetName;
    juce::File presetFile;

    // Applied in order after the processor is prepared, so a later setting of the same
    // ID wins.
    std::vector<ParameterSetting> settings;

    std::optional<double> bpm; // none: 120 for files, the demo's own tempo for the demo
    double startPpq = 0.0;
    bool playing = true;
    int blockSize = defaultBlockSize;

    bool rendersDemo() const { return input == juce::File(); }
    bool loadsPreset() const { return presetName.isNotEmpty() || presetFile != juce::File(); }
};

struct ParseResult
{
    RenderOptions options;
    juce::String error; // empty on success
};

// Relative paths are taken from the current working directory.
ParseResult parseArguments (const juce::StringArray& args);

// Usage, options and the processor's parameters with their ranges and defaults.
juce::String helpText (const juce::AudioProcessor& processor);

// The writer for OUTPUT's extension (.wav, .aif, .aiff, .flac in any letter case);
// nullptr for any other.
std::unique_ptr<juce::AudioFormat> createOutputFormat (const juce::File& output);

// Strict number reading: the whole text must be a finite number ("nan", "inf", "1x"
// and "" are refused).
std::optional<double> parseFiniteNumber (const juce::String& text);
} // namespace render
