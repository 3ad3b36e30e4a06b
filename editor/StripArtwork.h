#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob and fader film strips, 64 frames each, are far larger at their source size
// (about 80 MB of pixels together) than where they are drawn, and decoding one takes a
// good part of a second: too long to hold up the window, since the host's interface
// waits while it opens. So each strip is made for the size its frames are drawn at, in
// physical pixels, on a background thread: the artwork is read a frame at a time and
// each frame reduced to that size, so the whole source is never held. A control asks for its size each time it paints; until
// that size has arrived it gets the nearest size made so far (or nothing), and
// listeners hear (on the message thread) each time one arrives.
//
// Strips are kept while anything uses them (see User): the last user to go takes every
// strip with it, after waiting for a decode still running.
namespace StripArtwork
{
enum class Strip
{
    mixKnob, // pln2_mixknob_png, 357 x 330 frames
    releaseKnob, // pln2_release_png, 330 x 276 frames
    fader // pln2_fader_png, 561 x 186 frames
};

constexpr int numFrames = 64;

// The size of one frame of the source artwork.
juce::Rectangle<int> sourceFrame (Strip strip);

// A strip made for one frame size. Most of each frame is empty margin, so only the part
// that has something in it in some frame is kept: the same part of every frame.
struct Frames
{
    juce::Image image; // that part of each frame, stacked, frame 0 at the top
    juce::Point<int> frameSize; // the whole frame it was made for
    juce::Rectangle<int> content; // where that part lies in the whole frame

    bool isNull() const { return image.isNull(); }

    // Where frame `index`'s part lies in the image.
    juce::Rectangle<int> contentOf (int index) const { return content.withPosition (0, index * content.getHeight()); }
};

// Keeps the strips, and their decoding, alive while it exists; an optional listener
// hears each arrival. Message thread.
class User
{
public:
    explicit User (juce::ChangeListener* listenerToAdd = nullptr);
    ~User();

private:
    juce::ChangeListener* listener;

    JUCE_DECLARE_NON_COPYABLE (User)
};

// Message thread, while a User exists. The strip with frames of `frameSize` pixels
// (never more than the source's), or, while that is still being made, the nearest size
// made so far, or a null one.
Frames get (Strip strip, juce::Point<int> frameSize);

// Whether the strip with that frame size has been made (message thread).
bool isMade (Strip strip, juce::Point<int> frameSize);

// Whether every size asked for has arrived (message thread).
bool allArrived();

// The window was resized: the sizes asked for from now on replace the ones asked for
// before, which are let go once the new ones have arrived.
void sizesChanged();

// While one exists, a size asked for is made at once on the message thread, for
// programs that draw the controls at once and do not mind waiting.
class ScopedMakeAtOnce
{
public:
    ScopedMakeAtOnce();
    ~ScopedMakeAtOnce();

    JUCE_DECLARE_NON_COPYABLE (ScopedMakeAtOnce)
};

// What the tests look at.
namespace Inspection
{
// Bytes of pixels held in strips (message thread).
size_t bytesHeld();

// Whether the strips are kept at all, i.e. a User exists.
bool isAlive();

// Decodes running on background threads at this moment.
int decodesRunning();
} // namespace Inspection
} // namespace StripArtwork
