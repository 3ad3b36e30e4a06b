#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/BackgroundArt.h"
#include "editor/DesignLayout.h"
#include "editor/EmbeddedFont.h"
#include "editor/ValueText.h"
#include "dsp/ShapePresets.h"
#include "presets/FactoryPresets.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int tooltipDelayMs = 100;
// What does not act in the mode the pump is in (the note value box while it runs free).
constexpr float inactiveAlpha = 0.35f;
const juce::Colour captionColour { 0xffb9a8c9 };
constexpr int fineDragSensitivity = 120;

constexpr int presetDisplayRefreshMs = 100;

constexpr int dialogWidth = 350;
constexpr int dialogHeight = 210;
const juce::Colour presetNameTextColour { 0xffc0b3cb };

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// The slider writes and reads its values with their units; text that is not a value
// comes back as NaN, which the readouts take as "change nothing".
void showValuesInTheirUnits (juce::Slider& slider, const juce::Identifier& parameterId)
{
    slider.textFromValueFunction = [parameterId] (double value) { return ValueText::format (parameterId, value); };
    slider.valueFromTextFunction = [parameterId] (const juce::String& text)
    { return ValueText::parse (parameterId, text).value_or (std::numeric_limits<double>::quiet_NaN()); };
    slider.setTextValueSuffix ({});
}
// The background last drawn, by any window of the process: a window reopened (or a
// second instance's) at the same size shows it without drawing it again. Message
// thread only; kept until the framework shuts down.
class DrawnBackground : public juce::DeletedAtShutdown
{
public:
    ~DrawnBackground() override { clearSingletonInstance(); }

    juce::Image at (float pixelsPerUnit)
    {
        if (image.isNull() || std::abs (pixelsPerUnit - drawnAt) > 1.0e-6f)
        {
            image = BackgroundArt::render (EmbeddedFont::artFonts(), pixelsPerUnit);
            drawnAt = pixelsPerUnit;
        }

        return image;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DrawnBackground)

private:
    juce::Image image;
    float drawnAt = 0.0f;
};

JUCE_IMPLEMENT_SINGLETON (DrawnBackground)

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
// Defined beside the window rather than the processor, so that the processor's code
// needs nothing of the window's.
juce::AudioProcessorEditor* BrevantAudioProcessor::createEditor()
{
    return new BrevantAudioProcessorEditor (*this);
}

BrevantAudioProcessorEditor::BrevantAudioProcessorEditor (BrevantAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p),
      presetManager (*p.presetManager),
      transportHint ([&p] {
          const auto clock = juce::jlimit (0, 2, juce::roundToInt (p.parameters.getRawParameterValue (Parameters::clockParam.toString())->load()));
          return TransportHint::State { p.parameters.getRawParameterValue (Parameters::syncOnParam.toString())->load() >= 0.5f,
                                        p.hostGaveTransport.load (std::memory_order_relaxed),
                                        p.hostIsPlaying.load (std::memory_order_relaxed),
                                        (Parameters::ClockMode) clock };
      }),
      meter (p.outLevelL, p.outLevelR),
      dynamicDisplay (p.pumper.history)
{
    tooltipWindow.setMillisecondsBeforeTipAppears (tooltipDelayMs);
    tooltipWindow.setLookAndFeel (&tooltipLookAndFeel);
    // The tip's look draws a translucent box; the framework makes the window opaque.
    tooltipWindow.setOpaque (false);

    addAndMakeVisible (dynamicDisplay);
    addChildComponent (curveEditor);
    setUpSliders();

    // Whole bars read as bars, like every other note value text.
    for (int index = 0; index < Parameters::choices.size(); ++index)
        syncTimeBox.addItem (ValueText::format (Parameters::timeParamSync, index), index + 1);

    addAndMakeVisible (syncTimeBox);
    syncTimeBox.setLookAndFeel (&tLookAndFeel);

    addAndMakeVisible (meter);
    addAndMakeVisible (lowerPanel);
    setUpPresetBar();
    setUpSwitches();
    attachControls();
    setUpTwoThumbSliders();

    powerAttachment = std::make_unique<ButtonAttachment> (audioProcessor.parameters, Parameters::onParam.toString(), powerButton);
    compSwitchAttachment = std::make_unique<ButtonAttachment> (audioProcessor.parameters, Parameters::compswParam.toString(), compButton);
    syncSwitchAttachment = std::make_unique<ButtonAttachment> (audioProcessor.parameters, Parameters::syncOnParam.toString(), syncButton);

    setUpValueLabels();
    setUpTooltips();
    setUpPages();
    setUpTriggerPage();
    setUpShapePage();

    addAndMakeVisible (transportHint);
    addChildComponent (valueBubble);

    audioProcessor.parameters.addParameterListener (Parameters::syncOnParam.toString(), this);
    audioProcessor.parameters.addParameterListener (Parameters::noteFeelParam.toString(), this);
    audioProcessor.parameters.addParameterListener (Parameters::triggerParam.toString(), this);
    audioProcessor.parameters.addParameterListener (Parameters::shapeParam.toString(), this);
    audioProcessor.parameters.state.addListener (&curveFollower);
    audioProcessor.editHistory->changes().addChangeListener (this);
    handleAsyncUpdate();

    // Ctrl+Z and its kin reach the window whichever of its controls was clicked last.
    setWantsKeyboardFocus (true);

    setUpWindowSize();
}

BrevantAudioProcessorEditor::~BrevantAudioProcessorEditor()
{
    stopTimer();
    closeDialog();

    for (auto* component : std::initializer_list<juce::Component*> {
             syncRateKnob.get(), rateKnob.get(), depthKnob.get(), attackBiasKnob.get(), releaseBiasKnob.get(),
             compSlider.get(), &syncTimeBox, &powerButton, &compButton, &syncButton, &presetComboBox,
             attackAngleSlider.get(), releaseAngleSlider.get(), crossoverSlider.get(), &offsetKnob, &mixKnob,
             &thresholdKnob, &holdOffKnob, &triggerNoteKnob, &velocityKnob, &tooltipWindow })
        component->setLookAndFeel (nullptr);

    presetComboBox.removeListener (this);
    audioProcessor.parameters.removeParameterListener (Parameters::syncOnParam.toString(), this);
    audioProcessor.parameters.removeParameterListener (Parameters::noteFeelParam.toString(), this);
    audioProcessor.parameters.removeParameterListener (Parameters::triggerParam.toString(), this);
    audioProcessor.parameters.removeParameterListener (Parameters::shapeParam.toString(), this);
    audioProcessor.parameters.state.removeListener (&curveFollower);
    audioProcessor.editHistory->changes().removeChangeListener (this);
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
        bool pointingHand;
        bool visible;
    };

    // In this order they are added, so each lies above the ones before where they overlap.
    // The compressor amount is a fader: its travel is the artwork's slot (its look sets
    // the slider's layout), so the cap stays under the pointer and a click on the slot
    // moves it there.
    const Row rows[] {
        { syncRateKnob, "syncRateKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelA, true, false },
        { compSlider, "compSlider", juce::Slider::LinearHorizontal, lookAndFeelD, true, true },
        { gainSlider, "gainSlider", juce::Slider::RotaryVerticalDrag, lookAndFeelA, true, true },
        { rateKnob, "rateKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelA, false, false },
        { depthKnob, "depthKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelA, true, true },
        { attackBiasKnob, "attackBiasKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelC, true, true },
        { releaseBiasKnob, "releaseBiasKnob", juce::Slider::RotaryVerticalDrag, lookAndFeelC, true, true },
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

        if (row.visible)
            addAndMakeVisible (slider);
        else
            addChildComponent (slider);

        valueBubble.watch (slider);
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

    // After the attachments, which set the parameters' own text functions.
    const std::pair<juce::Slider&, const juce::Identifier&> units[] {
        { *syncRateKnob, Parameters::timeParamSync },
        { *compSlider, Parameters::compParam },
        { *rateKnob, Parameters::rateParam },
        { *depthKnob, Parameters::depthParam },
        { *gainSlider, Parameters::gainParam },
        { *attackBiasKnob, Parameters::attackBiasParam },
        { *releaseBiasKnob, Parameters::releaseBiasParam },
    };

    for (const auto& [slider, parameterId] : units)
        showValuesInTheirUnits (slider, parameterId);

    // The sync-rate knob names the note value as the pump runs it, with its feel.
    syncRateKnob->textFromValueFunction = [this] (double value) { return ValueText::formatNoteValue (value, noteFeel()); };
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

    crossoverSlider = std::make_unique<DoubleParameterSlider> (state, juce::Range<double> (20.0, 20000.0), DoubleParameterSlider::Orientation::vertical);
    addAndMakeVisible (*crossoverSlider);
    crossoverSlider->setParams (Parameters::lowMidParam.toString(), Parameters::midHighParam.toString());

    crossoverSlider->setSkewFactor (0.4, false);

    // Both thumbs of a slider share a unit, so the first parameter's text serves both.
    const std::pair<juce::Slider&, const juce::Identifier&> units[] {
        { *attackAngleSlider, Parameters::attackAngleStartParam },
        { *releaseAngleSlider, Parameters::releaseAngleStartParam },
        { *crossoverSlider, Parameters::lowMidParam },
    };

    for (const auto& [slider, parameterId] : units)
    {
        showValuesInTheirUnits (slider, parameterId);
        slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        valueBubble.watch (slider);
    }
}

void BrevantAudioProcessorEditor::setUpValueLabels()
{
    using Thumb = SliderAttachedLabel::Thumb;

    struct Row
    {
        std::unique_ptr<SliderAttachedLabel>& label;
        juce::Slider& slider;
        Thumb thumb;
    };

    const Row labels[] {
        { depthLabel, *depthKnob, Thumb::only },
        { attackBiasLabel, *attackBiasKnob, Thumb::only },
        { releaseBiasLabel, *releaseBiasKnob, Thumb::only },
        { rateLabel, *rateKnob, Thumb::only },
        { syncRateLabel, *syncRateKnob, Thumb::only },
        { gainLabel, *gainSlider, Thumb::only },
        { compLabel, *compSlider, Thumb::only },
        { crossoverHighLabel, *crossoverSlider, Thumb::upper },
        { crossoverLowLabel, *crossoverSlider, Thumb::lower },
    };

    for (const auto& [label, slider, thumb] : labels)
    {
        label = std::make_unique<SliderAttachedLabel> (slider, thumb);
        label->showSliderValue();
        label->setTooltip ("Double-click to type a value");
        addAndMakeVisible (*label);
    }

    // These two lie inside the crossover slider's area, in a panel 70 wide.
    for (auto* readout : { crossoverHighLabel.get(), crossoverLowLabel.get() })
        readout->setFontPointHeight (11.5f);

    valueBubble.keepClearOf (Layout::crossoverHighValue);
    valueBubble.keepClearOf (Layout::crossoverLowValue);

    rateUnitCaption.setFont (EmbeddedFont::withHeight (10.0f));
    rateUnitCaption.setJustificationType (juce::Justification::centred);
    rateUnitCaption.setColour (juce::Label::textColourId, captionColour);
    rateUnitCaption.setBorderSize ({});
    rateUnitCaption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (rateUnitCaption);
}

void BrevantAudioProcessorEditor::setUpTooltips()
{
    const std::pair<juce::SettableTooltipClient&, const char*> tips[] {
        { presetComboBox, "Pick a preset" },
        { previousPresetButton, "Previous preset" },
        { nextPresetButton, "Next preset" },
        { savePresetButton, "Save the settings as a preset" },
        { deletePresetButton, "Delete the current preset" },
        { syncTimeBox, "Note value of one pump cycle (tempo sync)" },
        { *attackBiasKnob, "Curve of the attack: double-click resets" },
        { *releaseBiasKnob, "Curve of the release: double-click resets" },
        { *attackAngleSlider, "Where the attack curve starts and ends" },
        { *releaseAngleSlider, "Where the release curve starts and ends" },
        { *crossoverSlider, "The band that pumps: from LO up to HI" },
        { compButton, "Compressor on the pumping band on or off" },
        { *compSlider, "Compressor amount on the pumping band" },
        { *depthKnob, "How deep the gain dips each cycle" },
        { *rateKnob, "Pump rate in cycles per second" },
        { *syncRateKnob, "Note value of one pump cycle" },
        { syncButton, "SYNC: pump with the host's tempo; FREE: at a rate in Hz" },
        { *gainSlider, "Output gain" },
        { powerButton, "Pump on or off" },
        { noteFeelColumn, "Synced note value straight, dotted or triplet" },
        { offsetKnob, "Moves the pump later (+) or earlier (-)" },
        { clockColumn, "Song: follow the song; Restart: from each play; Free: always" },
        { mixKnob, "Blend of the pumped band with the dry band" },
        { matchButton, "Keeps the output as loud as the input, for fair A/B" },
        { shapeColumn, "Classic: the attack and release curves; Drawn: the curve drawn in the display" },
        { shapeMenuButton, "Start from a shape: draws it in the display" },
        { snapColumn, "Snap the curve's points to a grid of the cycle" },
    };

    for (const auto& [control, tip] : tips)
        control.setTooltip (tip);
}

// The RHYTHM page: note feel, offset and clock; the BLEND page: mix and loudness match.
// Each control sits in its slot with its readout (the knobs) or shows its value itself
// (the columns light the choice, the switch reads ON or OFF).
void BrevantAudioProcessorEditor::setUpPages()
{
    auto& state = audioProcessor.parameters;

    for (auto* knob : { &offsetKnob, &mixKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        knob->setMouseDragSensitivity (fineDragSensitivity);
    }

    offsetKnob.setLookAndFeel (&offsetKnobLook);
    mixKnob.setLookAndFeel (&mixKnobLook);

    matchButton.strip = loadImage (BinaryData::matchbtn_png, BinaryData::matchbtn_pngSize);
    matchButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    noteFeelAttachment = std::make_unique<SliderAttachment> (state, Parameters::noteFeelParam.toString(), noteFeelColumn);
    offsetAttachment = std::make_unique<SliderAttachment> (state, Parameters::offsetParam.toString(), offsetKnob);
    clockAttachment = std::make_unique<SliderAttachment> (state, Parameters::clockParam.toString(), clockColumn);
    mixAttachment = std::make_unique<SliderAttachment> (state, Parameters::mixParam.toString(), mixKnob);
    matchAttachment = std::make_unique<ButtonAttachment> (state, Parameters::matchParam.toString(), matchButton);

    const std::pair<juce::Slider&, const juce::Identifier&> units[] {
        { noteFeelColumn, Parameters::noteFeelParam },
        { offsetKnob, Parameters::offsetParam },
        { clockColumn, Parameters::clockParam },
        { mixKnob, Parameters::mixParam },
    };

    for (const auto& [slider, parameterId] : units)
    {
        showValuesInTheirUnits (slider, parameterId);
        valueBubble.watch (slider);
    }

    const std::pair<std::unique_ptr<SliderAttachedLabel>&, juce::Slider&> readouts[] {
        { offsetLabel, offsetKnob },
        { mixLabel, mixKnob },
    };

    for (const auto& [label, knob] : readouts)
    {
        label = std::make_unique<SliderAttachedLabel> (knob, SliderAttachedLabel::Thumb::only);
        label->showSliderValue();
        label->setTooltip ("Double-click to type a value");
        label->setFontPointHeight (11.0f);
        label->setSideInset (0);
    }

    // A 46 x 54 switch, the size its strip is drawn for.
    constexpr juce::Point<int> matchSwitchSize { 46, 54 };

    using Page = LowerPanel::Page;
    const std::tuple<Page, juce::Component&, juce::Component*, juce::Point<int>, juce::Rectangle<int>, const char*> slots[] {
        { Page::rhythm, noteFeelColumn, nullptr, {}, Layout::Rhythm::noteFeel, "FEEL" },
        { Page::rhythm, offsetKnob, offsetLabel.get(), {}, Layout::Rhythm::offset, "OFFSET" },
        { Page::rhythm, clockColumn, nullptr, {}, Layout::Rhythm::clock, "CLOCK" },
        { Page::blend, mixKnob, mixLabel.get(), {}, Layout::Blend::mix, "MIX" },
        { Page::blend, matchButton, nullptr, matchSwitchSize, Layout::Blend::loudnessMatch, "MATCH" },
    };

    for (const auto& [page, control, readout, size, slot, caption] : slots)
    {
        auto& holder = *pageSlots.emplace_back (std::make_unique<SlotControl> (control, readout, size));
        holder.setName (control.getName() + " slot");
        lowerPanel.addControl (page, holder, slot, caption);
    }
}

// The TRIGGER page: what starts a cycle, the kick detector's threshold and hold-off, the
// MIDI note and how much velocity matters, and Align for the tempo grid.
void BrevantAudioProcessorEditor::setUpTriggerPage()
{
    auto& state = audioProcessor.parameters;

    for (auto* knob : { &thresholdKnob, &holdOffKnob, &triggerNoteKnob, &velocityKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        knob->setMouseDragSensitivity (fineDragSensitivity);
        knob->setLookAndFeel (&triggerKnobLook);
    }

    const std::tuple<juce::Slider&, std::unique_ptr<SliderAttachment>&, const juce::Identifier&> attachments[] {
        { triggerColumn, triggerAttachment, Parameters::triggerParam },
        { thresholdKnob, thresholdAttachment, Parameters::thresholdParam },
        { holdOffKnob, holdOffAttachment, Parameters::holdOffParam },
        { triggerNoteKnob, triggerNoteAttachment, Parameters::triggerNoteParam },
        { velocityKnob, velocityAttachment, Parameters::velocityParam },
    };

    for (const auto& [slider, attachment, parameterId] : attachments)
    {
        attachment = std::make_unique<SliderAttachment> (state, parameterId.toString(), slider);
        showValuesInTheirUnits (slider, parameterId);
        valueBubble.watch (slider);
    }

    const std::pair<std::unique_ptr<SliderAttachedLabel>&, juce::Slider&> readouts[] {
        { thresholdLabel, thresholdKnob },
        { holdOffLabel, holdOffKnob },
        { triggerNoteLabel, triggerNoteKnob },
        { velocityLabel, velocityKnob },
    };

    // A point smaller than the other pages' readouts: "-24.0 dB" and "100 ms" side by
    // side must not touch.
    for (const auto& [label, knob] : readouts)
    {
        label = std::make_unique<SliderAttachedLabel> (knob, SliderAttachedLabel::Thumb::only);
        label->showSliderValue();
        label->setTooltip ("Double-click to type a value");
        label->setFontPointHeight (10.0f);
        label->setSideInset (0);
    }

    auto* offset = state.getParameter (Parameters::offsetParam.toString());
    jassert (offset != nullptr);
    alignControl = std::make_unique<AlignControl> (audioProcessor.alignListener, *offset, [&p = audioProcessor] {
        return p.hostIsPlaying.load (std::memory_order_relaxed);
    });
    alignControl->setName ("alignControl");

    const std::pair<juce::SettableTooltipClient&, const char*> tips[] {
        { triggerColumn, "What starts a pump cycle: the tempo, MIDI notes or kicks" },
        { thresholdKnob, "How far a kick must rise above the lows before it triggers" },
        { holdOffKnob, "The shortest time between two kick triggers" },
        { triggerNoteKnob, "The MIDI note that triggers (Any: every note)" },
        { velocityKnob, "How much softer notes make the dip shallower" },
    };

    for (const auto& [control, tip] : tips)
        control.setTooltip (tip);

    const std::tuple<juce::Component&, juce::Component*, juce::Rectangle<int>, const char*> slots[] {
        { triggerColumn, nullptr, Layout::Trigger::mode, "MODE" },
        { thresholdKnob, thresholdLabel.get(), Layout::Trigger::threshold, "THRESH" },
        { holdOffKnob, holdOffLabel.get(), Layout::Trigger::holdOff, "HOLD" },
        { triggerNoteKnob, triggerNoteLabel.get(), Layout::Trigger::note, "NOTE" },
        { velocityKnob, velocityLabel.get(), Layout::Trigger::velocity, "VELO" },
        { *alignControl, nullptr, Layout::Trigger::align, "ALIGN" },
    };

    for (const auto& [control, readout, slot, caption] : slots)
    {
        auto& holder = *triggerSlots.emplace_back (std::make_unique<SlotControl> (control, readout));
        holder.setName (control.getName() + " slot");
        lowerPanel.addControl (LowerPanel::Page::trigger, holder, slot, caption);
    }
}

void BrevantAudioProcessorEditor::showTriggerControlsFor (int triggerMode)
{
    using Parameters::TriggerMode;
    const auto mode = (TriggerMode) juce::jlimit (0, Parameters::triggerModes.size() - 1, triggerMode);
    const auto detects = mode == TriggerMode::sideChain || mode == TriggerMode::input;
    const auto midi = mode == TriggerMode::midi;
    const auto tempo = mode == TriggerMode::tempo;

    // Dimmed controls still set their values for later, as the note value box does; the
    // Align measures against the grid and so acts only on it.
    const std::pair<juce::Component*, bool> rows[] {
        { thresholdKnob.getParentComponent(), detects },
        { holdOffKnob.getParentComponent(), detects },
        { triggerNoteKnob.getParentComponent(), midi },
        { velocityKnob.getParentComponent(), midi },
        { alignControl->getParentComponent(), tempo },
    };

    for (const auto& [holder, applies] : rows)
        holder->setAlpha (applies ? 1.0f : inactiveAlpha);

    alignControl->getButton().setEnabled (tempo);
}

// The SHAPE page: the shape choice, the menu of shapes to start from, the curve editor's
// snap grid and the undo and redo buttons.
void BrevantAudioProcessorEditor::setUpShapePage()
{
    // The state replaces its curve in two changes (out with the old, in with the new):
    // the editor's own edits are not shown back to it half way.
    curveEditor.onCurveChanged = [this] (const PumpCurve& curve) {
        const juce::ScopedValueSetter<bool> own (curveFollower.ignoring, true);
        audioProcessor.setDrawnCurve (curve);
    };
    curveEditor.onEditFinished = [this] (const PumpCurve& before, const juce::String& description) {
        audioProcessor.editHistory->curveEdited (before, description);
    };

    shapeAttachment = std::make_unique<SliderAttachment> (audioProcessor.parameters, Parameters::shapeParam.toString(), shapeColumn);
    showValuesInTheirUnits (shapeColumn, Parameters::shapeParam);
    valueBubble.watch (shapeColumn);

    shapeMenuButton.onClick = [this] {
        createShapeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (shapeMenuButton),
                                         [editor = juce::Component::SafePointer<BrevantAudioProcessorEditor> (this)] (int itemId) {
                                             if (editor != nullptr)
                                                 editor->pickShape (itemId);
                                         });
    };

    static constexpr int snapDivisions[] { 0, 4, 8, 16, 32 };
    snapColumn.onChange = [this] (int row) {
        audioProcessor.curveSnapDivision = snapDivisions[row];
        curveEditor.setSnapDivision (snapDivisions[row]);
    };
    snapColumn.setSelected ((int) (std::find (std::begin (snapDivisions), std::end (snapDivisions), audioProcessor.curveSnapDivision)
                                   - std::begin (snapDivisions)),
                            juce::sendNotification);

    undoButton.onClick = [this] { undoOrRedo (false); };
    redoButton.onClick = [this] { undoOrRedo (true); };
    showHistory();

    constexpr juce::Point<int> shapeColumnSize { 50, 56 }, menuButtonSize { 46, 44 }, historyButtonSize { 40, 30 };

    using Page = LowerPanel::Page;
    const std::tuple<juce::Component&, juce::Point<int>, juce::Rectangle<int>, const char*> slots[] {
        { shapeColumn, shapeColumnSize, Layout::Shape::choice, "SHAPE" },
        { shapeMenuButton, menuButtonSize, Layout::Shape::presets, "PRESET" },
        { snapColumn, {}, Layout::Shape::snap, "SNAP" },
        { undoButton, historyButtonSize, Layout::Shape::undo, "UNDO" },
        { redoButton, historyButtonSize, Layout::Shape::redo, "REDO" },
    };

    for (const auto& [control, size, slot, caption] : slots)
    {
        auto& holder = *pageSlots.emplace_back (std::make_unique<SlotControl> (control, nullptr, size));
        holder.setName (control.getName() + " slot");
        lowerPanel.addControl (Page::shape, holder, slot, caption);
    }
}

juce::PopupMenu BrevantAudioProcessorEditor::createShapeMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&presetLookAndFeel);
    menu.addItem (classicShapeItem, "The classic shape as set now");
    menu.addSeparator();

    int itemId = firstPresetShapeItem;

    for (const auto& preset : ShapePresets::all())
        menu.addItem (itemId++, preset.name);

    return menu;
}

void BrevantAudioProcessorEditor::pickShape (int itemId)
{
    const auto presets = ShapePresets::all();

    if (itemId == classicShapeItem)
    {
        auto value = [this] (const juce::Identifier& id) { return audioProcessor.parameters.getRawParameterValue (id.toString())->load(); };
        audioProcessor.editHistory->setCurve (ShapePresets::fromClassic (value (Parameters::attackBiasParam), value (Parameters::releaseBiasParam),
                                                                         value (Parameters::attackAngleStartParam), value (Parameters::attackAngleEndParam),
                                                                         value (Parameters::releaseAngleStartParam), value (Parameters::releaseAngleEndParam)),
                                              "Shape: the classic shape");
    }
    else if (juce::isPositiveAndBelow (itemId - firstPresetShapeItem, (int) presets.size()))
    {
        const auto& preset = presets[(size_t) (itemId - firstPresetShapeItem)];
        audioProcessor.editHistory->setCurve (preset.curve, juce::String ("Shape: ") + preset.name);
    }
}

void BrevantAudioProcessorEditor::showShapeMode()
{
    const auto drawn = audioProcessor.parameters.getRawParameterValue (Parameters::shapeParam.toString())->load() >= 0.5f;
    curveEditor.setVisible (drawn);

    // The attack and release curves and windows make the classic shape only: dimmed while
    // the drawn one plays, and still set for later, as the note value box is under FREE.
    for (juce::Component* classic : { (juce::Component*) attackBiasKnob.get(), (juce::Component*) releaseBiasKnob.get(),
                                      (juce::Component*) attackAngleSlider.get(), (juce::Component*) releaseAngleSlider.get(),
                                      (juce::Component*) attackBiasLabel.get(), (juce::Component*) releaseBiasLabel.get() })
        if (classic != nullptr)
            classic->setAlpha (drawn ? inactiveAlpha : 1.0f);
}

void BrevantAudioProcessorEditor::showDrawnCurve()
{
    const auto curve = audioProcessor.getDrawnCurve();
    curveEditor.setCurve (curve);
    shapeMenuButton.setCurve (curve);
}

void BrevantAudioProcessorEditor::CurveFollower::changed()
{
    if (ignoring)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        owner.showDrawnCurve();
    else
        owner.triggerAsyncUpdate(); // cancelled when the editor goes
}

void BrevantAudioProcessorEditor::showHistory()
{
    auto& history = *audioProcessor.editHistory;
    const std::tuple<HistoryButton&, bool, juce::String, const char*, const char*> buttons[] {
        { undoButton, history.canUndo(), history.getUndoDescription(), "Undo", "Ctrl+Z" },
        { redoButton, history.canRedo(), history.getRedoDescription(), "Redo", "Ctrl+Shift+Z" },
    };

    for (const auto& [button, possible, description, verb, keys] : buttons)
    {
        button.setEnabled (possible);
        button.setTooltip (possible ? juce::String (verb) + ": " + description + " (" + keys + ")"
                                    : juce::String ("Nothing to ") + juce::String (verb).toLowerCase());
    }
}

void BrevantAudioProcessorEditor::undoOrRedo (bool redo)
{
    auto& history = *audioProcessor.editHistory;

    if (redo)
        history.redo();
    else
        history.undo();

    showHistory();
    showCurrentPreset();
}

bool BrevantAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = key.getModifiers().isCommandDown();
    const auto shift = key.getModifiers().isShiftDown();
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (command && code == 'z')
    {
        undoOrRedo (shift);
        return true;
    }

    if (command && ! shift && code == 'y')
    {
        undoOrRedo (true);
        return true;
    }

    return juce::AudioProcessorEditor::keyPressed (key);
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
    // What a host's proportion leaves around the design.
    g.fillAll (ArtPalette::surround);

    // The background is drawn from its vectors at the size it is shown, in physical
    // pixels, so its captions are as sharp at 2 as at 1; the drawing is kept until that
    // size changes. The content area's corner lies on whole logical pixels, and the
    // image is placed one image pixel per physical pixel.
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelsPerUnit = contentScale * physicalScale;

    if (backgroundImage.isNull() || std::abs (pixelsPerUnit - backgroundPixelsPerUnit) > 1.0e-6f)
    {
        backgroundImage = DrawnBackground::getInstance()->at (pixelsPerUnit);
        backgroundPixelsPerUnit = pixelsPerUnit;
    }

    if (backgroundImage.isValid())
        g.drawImageTransformed (backgroundImage,
                                juce::AffineTransform::scale (1.0f / physicalScale)
                                    .translated ((float) contentArea.getX(), (float) contentArea.getY()));
}

void BrevantAudioProcessorEditor::resized()
{
    // The largest scale at which the whole design fits; a host that gives the window
    // another proportion gets the design centred in it.
    const float scale = juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
    const int shownWidth = juce::roundToInt ((float) designWidth * scale);
    const int shownHeight = juce::roundToInt ((float) designHeight * scale);
    contentArea = { (getWidth() - shownWidth) / 2, (getHeight() - shownHeight) / 2, shownWidth, shownHeight };
    contentScale = scale;

    // The design's width over 401 in the window, whatever the window's proportion, so
    // that the window reopens with the design at the size it was seen (and, for every
    // window in the design's proportion, at the width it had).
    if (auto* file = settings.getCommonSettings (true))
        file->setValue (sizeRatioKey, (double) ((float) contentArea.getWidth() / (float) designWidth));

    const auto designToWindow = juce::AffineTransform::scale (scale)
                                    .translated ((float) contentArea.getX(), (float) contentArea.getY());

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
        { &curveEditor, Layout::display },
        { &meter, Layout::meter },
        { &syncButton, Layout::syncSwitch },
        { depthLabel.get(), Layout::depthValue },
        { attackBiasLabel.get(), Layout::attackCurveValue },
        { releaseBiasLabel.get(), Layout::releaseCurveValue },
        { rateLabel.get(), Layout::rateValue },
        { syncRateLabel.get(), Layout::rateValue },
        { gainLabel.get(), Layout::gainValue },
        { compLabel.get(), Layout::compValue },
        { crossoverHighLabel.get(), Layout::crossoverHighValue },
        { crossoverLowLabel.get(), Layout::crossoverLowValue },
        { &rateUnitCaption, Layout::rateUnitCaption },
        { &transportHint, Layout::transportHint },
        { &lowerPanel, LowerPanel::designBounds() },
    };

    // Children keep their design bounds and are drawn scaled, so none of them has to
    // lay itself out again for a new window size.
    for (const auto& [component, bounds] : layout)
    {
        component->setBounds (bounds);
        component->setTransform (designToWindow);
    }

    // The bubble places itself on its slider, in the same design coordinates.
    valueBubble.setTransform (designToWindow);

    // The knobs' strips are made for the size they are now drawn at.
    StripArtwork::sizesChanged();

    for (auto* knob : { depthKnob.get(), gainSlider.get(), attackBiasKnob.get(), releaseBiasKnob.get() })
        knob->setMouseDragSensitivity (fineDragSensitivity);
}

//==============================================================================
void BrevantAudioProcessorEditor::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate(); // cancelled when the editor goes, so nothing reaches a closed one
}

void BrevantAudioProcessorEditor::handleAsyncUpdate()
{
    showRateKnobFor (audioProcessor.parameters.getRawParameterValue (Parameters::syncOnParam.toString())->load());
    showNoteFeel();
    showTriggerControlsFor (juce::roundToInt (audioProcessor.parameters.getRawParameterValue (Parameters::triggerParam.toString())->load()));
    showShapeMode();
    showDrawnCurve();
}

float BrevantAudioProcessorEditor::noteFeel() const
{
    return audioProcessor.parameters.getRawParameterValue (Parameters::noteFeelParam.toString())->load();
}

void BrevantAudioProcessorEditor::showNoteFeel()
{
    const auto feel = noteFeel();

    // Asked before the items change: the box counts an item as selected only while it
    // shows that item's text.
    const auto selected = syncTimeBox.getSelectedId();

    for (int index = 0; index < Parameters::choices.size(); ++index)
        syncTimeBox.changeItemText (index + 1, ValueText::formatNoteValue (index, feel));

    // The box's own text follows its item only when the item is selected again.
    if (selected != 0)
        syncTimeBox.setSelectedId (selected, juce::dontSendNotification);

    syncRateLabel->showSliderValue();
}

void BrevantAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &audioProcessor.editHistory->changes())
        showHistory();
    else
        repaint();
}

void BrevantAudioProcessorEditor::showRateKnobFor (float syncOnValue)
{
    const bool free = syncOnValue == 0.0f;
    rateKnob->setVisible (free);
    syncRateKnob->setVisible (! free);
    rateLabel->setVisible (free);
    syncRateLabel->setVisible (! free);
    rateUnitCaption.setText (free ? "Hz" : "NOTE", juce::dontSendNotification);

    // Running free, the pump ignores the note value; the box still sets it for later.
    syncTimeBox.setAlpha (free ? inactiveAlpha : 1.0f);
    transportHint.refresh();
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

    if (! audioProcessor.editHistory->loadPreset ([&] { return presetManager.loadPresetFile (file); },
                                                  "Preset " + file.getFileNameWithoutExtension()))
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

        const auto& file = menuFiles[position];

        if (audioProcessor.editHistory->loadPreset ([&] { return presetManager.loadPresetFile (file); },
                                                    "Preset " + file.getFileNameWithoutExtension()))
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
