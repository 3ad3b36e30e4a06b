#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The presets that ship inside the plug-in, and their installation into the "Factory"
// sub-folder of the user's preset folder, where the preset menu and the render tool
// find them like any other preset.
//
// Each one is installed once. A record file in the preset folder lists every preset
// ever installed (with the version of the set that brought it), so a preset the user
// deleted or changed stays deleted or changed, and a later release that adds presets
// installs only the new ones.
namespace FactoryPresets
{
inline const juce::String folderName { "Factory" };

// Starts with a dot and does not end in ".preset": the preset listing never shows it.
inline const juce::String recordFileName { ".factory-presets.xml" };

// Raise it in a release that adds presets.
constexpr int setVersion = 4;

struct Preset
{
    juce::String name; // the file's base name, as the preset menu shows it
    const char* data;  // the file's bytes, exactly as the preset store writes them
    int size;
};

// The order the presets are offered in (the Factory sub-menu, the host's programs):
// by kind and strength, as a person looks for them, not by the alphabet.
inline const juce::StringArray menuOrder {
    "Quarter Pump Light", "Quarter Pump Medium", "Quarter Pump Hard",
    "Eighth Pump", "Sixteenth Chop", "Half-Note Swell", "One-Bar Swell",
    "Dotted Eighth Pump", "Triplet Quarter Pump", "Laid-Back Pump", "Free-Clock Pump",
    "Low-Band Duck", "Mid-Band Duck", "High-Band Duck",
    "Glue Pump", "Tremolo 6 Hz", "Gentle Breath",
    "Quarter Gate", "Half-Note Ramp",
    "Kick Trigger (side-chain)", "MIDI Duck",
};

// A name's place in menuOrder; names it does not hold come after all of them.
int menuRank (const juce::String& name);

// Every preset compiled into the plug-in, in menuOrder.
std::vector<Preset> all();

// Writes the factory presets that have never been installed into
// `presetFolder`/Factory. A file already there is never replaced. Returns how many
// files were written.
//
// Never throws and never waits: a folder that cannot be created or written (no
// permission, a file in its place, a full disk) or a record it cannot read leaves
// things as they were, and the next call tries again. If another thread is installing
// already, it returns at once.
int installMissing (const juce::File& presetFolder);
} // namespace FactoryPresets
