#include "presets/PresetBox.h"

#include "files/CheckedXml.h"
#include "files/SafeFileWrite.h"
#include "presets/FactoryPresets.h"

#include <filesystem>
#include <set>

namespace
{
// Longest file name most file systems accept, in bytes.
constexpr size_t maximumFileNameBytes = 255;

// A preset is a few kilobytes; anything much larger is not one and is not read into memory.
constexpr size_t maximumPresetFileBytes = 1 << 20;

// Loading looks this many folder levels below the preset folder, and no deeper.
constexpr int maximumFolderDepth = 16;

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("Trelvik/Presets/Plindo2");
}

// Where presets were kept before they moved to the application data folder.
juce::File userLegacyPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("TrelVik/Presets/Plindo2");
}

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool comesBeforeInListing (const juce::File& a, const juce::File& b)
{
    auto left = a.getFullPathName().getCharPointer();
    auto right = b.getFullPathName().getCharPointer();

    for (;;)
    {
        const auto l = juce::CharacterFunctions::toLowerCase (left.getAndAdvance());
        const auto r = juce::CharacterFunctions::toLowerCase (right.getAndAdvance());

        if (l != r)
            return l < r; // the terminating zero makes a prefix come first

        if (l == 0)
            return false;
    }
}

std::vector<PresetManager::FolderEntry> sortedEntries (const juce::File& folder)
{
    auto entries = PresetManager::readFolder (folder);
    std::stable_sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return comesBeforeInListing (a.file, b.file); });
    return entries;
}

std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

// Every preset file below `folder`, depth first in the order the file system lists the
// entries. Linked folders are followed, but no folder is walked twice, so a link loop
// ends.
void collectPresetFiles (const juce::File& folder, int depth, std::set<std::filesystem::path>& foldersWalked, std::vector<juce::File>& presetFiles)
{
    std::error_code error;
    auto canonicalPath = std::filesystem::canonical (pathOf (folder), error);

    if (error || depth > maximumFolderDepth || ! foldersWalked.insert (std::move (canonicalPath)).second)
        return;

    for (const auto& entry : PresetManager::readFolder (folder))
    {
        if (entry.isFolder)
            collectPresetFiles (entry.file, depth + 1, foldersWalked, presetFiles);
        else if (PresetManager::isPresetFile (entry.file))
            presetFiles.push_back (entry.file);
    }
}

bool writeReplacing (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());
    return SafeFileWrite::replaceWithData (target, text.getData(), text.getDataSize());
}
} // namespace

const juce::File PresetManager::defaultDirectory = userPresetFolder();
const juce::String PresetManager::extension { ".preset" };
const juce::String PresetManager::presetNameProperty { "presetName" };

namespace
{
// Runs once per loading of the module, before any processor exists.
const bool legacyPresetsMigrated = [] {
    PresetManager::migrateLegacyFolder (userLegacyPresetFolder(), PresetManager::defaultDirectory);
    return true;
}();
} // namespace

namespace
{
// Like File::copyDirectoryTo, but symbolic links are skipped rather than followed: this
// runs when the plug-in module loads, where a link loop or a link to a large folder
// must not turn into an endless or huge copy.
void copyFolderContent (const juce::File& from, const juce::File& to)
{
    for (const auto& entry : PresetManager::readFolder (from))
    {
        if (entry.isSymbolicLink)
            continue;

        const auto& source = entry.file;
        const juce::File target (to.getFullPathName() + juce::File::getSeparatorString() + source.getFileName());

        if (entry.isFolder)
        {
            if (target.createDirectory())
                copyFolderContent (source, target);
        }
        else
        {
            source.copyFileTo (target);
        }
    }
}
} // namespace

void PresetManager::migrateLegacyFolder (const juce::File& legacyFolder, const juce::File& presetFolder)
{
    if (! legacyFolder.isDirectory() || presetFolder.isDirectory())
        return;

    // Failures leave the preset folder missing or partly filled; there is no one to tell.
    presetFolder.createDirectory();
    copyFolderContent (legacyFolder, presetFolder);
}

juce::File PresetManager::fileFor (const juce::String& name, const juce::File& folder)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name + extension);
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, StateRules rules)
    : parameterState (state), stateRules (std::move (rules))
{
    parameterState.state.addListener (this);
    currentPresetName.referTo (parameterState.state.getPropertyAsValue (presetNameProperty, nullptr));

    numValuesAsLoaded = parameterState.processor.getParameters().size();
    valuesAsLoaded = std::make_unique<std::atomic<float>[]> ((size_t) numValuesAsLoaded);
    rememberValuesAsLoaded();
}

PresetManager::~PresetManager()
{
    parameterState.state.removeListener (this);
}

bool PresetManager::isValidPresetName (const juce::String& name)
{
    // First of all: the framework's string functions read past the end of text that is
    // not UTF-8, and a name the folder walk skips could be saved but never loaded.
    if (! CheckedXml::isStrictUtf8 (name.toRawUTF8()))
        return false;

    if (name.trim().isEmpty() || name == "." || name == "..")
        return false;

    for (auto c = name.getCharPointer(); ! c.isEmpty();)
    {
        const auto character = c.getAndAdvance();

        if (character == '/' || character == '\\' || character == ':' || isControlCharacter (character))
            return false;
    }

    return name.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() <= maximumFileNameBytes;
}

bool PresetManager::isPresetFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}

void PresetManager::sortForListing (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), comesBeforeInListing);
}

std::vector<PresetManager::FolderEntry> PresetManager::readFolder (const juce::File& folder)
{
    std::vector<FolderEntry> entries;
    std::error_code error;

    for (std::filesystem::directory_iterator it (pathOf (folder), error), end; ! error && it != end; it.increment (error))
    {
        // Raw bytes on POSIX systems, checked before anything else looks at them.
        const auto name = it->path().filename().u8string();

        if (! CheckedXml::isStrictUtf8 (name))
            continue;

        std::error_code typeError;
        const auto isFolder = it->is_directory (typeError);
        const auto isFile = ! isFolder && it->is_regular_file (typeError);

        if (! isFolder && ! isFile)
            continue;

        entries.push_back ({ juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + juce::String::fromUTF8 (name.data(), (int) name.size())),
                             isFolder,
                             it->is_symlink (typeError) });
    }

    return entries;
}

bool PresetManager::savePreset (const juce::String& name)
{
    if (! isValidPresetName (name))
        return false;

    if (! defaultDirectory.isDirectory() && defaultDirectory.createDirectory().failed())
        return false;

    // Set before the state is copied, so that the file records its own name.
    const auto previousName = currentPresetName.getValue();
    currentPresetName = name;

    const auto xml = parameterState.copyState().createXml();

    if (xml == nullptr || ! writeReplacing (*xml, fileFor (name)))
    {
        currentPresetName = previousName;
        return false;
    }

    deletedPresetName = {};
    setCurrentFile (fileFor (name));
    rememberValuesAsLoaded();
    return true;
}

bool PresetManager::loadPreset (const juce::String& name)
{
    const auto file = findPreset (name);
    auto tree = readPresetFile (file);

    if (! tree.isValid())
        return false;

    replaceState (tree, name, file);
    return true;
}

juce::File PresetManager::findPreset (const juce::String& name) const
{
    if (! isValidPresetName (name))
        return {};

    std::vector<juce::File> presetFiles;
    std::set<std::filesystem::path> foldersWalked;
    collectPresetFiles (defaultDirectory, 0, foldersWalked, presetFiles);

    // When several files match, the last one the traversal meets wins.
    juce::File candidate;

    for (const auto& file : presetFiles)
        if (file.getFileNameWithoutExtension().equalsIgnoreCase (name))
            candidate = file;

    return candidate;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    auto tree = readPresetFile (file);

    if (! tree.isValid())
        return false;

    const auto name = file.getFileNameWithoutExtension();
    replaceState (tree, isValidPresetName (name) ? name : juce::String(), file);
    return true;
}

void PresetManager::loadPresetState (juce::ValueTree tree, const juce::String& name)
{
    replaceState (tree, isValidPresetName (name) ? name : juce::String(), {});
}

juce::File PresetManager::getCurrentPresetFile() const
{
    const juce::ScopedLock lock (currentFileLock);

    // A name set in the state by other means (a host, a test) leaves the file behind.
    if (! currentFile.getFileNameWithoutExtension().equalsIgnoreCase (currentPresetName.toString()))
        return {};

    return currentFile;
}

void PresetManager::setCurrentFile (const juce::File& file)
{
    const juce::ScopedLock lock (currentFileLock);
    currentFile = file;
}

bool PresetManager::isModified() const
{
    {
        const juce::ScopedLock lock (currentFileLock);

        if (nameAsLoaded != currentPresetName.toString())
            return false;

        if (stateRules.curveOf (parameterState.state) != curveAsLoaded)
            return true;
    }

    const auto& parameters = parameterState.processor.getParameters();

    for (int i = 0; i < juce::jmin (numValuesAsLoaded, parameters.size()); ++i)
        if (parameters[i]->getValue() != valuesAsLoaded[(size_t) i].load (std::memory_order_relaxed))
            return true;

    return false;
}

void PresetManager::rememberValuesAsLoaded()
{
    {
        const juce::ScopedLock lock (currentFileLock);
        nameAsLoaded = currentPresetName.toString();
        curveAsLoaded = stateRules.curveOf (parameterState.state);
    }

    const auto& parameters = parameterState.processor.getParameters();

    for (int i = 0; i < juce::jmin (numValuesAsLoaded, parameters.size()); ++i)
        valuesAsLoaded[(size_t) i].store (parameters[i]->getValue(), std::memory_order_relaxed);
}

juce::ValueTree PresetManager::readPresetFile (const juce::File& file)
{
    const auto xml = CheckedXml::parseFile (file, maximumPresetFileBytes);

    if (xml == nullptr)
        return {};

    return juce::ValueTree::fromXml (*xml);
}

void PresetManager::replaceState (juce::ValueTree tree, const juce::String& nameToMakeCurrent, const juce::File& file)
{
    stateRules.replace (parameterState, tree); // re-binds currentPresetName through valueTreeRedirected
    currentPresetName = nameToMakeCurrent;
    deletedPresetName = {};
    setCurrentFile (file);
    rememberValuesAsLoaded();
}

PresetManager::Snapshot PresetManager::takeSnapshot() const
{
    Snapshot snapshot { parameterState.copyState(), getCurrentPresetFile(), deletedPresetName, {}, {}, {} };

    {
        const juce::ScopedLock lock (currentFileLock);
        snapshot.nameAsLoaded = nameAsLoaded;
        snapshot.curveAsLoaded = curveAsLoaded;
    }

    for (int i = 0; i < numValuesAsLoaded; ++i)
        snapshot.valuesAsLoaded.push_back (valuesAsLoaded[(size_t) i].load (std::memory_order_relaxed));

    return snapshot;
}

void PresetManager::restoreSnapshot (const Snapshot& snapshot)
{
    stateRules.replace (parameterState, snapshot.state.createCopy()); // clears the file and the deleted name
    setCurrentFile (snapshot.file);
    deletedPresetName = snapshot.deletedName;

    {
        const juce::ScopedLock lock (currentFileLock);
        nameAsLoaded = snapshot.nameAsLoaded;
        curveAsLoaded = snapshot.curveAsLoaded;
    }

    for (int i = 0; i < juce::jmin (numValuesAsLoaded, (int) snapshot.valuesAsLoaded.size()); ++i)
        valuesAsLoaded[(size_t) i].store (snapshot.valuesAsLoaded[(size_t) i], std::memory_order_relaxed);
}

std::vector<PresetManager::ListingEntry> PresetManager::listPresets() const
{
    std::vector<ListingEntry> listing;

    for (const auto& entry : sortedEntries (defaultDirectory))
    {
        if (entry.isFolder)
        {
            ListingEntry folder { entry.file, true, {} };

            for (const auto& inner : sortedEntries (entry.file))
                if (! inner.isFolder && isPresetFile (inner.file))
                    folder.presets.add (inner.file);

            // The factory set in its own order; the user's additions to it follow.
            if (entry.file.getFileName() == FactoryPresets::folderName)
                std::stable_sort (folder.presets.begin(), folder.presets.end(), [] (const juce::File& a, const juce::File& b) {
                    return FactoryPresets::menuRank (a.getFileNameWithoutExtension()) < FactoryPresets::menuRank (b.getFileNameWithoutExtension());
                });

            listing.push_back (std::move (folder));
        }
        else if (isPresetFile (entry.file))
        {
            listing.push_back ({ entry.file, false, {} });
        }
    }

    return listing;
}

juce::Array<juce::File> PresetManager::getAllPresetFiles() const
{
    juce::Array<juce::File> files;

    for (const auto& entry : listPresets())
    {
        if (entry.isFolder)
            files.addArray (entry.presets);
        else
            files.add (entry.file);
    }

    return files;
}

juce::StringArray PresetManager::getAllPresets() const
{
    juce::StringArray names;

    for (const auto& file : getAllPresetFiles())
        names.add (file.getFileNameWithoutExtension());

    return names;
}

bool PresetManager::deletePreset (const juce::String& name)
{
    if (! isValidPresetName (name))
        return false;

    const auto file = fileFor (name);

    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    if (currentPresetName.toString() == name)
    {
        currentPresetName = juce::String();
        deletedPresetName = name;
        setCurrentFile ({});
    }

    return true;
}

juce::String PresetManager::getCurrentPresetName() const
{
    const auto name = currentPresetName.toString();
    return isValidPresetName (name) ? name : juce::String();
}

void PresetManager::valueTreeRedirected (juce::ValueTree&)
{
    currentPresetName.referTo (parameterState.state.getPropertyAsValue (presetNameProperty, nullptr));

    // A state from elsewhere (a host) names a preset but no file of this session. Loads
    // through this class set the file again right after.
    setCurrentFile ({});
    deletedPresetName = {};
}
