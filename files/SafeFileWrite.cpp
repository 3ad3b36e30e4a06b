#include "files/SafeFileWrite.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace SafeFileWrite
{
namespace
{
// Waits until a folder's entries are on the disk itself rather than in the system's
// cache: a power loss after a move that only reached the cache can leave the target
// empty or missing. Elsewhere than POSIX the system is trusted.
void syncFolderToDisk (const juce::File& folder)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);

    if (descriptor < 0)
        return;

    ::fsync (descriptor);
    ::close (descriptor);
#else
    juce::ignoreUnused (folder);
#endif
}
} // namespace

bool replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    const auto scratchName = ".saving-" + juce::String::toHexString (juce::Random().nextInt64()) + ".tmp";
    const juce::TemporaryFile scratch (target, target.getSiblingFile (scratchName));

    {
        juce::FileOutputStream out (scratch.getFile());

        if (! out.openedOk())
            return false;

        out.write (data, numBytes);
        // On POSIX systems the framework's flush is an fsync: the bytes are on the disk
        // itself, not only in the system's cache, before the move below.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (scratch.getFile().getSize() != (juce::int64) numBytes)
        return false;

    if (! scratch.overwriteTargetFileWithTemporary())
        return false;

    // The new name in the folder reaches the disk too. The file is in place whatever this
    // says: a folder that cannot be synced (some file systems refuse) is no failure.
    syncFolderToDisk (target.getParentDirectory());
    return true;
}
} // namespace SafeFileWrite
