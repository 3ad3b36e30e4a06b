#include "presets/PresetBox.h"

#include "plugin/Parameters.h"
#include "presets/SafeFileWrite.h"

namespace
{
// Longest file name most file systems accept, in bytes.
constexpr size_t maximumFileNameBytes = 255;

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

juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToLookFor)
{
    auto children = folder.findChildFiles (whatToLookFor, false, "*", juce::File::FollowSymlinks::no);
    PresetManager::sortForListing (children);
    return children;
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
    for (const auto& entry : juce::RangedDirectoryIterator (from, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto& source = entry.getFile();

        if (source.isSymbolicLink())
            continue;

        const juce::File target (to.getFullPathName() + juce::File::getSeparatorString() + source.getFileName());

        if (source.isDirectory())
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

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : parameterState (state)
{
    parameterState.state.addListener (this);
    currentPresetName.referTo (parameterState.state.getPropertyAsValue (presetNameProperty, nullptr));
}

PresetManager::~PresetManager()
{
    parameterState.state.removeListener (this);
}

bool PresetManager::isValidPresetName (const juce::String& name)
{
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

    return true;
}

bool PresetManager::loadPreset (const juce::String& name)
{
    auto tree = readPresetFile (findPreset (name));

    if (! tree.isValid())
        return false;

    replaceState (tree, name);
    return true;
}

juce::File PresetManager::findPreset (const juce::String& name) const
{
    if (! isValidPresetName (name))
        return {};

    juce::File candidate;

    // When several files match, the last one the traversal meets wins.
    for (const auto& file : defaultDirectory.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles))
        if (isPresetFile (file) && file.getFileNameWithoutExtension().equalsIgnoreCase (name))
            candidate = file;

    return candidate;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    auto tree = readPresetFile (file);

    if (! tree.isValid())
        return false;

    const auto name = file.getFileNameWithoutExtension();
    replaceState (tree, isValidPresetName (name) ? name : juce::String());
    return true;
}

juce::ValueTree PresetManager::readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto xml = juce::XmlDocument::parse (file);

    if (xml == nullptr)
        return {};

    return juce::ValueTree::fromXml (*xml);
}

void PresetManager::replaceState (juce::ValueTree tree, const juce::String& nameToMakeCurrent)
{
    Parameters::replaceState (parameterState, tree); // re-binds currentPresetName through valueTreeRedirected
    currentPresetName = nameToMakeCurrent;
}

std::vector<PresetManager::ListingEntry> PresetManager::listPresets() const
{
    std::vector<ListingEntry> listing;

    for (const auto& entry : sortedChildren (defaultDirectory, juce::File::findFilesAndDirectories))
    {
        if (entry.isDirectory())
        {
            ListingEntry folder { entry, true, {} };

            for (const auto& file : sortedChildren (entry, juce::File::findFiles))
                if (isPresetFile (file))
                    folder.presets.add (file);

            listing.push_back (std::move (folder));
        }
        else if (isPresetFile (entry))
        {
            listing.push_back ({ entry, false, {} });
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
        currentPresetName = juce::String();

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
}
