#include "editor/StripArtwork.h"

#include "BinaryData.h"

#include <array>

namespace StripArtwork
{
namespace
{
struct Resource
{
    const char* data;
    int size;
};

constexpr int numStrips = 4;

const std::array<Resource, numStrips> resources { {
    { BinaryData::pln2_mixknob_png, BinaryData::pln2_mixknob_pngSize },
    { BinaryData::pln2_release_png, BinaryData::pln2_release_pngSize },
    { BinaryData::pln2_fader_png, BinaryData::pln2_fader_pngSize },
    { BinaryData::pln2_led_png, BinaryData::pln2_led_pngSize },
} };

// The key the image cache files an image from memory under, so that a strip decoded
// here and one loaded with ImageCache::getFromMemory are the same image.
juce::int64 cacheKeyOf (const Resource& resource)
{
    return (juce::int64) (juce::pointer_sized_int) resource.data;
}

class Store : public juce::DeletedAtShutdown,
              public juce::ChangeBroadcaster
{
public:
    Store()
    {
        for (size_t i = 0; i < resources.size(); ++i)
        {
            const auto cached = juce::ImageCache::getFromHashCode (cacheKeyOf (resources[i]));

            if (cached.isValid())
                strips[i] = cached;
            else
                decoders.addJob ([this, i] { arrive (i, decode (resources[i])); });
        }
    }

    ~Store() override
    {
        // Waits for a decode still running: it writes into this object.
        decoders.removeAllJobs (true, 10000);
        clearSingletonInstance();
    }

    juce::Image get (size_t index)
    {
        {
            const juce::ScopedLock lock (stripsLock);

            if (strips[index].isValid())
                return strips[index];
        }

        // Someone may have loaded it through the image cache meanwhile.
        return juce::ImageCache::getFromHashCode (cacheKeyOf (resources[index]));
    }

    void decodeMissingNow()
    {
        for (size_t i = 0; i < resources.size(); ++i)
            if (get (i).isNull())
                arrive (i, decode (resources[i]));
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Store)

private:
    static juce::Image decode (const Resource& resource)
    {
        auto image = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);

        if (image.isValid())
            juce::ImageCache::addImageToCache (image, cacheKeyOf (resource));

        return image;
    }

    void arrive (size_t index, juce::Image image)
    {
        {
            const juce::ScopedLock lock (stripsLock);
            strips[index] = std::move (image);
        }

        sendChangeMessage(); // delivered on the message thread
    }

    // Background priority (the idle scheduling class on Linux): decoding only ever takes
    // time no other thread wants, so it never delays the host, its audio or the window
    // opening meanwhile, which also keeps a core for itself.
    juce::ThreadPool decoders { juce::jlimit (1, 4, juce::SystemStats::getNumCpus() - 1), 0, juce::Thread::Priority::background };
    juce::CriticalSection stripsLock;
    std::array<juce::Image, numStrips> strips;
};

JUCE_IMPLEMENT_SINGLETON (Store)
} // namespace

juce::Image get (Strip strip)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return Store::getInstance()->get ((size_t) strip);
}

bool allArrived()
{
    for (const auto strip : { Strip::mixKnob, Strip::releaseKnob, Strip::fader, Strip::led })
        if (get (strip).isNull())
            return false;

    return true;
}

void decodeAllNow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    Store::getInstance()->decodeMissingNow();
}

void addListener (juce::ChangeListener* listener)
{
    Store::getInstance()->addChangeListener (listener);
}

void removeListener (juce::ChangeListener* listener)
{
    if (auto* store = Store::getInstanceWithoutCreating())
        store->removeChangeListener (listener);
}
} // namespace StripArtwork
