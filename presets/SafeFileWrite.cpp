#include "presets/SafeFileWrite.h"

namespace SafeFileWrite
{
bool replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    const auto scratchName = ".saving-" + juce::String::toHexString (juce::Random().nextInt64()) + ".tmp";
    const juce::TemporaryFile scratch (target, target.getSiblingFile (scratchName));

    {
        juce::FileOutputStream out (scratch.getFile());

        if (! out.openedOk())
            return false;

        out.write (data, numBytes);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (scratch.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return scratch.overwriteTargetFileWithTemporary();
}
} // namespace SafeFileWrite
