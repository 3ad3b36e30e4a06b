#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What must hold whatever bytes a host or a file hands the plug-in. The libFuzzer targets
// run these on generated inputs; the core tests run them on every seed and on every input
// that once found a fault. Each check runs on a thread with a 512 KiB stack, as small as
// some hosts give plug-in threads, and returns a description of the first rule the input
// broke, or an empty string.
namespace fuzzharness
{
// The framework's message machinery (the parameter state needs it) and a check that the
// preset folder lies inside the test scratch folder: the preset check writes and removes
// files there. Returns an explanation when the folder is not a scratch folder.
std::string initialise();

// Restores the bytes as a host's saved state block into a fresh processor, then checks
// the processor (see checkProcessor in the .cpp file).
std::string checkStateBlock (const uint8_t* data, size_t size);

// Puts the bytes into an otherwise empty preset folder: up to the first line feed they are
// a raw file name ('/' and zero bytes replaced; "default" when there is no line feed
// within 200 bytes), the rest is the file's content. The content is stored as
// "<name>.preset", as "<name>/default.preset" and as the factory presets' record (read
// at the first preparation). A fresh processor then lists the
// folder, loads every preset listed, is checked like a restored state (its preparation
// looks up "default"), and finally saves a preset under the raw name read as UTF-8, which
// must load back as it was saved.
std::string checkPresetFile (const uint8_t* data, size_t size);
} // namespace fuzzharness
