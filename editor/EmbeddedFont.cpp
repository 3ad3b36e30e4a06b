#include "editor/EmbeddedFont.h"

#include "editor/BackgroundArt.h"

#include "BinaryData.h"

#include <juce_events/juce_events.h>

namespace EmbeddedFont
{
namespace
{
// Lives until the framework shuts down rather than until static destruction, so the
// typeface is released while the font engine it came from still exists.
class Holder : public juce::DeletedAtShutdown
{
public:
    Holder()
        : typeface (decode (BinaryData::basic_sans_serif_7_ttf, BinaryData::basic_sans_serif_7_ttfSize))
    {
        fonts.light = fonts.regular = typeface;
        fonts.bold = decode (BinaryData::lato_bold_ttf, BinaryData::lato_bold_ttfSize);
        fonts.black = decode (BinaryData::lato_black_ttf, BinaryData::lato_black_ttfSize);
    }

    static juce::Typeface::Ptr decode (const char* data, int size)
    {
        if (auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
            return face;

        return juce::Font().getTypefacePtr();
    }

    ~Holder() override { clearSingletonInstance(); }

    juce::Typeface::Ptr typeface;
    ArtFonts fonts;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Holder)
};

JUCE_IMPLEMENT_SINGLETON (Holder)
} // namespace

juce::Typeface::Ptr getTypeface()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return Holder::getInstance()->typeface;
}

juce::Font withHeight (float height)
{
    return juce::Font (getTypeface()).withHeight (height);
}

const ArtFonts& artFonts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return Holder::getInstance()->fonts;
}
} // namespace EmbeddedFont
