#include "FileSizeLimit.h"
#include "files/SafeFileWrite.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::String contentOf (const juce::File& file) { return file.loadFileAsString(); }

class SafeFileWriteTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
    void TearDown() override { folder.deleteRecursively(); }

    bool write (const juce::File& target, const juce::String& text)
    {
        // The byte count excludes the terminating zero, so the empty text asks for a file of zero
        // bytes.
        return SafeFileWrite::replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Everything in the folder but the target itself: a scratch file left behind shows.
    int strayFiles (const juce::File& target) const
    {
        int count = 0;

        // The search goes into subfolders and counts files only.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            count += entry.getFile() != target ? 1 : 0;

        return count;
    }

    static juce::File scratchOrTemp()
    {
        const auto scratch = testsupport::scratchFolder();
        // A default-constructed File means no scratch folder is set, and the system's temp folder
        // takes over.
        return scratch != juce::File() ? scratch : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    const juce::File folder { scratchOrTemp().getNonexistentChildFile ("safe-write", "") };
};
} // namespace

TEST_F (SafeFileWriteTest, WritesAndReplacesWholeFilesLeavingNoScratchBehind)
{
    const auto target = folder.getChildFile ("A.preset");

    for (const auto* text : { "first", "a longer second version", "" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (write (target, text));
        EXPECT_EQ (contentOf (target), text);
        EXPECT_EQ (strayFiles (target), 0);
    }
}

TEST_F (SafeFileWriteTest, AFailedWriteReportsAndLeavesTheOldFile)
{
    const auto target = folder.getChildFile ("A.preset");
    // Written before the limit applies, since "old" is already 3 bytes and the limit is 2.
    ASSERT_TRUE (write (target, "old"));

    {
        // A full disk: the scratch file takes part of the bytes, or none.
        testsupport::FileSizeLimit fileSizeLimit (2);
        ASSERT_TRUE (fileSizeLimit.active);
        EXPECT_FALSE (write (target, "new and longer"));
    }

    EXPECT_EQ (contentOf (target), "old");
    EXPECT_EQ (strayFiles (target), 0);

    // No folder to write into, and a folder (not empty) where the file should go.
    EXPECT_FALSE (write (folder.getChildFile ("missing/B.preset"), "x"));
    // create() also makes the parent folders, which turns C.preset itself into a folder.
    ASSERT_TRUE (folder.getChildFile ("C.preset/inside.txt").create().wasOk());
    EXPECT_FALSE (write (folder.getChildFile ("C.preset"), "x"));
    EXPECT_TRUE (folder.getChildFile ("C.preset/inside.txt").existsAsFile());
}
