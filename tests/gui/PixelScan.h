#pragma once

// Helpers for tests that paint components headless and look at the pixels.

#include "GuiTestHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace PixelScan
{
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

using PixelTest = std::function<bool (juce::Colour)>;

inline bool isVisible (juce::Colour c) { return c.getAlpha() >= 128; }

inline PixelTest near (juce::Colour wanted, int tolerance = 8)
{
    return [wanted, tolerance] (juce::Colour c)
    {
        return std::abs ((int) c.getAlpha() - (int) wanted.getAlpha()) <= tolerance
            && std::abs ((int) c.getRed() - (int) wanted.getRed()) <= tolerance
            && std::abs ((int) c.getGreen() - (int) wanted.getGreen()) <= tolerance
            && std::abs ((int) c.getBlue() - (int) wanted.getBlue()) <= tolerance;
    };
}

// Smallest rectangle holding every pixel that passes the test; empty when none does.
inline juce::Rectangle<int> boundsOf (const juce::Image& image, const PixelTest& test)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    if (right < 0)
        return {};

    return { left, top, right - left + 1, bottom - top + 1 };
}

inline int count (const juce::Image& image, const PixelTest& test, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++n;

    return n;
}

inline int count (const juce::Image& image, const PixelTest& test)
{
    return count (image, test, image.getBounds());
}

// Runs of consecutive passing pixels along one row, as [start, end) pairs.
inline std::vector<juce::Range<int>> runsInRow (const juce::Image& image, int y, const PixelTest& test)
{
    std::vector<juce::Range<int>> runs;
    int start = -1;

    for (int x = 0; x <= image.getWidth(); ++x)
    {
        const auto passes = x < image.getWidth() && test (image.getPixelAt (x, y));

        if (passes && start < 0)
            start = x;
        else if (! passes && start >= 0)
        {
            runs.push_back ({ start, x });
            start = -1;
        }
    }

    return runs;
}

inline std::vector<juce::Range<int>> runsInColumn (const juce::Image& image, int x, const PixelTest& test)
{
    std::vector<juce::Range<int>> runs;
    int start = -1;

    for (int y = 0; y <= image.getHeight(); ++y)
    {
        const auto passes = y < image.getHeight() && test (image.getPixelAt (x, y));

        if (passes && start < 0)
            start = y;
        else if (! passes && start >= 0)
        {
            runs.push_back ({ start, y });
            start = -1;
        }
    }

    return runs;
}

inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

// Paints a component as its parent would, into a transparent image of its size.
inline juce::Image paint (juce::Component& component)
{
    auto image = blankImage (component.getWidth(), component.getHeight());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Runs every message posted so far (asynchronous slider notifications, attachment
// updates): messages are delivered in order, so once a marker posted now has run,
// everything before it has too.
inline void deliverPendingMessages()
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });

    while (! delivered)
        GuiTest::dispatchWaitingMessages();
}
} // namespace PixelScan
