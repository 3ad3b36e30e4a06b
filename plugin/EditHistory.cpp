/*
 * Records changes to parameters, the pump curve and presets as pairs of functions, one to redo and
 * one to undo, held by a single undo manager. Most changes have already happened when they are
 * recorded; the curve setter here makes its change and records it together. A new transaction is
 * begun before steps are added, because steps added without one join the last transaction and are
 * undone with it. While a step runs, the applying flag makes the gesture callbacks return early,
 * so an undo that moves a parameter does not record itself as a new change.
 */
#include "plugin/EditHistory.h"

#include "plugin/CurveState.h"
#include "plugin/Parameters.h"

// A step of the history: what redoes it and what undoes it. Steps are added once done,
// so the first perform() has nothing left to do.
class EditHistory::Step : public juce::UndoableAction
{
public:
    Step (EditHistory& historyToUse, std::function<void()> redoIt, std::function<void()> undoIt, bool alreadyDone)
        : history (historyToUse), redoChange (std::move (redoIt)), undoChange (std::move (undoIt)), done (alreadyDone)
    {
    }

    bool perform() override
    {
        // The exchange clears the flag as it reads it: the call made on adding the step does
        // nothing, and each later call is a redo that runs the change.
        if (! std::exchange (done, false))
            run (redoChange);

        return true;
    }

    bool undo() override
    {
        run (undoChange);
        return true;
    }

private:
    void run (const std::function<void()>& change)
    {
        // The setter puts the earlier value back on leaving the scope, so a run inside an already
        // quiet section does not end the quiet early.
        const juce::ScopedValueSetter<bool> quiet (history.applying, true);
        change();
    }

    EditHistory& history;
    std::function<void()> redoChange, undoChange;
    bool done;
};

EditHistory::EditHistory (juce::AudioProcessorValueTreeState& parameterState, PresetManager& presetManager)
    : parameters (parameterState), presets (presetManager)
{
    parameters.processor.addListener (this);
}

EditHistory::~EditHistory()
{
    parameters.processor.removeListener (this);
}

bool EditHistory::undo()
{
    // Drops gestures still open: when one ends later, its start value is gone and no step is made
    // from a value that predates the undo.
    openGestures.clear();
    return undoManager.undo();
}

bool EditHistory::redo()
{
    openGestures.clear();
    return undoManager.redo();
}

void EditHistory::add (std::function<void()> redoIt, std::function<void()> undoIt)
{
    // The undo manager takes ownership of the step and calls its perform() at once, which uses up
    // the done flag.
    undoManager.perform (new Step (*this, std::move (redoIt), std::move (undoIt), true));
}

void EditHistory::setParameter (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void EditHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (applying || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto* parameter = parameters.processor.getParameters()[index];

    if (parameter == nullptr)
        return;

    // Parameters moved together (the two thumbs of a range) make one step.
    if (openGestures.empty())
        undoManager.beginNewTransaction (parameter->getName (64));

    // A second begin for the same index keeps the first start value.
    openGestures.try_emplace (index, parameter->getValue());
}

void EditHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (applying || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto open = openGestures.find (index);

    if (open == openGestures.end())
        return;

    const auto from = open->second;
    openGestures.erase (open);

    auto* parameter = parameters.processor.getParameters()[index];
    const auto to = parameter->getValue();

    // With two thumbs moved from 0.2 to 0.3 and from 0.8 to 0.7, each end adds its own step to the
    // transaction opened by the first begin, so one undo restores both.
    if (to != from)
        add ([this, parameter, to] { setParameter (*parameter, to); },
             [this, parameter, from] { setParameter (*parameter, from); });
}

void EditHistory::curveEdited (const PumpCurve& before, const juce::String& description)
{
    const auto after = CurveState::curveOf (parameters.state);

    if (after == before)
        return;

    undoManager.beginNewTransaction (description);
    add ([this, after] { CurveState::setCurve (parameters.state, after); },
         [this, before] { CurveState::setCurve (parameters.state, before); });
}

void EditHistory::setCurve (const PumpCurve& curve, const juce::String& description)
{
    const auto before = CurveState::curveOf (parameters.state);
    auto* shape = parameters.getParameter (Parameters::shapeParam.toString());
    const auto drawn = shape->convertTo0to1 ((float) Parameters::PumpShape::drawn);
    const auto shapeBefore = shape->getValue();

    if (curve == before && shapeBefore == drawn)
        return;

    undoManager.beginNewTransaction (description);

    // setParameter below opens a gesture of its own; without the flag its callbacks would begin
    // another transaction and split the curve from the shape.
    const juce::ScopedValueSetter<bool> quiet (applying, true);
    CurveState::setCurve (parameters.state, curve);
    add ([this, curve] { CurveState::setCurve (parameters.state, curve); },
         [this, before] { CurveState::setCurve (parameters.state, before); });

    if (shapeBefore != drawn)
    {
        setParameter (*shape, drawn);
        add ([this, shape, drawn] { setParameter (*shape, drawn); },
             [this, shape, shapeBefore] { setParameter (*shape, shapeBefore); });
    }
}

bool EditHistory::loadPreset (const std::function<bool()>& load, const juce::String& description)
{
    // Must be taken before load runs, as undo restores this whole snapshot.
    auto before = presets.takeSnapshot();

    if (! load())
        return false;

    auto after = presets.takeSnapshot();
    undoManager.beginNewTransaction (description);
    add ([this, after] { presets.restoreSnapshot (after); }, [this, before] { presets.restoreSnapshot (before); });
    return true;
}
