#include "presets/FactoryPresets.h"

#include "files/CheckedXml.h"
#include "files/SafeFileWrite.h"
#include "presets/PresetBox.h"

#include <FactoryPresetData.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

namespace FactoryPresets
{
namespace
{
const juce::String recordTag { "FactoryPresets" };
const juce::String entryTag { "Preset" };
const juce::Identifier nameAttribute { "name" };
const juce::Identifier versionAttribute { "version" };

// Our own record is a few kilobytes; anything far larger is not ours to parse.
constexpr size_t largestReadableRecord = 256 * 1024;

// What the record says has been installed, and with which set.
struct Record
{
    bool readable = true;
    int version = 0;
    std::map<juce::String, int> installed; // name -> set version that installed it
};

// A version number; 0 when the text is not a whole number an int can hold (the
// framework's reader negates "-2147483648" into an overflow).
int versionOf (const juce::XmlElement& element)
{
    const auto text = element.getStringAttribute (versionAttribute).trim().toStdString();
    int version = 0;

    if (const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), version); error != std::errc() || end != text.data() + text.size())
        return 0;

    return version;
}

Record readRecord (const juce::File& file)
{
    Record record;

    if (! file.exists())
        return record;

    record.readable = false;

    // It sits in the user's folder: its bytes are checked before they are parsed.
    const auto xml = CheckedXml::parseFile (file, largestReadableRecord);

    if (xml == nullptr || ! xml->hasTagName (recordTag))
        return record;

    record.readable = true;
    record.version = versionOf (*xml);

    for (const auto* entry : xml->getChildWithTagNameIterator (entryTag))
        record.installed[entry->getStringAttribute (nameAttribute)] = versionOf (*entry);

    return record;
}

bool writeRecord (const juce::File& file, const Record& record)
{
    juce::XmlElement xml (recordTag);
    xml.setAttribute (versionAttribute, juce::jmax (record.version, setVersion));

    for (const auto& [name, version] : record.installed)
    {
        auto* entry = xml.createNewChildElement (entryTag);
        entry->setAttribute (nameAttribute, name);
        entry->setAttribute (versionAttribute, version);
    }

    juce::MemoryOutputStream text;
    xml.writeTo (text, {});
    return SafeFileWrite::replaceWithData (file, text.getData(), text.getDataSize());
}

// Any entry at the target's name, even a dangling link, belongs to the user.
bool isTaken (const juce::File& file)
{
    return file.exists() || file.isSymbolicLink();
}
} // namespace

int menuRank (const juce::String& name)
{
    const auto index = menuOrder.indexOf (name);
    return index >= 0 ? index : menuOrder.size();
}

std::vector<Preset> all()
{
    std::vector<Preset> presets;

    for (int i = 0; i < FactoryPresetData::namedResourceListSize; ++i)
    {
        const auto* resource = FactoryPresetData::namedResourceList[i];
        const juce::String fileName (juce::CharPointer_UTF8 (FactoryPresetData::getNamedResourceOriginalFilename (resource)));
        int size = 0;
        const auto* data = FactoryPresetData::getNamedResource (resource, size);

        if (data != nullptr && fileName.endsWith (PresetManager::extension))
            presets.push_back ({ fileName.dropLastCharacters (PresetManager::extension.length()), data, size });
    }

    std::stable_sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b) { return menuRank (a.name) < menuRank (b.name); });
    return presets;
}

int installMissing (const juce::File& presetFolder)
{
    // Instances prepared at the same time on different threads: one installs, the
    // others go on without waiting for it.
    static std::mutex installing;
    const std::unique_lock<std::mutex> lock (installing, std::try_to_lock);

    if (! lock.owns_lock())
        return 0;

    const auto recordFile = presetFolder.getChildFile (recordFileName);
    auto record = readRecord (recordFile);

    // Without knowing what was installed before, installing could bring back presets
    // the user has deleted.
    if (! record.readable)
        return 0;

    std::vector<Preset> missing;

    for (const auto& preset : all())
        if (record.installed.count (preset.name) == 0)
            missing.push_back (preset);

    if (missing.empty())
        return 0;

    const auto folder = presetFolder.getChildFile (folderName);

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return 0;

    int written = 0;
    auto recordChanged = false;

    for (const auto& preset : missing)
    {
        const auto target = PresetManager::fileFor (preset.name, folder);

        if (! isTaken (target))
        {
            // A full disk fails every write after this one too; what was written so far
            // is still recorded.
            if (! SafeFileWrite::replaceWithData (target, preset.data, (size_t) preset.size))
                break;

            ++written;
        }

        record.installed[preset.name] = setVersion;
        recordChanged = true;
    }

    if (recordChanged)
        writeRecord (recordFile, record);

    return written;
}
} // namespace FactoryPresets
