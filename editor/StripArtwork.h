#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The four 64-frame film strips hold about 90 MB of pixels, and decoding them takes most
// of a second: far too long to hold up the window, since the host's interface waits
// while it opens. They are decoded on background threads instead, once per process,
// starting when the first control asks for one, and kept until the framework shuts down
// (when the last plug-in instance goes), so that reopening the window costs nothing.
// Until a strip has arrived, its controls draw nothing where it goes; listeners hear
// (on the message thread) each time one arrives.
namespace StripArtwork
{
enum class Strip
{
    mixKnob,     // pln2_mixknob_png
    releaseKnob, // pln2_release_png
    fader,       // pln2_fader_png
    led          // pln2_led_png
};

// Message thread. The decoded strip, or a null image while it is still being decoded.
// The first call starts decoding all four.
juce::Image get (Strip strip);

// Whether every strip has arrived.
bool allArrived();

// Decodes whatever has not arrived yet on the calling (message) thread, for programs
// that draw the controls at once and do not mind waiting.
void decodeAllNow();

void addListener (juce::ChangeListener* listener);
void removeListener (juce::ChangeListener* listener);
} // namespace StripArtwork
