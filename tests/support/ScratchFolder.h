#pragma once

#include "presets/PresetBox.h"

#include <juce_core/juce_core.h>

namespace testsupport
{
// The temporary folder tests/run-isolated.sh made for this run; File() outside it.
inline juce::File scratchFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("PLINDO2_TEST_SCRATCH", {}));
}

// Whether the preset folder lies inside that scratch folder, so that a test may clear it
// without touching a real user's presets.
inline bool presetFolderIsInScratch()
{
    const auto scratch = scratchFolder();
    return scratch != juce::File() && PresetManager::defaultDirectory.isAChildOf (scratch);
}
} // namespace testsupport
