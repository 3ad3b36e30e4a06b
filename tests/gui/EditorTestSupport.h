#pragma once

// A processor and its editor in a scratch home: fresh preset folder and no settings file
// at the start of every test, helpers to reach the editor's controls by name or type.

#include "GuiTestHelpers.h"
#include "PixelScan.h"

#include "core/ProcessorTestSupport.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace EditorTest
{
// Both files the window size may be kept in: the one common to all users, and the
// user's own, used when the common one cannot be written.
inline juce::Array<juce::File> settingsFiles()
{
    auto options = BrevantAudioProcessorEditor::settingsOptions();
    juce::Array<juce::File> files;

    for (const bool common : { true, false })
    {
        options.commonToAllUsers = common;
        files.add (options.getDefaultFile());
    }

    return files;
}

// Writes a value under the size key where the editor reads it.
inline void storeSizeRatio (const juce::var& value)
{
    juce::ApplicationProperties settings;
    settings.setStorageParameters (BrevantAudioProcessorEditor::settingsOptions());
    settings.getCommonSettings (true)->setValue (BrevantAudioProcessorEditor::sizeRatioKey, value);
    settings.saveIfNeeded();
}

inline juce::var storedSizeRatio()
{
    juce::ApplicationProperties settings;
    settings.setStorageParameters (BrevantAudioProcessorEditor::settingsOptions());
    return settings.getCommonSettings (true)->getValue (BrevantAudioProcessorEditor::sizeRatioKey, "absent");
}

// A preset file holding only a depth: each test preset is told apart by its depth.
inline juce::File writePreset (const juce::String& relativePath, float depth)
{
    const auto file = PresetManager::defaultDirectory.getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Plindo2><PARAM id=\"FlushDepth\" value=\""
                          + juce::String (depth) + "\"/></Plindo2>\n");
    return file;
}

template <typename Type>
Type* findChild (juce::Component& parent, const juce::String& name = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            if (name.isEmpty() || child->getName() == name)
                return typed;

    return nullptr;
}

// A component of that type and name anywhere below `parent`: the lower panel's pages
// hold their controls in slots.
template <typename Type>
Type* findInside (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && child->getName() == name)
            return typed;

        if (auto* found = findInside<Type> (*child, name))
            return found;
    }

    return nullptr;
}

// Counts a parameter's gestures and value changes.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0, changes = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};

template <typename Type>
juce::Array<Type*> findChildren (juce::Component& parent)
{
    juce::Array<Type*> found;

    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            found.add (typed);

    return found;
}

// The editor's two-thumb sliders of one orientation (the window's pump curve has two
// horizontal ones, the crossover one vertical).
inline juce::Array<DoubleParameterSlider*> twoThumbSliders (juce::Component& parent, DoubleParameterSlider::Orientation orientation)
{
    auto found = findChildren<DoubleParameterSlider> (parent);
    found.removeIf ([orientation] (auto* slider) { return slider->getDoubleParameterLookAndFeel().orientation != orientation; });
    return found;
}

class Fixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Never let these tests touch a real user's presets or settings.
        if (! testsupport::presetFolderIsInScratch())
            FAIL() << "the preset folder " << PresetManager::defaultDirectory.getFullPathName()
                   << " is not inside a test scratch folder; run the tests through ctest";

        removePresetsAndSettings();
        processor = std::make_unique<BrevantAudioProcessor>();

        // A new instance installs the factory presets from the message loop, as in a
        // host; each test then starts from a preset folder holding only its own files.
        PixelScan::deliverPendingMessages();
        removePresetsAndSettings();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        removePresetsAndSettings();
    }

    static void removePresetsAndSettings()
    {
        if (testsupport::presetFolderIsInScratch())
            PresetManager::defaultDirectory.getParentDirectory().getParentDirectory().deleteRecursively();

        for (const auto& file : settingsFiles())
            file.deleteFile();
    }

    BrevantAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<BrevantAudioProcessorEditor> (*processor);
        return *editor;
    }

    // The window at the design's own size, visible, as the mouse needs it.
    BrevantAudioProcessorEditor& openEditorAtDesignSize()
    {
        storeSizeRatio (1.0);
        auto& window = openEditor();
        window.setVisible (true); // the mouse reaches only what is visible
        return window;
    }

    void closeEditor() { editor.reset(); }

    juce::Slider& slider (const juce::String& name)
    {
        auto* found = findChild<juce::Slider> (*editor, name);
        jassert (found != nullptr);
        return *found;
    }

    juce::Button& button (const juce::String& name)
    {
        auto* found = findChild<juce::Button> (*editor, name);
        jassert (found != nullptr);
        return *found;
    }

    // The preset box is the combo box drawn with the preset look.
    juce::ComboBox& presetBox()
    {
        for (auto* box : findChildren<juce::ComboBox> (*editor))
            if (dynamic_cast<PresetLookAndFeel*> (&box->getLookAndFeel()) != nullptr)
                return *box;

        jassertfalse;
        return *findChild<juce::ComboBox> (*editor);
    }

    juce::ComboBox& noteValueBox()
    {
        for (auto* box : findChildren<juce::ComboBox> (*editor))
            if (box != &presetBox())
                return *box;

        jassertfalse;
        return presetBox();
    }

    float parameter (const juce::Identifier& id) { return testsupport::getParameter (*processor, id); }
    void setParameter (const juce::Identifier& id, float value) { testsupport::setParameter (*processor, id, value); }

    // A click as the user makes it: the framework delivers it through a message.
    void click (const juce::String& buttonName)
    {
        button (buttonName).triggerClick();
        PixelScan::deliverPendingMessages();
    }

    std::unique_ptr<BrevantAudioProcessor> processor;
    std::unique_ptr<BrevantAudioProcessorEditor> editor;
};
} // namespace EditorTest
