#include "editor/DynamicDisplay.h"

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
    displayHeight = getHeight();
    displayWidth = getWidth();

    columns.assign ((size_t) juce::jmax (0, displayWidth), 0.0f);

    // Reserved once here so that rebuilding the line on every paint reuses the storage.
    curve.preallocateSpace (3 * displayWidth);
}

void DynamicDisplay::timerCallback()
{
    bool expected = false;

    if (gainHistory.busy.compare_exchange_strong (expected, true, std::memory_order_acquire))
    {
        refreshColumns();
        gainHistory.busy.store (false, std::memory_order_release);
    }

    repaint();
}

void DynamicDisplay::refreshColumns()
{
    const auto& ring = gainHistory.ring;
    const int ringSize = (int) ring.size();
    const int numColumns = (int) columns.size();

    if (ringSize == 0)
        return;

    // The read position only ever comes from here, but a stray value must not turn
    // into a read outside the ring.
    auto wrap = [ringSize] (int position) { return ((position % ringSize) + ringSize) % ringSize; };
    gainHistory.readIndex = wrap (gainHistory.readIndex);

    if (numColumns > 0)
    {
        // Each column averages `perColumn` consecutive entries, but divides by the exact
        // (fractional) share of the ring, so the whole window maps onto the ring.
        const float share = (float) ringSize / (float) numColumns;
        const int perColumn = (int) share;

        if (perColumn >= 1)
        {
            for (int column = 0; column < numColumns; ++column)
            {
                const int newest = gainHistory.readIndex - column * perColumn;
                float sum = 0.0f;

                for (int k = 0; k < perColumn; ++k)
                {
                    int position = newest - k;

                    if (position < 0)
                        position += ringSize;

                    sum += ring[(size_t) position];
                }

                columns[(size_t) column] = sum / share;
            }
        }
        else
        {
            std::fill (columns.begin(), columns.end(), 0.0f);
        }
    }

    // The picture moves by a fixed step per refresh, not with the writer.
    gainHistory.readIndex = wrap (gainHistory.readIndex + wrap (gainHistory.readStep));
}

void DynamicDisplay::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0));
    g.fillAll();

    g.setGradientFill (juce::ColourGradient (juce::Colours::white, (float) (width / 2), (float) height,
                                             juce::Colours::white, (float) (width / 2), 0.0f,
                                             false));
    curve.clear();

    if (columns.empty())
        return;

    const int numColumns = (int) columns.size();
    const float lowest = (float) displayHeight * 0.99f;

    // The earliest column on the left, the latest on the right; gain 1 on the top edge.
    curve.startNewSubPath (0.0f, (1.0f - columns[(size_t) (numColumns - 1)]) * lowest);

    for (int x = 1; x < numColumns; ++x)
        curve.lineTo ((float) x, (1.0f - columns[(size_t) (numColumns - 1 - x)]) * lowest);

    g.strokePath (curve, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
