#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/DesignLayout.h"
#include "presets/FactoryPresets.h"

#include <cmath>

namespace
{
constexpr int popupDisplayMs = 2000;
constexpr int tooltipDelayMs = 100;
constexpr int fineDragSensitivity = 120;

constexpr int presetDisplayRefreshMs = 100;

constexpr int dialogWidth = 350;
constexpr int dialogHeight = 210;
const juce::Colour presetNameTextColour { 0xffc0b3cb };

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Why the store would refuse a name, in a few words for the message box.
juce::String whyNameIsRefused (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "Please enter a name.";

    if ((name + PresetManager::extension).getNumBytesAsUTF8() > 255)
        return "That name is too long.";

    return "Names cannot use / \\ : or be . or ..";
}
} // namespace

//==============================================================================
BrevantAudioProcessorEditor::BrevantAudioProcessorEditor (BrevantAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p),
      presetManager (*p.presetManager),
      meter (p.outLevelL, p.outLevelR),
      dynamicDisplay (p.pumper.history)
{
    tooltipWindow.setMillisecondsBeforeTipAppears (tooltipDelayMs);
    tooltipWindow.setLookAndFeel (&tooltipLookAndFeel);
    // The tip's look draws a translucent box; the framework makes the window opaque.
    tooltipWindow.setOpaque (false);

    addAndMakeVisible (dynamicDisplay);
    setUpSliders();

    for (int index = 0; index < Parameters::choices.size(); ++index)
        syncTimeBox.addItem (Parameters::choices[index], index + 1);

    addAndMakeVisible (syncTimeBox);
    syncTimeBox.setLookAndFeel (&tLookAndFeel);

    addAndMakeVisible (meter);
    setUpPresetBar();
    setUpSwitches();
    attachControls();
    setUpTwoThumbSliders();

    powerAttachment = std::make_unique<ButtonAttachment> (audioProcessor.parameters, Parameters::onParam.toString(), powerButton);
    compSwitchAttachment = std::make_unique<ButtonAttachment> (audioProcessor.parameters, Parameters::compswParam.toString(), compButton);
    syncSwitchAttachment = std::make_unique<ButtonAttachment> (audioProcessor.parameters, Parameters::syncOnParam.toString(), syncButton);

    setUpValueLabels();

    audioProcessor.parameters.addParameterListener (Parameters::syncOnParam.toString(), this);
    handleAsyncUpdate();

    // The first window of a session shows before the large film strips are decoded;
    // each one is drawn as soon as it arrives.
    StripArtwork::addListener (this);

    setUpWindowSize();
}

BrevantAudioProcessorEditor::~BrevantAudioProcessorEditor()
{
    stopTimer();
    closeDialog();

    for (auto* component : std::initializer_list<juce::Component*> {
             syncRateKnob.get(), rateKnob.get(), depthKnob.get(), attackBiasKnob.get(), releaseBiasKnob.get(),
             compSlider.get(), &syncTimeBox, &powerButton, &compButton, &syncButton, &presetComboBox,
             attackAngleSlider.get(), releaseAngleSlider.get(), crossoverSlider.get(), &tooltipWindow })
        component->setLookAndFeel (nullptr);

    presetComboBox.removeListener (this);
    audioProcessor.parameters.removeParameterListener (Parameters::syncOnParam.toString(), this);
    StripArtwork::removeListener (this);
    cancelPendingUpdate();
}

//==============================================================================
void BrevantAudioProcessorEditor::setUpSliders()
{
    struct Row
    {
        std::unique_ptr<juce::Slider>& slider;
        const char* name;
        juce::Slider::SliderStyle style;
        juce::LookAndFeel& lookAndFeel;
        bool popup;
        const char* suffix;
        bool pointingHand;
        bool visible;
    };

    // In this order they are added, so each lies above the ones before where they overlap.
    const Row rows[] {
        { syncRateKnob, "syncRateKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelA, false, "", true, false },
        { compSlider, "compSlider", juce::Slider::RotaryHorizontalDrag, lookAndFeelD, true, "", true, true },
        { gainSlider, "gainSlider", juce::Slider::RotaryVerticalDrag, lookAndFeelA, true, "", true, true }, // its text has the unit
        { rateKnob, "rateKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelA, true, "", false, false },
        { depthKnob, "depthKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelA, true, "", true, true },
        { attackBiasKnob, "attackBiasKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelC, true, "", true, true },
        { releaseBiasKnob, "releaseBiasKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelC, true, "", true, true },
    };

    for (const auto& row : rows)
    {
        row.slider = std::make_unique<juce::Slider> (row.name);
        auto& slider = *row.slider;

        slider.setSliderStyle (row.style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 100);
        slider.setLookAndFeel (&row.lookAndFeel);
        slider.setDoubleClickReturnValue (true, 0.0);

        if (row.pointingHand)
            slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);

        if (row.popup)
        {
            slider.setPopupDisplayEnabled (true, false, this, popupDisplayMs);
            slider.setNumDecimalPlacesToDisplay (1);
        }

        slider.setTextValueSuffix (row.suffix);

        if (row.visible)
            addAndMakeVisible (slider);
        else
            addChildComponent (slider);
    }
}

void BrevantAudioProcessorEditor::setUpPresetBar()
{
    addAndMakeVisible (presetComboBox);
    presetComboBox.setLookAndFeel (&presetLookAndFeel);
    presetComboBox.setTextWhenNothingSelected ("Default");
    presetComboBox.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetComboBox.addListener (this);

    loadPresetList();
    showCurrentPreset();

    // Picks up a value changed after a load (the "modified" mark) and presets loaded by
    // the host, whatever thread they came from.
    startTimer (presetDisplayRefreshMs);

    const std::tuple<StripSimpleButton&, juce::Image, std::function<void()>> buttons[] {
        { savePresetButton, loadImage (BinaryData::P_Save_png, BinaryData::P_Save_pngSize), [this] {
             // The dialog proposes the current name, so saving again overwrites it.
             showSaveDialog (presetManager.getCurrentPresetName());
         } },
        { deletePresetButton, loadImage (BinaryData::P_Reset_png, BinaryData::P_Reset_pngSize), [this] { showDeleteDialog(); } },
        { previousPresetButton, loadImage (BinaryData::P_Up_png, BinaryData::P_Up_pngSize), [this] { stepPreset (-1); } },
        { nextPresetButton, loadImage (BinaryData::P_Down_png, BinaryData::P_Down_pngSize), [this] { stepPreset (1); } },
    };

    for (const auto& [button, image, onClick] : buttons)
    {
        button.strip = image;
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.onClick = onClick;
        addAndMakeVisible (button);
    }
}

void BrevantAudioProcessorEditor::setUpSwitches()
{
    const std::pair<StripToggleButton&, juce::Image> switches[] {
        { powerButton, loadImage (BinaryData::pwr_offon_png, BinaryData::pwr_offon_pngSize) },
        { compButton, loadImage (BinaryData::cmpbtn_png, BinaryData::cmpbtn_pngSize) },
        { syncButton, loadImage (BinaryData::button_sync_160x111_png, BinaryData::button_sync_160x111_pngSize) },
    };

    // The attachments made later show each parameter's real state.
    for (const auto& [button, image] : switches)
    {
        button.strip = image;
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (button);
    }
}

void BrevantAudioProcessorEditor::attachControls()
{
    auto& state = audioProcessor.parameters;

    // The sync-rate knob sets the note value the pump runs on, the same parameter as the
    // note value box, so that the knob shown in sync mode does something.
    syncRateAttachment = std::make_unique<SliderAttachment> (state, Parameters::timeParamSync.toString(), *syncRateKnob);
    syncTimeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, Parameters::timeParamSync.toString(), syncTimeBox);
    compAttachment = std::make_unique<SliderAttachment> (state, Parameters::compParam.toString(), *compSlider);
    rateAttachment = std::make_unique<SliderAttachment> (state, Parameters::rateParam.toString(), *rateKnob);
    depthAttachment = std::make_unique<SliderAttachment> (state, Parameters::depthParam.toString(), *depthKnob);
    gainAttachment = std::make_unique<SliderAttachment> (state, Parameters::gainParam.toString(), *gainSlider);
    attackBiasAttachment = std::make_unique<SliderAttachment> (state, Parameters::attackBiasParam.toString(), *attackBiasKnob);
    releaseBiasAttachment = std::make_unique<SliderAttachment> (state, Parameters::releaseBiasParam.toString(), *releaseBiasKnob);
}

void BrevantAudioProcessorEditor::setUpTwoThumbSliders()
{
    auto& state = audioProcessor.parameters;

    attackAngleSlider = std::make_unique<DoubleParameterSlider> (state, juce::Range<double> (0.0, 1.0));
    addAndMakeVisible (*attackAngleSlider);
    attackAngleSlider->setParams (Parameters::attackAngleStartParam.toString(), Parameters::attackAngleEndParam.toString());

    releaseAngleSlider = std::make_unique<DoubleParameterSlider> (state, juce::Range<double> (0.0, 1.0));
    addAndMakeVisible (*releaseAngleSlider);
    releaseAngleSlider->setParams (Parameters::releaseAngleStartParam.toString(), Parameters::releaseAngleEndParam.toString());

    crossoverSlider = std::make_unique<DoubleParameterSliderv> (state, juce::Range<double> (20.0, 20000.0));
    addAndMakeVisible (*crossoverSlider);
    crossoverSlider->setParams (Parameters::lowMidParam.toString(), Parameters::midHighParam.toString());

    for (juce::Slider* slider : { (juce::Slider*) attackAngleSlider.get(), (juce::Slider*) releaseAngleSlider.get() })
    {
        slider->setPopupDisplayEnabled (true, false, this, popupDisplayMs);
        slider->setNumDecimalPlacesToDisplay (1);
        slider->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    crossoverSlider->setPopupDisplayEnabled (true, false, this, popupDisplayMs);
    crossoverSlider->setSkewFactor (0.4, false);
    crossoverSlider->setNumDecimalPlacesToDisplay (0);
    crossoverSlider->setTextValueSuffix (" Hz");
    crossoverSlider->setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void BrevantAudioProcessorEditor::setUpValueLabels()
{
    const std::pair<std::unique_ptr<SliderAttachedLabel>&, juce::Slider&> labels[] {
        { depthLabel, *depthKnob },
        { attackBiasLabel, *attackBiasKnob },
        { releaseBiasLabel, *releaseBiasKnob },
    };

    for (const auto& [label, knob] : labels)
    {
        label = std::make_unique<SliderAttachedLabel> (knob);
        label->showSliderValue();
        addAndMakeVisible (*label);
    }
}

void BrevantAudioProcessorEditor::setUpWindowSize()
{
    settings.setStorageParameters (settingsOptions());

    auto* sizeLimits = getConstrainer();
    sizeLimits->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    sizeLimits->setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    const auto size = sizeForRatio (readSizeRatio());
    setResizable (true, true);
    setSize (size.getWidth(), size.getHeight());
}

//==============================================================================
juce::PropertiesFile::Options BrevantAudioProcessorEditor::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Plindo2";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::Rectangle<int> BrevantAudioProcessorEditor::sizeForRatio (double ratio)
{
    // A hand-edited or damaged file must not open a window of no size or of thousands
    // of pixels (or convert a NaN to a size).
    if (! std::isfinite (ratio) || ratio <= 0.0)
        ratio = defaultSizeRatio;

    ratio = juce::jlimit ((double) minimumWidth / designWidth, (double) maximumWidth / designWidth, ratio);

    // The ratio is stored in single precision, so width / 401 often comes back a hair
    // below the width it came from. Truncated as it is, that reopened the window a pixel
    // smaller, again and again for some sizes (down past the minimum); the allowance
    // makes every window reopen at the width it was closed at.
    constexpr double storedPrecisionAllowance = 0.001;

    return { juce::jlimit (minimumWidth, maximumWidth, (int) (designWidth * ratio + storedPrecisionAllowance)),
             juce::jlimit (minimumHeight, maximumHeight, (int) (designHeight * ratio + storedPrecisionAllowance)) };
}

double BrevantAudioProcessorEditor::readSizeRatio()
{
    // The common file, or the user's own when the common one cannot be written.
    if (auto* file = settings.getCommonSettings (true))
        return file->getDoubleValue (sizeRatioKey, defaultSizeRatio);

    return defaultSizeRatio;
}

//==============================================================================
void BrevantAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The cache hands back the image decoded at the first paint.
    backgroundImage = loadImage (BinaryData::Plindo2_Back_png, BinaryData::Plindo2_Back_pngSize);

    g.drawImage (backgroundImage, 0, 0, getWidth(), getHeight(),
                 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight(), false);
}

void BrevantAudioProcessorEditor::resized()
{
    const float scale = (float) getWidth() / (float) designWidth;

    if (auto* file = settings.getCommonSettings (true))
        file->setValue (sizeRatioKey, (double) scale);

    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] {
        { &presetComboBox, Layout::presetBox },
        { &savePresetButton, Layout::saveButton },
        { &deletePresetButton, Layout::deleteButton },
        { &previousPresetButton, Layout::previousButton },
        { &nextPresetButton, Layout::nextButton },
        { &powerButton, Layout::powerButton },
        { &compButton, Layout::compButton },
        { compSlider.get(), Layout::compSlider },
        { attackAngleSlider.get(), Layout::attackWindow },
        { releaseAngleSlider.get(), Layout::releaseWindow },
        { &syncTimeBox, Layout::syncTimeBox },
        { crossoverSlider.get(), Layout::crossover },
        { depthKnob.get(), Layout::depthKnob },
        { rateKnob.get(), Layout::rateKnob },
        { syncRateKnob.get(), Layout::syncRateKnob },
        { gainSlider.get(), Layout::gainKnob },
        { attackBiasKnob.get(), Layout::attackCurveKnob },
        { releaseBiasKnob.get(), Layout::releaseCurveKnob },
        { &dynamicDisplay, Layout::display },
        { &meter, Layout::meter },
        { &syncButton, Layout::syncSwitch },
        { depthLabel.get(), Layout::depthValue },
        { attackBiasLabel.get(), Layout::attackCurveValue },
        { releaseBiasLabel.get(), Layout::releaseCurveValue },
    };

    // Children keep their design bounds and are drawn scaled, so none of them has to
    // lay itself out again for a new window size.
    for (const auto& [component, bounds] : layout)
    {
        component->setBounds (bounds);
        component->setTransform (juce::AffineTransform::scale (scale));
    }

    for (auto* knob : { depthKnob.get(), gainSlider.get(), attackBiasKnob.get(), releaseBiasKnob.get() })
        knob->setMouseDragSensitivity (fineDragSensitivity);
}

//==============================================================================
void BrevantAudioProcessorEditor::parameterChanged (const juce::String&, float newValue)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        showRateKnobFor (newValue);
    else
        triggerAsyncUpdate(); // cancelled when the editor goes, so nothing reaches a closed one
}

void BrevantAudioProcessorEditor::handleAsyncUpdate()
{
    showRateKnobFor (audioProcessor.parameters.getRawParameterValue (Parameters::syncOnParam.toString())->load());
}

void BrevantAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void BrevantAudioProcessorEditor::showRateKnobFor (float syncOnValue)
{
    const bool free = syncOnValue == 0.0f;
    rateKnob->setVisible (free);
    syncRateKnob->setVisible (! free);
}

//==============================================================================
void BrevantAudioProcessorEditor::loadPresetList()
{
    presetComboBox.clear (juce::dontSendNotification);
    menuFiles.clearQuick();

    auto* menu = presetComboBox.getRootMenu();

    for (const auto& entry : presetManager.listPresets())
    {
        if (entry.isFolder)
        {
            juce::PopupMenu folder;

            for (const auto& file : entry.presets)
            {
                menuFiles.add (file);
                folder.addItem (menuFiles.size(), file.getFileNameWithoutExtension());
            }

            menu->addSubMenu (entry.file.getFileName(), folder);
        }
        else
        {
            menuFiles.add (entry.file);
            menu->addItem (menuFiles.size(), entry.file.getFileNameWithoutExtension());
        }
    }

    shownPresetKey = {};
}

void BrevantAudioProcessorEditor::comboBoxChanged (juce::ComboBox*)
{
    const auto position = presetComboBox.getSelectedId() - 1;

    if (! juce::isPositiveAndBelow (position, menuFiles.size()))
        return;

    // The file the item stands for, not the first file of that name: a sub-folder may
    // hold a preset of the same name as another.
    const auto file = menuFiles[position];

    if (! presetManager.loadPresetFile (file))
        showMessage ("Preset not loaded", "\"" + file.getFileNameWithoutExtension() + "\" could not be read.");

    showCurrentPreset();
}

// The current preset's item (the file it was loaded from, else the first item with
// exactly its name), else its name as plain text; the name marked when the values have
// changed since, or when its file was deleted; "Default" when no preset is current.
// Loads nothing.
void BrevantAudioProcessorEditor::showCurrentPreset()
{
    const auto name = presetManager.getCurrentPresetName();
    const auto deletedName = name.isEmpty() ? presetManager.getDeletedPresetName() : juce::String();
    const auto modified = name.isNotEmpty() && presetManager.isModified();
    const auto file = presetManager.getCurrentPresetFile();

    shownPresetKey = name + "\n" + deletedName + "\n" + (modified ? "*" : "") + "\n" + file.getFullPathName();

    if (deletedName.isNotEmpty())
    {
        presetComboBox.setText (deletedName + deletedMarker, juce::dontSendNotification);
        return;
    }

    if (modified)
    {
        presetComboBox.setText (name + modifiedMarker, juce::dontSendNotification);
        return;
    }

    const auto position = positionOfCurrentPreset();

    if (position >= 0)
        selectItemAtPosition (position);
    else
        presetComboBox.setText (name, juce::dontSendNotification);
}

void BrevantAudioProcessorEditor::timerCallback()
{
    const auto name = presetManager.getCurrentPresetName();
    const auto deletedName = name.isEmpty() ? presetManager.getDeletedPresetName() : juce::String();
    const auto modified = name.isNotEmpty() && presetManager.isModified();
    const auto key = name + "\n" + deletedName + "\n" + (modified ? "*" : "") + "\n" + presetManager.getCurrentPresetFile().getFullPathName();

    if (key != shownPresetKey)
        showCurrentPreset();
}

int BrevantAudioProcessorEditor::positionOfCurrentPreset() const
{
    const auto name = presetManager.getCurrentPresetName();

    if (name.isEmpty())
        return -1;

    if (const auto file = presetManager.getCurrentPresetFile(); file != juce::File())
        if (const auto position = menuFiles.indexOf (file); position >= 0)
            return position;

    for (int position = 0; position < menuFiles.size(); ++position)
        if (menuFiles[position].getFileNameWithoutExtension() == name)
            return position;

    return -1;
}

void BrevantAudioProcessorEditor::selectItemAtPosition (int position)
{
    // Position -1 selects nothing.
    presetComboBox.setSelectedId (position + 1, juce::dontSendNotification);
}

void BrevantAudioProcessorEditor::stepPreset (int direction)
{
    loadPresetList();

    if (menuFiles.isEmpty())
    {
        selectItemAtPosition (-1);
        return;
    }

    const int last = menuFiles.size() - 1;
    int position = positionOfCurrentPreset();

    // A preset that cannot be loaded (a damaged file) is stepped over, so that it does
    // not keep the buttons from getting past it.
    for (int attempt = 0; attempt < menuFiles.size(); ++attempt)
    {
        if (direction > 0)
            position = position < last ? position + 1 : 0;
        else
            position = position > 0 ? position - 1 : last;

        if (presetManager.loadPresetFile (menuFiles[position]))
        {
            showCurrentPreset();
            return;
        }
    }

    showCurrentPreset();
}

//==============================================================================
void BrevantAudioProcessorEditor::showSaveDialog (const juce::String& proposedName, const juce::String& problem)
{
    auto dialog = std::make_unique<CreatePresetWindow> ("Save Preset", "Please choose a name for your preset.",
                                                        juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor (PresetLookAndFeel::presetNameEditor, {}, {});
    dialog->addButton ("Save", 1);
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->setProblem (problem);

    auto* nameEditor = dialog->getTextEditor (PresetLookAndFeel::presetNameEditor);
    nameEditor->setBounds (17, 80, 240, 35);
    nameEditor->setColour (juce::TextEditor::textColourId, presetNameTextColour);

    // Return in the name field saves, as the Save button does.
    nameEditor->onReturnKey = [window = juce::Component::SafePointer<juce::AlertWindow> (dialog.get())] {
        if (window != nullptr)
            window->triggerButtonClick ("Save");
    };

    openDialog (std::move (dialog), [this] (int result) { saveDialogFinished (result); });

    nameEditor->setText (proposedName, true);
}

void BrevantAudioProcessorEditor::saveDialogFinished (int result)
{
    juce::String name;

    if (auto* nameEditor = presetDialog->getTextEditor (PresetLookAndFeel::presetNameEditor))
        name = nameEditor->getText();

    closeDialog();

    if (result != 1)
        return;

    // A name the store refuses: the dialog again, with the name to correct and why.
    if (! PresetManager::isValidPresetName (name))
    {
        showSaveDialog (name, whyNameIsRefused (name));
        return;
    }

    // Another preset of that name would be replaced: ask. Saving the preset that is
    // loaded under its own name is what saving is for.
    const auto target = PresetManager::fileFor (name);

    if (target.existsAsFile() && target != presetManager.getCurrentPresetFile())
    {
        showOverwriteDialog (name);
        return;
    }

    savePresetAs (name);
}

void BrevantAudioProcessorEditor::showOverwriteDialog (const juce::String& name)
{
    auto dialog = std::make_unique<CreateDeleteAlertWindow> ("Replace preset", "A preset named \"" + name + "\" exists. Replace it?",
                                                             juce::MessageBoxIconType::NoIcon, this);
    dialog->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openDialog (std::move (dialog), [this, name] (int result) {
        closeDialog();

        if (result == 1)
            savePresetAs (name);
        else
            showSaveDialog (name);
    });
}

void BrevantAudioProcessorEditor::savePresetAs (const juce::String& name)
{
    if (! presetManager.savePreset (name))
    {
        showMessage ("Preset not saved", "The preset file could not be written.");
        return;
    }

    // Always listed again: a new file, or a top-level copy of a preset that so far was
    // only in a sub-folder, must appear and be the item shown.
    loadPresetList();
    showCurrentPreset();
}

void BrevantAudioProcessorEditor::showDeleteDialog()
{
    const auto name = presetManager.getCurrentPresetName();
    auto file = presetManager.getCurrentPresetFile();

    if (name.isNotEmpty() && file == juce::File())
        file = PresetManager::fileFor (name).existsAsFile() ? PresetManager::fileFor (name) : presetManager.findPreset (name);

    // The box shows what the folder holds now, whatever follows.
    loadPresetList();
    showCurrentPreset();

    // Nothing current, or its file is gone: nothing to delete.
    if (name.isEmpty() || ! file.existsAsFile())
        return;

    // Only a preset directly in the preset folder is deleted here; one in a sub-folder
    // (the factory set among them) is left, and the user is told why.
    if (file.getParentDirectory() != PresetManager::defaultDirectory)
    {
        const auto folder = file.getParentDirectory().getFileName();

        if (folder == FactoryPresets::folderName)
            showMessage ("Preset not deleted", "\"" + name + "\" is a factory preset. Delete removes only your own presets; "
                                               "save it under another name to keep a changed copy.");
        else
            showMessage ("Preset not deleted", "\"" + name + "\" is in the folder \"" + folder + "\". Delete removes only "
                                               "presets saved directly in the preset folder.");
        return;
    }

    auto dialog = std::make_unique<CreateDeleteAlertWindow> ("Confirm delete", "Delete \"" + name + "\"?",
                                                             juce::MessageBoxIconType::NoIcon, this);
    dialog->addButton ("Delete", 1);
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openDialog (std::move (dialog), [this, name] (int result) { deleteDialogFinished (name, result); });
}

void BrevantAudioProcessorEditor::deleteDialogFinished (const juce::String& name, int result)
{
    closeDialog();

    if (result != 1)
        return;

    if (! presetManager.deletePreset (name) && PresetManager::fileFor (name).existsAsFile())
        showMessage ("Preset not deleted", "The preset file could not be removed.");

    loadPresetList();
    showCurrentPreset();
}

void BrevantAudioProcessorEditor::showMessage (const juce::String& title, const juce::String& message)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->addButton ("OK", 1);
    openDialog (std::move (dialog), [this] (int) { closeDialog(); });
}

// Dialogs run asynchronously: a nested modal loop inside a plug-in can freeze or crash
// the host, and the host may close the window while a dialog is open. The editor owns
// the open dialog, so closing the window takes the dialog with it, and the callback
// does nothing once either is gone.
void BrevantAudioProcessorEditor::openDialog (std::unique_ptr<juce::AlertWindow> dialog, std::function<void (int)> whenFinished)
{
    closeDialog();
    presetDialog = std::move (dialog);

    presetDialog->setOpaque (false);
    presetDialog->setSize (dialogWidth, dialogHeight);
    presetDialog->setLookAndFeel (&presetLookAndFeel);

    presetDialog->enterModalState (true,
                                   juce::ModalCallbackFunction::create (
                                       [editor = juce::Component::SafePointer<BrevantAudioProcessorEditor> (this),
                                        dialog = juce::Component::SafePointer<juce::Component> (presetDialog.get()),
                                        whenFinished] (int result) {
                                           // A dialog replaced or closed by the editor reports too; only the
                                           // one still open counts.
                                           if (editor != nullptr && dialog != nullptr && editor->presetDialog.get() == dialog.getComponent())
                                               whenFinished (result);
                                       }),
                                   false);
}

void BrevantAudioProcessorEditor::closeDialog()
{
    if (presetDialog == nullptr)
        return;

    presetDialog->setLookAndFeel (nullptr);
    presetDialog.reset();
}
