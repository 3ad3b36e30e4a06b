/*
 * Runs the preset store against real files through a full audio processor, and the copying of an
 * older preset folder against two folders of its own. Most tests put files in place with small
 * helpers or with a save, call the store, then look at one parameter, the name kept in the state
 * tree and the folder's contents. Refusals and failures are checked by comparing those three with
 * what they were before the call. Work that the processor leaves to the message loop runs when a
 * test delivers pending messages, so a test of the default preset must do that before it looks at
 * the result.
 */
#include "FileSizeLimit.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetBox.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace juce
{
// Lets failed comparisons of name lists print the names.
inline void PrintTo (const StringArray& names, std::ostream* out)
{
    *out << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace
{
// Most tests watch this one parameter. The id is written out again in presetWithDepth(), so the
// two must change together, or hand-written files would no longer move it.
const juce::String depthId { "FlushDepth" };

// The preset folder and everything a test may have created next to it ("Presets" also
// receives what a name like "../x" would escape to).
juce::File vendorFolder()
{
    // Two levels up, because the preset folder's direct parent is the "Presets" folder that one
    // test replaces with a plain file. Clearing from here removes that obstacle too.
    return PresetManager::defaultDirectory.getParentDirectory().getParentDirectory();
}

using testsupport::scratchFolder;

// Creates a file (and its folders) below `folder`; a path ending in "/" makes a folder.
juce::File createEntry (const juce::File& folder, const juce::String& relativePath, const juce::String& content = {})
{
    // The slash only marks the entry as a folder and is cut off: "Empty/" creates "Empty".
    if (relativePath.endsWith ("/"))
    {
        const auto dir = folder.getChildFile (relativePath.dropLastCharacters (1));
        EXPECT_TRUE (dir.createDirectory().wasOk()) << dir.getFullPathName();
        return dir;
    }

    // Missing parent folders are created on the way, so "Bass/Deep/Sub.preset" needs no
    // preparation. An existing file is overwritten, which the migration tests use to change a
    // preset.
    const auto file = folder.getChildFile (relativePath);
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (content)) << file.getFullPathName();
    return file;
}

// A preset file as another build might have written it: only the depth is given, the other
// parameters keep their values on load.
juce::String presetWithDepth (float depth, const juce::String& recordedName = "recorded")
{
    // The default recorded name differs from the file names used here. A test that then finds
    // "Sub" as the current name has shown that it comes from the file or the request, not from
    // this attribute.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Plindo2 presetName=\"" + recordedName
           + "\"><PARAM id=\"FlushDepth\" value=\"" + juce::String (depth) + "\"/></Plindo2>\n";
}

// Writes raw bytes under a raw file name: names that are not UTF-8 cannot go through the
// framework's strings.
void writeRawFile (const juce::File& folder, const std::string& rawName, const std::string& bytes)
{
    // The raw name may contain a folder, as in "Bank/" plus a file name, so the parent of the
    // joined path is what gets created.
    const auto path = std::filesystem::path (folder.getFullPathName().toStdString()) / rawName;
    std::filesystem::create_directories (path.parent_path());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is looked at again. Binary mode keeps line ends and odd bytes as given.
    std::ofstream (path, std::ios::binary) << bytes;
    // The stream reports nothing by itself when it cannot open the file, for instance on a file
    // system that refuses such a name. This check makes that visible in the test.
    EXPECT_TRUE (std::filesystem::is_regular_file (path));
}

// Removes a folder without the framework's directory iteration, which must not meet
// names that are not UTF-8.
void removeRecursively (const juce::File& folder)
{
    // With an error code the call does not throw for file system errors, and a folder that does
    // not exist is simply nothing to remove. Symbolic links are removed themselves, not followed,
    // which matters for the link that points back into its own folder.
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

// The bytes of a file (as a string, so that failures print them).
std::string contentOf (const juce::File& file)
{
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one. On failure the caller goes on with whatever was read.
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    // The length is passed explicitly, so a zero byte in the file does not end the string early.
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Relative paths of every file and folder below `folder`, for before/after comparisons.
juce::StringArray snapshot (const juce::File& folder)
{
    // Folders appear as "Bass/" and files as "Bass/Sub.preset:123", with the size in bytes. A
    // change that keeps the size does not show, so tests that care about content also compare
    // contentOf(). A missing folder and an empty one both give an empty list.
    juce::StringArray paths;

    // This uses the framework's directory iteration, so it must be called only on folders whose
    // names are all UTF-8.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        paths.add (entry.getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : ":" + juce::String (entry.getSize())));

    // The order of a directory listing depends on the file system. Sorting makes two snapshots
    // comparable.
    paths.sort (false);
    return paths;
}

// Gives each test a new processor over a cleared folder. The folder is static to the store, so
// further processors created inside a test read and write the same presets.
class PresetStore : public testing::Test
{
protected:
    // FAIL() leaves this function at once, with `processor` still null. The framework then skips
    // the test body but still calls TearDown(), which therefore has to cope with a null processor
    // and check the folder again.
    void SetUp() override
    {
        // Never let these tests clear a real user's presets.
        if (! testsupport::presetFolderIsInScratch())
            FAIL() << "the preset folder " << PresetManager::defaultDirectory.getFullPathName()
                   << " is not inside a test scratch folder; run the tests through ctest";

        // Cleared before the processor exists, so that it cannot pick up presets left behind by a
        // run that was interrupted.
        removeRecursively (vendorFolder());
        processor = std::make_unique<BrevantAudioProcessor>();
    }

    void TearDown() override
    {
        // The processor goes first, so that it is no longer alive while its folder is being
        // removed.
        processor.reset();

        if (testsupport::presetFolderIsInScratch())
            removeRecursively (vendorFolder());
    }

    PresetManager& store() { return *processor->presetManager; }
    const juce::File& folder() { return PresetManager::defaultDirectory; }

    // Reads the value in the parameter's own units, not the 0 to 1 form that hosts use.
    float depth() { return processor->parameters.getRawParameterValue (depthId)->load(); }

    void setDepth (float value)
    {
        // Takes the same units as depth(). Hosts set normalised values, so the number is converted
        // here and back again on reading, which is why most comparisons allow a difference of
        // 1e-6.
        auto* parameter = processor->parameters.getParameter (depthId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The raw property, which can differ from getCurrentPresetName(): with "../../Escape" in the
    // tree the store reports no current name. A property that is not set reads as an empty string.
    juce::String nameInTree() { return processor->parameters.state[PresetManager::presetNameProperty].toString(); }
    // Writes past the store, with no check of the name and no undo step. Tests use it to plant a
    // marker such as "Before" and see whether the store replaces it.
    void setNameInTree (const juce::String& name) { processor->parameters.state.setProperty (PresetManager::presetNameProperty, name, nullptr); }

    std::unique_ptr<BrevantAudioProcessor> processor;
};

//==============================================================================
TEST_F (PresetStore, SavingTwiceReplacesTheOneFileAndRecordsItsName)
{
    // Neither creating a processor nor listing presets may create the folder; the first save does.
    EXPECT_TRUE (store().getAllPresets().isEmpty());
    EXPECT_FALSE (folder().exists());

    setDepth (0.3f);
    ASSERT_TRUE (store().savePreset ("Kick"));
    EXPECT_EQ (store().getCurrentPresetName(), "Kick");

    // Both the value and the name in the tree differ from the first save, so the second one has to
    // replace the content and set the name again.
    setDepth (0.7f);
    setNameInTree ("Something else");
    ASSERT_TRUE (store().savePreset ("Kick"));

    // One entry in all: no second copy and no temporary file left beside it.
    EXPECT_EQ (snapshot (folder()).size(), 1) << snapshot (folder()).joinIntoString (", ");
    const auto file = folder().getChildFile ("Kick.preset");
    ASSERT_TRUE (file.existsAsFile());

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Plindo2"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Kick");
    EXPECT_EQ (xml->getNumChildElements(), processor->getParameters().size()); // one entry per parameter

    // Moved away from both saved values. Reading 0.7 after the load then means the second save was
    // loaded; 0.3 would mean the first had survived, and 0.1 that nothing was loaded.
    setDepth (0.1f);
    ASSERT_TRUE (store().loadPreset ("Kick"));
    EXPECT_NEAR (depth(), 0.7f, 1e-6f);
}

// A preset written before the mix and the loudness match existed sounds as it did: both
// at their defaults, not at whatever was playing before it; a newer preset brings its own.
TEST_F (PresetStore, PresetsWithoutTheMixAndMatchLoadThemAtTheirDefaults)
{
    auto* mix = processor->parameters.getParameter (Parameters::mixParam.toString());
    auto* match = processor->parameters.getParameter (Parameters::matchParam.toString());
    ASSERT_TRUE (folder().createDirectory());

    // Left without its closing tag, so the same text can end at once for "Old" or take two more
    // entries for "New". The loop adds each parameter except the two under test at its default
    // value.
    juce::String old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Plindo2 presetName=\"Old\">\r\n";
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != mix && ranged != match)
            old << "  <PARAM id=\"" << ranged->getParameterID() << "\" value=\"" << ranged->convertFrom0to1 (ranged->getDefaultValue()) << "\"/>\r\n";
    ASSERT_TRUE (folder().getChildFile ("Old.preset").replaceWithText (old + "</Plindo2>\r\n"));
    ASSERT_TRUE (folder().getChildFile ("New.preset").replaceWithText (old.replace ("\"Old\"", "\"New\"")
                                                                          + "  <PARAM id=\"FlushMix\" value=\"30.0\"/>\r\n  <PARAM id=\"FlushMatch\" value=\"1.0\"/>\r\n</Plindo2>\r\n"));

    // "New" goes first on purpose. It moves the mix to 30 and the match to 1, so the defaults of
    // 100 and 0 seen after "Old" must have been set by that load and not simply left alone.
    ASSERT_TRUE (store().loadPreset ("New"));
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValue()), 30.0f);
    EXPECT_EQ (match->getValue(), 1.0f);

    ASSERT_TRUE (store().loadPreset ("Old"));
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValue()), 100.0f);
    EXPECT_EQ (match->getValue(), 0.0f);

    // Saved again, it holds them.
    ASSERT_TRUE (store().savePreset ("Old"));
    const auto text = folder().getChildFile ("Old.preset").loadFileAsString();
    EXPECT_TRUE (text.contains ("<PARAM id=\"FlushMix\" value=\"100.0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"FlushMatch\" value=\"0.0\"/>")) << text;
}

TEST_F (PresetStore, FileIsTheFrameworksXmlTextWithDeclarationAndCrLf)
{
    ASSERT_TRUE (store().savePreset ("Format"));
    const auto file = folder().getChildFile ("Format.preset");
    const auto bytes = contentOf (file);
    const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Plindo2 ")) << text;
    EXPECT_TRUE (text.endsWith ("</Plindo2>\r\n"));

    int bareLineFeeds = 0;
    // Counts line feeds without a carriage return before them. The test for index 0 comes first,
    // so the character before the start of the text is never read.
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ++bareLineFeeds;
    EXPECT_EQ (bareLineFeeds, 0);

    // Byte for byte what the framework's own writer makes of the same element.
    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    // Kept out of the preset folder. The fixture clears only the vendor folder, so this file is
    // deleted by hand at the end.
    const auto reference = scratchFolder().getChildFile ("reference.xml");
    // The element parsed from the saved file is written again with default formatting. Equal bytes
    // therefore also require that names, values and their order survive the parse.
    ASSERT_TRUE (xml->writeTo (reference, juce::XmlElement::TextFormat()));
    EXPECT_EQ (contentOf (reference), bytes);
    reference.deleteFile();
}

TEST_F (PresetStore, UnsafeNamesAreRefusedBySaveAndLoad)
{
    struct Case
    {
        juce::String name;
        // Empty where no such file is set up for the case; the load is then not tried.
        juce::String lookalikeFile; // a file that would match the name if it were accepted
    };

    // The two repeated names are just too long. 249 letters plus the 7 of ".preset" make 256
    // bytes, one more than the 255 that the longest accepted name reaches. The accented letter
    // takes two bytes in UTF-8, so 125 of them make 250 bytes, or 257 with the extension: the
    // limit counts bytes, not characters. 0xd800 is half of a surrogate pair and 0x110000 lies
    // past the last Unicode code point, so neither is a character that can be encoded.
    const Case cases[] {
        { "", {} },
        { "   ", "   .preset" },
        { "\t", "\t.preset" },
        { ".", "..preset" },
        { "..", "...preset" },
        { "../Escape", {} },
        { "Sub/Kick", {} },
        { "..\\Escape", "..\\Escape.preset" },
        { "a\\b", "a\\b.preset" },
        { "Bass:Deep", "Bass:Deep.preset" },
        { "Line\nBreak", "Line\nBreak.preset" },
        { "Bell\x07", "Bell\x07.preset" },
        { "Delete\x7f", "Delete\x7f.preset" },
        { juce::String::repeatedString ("x", 249), {} },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125), {} },
        // Saved under such a name, a file could not be listed or loaded back.
        { juce::String::fromUTF8 ("\xc0 la carte"), {} },
        { juce::String::charToString (0xd800) + "Half", {} },
        { juce::String::charToString (0x110000) + "Beyond", {} },
    };

    setDepth (0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "name \"" << c.name.replace ("\n", "\\n") << "\"");
        // Starts each case from nothing, so the snapshot below can be compared with an empty list
        // and would also show a file that landed outside the preset folder.
        vendorFolder().deleteRecursively();
        setNameInTree ("Before");

        EXPECT_FALSE (PresetManager::isValidPresetName (c.name));
        EXPECT_FALSE (store().savePreset (c.name));
        // Not even the preset folder may appear: a refused name must be turned away before
        // anything is created.
        EXPECT_EQ (snapshot (vendorFolder()), juce::StringArray());
        EXPECT_EQ (nameInTree(), "Before");

        if (c.lookalikeFile.isNotEmpty())
        {
            // Written only after the refused save, so that it does not disturb that snapshot. Its
            // depth of 0.9 against the current 0.5 shows whether the load opened it after all.
            createEntry (folder(), c.lookalikeFile, presetWithDepth (0.9f));
            EXPECT_FALSE (store().loadPreset (c.name));
            EXPECT_NEAR (depth(), 0.5f, 1e-6f);
            EXPECT_EQ (nameInTree(), "Before");
        }
    }
}

TEST_F (PresetStore, OrdinaryNamesSaveListAndLoad)
{
    // Dots are refused only as the whole names "." and "..": "..." and "..Dots" are ordinary
    // names. The two long ones sit exactly at or just under the limit, 248 + 7 = 255 bytes.
    const juce::String names[] {
        "Kick 2",
        "Bass (old)",
        "Rock'n'Roll",
        "Pad & Keys #1!",
        "a-b_c",
        "...",
        "~Wobble", // not a home folder
        "..Dots",
        juce::String::fromUTF8 ("\xc3\x89t\xc3\xa9 \xe2\x99\xab"),
        juce::String::repeatedString ("x", 248),                              // 255 bytes with ".preset"
        juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 124), // 248 bytes of UTF-8
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (PresetManager::isValidPresetName (name));

        setDepth (0.2f);
        ASSERT_TRUE (store().savePreset (name));
        // Asks whether the list contains the name rather than comparing the whole list, because
        // the files of earlier names stay in the folder through the loop.
        EXPECT_TRUE (store().getAllPresets().contains (name));

        setDepth (0.8f);
        // Cleared so that the current name checked below can only have been set by the load.
        setNameInTree ({});
        EXPECT_TRUE (store().loadPreset (name));
        EXPECT_NEAR (depth(), 0.2f, 1e-6f);
        EXPECT_EQ (store().getCurrentPresetName(), name);
    }
}

TEST_F (PresetStore, LoadIgnoresCaseAndKeepsTheRequestedName)
{
    createEntry (folder(), "Kick.preset", presetWithDepth (0.25f, "Kick"));

    ASSERT_TRUE (store().loadPreset ("kICK"));
    EXPECT_NEAR (depth(), 0.25f, 1e-6f);
    // The name as it was asked for, although both the file name and the name recorded inside say
    // "Kick".
    EXPECT_EQ (store().getCurrentPresetName(), "kICK");
    EXPECT_EQ (nameInTree(), "kICK");

    // The extension is matched regardless of case too.
    createEntry (folder(), "Lead.PRESET", presetWithDepth (0.75f));
    ASSERT_TRUE (store().loadPreset ("lead"));
    EXPECT_NEAR (depth(), 0.75f, 1e-6f);
}

TEST_F (PresetStore, DeepFilesLoadButAreNotListed)
{
    // The list reaches the preset folder and one level of sub-folders, so "Low" appears and "Sub",
    // two levels down, does not. Loading by name searches deeper than that.
    createEntry (folder(), "Bass/Deep/Sub.preset", presetWithDepth (0.15f));
    createEntry (folder(), "Bass/Low.preset", presetWithDepth (0.5f));

    EXPECT_EQ (store().getAllPresets(), juce::StringArray ("Low"));
    ASSERT_TRUE (store().loadPreset ("Sub"));
    EXPECT_NEAR (depth(), 0.15f, 1e-6f);
    EXPECT_EQ (store().getCurrentPresetName(), "Sub");
}

TEST_F (PresetStore, AnyPresetFileCanBeLoadedByItsPath)
{
    // Lies outside the preset folder and records another name inside. After the load the current
    // name is "Shared Kick", taken from the file name.
    const auto elsewhere = createEntry (scratchFolder(), "elsewhere/Shared Kick.preset", presetWithDepth (0.35f, "Kick"));
    // Without its extension "..preset" is just ".", which is not a valid preset name. The values
    // still load, but the name becomes empty instead of staying "Shared Kick".
    const auto unnamable = createEntry (scratchFolder(), "elsewhere/..preset", presetWithDepth (0.65f));

    ASSERT_TRUE (store().loadPresetFile (elsewhere));
    EXPECT_NEAR (depth(), 0.35f, 1e-6f);
    EXPECT_EQ (store().getCurrentPresetName(), "Shared Kick");

    ASSERT_TRUE (store().loadPresetFile (unnamable));
    EXPECT_NEAR (depth(), 0.65f, 1e-6f);
    EXPECT_EQ (nameInTree(), "");

    // A missing file and a folder are both refused, and the last loaded values stay.
    EXPECT_FALSE (store().loadPresetFile (elsewhere.getSiblingFile ("missing.preset")));
    EXPECT_FALSE (store().loadPresetFile (elsewhere.getParentDirectory()));
    EXPECT_NEAR (depth(), 0.65f, 1e-6f);
    elsewhere.getParentDirectory().deleteRecursively();
}

TEST_F (PresetStore, OfSeveralMatchesTheLastOneTraversedIsLoaded)
{
    createEntry (folder(), "Kick.preset", presetWithDepth (0.25f));
    createEntry (folder(), "Drums/kick.preset", presetWithDepth (0.75f));

    // The order of traversal depends on the file system, so the expected file is found with the
    // same kind of search instead of being fixed. The test holds as long as the store walks the
    // folder in that order.
    juce::File last;
    for (const auto& file : folder().findChildFiles (juce::File::findFiles, true, "*.preset"))
        last = file;

    ASSERT_TRUE (store().loadPreset ("KICK"));
    EXPECT_NEAR (depth(), last.getFileName() == "Kick.preset" ? 0.25f : 0.75f, 1e-6f);
}

TEST_F (PresetStore, ListingOrder)
{
    struct Case
    {
        // Paths to create, in an order that deliberately differs from the expected one in most
        // cases; a trailing slash makes a folder.
        juce::StringArray entries;
        juce::StringArray expected;
    };

    // Top-level entries are ordered by lower-cased full name, and a folder's presets stand where
    // the folder sorts. "Arp 2.preset" precedes "Arp.preset" because a space sorts before a dot.
    // The folder "Arp" precedes "Arp.preset" as the shorter of two names with the same start, so
    // "Inner" comes first. "Bass" falls between "Arp.preset" and "Zap.preset", so folders are not
    // simply put ahead of files. Equal names in different folders are all listed. The "Other" case
    // shows that the special order belongs to the factory folder, not to the preset names.
    const Case cases[] {
        { { "Arp.preset", "Arp 2.preset" }, { "Arp 2", "Arp" } },
        { { "Arp.preset", "Arp/Inner.preset" }, { "Inner", "Arp" } },
        { { "b.preset", "A.preset", "a/z.preset", "a/y.preset" }, { "y", "z", "A", "b" } },
        { { "Lead.PRESET", "notes.txt", "Empty/", "Keys/Organ.Preset", "Keys/readme.md" }, { "Organ", "Lead" } },
        { { "B.preset", "_Init.preset" }, { "_Init", "B" } }, // lower-cased: '_' sorts before letters
        { { "Kick.preset", "Drums/Kick.preset", "Perc/Kick.preset" }, { "Kick", "Kick", "Kick" } },
        { { "Bass/Deep/Sub.preset", "Bass/Low.preset", "Zap.preset" }, { "Low", "Zap" } },
        { { ".hidden.preset", "Visible.preset" }, { ".hidden", "Visible" } },
        { { "Bass/Sub.preset", "Bass/Deep.preset", "Arp.preset", "Zap.preset" }, { "Arp", "Deep", "Sub", "Zap" } },
        // The factory folder keeps the set's own order; what the user adds to it follows.
        { { "Factory/Quarter Pump Hard.preset", "Factory/Eighth Pump.preset", "Factory/Aa Mine.preset", "Factory/Quarter Pump Light.preset" },
          { "Quarter Pump Light", "Quarter Pump Hard", "Eighth Pump", "Aa Mine" } },
        { { "Other/Quarter Pump Hard.preset", "Other/Quarter Pump Light.preset" }, { "Quarter Pump Hard", "Quarter Pump Light" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entries.joinIntoString (", "));
        folder().deleteRecursively();

        for (const auto& entry : c.entries)
            createEntry (folder(), entry, presetWithDepth (0.5f));

        EXPECT_EQ (store().getAllPresets(), c.expected) << store().getAllPresets().joinIntoString (", ");
    }
}

TEST_F (PresetStore, DeleteRemovesOnlyATopLevelPresetFile)
{
    createEntry (folder(), "Kick.preset", presetWithDepth (0.25f));
    createEntry (folder(), "Snare.preset", presetWithDepth (0.5f));
    createEntry (folder(), "Drums/Deep.preset", presetWithDepth (0.75f));
    // A real file that "../Outside" would reach, so the refusal below is not merely a missing
    // file.
    createEntry (folder().getParentDirectory(), "Outside.preset", presetWithDepth (0.5f));
    ASSERT_TRUE (store().loadPreset ("Kick"));
    // Taken after loading "Kick", which gives the refused deletions a current name they must leave
    // alone. "kick" is among them: deleting compares letter case, unlike loading.
    const auto before = snapshot (folder());

    // Nothing to delete: in a sub-folder, missing, another letter case, or not a name.
    for (const auto* name : { "Deep", "Gone", "kick", "", "../Outside", "Drums" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (store().deletePreset (name));
        EXPECT_EQ (store().getCurrentPresetName(), "Kick");
    }

    EXPECT_EQ (snapshot (folder()), before);
    EXPECT_TRUE (folder().getParentDirectory().getChildFile ("Outside.preset").existsAsFile());

    // Another preset goes and the current one stays current; the current one goes and
    // none is current.
    EXPECT_TRUE (store().deletePreset ("Snare"));
    EXPECT_EQ (store().getCurrentPresetName(), "Kick");
    EXPECT_TRUE (store().deletePreset ("Kick"));
    EXPECT_EQ (store().getCurrentPresetName(), "");
    // "Deep" is still there, one folder down, where deletion by name does not reach.
    EXPECT_EQ (store().getAllPresets(), juce::StringArray ("Deep"));
}

TEST_F (PresetStore, MalformedFilesChangeNothing)
{
    setDepth (0.9f);
    ASSERT_TRUE (store().savePreset ("Whole"));
    // Saved at a depth of 0.9, the value the broken contents also carry where they have one. The
    // current depth is 0.4 during the loop, so even a partly applied file would show.
    const auto whole = contentOf (folder().getChildFile ("Whole.preset"));

    // The elements are never closed, so the depth of nesting reaches 30,000 before the text ends.
    std::string deeplyNested = "<Plindo2>";
    for (int i = 0; i < 30000; ++i)
        deeplyNested += "<a>";

    struct Case
    {
        const char* what;
        std::string content;
    };

    // In the entity case the 0.9 is reachable only by expanding the entity. In the last one 1 <<
    // 20 is 1,048,576 spaces, so the file exceeds that by the size of the whole preset that
    // follows.
    const Case cases[] {
        { "empty", "" },
        { "not XML", "not xml at all" },
        { "only brackets", "<<<>>>" },
        { "only a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" },
        { "unclosed root", "<Plindo2 presetName=\"x\"><PARAM id=\"FlushDepth\" value=\"0.9\"/>" },
        { "cut short, as by a crash while copying", whole.substr (0, whole.size() / 2) },
        // These made the framework's parser hang, read past its buffer or overflow its stack.
        { "processing instruction followed by text", "<Plindo2><?p?>x</Plindo2>" },
        { "byte that is not UTF-8", "<Plindo2 presetName=\"\xc0 la carte\"><PARAM id=\"FlushDepth\" value=\"0.9\"/></Plindo2>" },
        { "30,000 nested elements", deeplyNested },
        { "entity from a document type", "<!DOCTYPE Plindo2 [<!ENTITY p \"<PARAM id='FlushDepth' value='0.9'/>\">]><Plindo2>&p;</Plindo2>" },
        { "larger than a megabyte", std::string (1 << 20, ' ') + whole },
    };

    setDepth (0.4f);
    setNameInTree ("Before");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeRecursively (folder());
        writeRawFile (folder(), "Broken.preset", c.content);

        // Both ways in must refuse the file: the search by name and the direct path.
        EXPECT_FALSE (store().loadPreset ("Broken"));
        EXPECT_FALSE (store().loadPresetFile (folder().getChildFile ("Broken.preset")));
        EXPECT_NEAR (depth(), 0.4f, 1e-6f);
        EXPECT_EQ (store().getCurrentPresetName(), "Before");
    }

    // Here the folder itself is gone, and a load by name still has to fail without touching the
    // current name.
    removeRecursively (folder());
    EXPECT_FALSE (store().loadPreset ("Missing"));
    EXPECT_EQ (store().getCurrentPresetName(), "Before");
}

// The framework's directory iteration writes past its buffer on a name that is not
// UTF-8, from the lookup of the default preset and from the listing alike.
TEST_F (PresetStore, EntriesNamedInAnotherEncodingAreSkipped)
{
    // The byte 0xc0 cannot occur in valid UTF-8. Each file gets its own depth where it matters:
    // 0.1 in all that must be skipped, 0.6 in "Keys" and 0.3 in the default preset, so the value
    // shows which file was read.
    const std::string latin1 = "\xc0 la carte";
    writeRawFile (folder(), latin1 + ".preset", presetWithDepth (0.1f).toStdString());
    // 200 bytes and the extension make 207, still a legal length for a file name.
    writeRawFile (folder(), std::string (200, '\xe9') + ".preset", presetWithDepth (0.1f).toStdString());
    writeRawFile (folder(), latin1 + "/Inside.preset", presetWithDepth (0.1f).toStdString());
    // A second "default.preset", inside a folder with an unreadable name. Finding 0.1 further down
    // would mean that the lookup had entered it.
    writeRawFile (folder(), latin1 + "/default.preset", presetWithDepth (0.1f).toStdString());
    writeRawFile (folder(), "Bank/" + latin1 + ".preset", presetWithDepth (0.1f).toStdString());
    writeRawFile (folder(), "Bank/Keys.preset", presetWithDepth (0.6f).toStdString());
    writeRawFile (folder(), "default.preset", presetWithDepth (0.3f).toStdString());

    // "Keys" is first because its folder "Bank" sorts before "default.preset".
    EXPECT_EQ (store().getAllPresets(), juce::StringArray ("Keys", "default"));

    processor->prepareToPlay (48000.0, 256);
    testsupport::deliverPendingMessages();
    EXPECT_NEAR (depth(), 0.3f, 1e-6f);

    ASSERT_TRUE (store().loadPreset ("Keys"));
    EXPECT_NEAR (depth(), 0.6f, 1e-6f);
    // The name itself is valid and the file exists, but its folder is skipped, so there is nothing
    // to find.
    EXPECT_FALSE (store().loadPreset ("Inside"));
    EXPECT_NEAR (depth(), 0.6f, 1e-6f);
}

// Opening a named pipe for reading waits for a writer, for ever.
TEST_F (PresetStore, NamedPipesAreNeitherListedNorOpened)
{
    ASSERT_TRUE (folder().createDirectory());
    // A pipe is given the very name that the default lookup wants, and another one an ordinary
    // preset name. Nothing ever writes to them, so an attempt to read one would block the test
    // instead of failing it.
    ASSERT_EQ (mkfifo (folder().getChildFile ("default.preset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (mkfifo (folder().getChildFile ("Pipe.preset").getFullPathName().toRawUTF8(), 0600), 0);
    // A regular file beside the pipes, so the list is shown to leave out the pipes and not
    // everything.
    createEntry (folder(), "Kick.preset", presetWithDepth (0.2f));
    setDepth (0.7f);

    EXPECT_EQ (store().getAllPresets(), juce::StringArray ("Kick"));
    processor->prepareToPlay (48000.0, 256);
    testsupport::deliverPendingMessages(); // looks for "default"
    EXPECT_FALSE (store().loadPreset ("Pipe"));
    EXPECT_FALSE (store().loadPresetFile (folder().getChildFile ("Pipe.preset")));
    EXPECT_NEAR (depth(), 0.7f, 1e-6f);
}

//==============================================================================
using testsupport::FileSizeLimit;

TEST_F (PresetStore, FailedOverwriteKeepsTheOldFileAndTheCurrentName)
{
    setDepth (0.3f);
    ASSERT_TRUE (store().savePreset ("Kick"));
    const auto file = folder().getChildFile ("Kick.preset");
    const auto original = contentOf (file);
    const auto before = snapshot (folder());

    // Nothing writable at all, and a write cut short half way.
    for (const rlim_t limit : { rlim_t (0), rlim_t (original.size() / 2) })
    {
        // The second limit is half the size of the existing file: for 400 bytes, a write could get
        // 200 bytes far before it fails.
        SCOPED_TRACE (testing::Message() << "limit " << limit);
        setDepth (0.7f);
        setNameInTree ("Other");

        // Starts as true, so the check after the block passes only if the save really returned
        // false.
        bool saved = true;
        {
            // Kept in a block of its own so that the limit covers the save and not the checks that
            // follow.
            FileSizeLimit fileSizeLimit (limit);
            ASSERT_TRUE (fileSizeLimit.active);
            saved = store().savePreset ("Kick");
        }

        EXPECT_FALSE (saved);
        EXPECT_EQ (store().getCurrentPresetName(), "Other");
        EXPECT_EQ (contentOf (file), original);
        // The same entries with the same sizes: the failed attempt leaves no temporary file
        // behind.
        EXPECT_EQ (snapshot (folder()), before);
    }
}

TEST_F (PresetStore, SaveThatCannotWriteKeepsTheCurrentName)
{
    struct Case
    {
        const char* what;
        std::function<void()> obstruct;
    };

    // The first obstacle is a folder with a file in it at the path the preset needs. The second is
    // a plain file at the preset folder's own path, and the third one a level higher, so there the
    // folder cannot be created.
    const Case cases[] {
        { "the file's path is a folder", [this] { createEntry (folder(), "Blocked.preset/inside.txt", "x"); } },
        { "the preset folder is a file", [this] { createEntry (folder().getParentDirectory(), folder().getFileName(), "x"); } },
        { "a parent of the preset folder is a file", [] { createEntry (vendorFolder(), "Presets", "x"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Whatever the last case left must go first, since each obstacle needs its path free.
        vendorFolder().deleteRecursively();
        c.obstruct();
        // Taken after the obstacle is in place and from the vendor folder, because in two cases
        // the preset folder is not a folder at all.
        const auto before = snapshot (vendorFolder());
        setNameInTree ("Before");

        EXPECT_FALSE (store().savePreset ("Blocked"));
        EXPECT_EQ (store().getCurrentPresetName(), "Before");
        EXPECT_EQ (snapshot (vendorFolder()), before);
    }
}

//==============================================================================
// Applied from the message loop once the instance exists, and only once: never by a
// preparation, which some hosts make on their audio thread.
TEST_F (PresetStore, DefaultPresetAppliesOnceFromTheMessageLoop)
{
    // In a sub-folder and in capitals, to show that the lookup ignores both place and letter case.
    // The current name then reads "default", as it was looked up, not as the file spells it.
    createEntry (folder(), "Factory/DEFAULT.preset", presetWithDepth (0.25f, "DEFAULT"));
    setDepth (0.5f);

    processor->prepareToPlay (48000.0, 256);
    // Preparing alone leaves the depth as it was; it changes only once messages are delivered.
    EXPECT_NEAR (depth(), 0.5f, 1e-6f);

    testsupport::deliverPendingMessages();
    EXPECT_NEAR (depth(), 0.25f, 1e-6f);
    EXPECT_EQ (store().getCurrentPresetName(), "default");

    // A value set by hand, which a second preparation with other settings must not replace with
    // 0.25 again.
    setDepth (0.9f);
    processor->prepareToPlay (44100.0, 512);
    testsupport::deliverPendingMessages();
    EXPECT_NEAR (depth(), 0.9f, 1e-6f);
}

TEST_F (PresetStore, AStateRestoredBeforeTheMessageLoopRunsWinsOverTheDefaultPreset)
{
    // The fixture's processor serves only to produce this state; the checks below are made on new
    // instances.
    setDepth (0.8f);
    setNameInTree ("Mine");
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    createEntry (folder(), "default.preset", presetWithDepth (0.25f));
    // Created after the default preset is on disk, so this instance has one it could apply.
    BrevantAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.presetManager->getCurrentPresetName(), "Mine");

    restored.prepareToPlay (48000.0, 256);
    // Any default still waiting in the queue would run here. The depth must stay at the restored
    // 0.8 and not become the 0.25 of the file.
    testsupport::deliverPendingMessages();
    EXPECT_NEAR (restored.parameters.getRawParameterValue (depthId)->load(), 0.8f, 1e-6f);
    EXPECT_EQ (restored.presetManager->getCurrentPresetName(), "Mine");

    // A bad block restores nothing, so the fresh instance still gets its default.
    BrevantAudioProcessor fresh;
    fresh.setStateInformation ("garbage", 7);
    fresh.prepareToPlay (48000.0, 256);
    testsupport::deliverPendingMessages();
    EXPECT_NEAR (fresh.parameters.getRawParameterValue (depthId)->load(), 0.25f, 1e-6f);
}

TEST_F (PresetStore, WithoutADefaultPresetTheStateStays)
{
    setDepth (0.8f);
    processor->prepareToPlay (48000.0, 256);
    testsupport::deliverPendingMessages();
    EXPECT_NEAR (depth(), 0.8f, 1e-6f);
    EXPECT_EQ (store().getCurrentPresetName(), "");
}

TEST_F (PresetStore, CurrentNameTravelsWithTheHostState)
{
    ASSERT_TRUE (store().savePreset ("Kick"));
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    BrevantAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.presetManager->getCurrentPresetName(), "Kick");

    // The store follows the restored tree: what it sets now lands in the live state.
    ASSERT_TRUE (restored.presetManager->savePreset ("Snare"));
    // Read from the tree itself, to show that the store writes to the state that replaced the
    // original one and not to the old tree.
    EXPECT_EQ (restored.parameters.state[PresetManager::presetNameProperty].toString(), "Snare");

    juce::MemoryBlock savedAgain;
    restored.getStateInformation (savedAgain);
    // The state now goes back to the first processor, whose own name is still "Kick", so "Snare"
    // can only have come from the restored data.
    processor->setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
    EXPECT_EQ (store().getCurrentPresetName(), "Snare");
}

TEST_F (PresetStore, NameFromAHostStateThatCannotNameAFileIsNotCurrent)
{
    // Put straight into the tree, because savePreset() would refuse it. The state carries it
    // unchanged, and the instance that restores it has to discard it as a name.
    setNameInTree ("../../Escape");
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    BrevantAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.presetManager->getCurrentPresetName(), "");
}

//==============================================================================
class LegacyMigration : public testing::Test
{
protected:
    void SetUp() override
    {
        // No processor is needed: the migration is a static function that gets both folders as
        // arguments, so the real preset folder is not involved.
        root = scratchFolder().getChildFile ("migration");
        ASSERT_TRUE (scratchFolder().isDirectory());
        removeRecursively (root);
    }

    void TearDown() override { removeRecursively (root); }

    juce::File root;
    // Only paths. Neither this folder nor the target is created by SetUp(), and the test for a
    // missing legacy folder depends on that.
    juce::File legacy() const { return root.getChildFile ("Documents/TrelVik/Presets/Plindo2"); }
    juce::File target() const { return root.getChildFile ("Application Support/Trelvik/Presets/Plindo2"); }
};

TEST_F (LegacyMigration, CopiesOnceAndNeverTouchesTheLegacyFolder)
{
    createEntry (legacy(), "Kick.preset", presetWithDepth (0.25f));
    createEntry (legacy(), "Bass/Deep/Sub.preset", presetWithDepth (0.5f));
    // A folder without files has to be copied as well, or the two snapshots would differ by
    // "Empty/".
    createEntry (legacy(), "Empty/");
    const auto legacyBefore = snapshot (legacy());
    const auto kickBefore = contentOf (legacy().getChildFile ("Kick.preset"));

    PresetManager::migrateLegacyFolder (legacy(), target());

    EXPECT_EQ (snapshot (target()), legacyBefore);
    EXPECT_EQ (contentOf (target().getChildFile ("Bass/Deep/Sub.preset")), contentOf (legacy().getChildFile ("Bass/Deep/Sub.preset")));
    EXPECT_EQ (snapshot (legacy()), legacyBefore);

    // With the preset folder present, later changes to the legacy folder stay there.
    createEntry (legacy(), "Later.preset", presetWithDepth (0.75f));
    // 0.15 is as long as the earlier 0.25, so the sizes in a snapshot need not differ. That is why
    // the content of the target's file is compared as well.
    createEntry (legacy(), "Kick.preset", presetWithDepth (0.15f));
    PresetManager::migrateLegacyFolder (legacy(), target());

    EXPECT_EQ (snapshot (target()), legacyBefore);
    EXPECT_EQ (contentOf (target().getChildFile ("Kick.preset")), kickBefore);
}

TEST_F (LegacyMigration, SkipsNamesThatAreNotUtf8)
{
    writeRawFile (legacy(), "\xc0 la carte.preset", presetWithDepth (0.25f).toStdString());
    // The file's own name is fine here, but its folder's is not, so the whole folder is left out.
    writeRawFile (legacy(), "\xc0 Old/Kick.preset", presetWithDepth (0.25f).toStdString());
    createEntry (legacy(), "Bass/Sub.preset", presetWithDepth (0.5f));

    PresetManager::migrateLegacyFolder (legacy(), target());

    const auto copiedSize = juce::String (legacy().getChildFile ("Bass/Sub.preset").getSize());
    // Only the target is listed, since the legacy folder holds names that snapshot() must not
    // meet.
    EXPECT_EQ (snapshot (target()), juce::StringArray ("Bass/", "Bass/Sub.preset:" + copiedSize));
    removeRecursively (legacy());
}

// It runs at module load: a link back into the folder (or anywhere) is not followed.
TEST_F (LegacyMigration, SkipsSymbolicLinks)
{
    createEntry (legacy(), "Kick.preset", presetWithDepth (0.25f));
    // The link lies inside the folder it points to. Following it would lead through
    // "Loop/Loop/Loop" with no natural end.
    ASSERT_TRUE (legacy().createSymbolicLink (legacy().getChildFile ("Loop"), true));

    PresetManager::migrateLegacyFolder (legacy(), target());

    EXPECT_TRUE (target().getChildFile ("Kick.preset").existsAsFile());
    EXPECT_FALSE (target().getChildFile ("Loop").exists());
}

TEST_F (LegacyMigration, DoesNothingUnlessOnlyTheLegacyFolderExists)
{
    // No legacy folder: the preset folder is not created either.
    PresetManager::migrateLegacyFolder (legacy(), target());
    // Even the attempt must not create the folder, because its presence would block a later
    // migration.
    EXPECT_FALSE (target().exists());

    // An existing (even empty) preset folder is left as it is.
    createEntry (legacy(), "Kick.preset", presetWithDepth (0.25f));
    // The trailing slash makes createEntry() create the target itself as an empty folder.
    createEntry (target().getParentDirectory(), target().getFileName() + "/");
    PresetManager::migrateLegacyFolder (legacy(), target());
    EXPECT_EQ (snapshot (target()), juce::StringArray());
}
} // namespace

// The store tells which file is loaded (two folders may hold the same name), whether the
// values changed since, and what was deleted while loaded.
TEST_F (PresetStore, KnowsTheLoadedFileWhetherItChangedAndWhatWasDeleted)
{
    // Same preset name, different folders and different depths, so only the file tells the two
    // apart. They are loaded by path, as a name would match both.
    const auto topLevel = createEntry (folder(), "Kick.preset", presetWithDepth (0.25f));
    const auto inFolder = createEntry (folder(), "Drums/Kick.preset", presetWithDepth (0.75f));

    // Nothing loaded yet.
    EXPECT_EQ (store().getCurrentPresetFile(), juce::File());
    // With nothing loaded there is nothing to compare with, which counts as unmodified.
    EXPECT_FALSE (store().isModified());

    for (const auto& file : { topLevel, inFolder })
    {
        SCOPED_TRACE (file.getFullPathName());
        ASSERT_TRUE (store().loadPresetFile (file));
        EXPECT_EQ (store().getCurrentPresetFile(), file);
        EXPECT_EQ (store().getCurrentPresetName(), "Kick");
        EXPECT_FALSE (store().isModified());

        // 0.5 differs from both files' values. Going back to the loaded value clears the modified
        // state, so it depends on the values and not on whether anything was ever touched.
        const auto loaded = depth();
        setDepth (0.5f);
        EXPECT_TRUE (store().isModified());
        setDepth (loaded);
        EXPECT_FALSE (store().isModified()) << "back to what was loaded";
    }

    // A save makes its file current and unmodified.
    setDepth (0.4f);
    ASSERT_TRUE (store().savePreset ("Snare"));
    EXPECT_EQ (store().getCurrentPresetFile(), PresetManager::fileFor ("Snare"));
    EXPECT_FALSE (store().isModified());

    // A host's state names a preset but no file; its values count as unmodified.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Moved away from the 0.4 in the state, so that the restored value can be told from one left
    // in place.
    setDepth (0.9f);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // A file for "Snare" does exist, but the state holds only the name, and the store does not
    // look for the file.
    EXPECT_EQ (store().getCurrentPresetFile(), juce::File());
    EXPECT_EQ (store().getCurrentPresetName(), "Snare");
    EXPECT_FLOAT_EQ (depth(), 0.4f);
    EXPECT_FALSE (store().isModified());
    setDepth (0.6f);
    EXPECT_TRUE (store().isModified());

    // A name set by other means says nothing of what the preset held.
    setNameInTree ("Kick");
    // The depth is still 0.6, which was a modification a moment ago. The new name has no known
    // values to compare with, so the store reports no change, although a "Kick" with other values
    // is on disk.
    EXPECT_FALSE (store().isModified());

    // Deleting the loaded preset: none is current, its name is remembered as deleted
    // until another preset is loaded.
    ASSERT_TRUE (store().loadPreset ("Snare"));
    // Empty before the deletion, so the name found afterwards was recorded by the deletion itself.
    EXPECT_EQ (store().getDeletedPresetName(), "");
    ASSERT_TRUE (store().deletePreset ("Snare"));
    EXPECT_EQ (store().getCurrentPresetName(), "");
    EXPECT_EQ (store().getDeletedPresetName(), "Snare");
    EXPECT_EQ (store().getCurrentPresetFile(), juce::File());
    ASSERT_TRUE (store().loadPresetFile (topLevel));
    EXPECT_EQ (store().getDeletedPresetName(), "");
}
