#pragma once

#include "dsp/PumpCurve.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Named presets kept as XML files in a per-user folder. The name of the current preset
// lives in the state tree itself (property "presetName"), so it travels with the host's
// saved state and with every preset file.
class PresetManager : public juce::ValueTree::Listener
{
public:
    // The per-user preset folder. It is created by the first save, or by the migration of
    // the legacy folder when the module is loaded.
    static const juce::File defaultDirectory;
    static const juce::String extension;          // ".preset"
    static const juce::String presetNameProperty; // "presetName"

    // How a whole state (parameters and drawn curve) goes into the processor, and how a
    // state's drawn curve is read: the processor's own rules, handed in.
    struct StateRules
    {
        std::function<void (juce::AudioProcessorValueTreeState&, juce::ValueTree)> replace;
        std::function<PumpCurve (const juce::ValueTree&)> curveOf;
    };

    PresetManager (juce::AudioProcessorValueTreeState& state, StateRules rules);
    ~PresetManager() override;

    // Writes the whole state as "<name>.preset" directly into the preset folder, replacing a
    // preset of that name. Returns whether the file was written; on failure the current
    // name is what it was before and an existing preset of that name is left untouched.
    bool savePreset (const juce::String& name);

    // Loads the preset whose file's base name equals `name` ignoring letter case, found at
    // any depth below the preset folder (the last match the traversal meets wins). The
    // requested name, in its own letter case, becomes current. Returns whether a preset was
    // loaded; a missing or unreadable file changes nothing.
    bool loadPreset (const juce::String& name);

    // The file loadPreset (name) would load; File() when there is none.
    juce::File findPreset (const juce::String& name) const;

    // Loads any preset file, wherever it is. The file's base name becomes current (the
    // empty name if it could not name a preset). Returns whether the file was loaded.
    bool loadPresetFile (const juce::File& file);

    // Makes a preset's state (read from a file or from memory) the parameters' state, with
    // `name` as the current preset. No file is current afterwards.
    void loadPresetState (juce::ValueTree tree, const juce::String& name);

    // The file the current preset was last loaded from or saved to in this session; File()
    // when the state came from elsewhere (a host, a program, a new instance). Where two
    // folders hold the same name, this tells which one is loaded.
    juce::File getCurrentPresetFile() const;

    // Whether any parameter differs from what the current preset was loaded or saved
    // with (or a host's state restored with). False when the current name was set by
    // other means, since then nothing tells what the preset held.
    bool isModified() const;

    // Takes the parameters' values as the unmodified ones: after a host restores a state.
    void rememberValuesAsLoaded();

    // The name of the preset whose file deletePreset() removed while it was current; its
    // sound is still what plays. Empty once another preset is loaded or saved.
    juce::String getDeletedPresetName() const { return deletedPresetName; }

    // The state tree a preset file holds; invalid when the file is missing, is not a
    // regular file, is larger than a megabyte, fails the checks of CheckedXml, or its root
    // element does not convert to a tree.
    static juce::ValueTree readPresetFile (const juce::File& file);

    // One entry of the preset folder: a preset directly in it, or a direct sub-folder
    // with the presets it holds (deeper folders are not listed).
    struct ListingEntry
    {
        juce::File file;                 // the preset file, or the sub-folder
        bool isFolder = false;
        juce::Array<juce::File> presets; // a sub-folder's preset files, in listing order
    };

    // The folder's presets and direct sub-folders, entries sorted by lower-cased path.
    // Every listing of presets (the menu, stepping through them, the files) is built
    // from this one walk of the folder.
    std::vector<ListingEntry> listPresets() const;

    // Names of the presets in the folder and in its direct sub-folders, in menu order:
    // each sub-folder's presets in place of its name.
    juce::StringArray getAllPresets() const;

    // The files behind getAllPresets(), in the same order.
    juce::Array<juce::File> getAllPresetFiles() const;

    // Deletes the preset file of that name directly in the preset folder (never one in a
    // sub-folder). When it was the current preset, no preset is current afterwards.
    // Returns whether a file was deleted.
    bool deletePreset (const juce::String& name);

    // Empty when no preset is current, and also when the stored name could not name a file.
    juce::String getCurrentPresetName() const;

    // A name must stay one file name inside the preset folder: valid Unicode, not blank,
    // no path separator, colon or control character, not "." or "..", and short enough
    // that "<name>.preset" fits in a file name.
    static bool isValidPresetName (const juce::String& name);

    // The file a (valid) name is saved as, directly in the preset folder (or in another
    // folder). Always build preset paths here: the framework would read a name starting
    // with "~" as a path of its own, outside the folder.
    static juce::File fileFor (const juce::String& name, const juce::File& folder = defaultDirectory);

    // Whether a file counts as a preset: its extension is ".preset" in any letter case.
    static bool isPresetFile (const juce::File& file);

    // An entry of a folder: a folder (or a link to one) or a regular file (or a link to one).
    struct FolderEntry
    {
        juce::File file;
        bool isFolder = false;
        bool isSymbolicLink = false;
    };

    // The entries of a folder, hidden ones included, in the order the file system lists
    // them; entries that are neither folders nor regular files (pipes, sockets, devices,
    // dangling links) are left out. Every walk through preset folders goes through here.
    // Names that are not strict UTF-8 are skipped before the framework makes a string of
    // them: its strings read and write past their buffers on such bytes.
    static std::vector<FolderEntry> readFolder (const juce::File& folder);

    // Sorts files the way the listing orders them: by full path, compared character by
    // character after lower-casing, a path that is a prefix of another first.
    static void sortForListing (juce::Array<juce::File>& files);

    // Copies the legacy folder's content into the preset folder once: only when the legacy
    // folder exists and the preset folder does not. The legacy folder is never changed.
    // Run at module load with the real folders.
    static void migrateLegacyFolder (const juce::File& legacyFolder, const juce::File& presetFolder);

    // Everything a load changes: the state (parameters, curve and preset name), the file
    // it came from and the values the "modified" mark compares with. The edit history
    // takes one before and after a load, so that undoing the load puts back the box's
    // name and mark as well as the sound. Message thread.
    struct Snapshot
    {
        juce::ValueTree state;
        juce::File file;
        juce::String deletedName, nameAsLoaded;
        std::vector<float> valuesAsLoaded;
        PumpCurve curveAsLoaded;
    };

    Snapshot takeSnapshot() const;
    void restoreSnapshot (const Snapshot& snapshot);

    void valueTreeRedirected (juce::ValueTree&) override;

private:
    void replaceState (juce::ValueTree tree, const juce::String& nameToMakeCurrent, const juce::File& file);
    void setCurrentFile (const juce::File& file);

    juce::AudioProcessorValueTreeState& parameterState;
    const StateRules stateRules;
    juce::Value currentPresetName;
    juce::String deletedPresetName;

    mutable juce::CriticalSection currentFileLock;
    juce::File currentFile;
    juce::String nameAsLoaded; // the current name when the values below were taken
    PumpCurve curveAsLoaded;   // the drawn curve then (guarded by the same lock)

    // Normalised values of the processor's parameters, in its order, as last loaded.
    std::unique_ptr<std::atomic<float>[]> valuesAsLoaded;
    int numValuesAsLoaded = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
