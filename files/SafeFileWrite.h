#pragma once

#include <juce_core/juce_core.h>

namespace SafeFileWrite
{
// Puts `numBytes` of `data` into `target`, replacing any file there, so that the target
// is either left as it was or holds all of the new bytes. The framework's own writers
// do not notice a write cut short (a full disk accepts part of the data and the
// stream's flush drops the short count) and would move the truncated file over a good
// one. This writes a scratch file beside the target, checks that all of it was written
// and waits until it is on the disk itself (not only in the system's cache), and only
// then moves it over the target and has the folder's new entry written to the disk too:
// a power loss leaves the old file or the new one, never an empty one. The scratch name
// starts with a dot and ends in ".tmp", so one left behind by a crash is never taken for
// a preset.
bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);
} // namespace SafeFileWrite
