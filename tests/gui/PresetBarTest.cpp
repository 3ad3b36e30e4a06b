/*
 * Drives the editor's preset menu, its step buttons and its save and delete dialogs against real
 * files in the preset folder. Outcomes are read from several sides: the menu and box as text, the
 * current name held by the processor, the depth parameter, and the files on disk. Presets are
 * written with their own depth values, so the depth tells which file was loaded, or that none was.
 * Files have to be in place before the editor opens for the menu to list them. Picks in the box
 * and answers to dialogs take effect through the message queue, so messages must run before the
 * result is checked.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using EditorTest::writePreset;

namespace
{
// Turns menu, box and dialog into short strings and pointers, so that one comparison covers a
// whole state. An ASSERT inside a helper leaves only that helper, and the calling test carries on
// after it.
class PresetBar : public EditorTest::Fixture
{
protected:
    // The menu as text: items as "name=id", sub-menus as "folder[...]".
    static juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray parts;

        // By default the iterator stays on one level, so the recursion below is what lists a
        // sub-menu and keeps its items within the brackets.
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        {
            const auto& entry = item.getItem();

            if (entry.subMenu != nullptr)
                parts.add (entry.text + "[" + describe (*entry.subMenu) + "]");
            else
                parts.add (entry.text + "=" + juce::String (entry.itemID));
        }

        // A folder without presets has no parts to join and comes out as "Empty[]".
        return parts.joinIntoString (" ");
    }

    juce::String menu() { return describe (*presetBox().getRootMenu()); }

    // What the box shows: the selected item's ID, or 0 and the plain text.
    juce::String shown()
    {
        auto& box = presetBox();
        // An ID of 0 means that no item is selected. The # and the quotes keep the cases apart:
        // item 3 gives "#3", the plain text Gone gives "'Gone'", and an empty box gives "''".
        return box.getSelectedId() != 0 ? "#" + juce::String (box.getSelectedId()) : "'" + box.getText() + "'";
    }

    // Taken from the processor and not from the box, so a box that shows one preset while another
    // is current gets noticed.
    juce::String current() { return processor->presetManager->getCurrentPresetName(); }
    float depth() { return parameter (Parameters::depthParam); }

    // Null while no dialog is open. The pointer may change with each answer, so fetch it again
    // after answerDialog.
    juce::AlertWindow* dialog() { return editor->getPresetDialog(); }

    // Answers the open dialog as a click on one of its buttons would, and waits for the
    // editor to take the answer.
    void answerDialog (int result, const juce::String& typedName = {})
    {
        // Remembered so that the wait below can tell the answered dialog from whatever follows it.
        auto* open = dialog();
        ASSERT_NE (open, nullptr);

        // Dialogs without a name field are answered by the result alone. An empty typedName leaves
        // the proposed name in place, so this helper cannot enter an empty name.
        if (auto* name = open->getTextEditor (PresetLookAndFeel::presetNameEditor); name != nullptr && typedName.isNotEmpty())
            name->setText (typedName);

        // Only ends the modal state. The result reaches the editor later, through the message
        // queue, which is why the wait follows.
        open->exitModalState (result);
        // Ends when the dialog is gone or another has taken its place, such as a question after a
        // save. The old pointer is only compared here, not followed, as its window may be deleted
        // by then.
        GuiTest::dispatchUntil ([this, open] { return dialog() != open; });
    }

    void saveAs (const juce::String& name)
    {
        // Returns once the first answer is taken, which need not mean that a file was written: a
        // refused name, a failed write or a name used by another preset leaves a further dialog
        // open for the caller to look at.
        click ("Save Button");
        ASSERT_NE (dialog(), nullptr);
        answerDialog (1, name);
    }
};
} // namespace

//==============================================================================
TEST_F (PresetBar, MenuMirrorsTheFolderWithRunningIdsAndSubMenus)
{
    // Written out of alphabetical order, so the sorted menu expected below cannot come from the
    // order of creation.
    writePreset ("Zap.preset", 0.4f);
    writePreset ("Arp.preset", 0.1f);
    writePreset ("Bass/Sub.preset", 0.3f);
    writePreset ("Bass/Deep.preset", 0.2f);
    writePreset ("Bass/Deeper/Hidden.preset", 0.9f); // too deep to be listed
    writePreset ("Bass/notes.txt", 0.9f);
    writePreset ("readme.txt", 0.9f);
    PresetManager::defaultDirectory.getChildFile ("Empty").createDirectory();

    openEditor();
    // Only presets use up IDs, and the count runs on through sub-menus: Arp is 1, the two in Bass
    // are 2 and 3, Empty takes none, so Zap is 4.
    EXPECT_EQ (menu(), "Arp=1 Bass[Deep=2 Sub=3] Empty[] Zap=4");
    EXPECT_EQ (shown(), "''");

    // A pick loads the preset; picking the item already selected loads nothing again,
    // so edits made since stay.
    presetBox().setSelectedId (3);
    // setSelectedId notifies asynchronously by default, so the load happens only once messages
    // run.
    PixelScan::deliverPendingMessages();
    EXPECT_FLOAT_EQ (depth(), 0.3f);
    EXPECT_EQ (current(), "Sub");

    // ComboBox notifies only when the ID changes, and item 3 is still selected here. Once the box
    // shows the modified mark it has no selected ID, and the same pick does load again, as
    // ChangingAValueMarksThePresetModified checks.
    setParameter (Parameters::depthParam, 0.77f);
    presetBox().setSelectedId (3);
    PixelScan::deliverPendingMessages();
    EXPECT_FLOAT_EQ (depth(), 0.77f);
}

TEST_F (PresetBar, OpeningShowsTheCurrentPresetWithoutLoadingIt)
{
    struct Row
    {
        const char* currentName;
        const char* shown;
    };

    // The files written below get the IDs Arp 1, Deep 2 and Sub 3, so "Sub" is the one name here
    // that selects an item.
    const Row rows[] {
        { "Sub", "#3" },
        { "Gone", "'Gone'" },  // deleted outside the plug-in: shown as plain text
        { "sub", "'sub'" },    // the item must match exactly
        { "", "''" },          // the box shows "Default"
    };

    writePreset ("Arp.preset", 0.1f);
    writePreset ("Bass/Deep.preset", 0.2f);
    writePreset ("Bass/Sub.preset", 0.3f);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.currentName);
        // Sets the name alone, without loading, as if the state had been restored with it.
        processor->parameters.state.setProperty (PresetManager::presetNameProperty, row.currentName, nullptr);
        // No file holds 0.66, so a load set off by opening the editor would change it.
        setParameter (Parameters::depthParam, 0.66f);

        openEditor();
        EXPECT_EQ (shown(), row.shown);
        // The placeholder is not part of the box's text, which is why shown() still gives "''" for
        // an empty name.
        EXPECT_EQ (presetBox().getTextWhenNothingSelected(), "Default");
        // A selection made on opening would notify through the queue. Without running it, the
        // depth check could pass before an unwanted load arrived.
        PixelScan::deliverPendingMessages();
        EXPECT_FLOAT_EQ (depth(), 0.66f);
        closeEditor();
    }
}

TEST_F (PresetBar, NextAndPreviousStepThroughTheListAndWrapAround)
{
    struct Row
    {
        const char* presets; // relative paths; each preset's depth is its place / 10
        const char* currentName;
        const char* button;
        const char* loaded; // "" when nothing is loaded
        const char* shown;
    };

    // A current name that matches no item, or an empty one, counts as standing outside the list:
    // Next then takes the first preset and Previous the last.
    const Row rows[] {
        { "A B C", "C", "Next", "A", "#1" },
        { "A B C", "A", "Previous", "C", "#3" },
        { "A B C", "B", "Next", "C", "#3" },
        { "A B C", "B", "Previous", "A", "#1" },
        { "A B C", "Gone", "Next", "A", "#1" },
        { "A B C", "Gone", "Previous", "C", "#3" },
        { "A B C", "", "Next", "A", "#1" },
        { "A B C", "", "Previous", "C", "#3" },
        { "kick", "Kick", "Next", "kick", "#1" },   // names compare exactly
        { "Arp Bass/Deep Bass/Sub Zap", "Sub", "Next", "Zap", "#4" },
        { "Arp Bass/Deep Bass/Sub Zap", "Arp", "Previous", "Zap", "#4" },
        { "Arp Bass/Deep Bass/Sub Zap", "Zap", "Previous", "Sub", "#3" },
        { "", "A", "Next", "", "''" },
        { "", "A", "Previous", "", "''" },
        // A damaged file is stepped over instead of stopping the buttons there.
        { "A B! C", "A", "Next", "C", "#3" },
        { "A B! C", "C", "Previous", "A", "#1" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.presets) + " / " + row.currentName + " / " + row.button);
        removePresetsAndSettings();

        juce::StringArray names;
        names.addTokens (row.presets, " ", {});
        // Keeps an empty token from becoming a preset without a name.
        names.removeEmptyStrings();

        for (int i = 0; i < names.size(); ++i)
        {
            // A trailing "!" asks for a file that is no preset. It keeps its place in the list: in
            // "A B! C", C is still item 3 with a depth of 0.3.
            if (names[i].endsWith ("!"))
                PresetManager::defaultDirectory.getChildFile (names[i].dropLastCharacters (1) + ".preset").replaceWithText ("not a preset");
            else
                writePreset (names[i] + ".preset", (float) (i + 1) / 10.0f);
        }

        processor->parameters.state.setProperty (PresetManager::presetNameProperty, row.currentName, nullptr);
        // Above the depth of all the files, the highest being 0.4, so an unchanged value proves
        // that nothing was loaded.
        setParameter (Parameters::depthParam, 0.99f);
        openEditor();

        click (juce::String (row.button) + " Preset Button");

        const juce::String loaded (row.loaded);
        EXPECT_EQ (shown(), row.shown);

        if (loaded.isEmpty())
        {
            EXPECT_FLOAT_EQ (depth(), 0.99f);
        }
        else
        {
            EXPECT_EQ (current(), loaded);
            // The names list holds relative paths while the current name is bare. "Sub" is not
            // found as such, but "Bass/Sub" is at index 2, which gives a depth of 0.3.
            const auto place = names.indexOf (loaded) >= 0 ? names.indexOf (loaded) : names.indexOf ("Bass/" + loaded);
            EXPECT_FLOAT_EQ (depth(), (float) (place + 1) / 10.0f);
        }

        closeEditor();
    }
}

//==============================================================================
TEST_F (PresetBar, SaveProposesTheCurrentNameAndShowsWhatWasSaved)
{
    writePreset ("A.preset", 0.1f);
    writePreset ("Bass/Deep.preset", 0.2f);
    // Loaded before the editor opens, so that the save dialog has a current name to propose.
    ASSERT_TRUE (processor->presetManager->loadPreset ("A"));
    openEditor();

    // Saving under the proposed name overwrites that preset; the menu stays.
    setParameter (Parameters::depthParam, 0.55f);
    click ("Save Button");
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getTextEditor (PresetLookAndFeel::presetNameEditor)->getText(), "A");
    EXPECT_TRUE (dialog()->isCurrentlyModal());
    // No name is typed, so the proposed "A" is what gets saved.
    answerDialog (1);

    EXPECT_EQ (menu(), "A=1 Bass[Deep=2]");
    EXPECT_EQ (shown(), "#1");
    // Moved away first, so that the 0.55 checked below can only come from the saved file.
    setParameter (Parameters::depthParam, 0.0f);
    ASSERT_TRUE (processor->presetManager->loadPreset ("A"));
    EXPECT_FLOAT_EQ (depth(), 0.55f);

    // A new name is written, listed and shown.
    saveAs ("New");
    EXPECT_TRUE (PresetManager::fileFor ("New").existsAsFile());
    EXPECT_EQ (menu(), "A=1 Bass[Deep=2] New=3");
    EXPECT_EQ (shown(), "#3");
    EXPECT_EQ (current(), "New");

    // Cancel writes nothing.
    click ("Save Button");
    // The typed name is a new one, so a save despite the cancel would leave a file of that name.
    answerDialog (0, "Cancelled");
    EXPECT_FALSE (PresetManager::fileFor ("Cancelled").exists());
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (current(), "New");
}

TEST_F (PresetBar, RefusedNameKeepsTheDialogAndFailedSaveIsToldAndChangesNothing)
{
    writePreset ("A.preset", 0.1f);
    // A folder with something in it where the file would go: the store cannot write it.
    PresetManager::defaultDirectory.getChildFile ("Blocked.preset/keep").create();
    ASSERT_TRUE (processor->presetManager->loadPreset ("A"));
    openEditor();
    const auto menuBefore = menu();

    // A name the store refuses: the dialog stays, with the name to correct and why.
    for (const auto* name : { "   ", "a/b", ".." })
    {
        SCOPED_TRACE (name);
        saveAs (name);

        // Fetched after the answer, since the window now open need not be the one that was
        // answered.
        auto* saveDialog = dynamic_cast<CreatePresetWindow*> (dialog());
        ASSERT_NE (saveDialog, nullptr);
        EXPECT_TRUE (saveDialog->isCurrentlyModal());
        // The name comes back as typed, blanks included, not trimmed or replaced by the current
        // one.
        EXPECT_EQ (saveDialog->getTextEditor (PresetLookAndFeel::presetNameEditor)->getText(), name);
        EXPECT_TRUE (saveDialog->getProblem().isNotEmpty());

        EXPECT_EQ (menu(), menuBefore);
        EXPECT_EQ (shown(), "#1");
        EXPECT_EQ (current(), "A");

        // Cancelled so that the next name starts with no dialog open.
        answerDialog (0);
        EXPECT_EQ (dialog(), nullptr);
    }

    // A name the file system refuses: told in a message.
    saveAs ("Blocked");

    auto* message = dialog();
    ASSERT_NE (message, nullptr);
    // Neither the save dialog nor a yes-or-no question, which leaves a plain message that can only
    // be acknowledged.
    EXPECT_EQ (dynamic_cast<CreatePresetWindow*> (message), nullptr);
    EXPECT_EQ (dynamic_cast<CreateDeleteAlertWindow*> (message), nullptr);
    EXPECT_EQ (message->getName(), "Preset not saved");
    EXPECT_EQ (&message->getLookAndFeel(), &presetBox().getLookAndFeel());

    EXPECT_EQ (menu(), menuBefore);
    EXPECT_EQ (shown(), "#1");
    EXPECT_EQ (current(), "A");

    answerDialog (1);
    EXPECT_EQ (dialog(), nullptr);

    // Taken as a path, "a/b" would have needed a folder called "a".
    EXPECT_FALSE (PresetManager::defaultDirectory.getChildFile ("a").exists());
    // The folder in the way must survive the failed save.
    EXPECT_TRUE (PresetManager::defaultDirectory.getChildFile ("Blocked.preset").isDirectory());
}

TEST_F (PresetBar, DeleteAsksFirstAndRemovesOnlyATopLevelPreset)
{
    writePreset ("A.preset", 0.1f);
    writePreset ("B.preset", 0.2f);
    writePreset ("Bass/Deep.preset", 0.3f);
    ASSERT_TRUE (processor->presetManager->loadPreset ("A"));
    openEditor();

    // Cancel keeps it.
    click ("Delete Button");
    // Use this pointer only until the dialog is answered.
    auto* confirmation = dynamic_cast<CreateDeleteAlertWindow*> (dialog());
    ASSERT_NE (confirmation, nullptr);
    EXPECT_EQ (confirmation->getName(), "Confirm delete");
    EXPECT_TRUE (confirmation->getMessage().contains ("A"));
    answerDialog (0);
    EXPECT_TRUE (PresetManager::fileFor ("A").existsAsFile());
    EXPECT_EQ (current(), "A");

    // Its "Delete" button deletes; no preset is current afterwards, and the box shows
    // the sound that is still loaded, marked as no longer saved.
    click ("Delete Button");
    answerDialog (1);
    EXPECT_FALSE (PresetManager::fileFor ("A").exists());
    EXPECT_EQ (current(), "");
    // The remaining items are numbered afresh: B moves from 2 to 1, so the pick of item 1 below
    // loads B.
    EXPECT_EQ (menu(), "B=1 Bass[Deep=2]");
    EXPECT_EQ (shown(), "'A (not saved)'");
    // Deleting the file leaves the parameters alone, so the depth is still the one loaded from A.
    EXPECT_FLOAT_EQ (depth(), 0.1f);

    // Until another preset is loaded.
    presetBox().setSelectedId (1);
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (shown(), "#1");

    // A preset in a sub-folder: not deleted, and a message says why.
    processor->parameters.state.setProperty (PresetManager::presetNameProperty, "Deep", nullptr);
    click ("Delete Button");
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dynamic_cast<CreateDeleteAlertWindow*> (dialog()), nullptr);
    EXPECT_EQ (dialog()->getName(), "Preset not deleted");
    answerDialog (1);
    // After the refusal the name stays current and the box finds it in the menu, as item 2.
    EXPECT_EQ (current(), "Deep");
    EXPECT_EQ (shown(), "#2");

    // None at all: nothing to confirm, nothing deleted.
    processor->parameters.state.setProperty (PresetManager::presetNameProperty, "", nullptr);
    click ("Delete Button");
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (current(), "");
    EXPECT_EQ (shown(), "''");

    EXPECT_TRUE (PresetManager::defaultDirectory.getChildFile ("Bass/Deep.preset").existsAsFile());
}

TEST_F (PresetBar, DeleteOnAFactoryPresetSaysWhyAndKeepsIt)
{
    // The file is kept to check at the end that the refused delete left it on disk.
    const auto factoryFile = writePreset ("Factory/Quarter Pump Light.preset", 0.3f);
    openEditor();
    presetBox().setSelectedId (1);
    PixelScan::deliverPendingMessages();
    ASSERT_EQ (current(), "Quarter Pump Light");

    click ("Delete Button");
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getName(), "Preset not deleted");
    EXPECT_TRUE (dialog()->getDescription().containsIgnoreCase ("factory preset")) << dialog()->getDescription();
    answerDialog (1);

    EXPECT_TRUE (factoryFile.existsAsFile());
    EXPECT_EQ (current(), "Quarter Pump Light");
    EXPECT_EQ (shown(), "#1");
}

// Saving a factory preset under the name the dialog proposes writes a copy directly in
// the preset folder: it is listed and becomes the item shown.
TEST_F (PresetBar, SavingAFactoryPresetUnderItsNameListsTheCopyAndShowsIt)
{
    writePreset ("Factory/Quarter Pump Light.preset", 0.3f);
    writePreset ("Factory/Quarter Pump Hard.preset", 0.8f);
    openEditor();
    // Light is expected first although Hard comes before it in the alphabet, so the sorting seen
    // in the other menus does not apply to this folder.
    EXPECT_EQ (menu(), "Factory[Quarter Pump Light=1 Quarter Pump Hard=2]");

    presetBox().setSelectedId (1);
    PixelScan::deliverPendingMessages();
    setParameter (Parameters::depthParam, 0.45f);

    click ("Save Button");
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getTextEditor (PresetLookAndFeel::presetNameEditor)->getText(), "Quarter Pump Light");
    answerDialog (1);
    EXPECT_EQ (dialog(), nullptr) << "nothing to replace directly in the preset folder";

    EXPECT_TRUE (PresetManager::fileFor ("Quarter Pump Light").existsAsFile());
    EXPECT_EQ (menu(), "Factory[Quarter Pump Light=1 Quarter Pump Hard=2] Quarter Pump Light=3");
    // Items 1 and 3 now carry the same name. The box must show the copy, so finding the first item
    // with a matching name would not be enough.
    EXPECT_EQ (shown(), "#3");
    EXPECT_EQ (processor->presetManager->getCurrentPresetFile(), PresetManager::fileFor ("Quarter Pump Light"));

    // Saving it again under its name replaces the copy, not the factory file, and asks
    // nothing: it is the preset loaded.
    setParameter (Parameters::depthParam, 0.5f);
    saveAs ("Quarter Pump Light");
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (shown(), "#3");
    // Both files are loaded in turn: the factory one still holds 0.3, and the copy holds 0.5 from
    // the second save instead of 0.45 from the first.
    presetBox().setSelectedId (1);
    PixelScan::deliverPendingMessages();
    EXPECT_FLOAT_EQ (depth(), 0.3f);
    presetBox().setSelectedId (3);
    PixelScan::deliverPendingMessages();
    EXPECT_FLOAT_EQ (depth(), 0.5f);
}

TEST_F (PresetBar, SavingOverAnotherUserPresetAsksFirst)
{
    writePreset ("A.preset", 0.1f);
    const auto fileB = writePreset ("B.preset", 0.2f);
    // Comparing the content shows whether B was written, which its mere existence could not.
    const auto bytesOfB = fileB.loadFileAsString();
    ASSERT_TRUE (processor->presetManager->loadPreset ("A"));
    openEditor();
    setParameter (Parameters::depthParam, 0.55f);

    // Cancel: nothing written, and back to the dialog with the name kept.
    saveAs ("B");
    // Asked because A is the preset loaded and B belongs to another file.
    auto* question = dynamic_cast<CreateDeleteAlertWindow*> (dialog());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace preset");
    EXPECT_TRUE (question->getMessage().contains ("\"B\""));
    answerDialog (0);
    EXPECT_EQ (fileB.loadFileAsString(), bytesOfB);
    auto* saveDialog = dynamic_cast<CreatePresetWindow*> (dialog());
    ASSERT_NE (saveDialog, nullptr);
    EXPECT_EQ (saveDialog->getTextEditor (PresetLookAndFeel::presetNameEditor)->getText(), "B");
    EXPECT_EQ (current(), "A");

    // Replace: written, listed once, current.
    answerDialog (1);
    // The first answer confirms the reopened save dialog with "B" still in it, which brings the
    // question up again. The second answer agrees to replace.
    ASSERT_NE (dynamic_cast<CreateDeleteAlertWindow*> (dialog()), nullptr);
    answerDialog (1);
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_NE (fileB.loadFileAsString(), bytesOfB);
    EXPECT_EQ (current(), "B");
    EXPECT_EQ (menu(), "A=1 B=2");
    EXPECT_EQ (shown(), "#2");
    // Makes sure that the final depth is read from the file and is not left over from the save.
    setParameter (Parameters::depthParam, 0.0f);
    ASSERT_TRUE (processor->presetManager->loadPreset ("B"));
    EXPECT_FLOAT_EQ (depth(), 0.55f);
}

// Two sub-folders holding the same name: the menu item, and the step buttons, load the
// file the item stands for.
TEST_F (PresetBar, SameNameInTwoFoldersLoadsThePickedFile)
{
    writePreset ("Bass/Kick.preset", 0.2f);
    writePreset ("Drums/Kick.preset", 0.7f);
    openEditor();
    EXPECT_EQ (menu(), "Bass[Kick=1] Drums[Kick=2]");

    // Goes to the second file and back. The name is "Kick" each time, so a pick ignored because
    // the name was already current would show in the depth.
    for (const auto& [id, expectedDepth] : { std::pair (1, 0.2f), std::pair (2, 0.7f), std::pair (1, 0.2f) })
    {
        SCOPED_TRACE (id);
        presetBox().setSelectedId (id);
        PixelScan::deliverPendingMessages();
        EXPECT_FLOAT_EQ (depth(), expectedDepth);
        EXPECT_EQ (shown(), "#" + juce::String (id));
    }

    // Starts from item 1, the last one picked. The second Next wraps from 2 to 1, and Previous
    // wraps back to 2. Looking up the position by name would find item 1 each time and stay at 2
    // on the second Next.
    for (const auto& [buttonName, expectedShown, expectedDepth] : { std::tuple ("Next", "#2", 0.7f), std::tuple ("Next", "#1", 0.2f),
                                                                    std::tuple ("Previous", "#2", 0.7f) })
    {
        SCOPED_TRACE (buttonName);
        click (juce::String (buttonName) + " Preset Button");
        EXPECT_EQ (shown(), expectedShown);
        EXPECT_FLOAT_EQ (depth(), expectedDepth);
    }
}

TEST_F (PresetBar, ReturnConfirmsTheSaveDialog)
{
    writePreset ("A.preset", 0.1f);
    openEditor();
    setParameter (Parameters::depthParam, 0.35f);

    click ("Save Button");
    ASSERT_NE (dialog(), nullptr);
    auto* nameEditor = dialog()->getTextEditor (PresetLookAndFeel::presetNameEditor);
    nameEditor->setText ("Typed");
    // Sent to the text field, where the focus is while typing, so the key has to travel from there
    // to the dialog.
    nameEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::dispatchUntil ([this] { return dialog() == nullptr; });

    EXPECT_EQ (dialog(), nullptr);
    EXPECT_TRUE (PresetManager::fileFor ("Typed").existsAsFile());
    EXPECT_EQ (current(), "Typed");
    EXPECT_EQ (menu(), "A=1 Typed=2");
    EXPECT_EQ (shown(), "#2");
}

// Any change after a load marks the preset as modified; loading it again, or saving it,
// clears the mark.
TEST_F (PresetBar, ChangingAValueMarksThePresetModified)
{
    writePreset ("A.preset", 0.1f);
    openEditor();
    presetBox().setSelectedId (1);
    PixelScan::deliverPendingMessages();
    ASSERT_EQ (shown(), "#1");

    for (const auto& id : { Parameters::depthParam, Parameters::gainParam, Parameters::syncOnParam, Parameters::timeParamSync })
    {
        SCOPED_TRACE (id.toString());
        auto* changed = processor->parameters.getParameter (id.toString());
        // The value is normalised to 0..1 and jumps to the far end, so it is sure to change: 0.1
        // becomes 1, and a switch that is on goes off.
        changed->setValueNotifyingHost (changed->getValue() > 0.5f ? 0.0f : 1.0f);
        // The mark does not appear at once, so wait for it. The check below then reports what is
        // shown if it never came.
        GuiTest::dispatchUntil ([this] { return shown() == "'A *'"; });
        EXPECT_EQ (shown(), "'A *'");

        // Picking it again loads it again: the mark goes.
        presetBox().setSelectedId (1);
        // The box had no selected ID while it showed the mark, so picking item 1 counts as a
        // change and loads the file.
        PixelScan::deliverPendingMessages();
        EXPECT_EQ (shown(), "#1");
        EXPECT_FLOAT_EQ (depth(), 0.1f);
    }

    setParameter (Parameters::depthParam, 0.6f);
    GuiTest::dispatchUntil ([this] { return shown() == "'A *'"; });
    saveAs ("A");
    EXPECT_EQ (shown(), "#1");
    // Leaves time for a late reaction to the earlier change, which could bring the mark back after
    // the save.
    GuiTest::dispatchFor (300);
    EXPECT_EQ (shown(), "#1");
}

TEST_F (PresetBar, ClosingTheWindowWithADialogOpenIsSafe)
{
    for (const auto* dialogButton : { "Save Button", "Delete Button" })
    {
        SCOPED_TRACE (dialogButton);
        removePresetsAndSettings();
        writePreset ("A.preset", 0.1f);
        ASSERT_TRUE (processor->presetManager->loadPreset ("A"));

        openEditor();
        click (dialogButton);
        ASSERT_NE (dialog(), nullptr);
        // Only the save dialog has this field. The new name would turn up as a file if closing the
        // window counted as confirming.
        if (auto* name = dialog()->getTextEditor (PresetLookAndFeel::presetNameEditor))
            name->setText ("Other");

        closeEditor();
        // Lets whatever the dialog left in the queue run now that the editor is gone.
        GuiTest::dispatchFor (50);

        // A modal component left behind would go on blocking input to other windows.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_TRUE (PresetManager::fileFor ("A").existsAsFile());
        EXPECT_FALSE (PresetManager::fileFor ("Other").exists());
        EXPECT_EQ (current(), "A");
    }
}
