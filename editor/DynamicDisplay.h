#pragma once

#include "dsp/Pumper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Draws the band's recent gain as a white line in front of the signal it shaped: about
// two seconds of the history that the audio thread fills with one pump gain per sample
// and, per slice of samples, the input's and the output's peaks and what the compressor
// and the mix did to the pump's gain. Each pixel column shows the range of the band's
// gain (pump gain times compressor gain, blended by the mix) and, behind it, the input's
// peak as a grey bar and the output's in violet, both scaled to the loudest input shown.
// The editor scales the display with a transform, so the number of columns stays at
// the design width whatever the window size.
//
// The picture always ends at the newest gain the audio thread has written, and each
// column keeps the lowest and highest gain of a fixed run of samples, cut at multiples
// of the history's running count: a refresh shifts the picture by whole columns and
// never shows two stretches of time side by side. The line runs through the middle of
// each column and out to a column's extreme where its neighbours do not reach it, so a
// dip shorter than a column still shows at its full depth.
//
// The history is shared with the audio thread through a try-lock: a refresh that finds
// it taken is skipped (the picture waits one period), and the audio thread, finding it
// taken by us, parks its values. Neither side ever waits.
class DynamicDisplay : public juce::Component,
                       public juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 41;

    // The range of gains one pixel column covers, and the largest magnitudes of the
    // signal going in and coming out over it (0 where the history has none).
    struct Column
    {
        float lowest = 1.0f;
        float highest = 1.0f;
        float inputPeak = 0.0f;
        float outputPeak = 0.0f;

        bool operator== (const Column& other) const noexcept
        {
            return lowest == other.lowest && highest == other.highest && inputPeak == other.inputPeak && outputPeak == other.outputPeak;
        }

        bool operator!= (const Column& other) const noexcept { return ! operator== (other); }
    };

    explicit DynamicDisplay (GainHistory& history);
    ~DynamicDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // One column per pixel, the latest first.
    const std::vector<Column>& getColumns() const noexcept { return columns; }

    // The number of history entries each column covers at the current width: the
    // columns plus the newest, still unfinished one fit in the ring. 0 when the width
    // has more columns than the ring has entries.
    int samplesPerColumn() const noexcept;

    // The height a gain is drawn at: 1 on the top edge, 0 at 0.99 of the height.
    // Gains outside 0 … 1 (and not-a-number, as 0) are drawn at the nearest edge.
    float yForGain (float gain) const noexcept;

    // The columns in which a triggered cycle started (0: the latest column), each marked by
    // a tick along the top edge, newest first.
    const std::vector<int>& getTriggerColumns() const noexcept { return triggerColumns; }
    static const juce::Colour triggerMarkColour;

    // The line the last paint stroked, for inspection.
    const juce::Path& getCurve() const noexcept { return curve; }

    // The waveforms' colours, as in the preset pictures.
    static const juce::Colour inputColour, outputColour;

    // Half the height a column's peak is drawn at, up and down from the middle: the
    // loudest input in the picture reaches 0.47 of the height; signals quieter than
    // -40 dBFS are not enlarged further.
    float waveHalfHeight (float peak) const noexcept;

private:
    // False when the writer held the history and nothing was read.
    bool refreshColumns();
    void buildCurve();
    void paintWaves (juce::Graphics& g);
    void findTriggerColumns (std::int64_t end, int perColumn);
    void paintTriggerMarks (juce::Graphics& g);

    GainHistory& gainHistory;
    std::vector<Column> columns;
    std::vector<int> triggerColumns;
    juce::Path curve;
    juce::Path inputWave, outputWave, triggerMarks;
    float loudestInput = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicDisplay)
};
