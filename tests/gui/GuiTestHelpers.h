#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace GuiTest
{
// Every frame of a synthetic film strip is one solid, opaque colour that encodes its
// index, so the frame a control drew can be read back from any pixel inside it.
inline juce::Colour frameColour (int frame)
{
    return juce::Colour ((juce::uint8) (4 * frame + 2), (juce::uint8) (255 - 4 * frame), (juce::uint8) 90);
}

// Whether a pixel shows the given opaque colour. Stretched images get slightly soft
// outer edges from the framework's resampling, so a pixel counts if it is mostly
// opaque and within a rounding error of the colour.
inline bool looksLike (juce::Colour pixel, juce::Colour expected)
{
    auto close = [] (int a, int b) { return std::abs (a - b) <= 2; };
    return pixel.getAlpha() >= 192
        && close (pixel.getRed(), expected.getRed())
        && close (pixel.getGreen(), expected.getGreen())
        && close (pixel.getBlue(), expected.getBlue());
}

// The frame index a pixel shows, or -1 if the pixel does not show a frame colour.
inline int frameAt (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);
    const int frame = juce::roundToInt ((pixel.getRed() - 2) / 4.0);
    return looksLike (pixel, frameColour (frame)) ? frame : -1;
}

inline juce::Image makeStrip (int frameWidth, int frameHeight, int numFrames)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * numFrames, true);
    juce::Graphics g (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        g.setColour (frameColour (frame));
        g.fillRect (0, frame * frameHeight, frameWidth, frameHeight);
    }

    return strip;
}

// Paints a component (and its children) into a fresh transparent image of its size.
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& predicate)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

inline bool isTransparent (juce::Colour c) { return c.getAlpha() == 0; }

inline bool isFullyTransparent (const juce::Image& image)
{
    return countPixels (image, image.getBounds(), [] (juce::Colour c) { return ! isTransparent (c); }) == 0;
}

// Delivers the messages that are waiting, or waits a moment for one. The plug-in is
// built without modal loops, so the framework's own runDispatchLoopUntil does not
// exist; this is the call it makes, which the framework keeps out of its headers.
inline void dispatchWaitingMessages()
{
    if (! juce::dispatchNextMessageOnSystemQueue (true))
        juce::Thread::sleep (1);
}

// Runs the message loop until the condition holds, for behaviour that the framework
// delivers through messages (key presses in text editors, button clicks, focus loss,
// timers). Gives up after ten seconds, which only a failing case waits out: a loaded
// machine under the sanitizers can take more than two for a tooltip's timers. The
// caller asserts on the outcome.
inline void dispatchUntil (const std::function<bool()>& condition)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;

    while (! condition() && juce::Time::getMillisecondCounter() < giveUpAt)
        dispatchWaitingMessages();
}

// Runs the message loop for the given time, whatever happens meanwhile.
inline void dispatchFor (int milliseconds)
{
    const auto stopAt = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < stopAt)
        dispatchWaitingMessages();
}

// A mouse event on `component` at `position` with the given click count, for driving
// a component's mouse callbacks directly without a window or a real pointer.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
             numberOfClicks, false };
}
} // namespace GuiTest
