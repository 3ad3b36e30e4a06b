#pragma once

#include "dsp/PumpModes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

struct PumpControls;

// Parameter IDs are the plug-in's most durable vocabulary: they key the host's
// saved state, every preset file and every editor attachment. Spell them only here.

namespace Parameters
{
inline const juce::Identifier onParam { "FlushOn" };
inline const juce::Identifier compswParam { "CompOn" };
inline const juce::Identifier syncOnParam { "FlushSyncOn" };
inline const juce::Identifier depthParam { "FlushDepth" };
inline const juce::Identifier gainParam { "FlushGain" };
inline const juce::Identifier compParam { "FlushComp" };
inline const juce::Identifier attackBiasParam { "FlushAtackBias" };
inline const juce::Identifier releaseBiasParam { "FlushReleaseBias" };
inline const juce::Identifier attackAngleStartParam { "FlushAtackAngleStart" };
inline const juce::Identifier attackAngleEndParam { "FlushAtackAngleEnd" };
inline const juce::Identifier releaseAngleStartParam { "FlushReleaseAngleStart" };
inline const juce::Identifier releaseAngleEndParam { "FlushReleaseAngleEnd" };
inline const juce::Identifier rateParam { "FlushRate" };
inline const juce::Identifier rateParamSync { "FlushRateSync" };
inline const juce::Identifier lowMidParam { "LowMidCrossoverFreq" };
inline const juce::Identifier midHighParam { "MidHighCrossoverFreq" };
inline const juce::Identifier timeParamSync { "TimeRateSync" };
inline const juce::Identifier noteFeelParam { "FlushNoteFeel" };
inline const juce::Identifier offsetParam { "FlushOffset" };
inline const juce::Identifier clockParam { "FlushClock" };
inline const juce::Identifier mixParam { "FlushMix" };
inline const juce::Identifier matchParam { "FlushMatch" };
inline const juce::Identifier shapeParam { "FlushShape" };
inline const juce::Identifier triggerParam { "FlushTrigger" };
inline const juce::Identifier triggerNoteParam { "FlushTriggerNote" };
inline const juce::Identifier velocityParam { "FlushVelocity" };
inline const juce::Identifier thresholdParam { "FlushThreshold" };
inline const juce::Identifier holdOffParam { "FlushHoldOff" };

// Note values of one pump cycle in tempo-synchronised mode, shortest first.
inline const juce::StringArray choices { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8" };

// How a synchronised cycle stretches its note value (Config::noteFeelMultiplier).
inline const juce::StringArray noteFeels { "Straight", "Dotted", "Triplet" };

// What a synchronised cycle follows: the song position, the song position counted from
// the last start or jump, or the tempo alone.
inline const juce::StringArray clockModes { "Song", "Restart", "Free" };

// Which gain shape the pump plays over its cycle: the attack and release curves, or the
// drawn curve kept in the state tree.
inline const juce::StringArray pumpShapes { "Classic", "Drawn" };

using PumpModes::PumpShape;

// What starts a pump cycle: the tempo grid, MIDI note-ons, or kicks detected on the
// side-chain or on the input itself.
inline const juce::StringArray triggerModes { "Tempo", "MIDI", "Side-chain", "Input" };

using PumpModes::TriggerMode;
using PumpModes::ClockMode;

// Type of the state tree's root and the property that names the current preset.
inline const juce::Identifier stateType { "Plindo2" };
inline const juce::Identifier presetNameProperty { "presetName" };

// The parameters in the order the host sees them.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// The name hosts list the parameter with that ID under ("Depth", "Low/Mid Crossover");
// empty for an ID that is not one of them.
juce::String nameOf (const juce::String& id);

// A value of the parameter with that ID, in its own units, as hosts and the window show
// it: "50%", "-3.0 dB", "5.00 Hz", "2.50 kHz", "1/4", "2 bars", "On".
juce::String textForValue (const juce::Identifier& id, double value);

// The value, in the parameter's own units and inside its range, that typed text stands
// for; nothing when the text is not a value of that parameter. Units are read ("75%",
// "-3 dB", "2.5 kHz", "2.5k"); a bare number is in the unit shown, so "75" on a
// percentage is 75%.
std::optional<double> valueForText (const juce::Identifier& id, const juce::String& text);

// The parameter with the given ID as its concrete type, for code that looks its
// parameters up once and then reads them directly on the audio thread.
template <typename ParameterType>
ParameterType* find (juce::AudioProcessorValueTreeState& state, const juce::Identifier& id)
{
    auto* parameter = dynamic_cast<ParameterType*> (state.getParameter (id.toString()));
    jassert (parameter != nullptr);
    return parameter;
}

// The parameters the pump reads (see PumpControls in dsp/Pumper.h).
PumpControls pumpControls (juce::AudioProcessorValueTreeState& state);

// Makes `newState` (from a host's saved state or a preset file) the parameters' state.
// Each property and each parameter's entry (any child with an "id") counts once, with
// its first occurrence, and becomes a "PARAM" with only its "id" and "value". Every
// parameter gets an entry holding the value it takes: a stored number clamped to the
// range and snapped to the steps; the current value when the stored one is not a finite
// number (never NaN); the default when the entry or its value is missing.
void replaceState (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree newState);
} // namespace Parameters

