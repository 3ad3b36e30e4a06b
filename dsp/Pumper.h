#pragma once

// TEMPORARY STUB: replaced by the real pump engine.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

struct GainHistory
{
    int writeIndex = 0;
    int pendingCount = 0;
    std::vector<float> ring = std::vector<float> (96000, 1.0f);
    std::vector<float> pending = std::vector<float> (48000, 1.0f);
    bool hasPending = false;
    int readIndex = 0;
    int readStep = 1000;
    std::atomic<bool> busy { false };
};

class Pumper : public juce::dsp::ProcessorBase
{
public:
    Pumper (juce::AudioProcessorValueTreeState&, double& bpm, bool& isPlaying, float& ppqPosition) : bpmRef (bpm), isPlayingRef (isPlaying), ppqRef (ppqPosition) {}
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override {}

    GainHistory history;

private:
    double& bpmRef;
    bool& isPlayingRef;
    float& ppqRef;
};
