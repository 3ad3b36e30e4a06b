#pragma once

#include <juce_graphics/juce_graphics.h>

// The faces compiled into the plug-in: a thin sans-serif for values and menus, and the
// bold and black faces of the background's captions. Menus and combo boxes paint
// often, so the typefaces are decoded once, on first use, and then kept until the
// framework shuts down.
struct ArtFonts;

namespace EmbeddedFont
{
// Message thread only. Never null: if the embedded data cannot be decoded the
// framework's default sans-serif typeface stands in.
juce::Typeface::Ptr getTypeface();

// The embedded face at the given height in pixels.
juce::Font withHeight (float height);

// Message thread only. The faces the background is lettered with (the light face
// stands in for the regular one, which it does not use); none is null.
const ArtFonts& artFonts();
} // namespace EmbeddedFont
