#pragma once

#include "editor/BackgroundArt.h"

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace Palette = ArtPalette;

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

// Renders every image the editor embeds, each at its exact size and frame count.
// Rendering is deterministic: the same fonts give byte-identical images.
std::vector<ArtImage> renderAllArtwork (const ArtFonts& fonts);

// The editor's background at design size (BackgroundArt draws it).
juce::Image renderBackground (const ArtFonts& fonts);

// Composes the window at design size from the rendered images, with every control
// drawn at its layout rectangle the way the editor draws it.
juce::Image renderWindowPreview (const std::vector<ArtImage>& art, const ArtFonts& fonts);

// A small overview of every image, a few frames of each strip.
juce::Image renderContactSheet (const std::vector<ArtImage>& art, const ArtFonts& fonts);
