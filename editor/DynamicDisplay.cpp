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

DynamicDisplay::DynamicDisplay (GainHistory& history)
    : gainHistory (history)
{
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
    inputWave.ensureStorageAllocated (getWidth());
    outputWave.ensureStorageAllocated (getWidth());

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

            for (int k = 0; k < perColumn; ++k)
            {
                if (sample < sliceStart)
                {
                    moveToSliceOfSample();
                    inputPeak = juce::jmax (inputPeak, slice->inputPeak);
                    outputPeak = juce::jmax (outputPeak, slice->outputPeak);
                }

                const auto gain = scale * ring[(size_t) position] + offset;
                lowest = juce::jmin (lowest, gain);
                highest = juce::jmax (highest, gain);
                position = position > 0 ? position - 1 : ringSize - 1;
                --sample;
            }

            column = { lowest, highest, inputPeak, outputPeak };
            loudestInput = juce::jmax (loudestInput, inputPeak);
        }
    }

    gainHistory.unlock();
    return true;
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
    inputWave.clear();
    outputWave.clear();

    // Pixel x shows column numColumns - 1 - x, as the line does; silence draws nothing.
    for (int x = 0; x < numColumns; ++x)
    {
        const auto& column = columns[(size_t) (numColumns - 1 - x)];

        for (auto [peak, wave] : { std::pair { column.inputPeak, &inputWave }, std::pair { column.outputPeak, &outputWave } })
        {
            if (peak > 0.0f)
            {
                const auto half = juce::jmax (0.5f, waveHalfHeight (peak));
                wave->addWithoutMerging ({ (float) x, centre - half, 1.0f, 2.0f * half });
            }
        }
    }

    g.setColour (inputColour);
    g.fillRectList (inputWave);
    g.setColour (outputColour);
    g.fillRectList (outputWave);
}

void DynamicDisplay::paint (juce::Graphics& g)
{
    paintWaves (g);
    buildCurve();

    if (curve.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.strokePath (curve, juce::PathStrokeType (lineThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
