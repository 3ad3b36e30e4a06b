#pragma once

#include <juce_graphics/juce_graphics.h>

// The thin sans-serif face compiled into the plug-in. Menus and combo boxes paint
// often, so the typeface is decoded once, on first use, and then kept until the
// framework shuts down.
namespace EmbeddedFont
{
// Message thread only. Never null: if the embedded data cannot be decoded the
// framework's default sans-serif typeface stands in.
juce::Typeface::Ptr getTypeface();

// The embedded face at the given height in pixels.
juce::Font withHeight (float height);
} // namespace EmbeddedFont
