#include "editor/EmbeddedFont.h"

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
        : typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::basic_sans_serif_7_ttf,
                                                             (size_t) BinaryData::basic_sans_serif_7_ttfSize))
    {
        if (typeface == nullptr)
            typeface = juce::Font().getTypefacePtr();
    }

    ~Holder() override { clearSingletonInstance(); }

    juce::Typeface::Ptr typeface;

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
} // namespace EmbeddedFont
