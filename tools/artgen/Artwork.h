#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

// The typefaces the artwork is lettered with. `light` is the face that is also
// embedded in the plug-in; the heavier ones only appear baked into images.
struct ArtFonts
{
    juce::Typeface::Ptr light, regular, bold, black;

    juce::Font lightFont (float height) const   { return juce::Font (light).withHeight (height); }
    juce::Font regularFont (float height) const { return juce::Font (regular).withHeight (height); }
    juce::Font boldFont (float height) const    { return juce::Font (bold).withHeight (height); }
    juce::Font blackFont (float height) const   { return juce::Font (black).withHeight (height); }
};

// One generated picture: the file it is written to and how many frames it stacks.
struct ArtImage
{
    juce::String fileName;
    juce::Image image;
    int frames = 1;

    int frameHeight() const { return image.getHeight() / frames; }
    juce::Rectangle<int> frame (int index) const
    {
        return { 0, index * frameHeight(), image.getWidth(), frameHeight() };
    }
};

// The colours every image is painted in.
namespace Palette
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
}

// Renders every image the editor embeds, each at its exact size and frame count.
// Rendering is deterministic: the same fonts give byte-identical images.
std::vector<ArtImage> renderAllArtwork (const ArtFonts& fonts);

// The editor's 401 x 854 background: panels, wells, grooves and every caption.
juce::Image renderBackground (const ArtFonts& fonts);

// Composes the window at design size from the rendered images, with every control
// drawn at its layout rectangle the way the editor draws it.
juce::Image renderWindowPreview (const std::vector<ArtImage>& art, const ArtFonts& fonts);

// A small overview of every image, a few frames of each strip.
juce::Image renderContactSheet (const std::vector<ArtImage>& art, const ArtFonts& fonts);
