#include "editor/DynamicDisplay.h"

namespace
{
constexpr float lineThickness = 4.0f;

// How far a column's extreme may reach past the line through its neighbours before it
// is drawn out to.
constexpr float flatColumnPixels = 2.0f;
} // namespace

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

    if (numColumns > 0 && perColumn < 1)
    {
        std::fill (columns.begin(), columns.end(), Column { 0.0f, 0.0f });
    }
    else if (numColumns > 0)
    {
        // The newest column ends at the last boundary the writer has passed; the values
        // written since then wait for the next refresh.
        const int unfinished = (int) (gainHistory.numWritten % perColumn);
        int position = gainHistory.writeIndex - 1 - unfinished;

        if (position < 0)
            position += ringSize;

        for (auto& column : columns)
        {
            auto lowest = ring[(size_t) position];
            auto highest = lowest;

            for (int k = 0; k < perColumn; ++k)
            {
                const auto gain = ring[(size_t) position];
                lowest = juce::jmin (lowest, gain);
                highest = juce::jmax (highest, gain);
                position = position > 0 ? position - 1 : ringSize - 1;
            }

            column = { lowest, highest };
        }
    }

    gainHistory.unlock();
    return true;
}

float DynamicDisplay::yForGain (float gain) const noexcept
{
    const auto lowest = (float) getHeight() * 0.99f;

    if (! (gain > 0.0f))
        return lowest;

    return (1.0f - juce::jmin (gain, 1.0f)) * lowest;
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

void DynamicDisplay::paint (juce::Graphics& g)
{
    buildCurve();

    if (curve.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.strokePath (curve, juce::PathStrokeType (lineThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
