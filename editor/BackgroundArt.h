#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces the artwork is lettered with. `light` is the face of the value labels
// and menus; the heavier ones letter the background's captions and title.
struct ArtFonts
{
    juce::Typeface::Ptr light, regular, bold, black;

    juce::Font lightFont (float height) const   { return juce::Font (light).withHeight (height); }
    juce::Font regularFont (float height) const { return juce::Font (regular).withHeight (height); }
    juce::Font boldFont (float height) const    { return juce::Font (bold).withHeight (height); }
    juce::Font blackFont (float height) const   { return juce::Font (black).withHeight (height); }
};

// The colours every image is painted in.
namespace ArtPalette
{
    const juce::Colour charcoal   { 0xff17161b };
    const juce::Colour panel      { 0xff211f26 };
    const juce::Colour panelEdge  { 0xff302d36 };
    const juce::Colour darkGrey   { 0xff2c2a31 };
    const juce::Colour groove     { 0xff0e0d11 };
    const juce::Colour lavender   { 0xffc7bdd1 };
    const juce::Colour dimText    { 0xff8c8296 };
    const juce::Colour magenta    { 0xffb41450 };
    const juce::Colour hotMagenta { 0xffe63a7a };
    const juce::Colour purple     { 0xff523867 };
    const juce::Colour white      { 0xffffffff };
    // Around the design where a host gives the window another proportion.
    const juce::Colour surround   { 0xff111014 };
}

// The window's background (panels, wells, grooves and every caption), drawn from
// vector paths and text so it is sharp at any scale. Both the window, at the size it
// is shown, and the art generator, at design size, draw it from here.
namespace BackgroundArt
{
// Paints the whole design (Layout::width x Layout::height in design units) through
// whatever transform the context has.
void paint (juce::Graphics& g, const ArtFonts& fonts);

// A software image of the background at `pixelsPerUnit` pixels per design unit, its
// size rounded up to whole pixels. A scale that is not a positive finite number
// gives a null image.
juce::Image render (const ArtFonts& fonts, float pixelsPerUnit);
} // namespace BackgroundArt
