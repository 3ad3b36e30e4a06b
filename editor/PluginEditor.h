#pragma once

#include "editor/AlignControl.h"
#include "editor/CurveEditor.h"
#include "editor/DoubleParameterSlider.h"
#include "editor/DynamicDisplay.h"
#include "editor/FilmStripComponent.h"
#include "editor/LowerPanel.h"
#include "editor/MeterComponent.h"
#include "editor/PageControls.h"
#include "editor/PresetLookAndFeel.h"
#include "editor/ShapePage.h"
#include "editor/SliderAttachedLabel.h"
#include "editor/TooltipLookAndFeel.h"
#include "editor/TransportHint.h"
#include "editor/ValueBubble.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The plug-in's window: every control drawn from the embedded artwork on a fixed
// 401 x 854 design that scales uniformly with the window, the preset bar, the output
// meter, the live gain display and the lower panel's pages. The scale is remembered in
// a small settings file.
//
// Dragging the corner keeps the design's proportion. A host may give the window any
// size at all: the design is then shown as large as fits, centred, and the rest is
// filled with the surround colour.
//
// Members are declared so that they are destroyed in a safe order: attachments before
// the controls they bind, controls before the look-and-feels they use.
class BrevantAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::ComboBox::Listener,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    private juce::AsyncUpdater,
                                    private juce::ChangeListener,
                                    private juce::Timer
{
public:
    using DynamicDisplay = ::DynamicDisplay;

    static constexpr int designWidth = 401;
    static constexpr int designHeight = 854;
    // Below 0.9 the 10-pixel captions of the design fall under 9 pixels.
    static constexpr double minimumSizeRatio = 0.9;
    static constexpr int minimumWidth = 361;  // 401 x 0.9, rounded up
    static constexpr int minimumHeight = 769; // 854 x 0.9, rounded up
    static constexpr int maximumWidth = 802;
    static constexpr int maximumHeight = 1708;
    static constexpr double defaultSizeRatio = 1.0;
    static constexpr const char* sizeRatioKey = "sizeRatio";

    explicit BrevantAudioProcessorEditor (BrevantAudioProcessor& p);
    ~BrevantAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Loads the preset file the picked item stands for.
    void comboBoxChanged (juce::ComboBox* box) override;

    // Swaps the free-rate and the sync-rate knob; may be called on any thread.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Rebuilds the preset box's menu from the preset folder; selects nothing.
    void loadPresetList();

    // What the preset box shows after a preset's name: modified since it was loaded or
    // saved, or deleted while its sound is still loaded.
    static constexpr const char* modifiedMarker = " *";
    static constexpr const char* deletedMarker = " (not saved)";

    // Where the window size is kept: the framework's properties file for these options.
    static juce::PropertiesFile::Options settingsOptions();

    // The window size a stored ratio opens at. A missing, unreadable or absurd ratio
    // falls back to the default or the nearest size the window allows.
    static juce::Rectangle<int> sizeForRatio (double ratio);

    // Where the design is shown in the window: as large as fits, centred, on whole pixels.
    juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }

    // Window pixels per design unit.
    float getContentScale() const noexcept { return contentScale; }

    // The background as last drawn: rendered from its vector drawing at the size shown
    // (in physical pixels), and again whenever that size changes.
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    LowerPanel& getLowerPanel() noexcept { return lowerPanel; }

    // The dialog of the preset bar that is open (save, delete or a message), if any.
    juce::AlertWindow* getPresetDialog() const noexcept { return presetDialog.get(); }

    // Ctrl+Z undoes the window's last change, Ctrl+Shift+Z and Ctrl+Y redo it.
    bool keyPressed (const juce::KeyPress& key) override;

    // The shape menu's items: the classic shape as set now, then ShapePresets::all().
    static constexpr int classicShapeItem = 1;
    static constexpr int firstPresetShapeItem = 2;
    juce::PopupMenu createShapeMenu();
    // What choosing an item of the shape menu does: the curve, one undo step.
    void pickShape (int itemId);

private:
    void setUpSliders();
    void setUpPresetBar();
    void setUpSwitches();
    void attachControls();
    void setUpTwoThumbSliders();
    void setUpValueLabels();
    void setUpTooltips();
    void setUpPages();
    void setUpTriggerPage();
    // Dims the TRIGGER page's controls that the chosen trigger does not use.
    void showTriggerControlsFor (int triggerMode);
    void setUpShapePage();
    void setUpWindowSize();
    void showShapeMode();
    void showDrawnCurve();
    void showHistory();
    void undoOrRedo (bool redo);

    double readSizeRatio();
    void showRateKnobFor (float syncOnValue);
    // The note value box and the sync-rate readout name the feel ("1/4 D", "1/4 T").
    void showNoteFeel();
    float noteFeel() const;
    void handleAsyncUpdate() override;

    // A film strip decoded in the background has arrived.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void showCurrentPreset();
    void timerCallback() override;
    void selectItemAtPosition (int position);
    int positionOfCurrentPreset() const;
    void stepPreset (int direction);
    void showSaveDialog (const juce::String& proposedName, const juce::String& problem = {});
    void saveDialogFinished (int result);
    void showOverwriteDialog (const juce::String& name);
    void savePresetAs (const juce::String& name);
    void showDeleteDialog();
    void deleteDialogFinished (const juce::String& name, int result);
    void showMessage (const juce::String& title, const juce::String& message);
    void openDialog (std::unique_ptr<juce::AlertWindow> dialog, std::function<void (int)> whenFinished);
    void runDialog (std::function<void (int)> whenFinished);
    void closeDialog();

    juce::Image backgroundImage;
    float backgroundPixelsPerUnit = 0.0f;
    juce::Rectangle<int> contentArea { designWidth, designHeight };
    float contentScale = 1.0f;
    BrevantAudioProcessor& audioProcessor;
    PresetManager& presetManager;

    juce::ComboBox presetComboBox;
    // The file each item of the preset menu stands for: item ID n is menuFiles[n - 1].
    juce::Array<juce::File> menuFiles;
    // What the preset box was last set to show, so that the timer changes it only when
    // something changed.
    juce::String shownPresetKey;
    juce::ComboBox syncTimeBox;
    juce::TooltipWindow tooltipWindow;
    CustomLookAndFeelTT tooltipLookAndFeel;
    // Keeps the knobs' strips while the window is open and repaints it as they arrive.
    StripArtwork::User stripArtworkUser { this };
    CustomLookAndFeelA lookAndFeelA;
    CustomLookAndFeelC lookAndFeelC;
    CustomLookAndFeelD lookAndFeelD;
    PresetLookAndFeel presetLookAndFeel;
    TLookAndFeel tLookAndFeel;

    StripSimpleButton savePresetButton { "Save Button" };
    StripSimpleButton deletePresetButton { "Delete Button" };
    StripSimpleButton previousPresetButton { "Previous Preset Button" };
    StripSimpleButton nextPresetButton { "Next Preset Button" };
    StripToggleButton powerButton { "poweR Button" };
    StripToggleButton compButton { "comp Button" };
    StripToggleButton syncButton { "sync Button" };

    std::unique_ptr<juce::Slider> compSlider, rateKnob, syncRateKnob, depthKnob, gainSlider, attackBiasKnob, releaseBiasKnob;
    std::unique_ptr<DoubleParameterSlider> attackAngleSlider, releaseAngleSlider;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> compAttachment, rateAttachment, depthAttachment, gainAttachment,
        attackBiasAttachment, releaseBiasAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> syncTimeAttachment;
    std::unique_ptr<SliderAttachment> syncRateAttachment;
    std::unique_ptr<DoubleParameterSlider> crossoverSlider;
    std::unique_ptr<ButtonAttachment> powerAttachment, compSwitchAttachment, syncSwitchAttachment;

    // Read the knobs they show, so they go before them.
    std::unique_ptr<SliderAttachedLabel> depthLabel, attackBiasLabel, releaseBiasLabel;
    std::unique_ptr<SliderAttachedLabel> rateLabel, syncRateLabel, gainLabel, compLabel,
        crossoverHighLabel, crossoverLowLabel;
    // "Hz" or "NOTE" under the RATE caption: what the rate knob sets.
    juce::Label rateUnitCaption;
    ValueBubble valueBubble;
    TransportHint transportHint;

    MeterComponent meter;
    DynamicDisplay dynamicDisplay;
    LowerPanel lowerPanel;

    // The RHYTHM and BLEND pages of the lower panel. In their slots' order.
    FittedKnobLookAndFeel offsetKnobLook { StripArtwork::Strip::releaseKnob };
    FittedKnobLookAndFeel mixKnobLook { StripArtwork::Strip::mixKnob };
    ChoiceColumn noteFeelColumn { "noteFeelColumn", Parameters::noteFeels };
    juce::Slider offsetKnob { "offsetKnob" };
    ChoiceColumn clockColumn { "clockColumn", Parameters::clockModes };
    juce::Slider mixKnob { "mixKnob" };
    StripToggleButton matchButton { "match Button" };
    std::unique_ptr<SliderAttachedLabel> offsetLabel, mixLabel;
    std::vector<std::unique_ptr<SlotControl>> pageSlots;
    std::unique_ptr<SliderAttachment> noteFeelAttachment, offsetAttachment, clockAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> matchAttachment;

    // The TRIGGER page: in its slots' order, then what reads and attaches them.
    FittedKnobLookAndFeel triggerKnobLook { StripArtwork::Strip::releaseKnob };
    ChoiceColumn triggerColumn { "triggerColumn", Parameters::triggerModes };
    juce::Slider thresholdKnob { "thresholdKnob" };
    juce::Slider holdOffKnob { "holdOffKnob" };
    juce::Slider triggerNoteKnob { "triggerNoteKnob" };
    juce::Slider velocityKnob { "velocityKnob" };
    std::unique_ptr<AlignControl> alignControl;
    std::unique_ptr<SliderAttachedLabel> thresholdLabel, holdOffLabel, triggerNoteLabel, velocityLabel;
    std::vector<std::unique_ptr<SlotControl>> triggerSlots;
    std::unique_ptr<SliderAttachment> triggerAttachment, thresholdAttachment, holdOffAttachment, triggerNoteAttachment,
        velocityAttachment;
    // The SHAPE page, and the curve editor it opens over the gain display while the
    // shape is "Drawn".
    CurveEditor curveEditor;
    ChoiceColumn shapeColumn { "shapeColumn", Parameters::pumpShapes };
    ShapeMenuButton shapeMenuButton { "shapeMenuButton" };
    OptionColumn snapColumn { "snapColumn", { "OFF", "1/4", "1/8", "1/16", "1/32" } };
    HistoryButton undoButton { "undoButton", HistoryButton::Direction::undo };
    HistoryButton redoButton { "redoButton", HistoryButton::Direction::redo };
    std::unique_ptr<SliderAttachment> shapeAttachment;

    // Shows the state's curve whenever it changes, however it changed.
    struct CurveFollower final : juce::ValueTree::Listener
    {
        explicit CurveFollower (BrevantAudioProcessorEditor& ownerToUse) : owner (ownerToUse) {}

        void changed();
        static bool isCurve (const juce::ValueTree& tree) { return tree.hasType (CurveState::curveType) || tree.hasType (CurveState::pointType); }

        void valueTreeRedirected (juce::ValueTree&) override { changed(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override { if (isCurve (child)) changed(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override { if (isCurve (child)) changed(); }
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override { if (isCurve (tree)) changed(); }

        BrevantAudioProcessorEditor& owner;
        bool ignoring = false;
    };

    CurveFollower curveFollower { *this };

    juce::ApplicationProperties settings;

    // Declared last so that a dialog still open goes first, before the look-and-feel it uses.
    std::unique_ptr<juce::AlertWindow> presetDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessorEditor)
};
