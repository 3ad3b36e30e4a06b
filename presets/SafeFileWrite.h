#pragma once

#include <juce_core/juce_core.h>

namespace SafeFileWrite
{
// Puts `numBytes` of `data` into `target`, replacing any file there, so that the target
// is either left as it was or holds all of the new bytes. The framework's own writers
// do not notice a write cut short (a full disk accepts part of the data and the
// stream's flush drops the short count) and would move the truncated file over a good
// one. This writes a scratch file beside the target, checks that all of it reached the
// disk, and only then moves it over the target. The scratch name starts with a dot and
// ends in ".tmp", so one left behind by a crash is never taken for a preset.
bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);
} // namespace SafeFileWrite
