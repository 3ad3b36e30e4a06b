#pragma once

#include "dsp/PumpCurve.h"
#include "presets/PresetBox.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

// Undo and redo for what the window changes: parameter moves, curve edits and preset
// loads, one step per gesture.
//
// Parameter steps are taken from the gestures the window's controls wrap every change
// in (a drag, a typed value, a click): the value when the first gesture begins and the
// values when they end make one step, however many moves lay between. Host automation
// comes without those gestures and never enters the history, and neither do gestures
// begun off the message thread. Undoing a parameter step sets it inside a gesture of its
// own, so the host records the change like any other.
//
// Message thread only (the gestures it listens to arrive on the thread that made them).
class EditHistory : private juce::AudioProcessorListener
{
public:
    EditHistory (juce::AudioProcessorValueTreeState& parameters, PresetManager& presets);
    ~EditHistory() override;

    bool canUndo() const { return undoManager.canUndo(); }
    bool canRedo() const { return undoManager.canRedo(); }
    bool undo();
    bool redo();

    // What the next undo or redo would change ("Depth", "Curve: move point", "Preset
    // Glue Pump"); empty when there is nothing.
    juce::String getUndoDescription() const { return undoManager.getUndoDescription(); }
    juce::String getRedoDescription() const { return undoManager.getRedoDescription(); }

    void clear() { undoManager.clearUndoHistory(); }

    // Tells listeners (asynchronously) whenever a step is added, undone or redone.
    juce::ChangeBroadcaster& changes() noexcept { return undoManager; }

    // The curve in the state has been edited live (a drag, a click) and the edit is done:
    // one step from `before` to the curve the state holds now. Nothing when they match.
    void curveEdited (const PumpCurve& before, const juce::String& description);

    // Puts `curve` into the state as one step, together with switching the shape to
    // "Drawn" when it is not: picking a shape to start from means drawing with it.
    void setCurve (const PumpCurve& curve, const juce::String& description);

    // Runs `load` (a preset load) and, when it returns true, makes one step of all it
    // changed. Returns what `load` returned.
    bool loadPreset (const std::function<bool()>& load, const juce::String& description);

private:
    class Step;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    // Adds a step that is already done (`done` has nothing to do the first time).
    void add (std::function<void()> redoIt, std::function<void()> undoIt);
    void setParameter (juce::AudioProcessorParameter& parameter, float normalisedValue);

    juce::AudioProcessorValueTreeState& parameters;
    PresetManager& presets;
    juce::UndoManager undoManager;

    // The value of each parameter whose window gesture is open, as it was when it began.
    std::map<int, float> openGestures;
    // Set while the history itself changes the state: nothing it does is recorded.
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
