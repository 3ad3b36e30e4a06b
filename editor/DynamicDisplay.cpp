#include "editor/DynamicDisplay.h"

#include "editor/GainScale.h"

#include <limits>
#include <utility>

namespace
{
constexpr float lineThickness = 4.0f;

// How far a column's extreme may reach past the line through its neighbours before it
// is drawn out to.
constexpr float flatColumnPixels = 2.0f;
} // namespace

const juce::Colour DynamicDisplay::inputColour { 0xff4b4757 };
const juce::Colour DynamicDisplay::outputColour = juce::Colour (0xff7e63b8).withAlpha (0.85f);
const juce::Colour DynamicDisplay::triggerMarkColour { 0xfff05ad2 };

DynamicDisplay::DynamicDisplay (GainHistory& history)
    : gainHistory (history)
{
    // At most one mark per column, and never more than the history keeps.
    triggerColumns.reserve ((size_t) GainHistory::markRingSize);
    startTimer (refreshIntervalMs);
}

DynamicDisplay::~DynamicDisplay()
{
    stopTimer();
}

void DynamicDisplay::resized()
{
    columns.assign ((size_t) juce::jmax (0, getWidth()), Column {});

    // Reserved once here so that rebuilding the line on every paint reuses the storage.
    curve.preallocateSpace (9 * getWidth() + 9);
    inputWave.preallocateSpace (12 * getWidth() + 9);
    outputWave.preallocateSpace (12 * getWidth() + 9);
    triggerMarks.preallocateSpace (16 * GainHistory::markRingSize);

    // Show the history at the new width now rather than a flat line until the next tick.
    refreshColumns();
}

void DynamicDisplay::timerCallback()
{
    if (refreshColumns())
        repaint();
}

int DynamicDisplay::samplesPerColumn() const noexcept
{
    return GainHistory::ringSize / ((int) columns.size() + 1);
}

bool DynamicDisplay::refreshColumns()
{
    if (! gainHistory.tryLock())
        return false;

    const auto& ring = gainHistory.ring;
    const int ringSize = GainHistory::ringSize;
    const int numColumns = (int) columns.size();
    const int perColumn = samplesPerColumn();
    loudestInput = 0.0f;

    triggerColumns.clear();

    if (numColumns > 0 && perColumn < 1)
    {
        std::fill (columns.begin(), columns.end(), Column { 0.0f, 0.0f });
    }
    else if (numColumns > 0)
    {
        // The newest column ends at the last boundary the writer has passed with both the
        // gains and the slices that go with them (the slices of a block follow its gains),
        // as far back as the ring still holds every column; values written since then
        // wait for the next refresh.
        const auto written = gainHistory.numWritten;
        const auto sliced = gainHistory.slicedUpTo;
        const auto spare = (std::int64_t) ringSize - (std::int64_t) numColumns * perColumn;
        auto end = written - written % perColumn;

        if (sliced > 0 && sliced < written)
            if (const auto slicedEnd = sliced - sliced % perColumn; written - slicedEnd <= spare)
                end = slicedEnd;

        findTriggerColumns (end, perColumn);

        auto position = (int) (((std::int64_t) gainHistory.writeIndex - 1 - (written - end)) % ringSize);

        if (position < 0)
            position += ringSize;

        // The band's gain is wet * pump * compressor + (1 - wet), with the compressor's
        // gain and the wet share held for each slice.
        auto sample = end - 1;
        const GainHistory::Slice* slice = nullptr;
        std::int64_t sliceStart = 0;
        float scale = 1.0f, offset = 0.0f;

        auto moveToSliceOfSample = [&] {
            slice = &gainHistory.sliceFor (sample);
            // Before the first sample there is nothing more to move to.
            sliceStart = sample >= 0 ? sample - sample % GainHistory::sliceLength : std::numeric_limits<std::int64_t>::min();
            scale = slice->wet * slice->compressorGain;
            offset = 1.0f - slice->wet;
        };

        moveToSliceOfSample();

        for (auto& column : columns)
        {
            if (sample < sliceStart)
                moveToSliceOfSample();

            auto lowest = scale * ring[(size_t) position] + offset;
            auto highest = lowest;
            auto inputPeak = slice->inputPeak;
            auto outputPeak = slice->outputPeak;

            // Stretch by stretch of one slice: the gain is a rising function of the
            // pump's (scale >= 0), so the stretch's extremes come from the pump's.
            for (int k = 0; k < perColumn;)
            {
                if (sample < sliceStart)
                {
                    moveToSliceOfSample();
                    inputPeak = juce::jmax (inputPeak, slice->inputPeak);
                    outputPeak = juce::jmax (outputPeak, slice->outputPeak);
                }

                const auto inSlice = sliceStart == std::numeric_limits<std::int64_t>::min() ? (std::int64_t) perColumn : sample - sliceStart + 1;
                const auto length = (int) juce::jmin ((std::int64_t) (perColumn - k), inSlice, (std::int64_t) position + 1);
                auto pumpLowest = ring[(size_t) position], pumpHighest = pumpLowest;

                for (int j = 1; j < length; ++j)
                {
                    const auto gain = ring[(size_t) (position - j)];
                    pumpLowest = juce::jmin (pumpLowest, gain);
                    pumpHighest = juce::jmax (pumpHighest, gain);
                }

                lowest = juce::jmin (lowest, scale * pumpLowest + offset);
                highest = juce::jmax (highest, scale * pumpHighest + offset);
                position -= length;

                if (position < 0)
                    position += ringSize;

                sample -= length;
                k += length;
            }

            column = { lowest, highest, inputPeak, outputPeak };
            loudestInput = juce::jmax (loudestInput, inputPeak);
        }
    }

    gainHistory.unlock();
    return true;
}

void DynamicDisplay::findTriggerColumns (std::int64_t end, int perColumn)
{
    const auto numColumns = (std::int64_t) columns.size();
    const auto count = gainHistory.numTriggerMarks.load (std::memory_order_acquire);
    const auto first = juce::jmax ((std::int64_t) 0, count - GainHistory::markRingSize);

    for (auto k = count - 1; k >= first; --k)
    {
        const auto mark = gainHistory.triggerMarks[(size_t) (k % GainHistory::markRingSize)].load (std::memory_order_relaxed);

        // Marks of gains not shown yet wait for a later refresh; older ones than the
        // picture reaches end the search (marks come in time order).
        if (mark >= end)
            continue;

        const auto column = (end - 1 - mark) / perColumn;

        if (column >= numColumns)
            break;

        if (triggerColumns.empty() || triggerColumns.back() != (int) column)
            triggerColumns.push_back ((int) column);
    }
}

void DynamicDisplay::paintTriggerMarks (juce::Graphics& g)
{
    const int numColumns = (int) columns.size();
    const auto height = juce::jmax (3.0f, (float) getHeight() * 0.08f);
    triggerMarks.clear();

    // A small wedge pointing down at the column, along the top edge.
    for (const auto column : triggerColumns)
    {
        const auto x = (float) (numColumns - 1 - column) + 0.5f;
        triggerMarks.addTriangle (x - 2.5f, 0.0f, x + 2.5f, 0.0f, x, height);
    }

    g.setColour (triggerMarkColour);
    g.fillPath (triggerMarks);
}

float DynamicDisplay::yForGain (float gain) const noexcept
{
    return GainScale::depthOf (gain) * (float) getHeight();
}

void DynamicDisplay::buildCurve()
{
    curve.clear();

    const int numColumns = (int) columns.size();

    if (numColumns < 2)
        return;

    // Pixel x shows column numColumns - 1 - x: the earliest on the left.
    auto middleAt = [this, numColumns] (int x) {
        const auto& column = columns[(size_t) (numColumns - 1 - juce::jlimit (0, numColumns - 1, x))];
        return (yForGain (column.highest) + yForGain (column.lowest)) * 0.5f;
    };

    // The line runs through each column's middle. Where a column reaches further than
    // the line to its neighbours does (a dip or a jump shorter than a column), the line
    // goes out to that extreme and back, so nothing the gain did is hidden; a steep but
    // smooth stretch stays a straight line instead of a staircase.
    for (int x = 0; x < numColumns; ++x)
    {
        const auto& column = columns[(size_t) (numColumns - 1 - x)];
        const auto top = yForGain (column.highest);
        const auto bottom = yForGain (column.lowest);
        const auto middle = (top + bottom) * 0.5f;
        const auto previous = middleAt (x - 1), next = middleAt (x + 1);
        const auto lineTop = juce::jmin (previous, next, middle);
        const auto lineBottom = juce::jmax (previous, next, middle);
        const auto fx = (float) x;

        if (x == 0)
            curve.startNewSubPath (fx, middle);
        else
            curve.lineTo (fx, middle);

        for (const auto extreme : { top, bottom })
        {
            if (extreme < lineTop - flatColumnPixels || extreme > lineBottom + flatColumnPixels)
            {
                curve.lineTo (fx, extreme);
                curve.lineTo (fx, middle);
            }
        }
    }
}

float DynamicDisplay::waveHalfHeight (float peak) const noexcept
{
    constexpr float quietestScaled = 0.01f; // -40 dBFS
    const auto reach = (float) getHeight() * 0.47f;
    return juce::jmin (reach * peak / juce::jmax (loudestInput, quietestScaled), (float) getHeight() * 0.5f);
}

void DynamicDisplay::paintWaves (juce::Graphics& g)
{
    const int numColumns = (int) columns.size();
    const auto centre = (float) getHeight() * 0.5f;

    // Each wave is one outline, stepped column by column (pixel x shows column
    // numColumns - 1 - x, as the line does), and filled at once: far cheaper than a
    // rectangle per column. Silence is drawn at no height at all.
    auto outline = [this, numColumns, centre] (juce::Path& wave, float Column::*peakOf) {
        wave.clear();
        auto anything = false;

        auto halfAt = [&] (int x) {
            const auto peak = columns[(size_t) (numColumns - 1 - x)].*peakOf;
            anything = anything || peak > 0.0f;
            return peak > 0.0f ? juce::jmax (0.5f, waveHalfHeight (peak)) : 0.0f;
        };

        for (int x = 0; x < numColumns; ++x)
        {
            const auto top = centre - halfAt (x);

            if (x == 0)
                wave.startNewSubPath (0.0f, top);
            else
                wave.lineTo ((float) x, top);

            wave.lineTo ((float) (x + 1), top);
        }

        for (int x = numColumns - 1; x >= 0; --x)
        {
            const auto bottom = centre + halfAt (x);
            wave.lineTo ((float) (x + 1), bottom);
            wave.lineTo ((float) x, bottom);
        }

        wave.closeSubPath();
        return anything;
    };

    if (outline (inputWave, &Column::inputPeak))
    {
        g.setColour (inputColour);
        g.fillPath (inputWave);
    }

    if (outline (outputWave, &Column::outputPeak))
    {
        g.setColour (outputColour);
        g.fillPath (outputWave);
    }
}

void DynamicDisplay::paint (juce::Graphics& g)
{
    paintWaves (g);
    buildCurve();

    if (curve.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.strokePath (curve, juce::PathStrokeType (lineThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    paintTriggerMarks (g);
}
