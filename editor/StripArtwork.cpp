#include "editor/StripArtwork.h"

#include "BinaryData.h"

#include <png.h>

#include <array>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
    #include <malloc.h>
#endif

namespace StripArtwork
{
namespace
{
struct Source
{
    const char* data;
    int size;
    juce::Rectangle<int> frame;
};

const std::array<Source, 3> sources { {
    { BinaryData::pln2_mixknob_png, BinaryData::pln2_mixknob_pngSize, { 357, 330 } },
    { BinaryData::pln2_release_png, BinaryData::pln2_release_pngSize, { 330, 276 } },
    { BinaryData::pln2_fader_png, BinaryData::pln2_fader_pngSize, { 561, 186 } },
} };

using Size = juce::Point<int>;

const Source& sourceOf (Strip strip) { return sources[(size_t) strip]; }

// Frames are only ever reduced: a larger one is drawn from the source's own pixels.
Size madeSizeFor (Strip strip, Size wanted)
{
    const auto frame = sourceOf (strip).frame;
    return { juce::jmin (wanted.x, frame.getWidth()), juce::jmin (wanted.y, frame.getHeight()) };
}

std::atomic<int> runningDecodes { 0 };
int makeAtOnceScopes = 0;
int users = 0;

// The allocator keeps the pages of freed strips (a resize, the last window closing) for
// later: hand them back to the system, so that a closed window costs nothing.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}

// Which source pixels cover each pixel of a reduced line, and by how much.
struct Tap
{
    int index;
    float weight;
};

std::vector<std::vector<Tap>> tapsFor (int sourceLength, int length)
{
    std::vector<std::vector<Tap>> taps ((size_t) length);
    const double step = (double) sourceLength / (double) length;

    for (int i = 0; i < length; ++i)
    {
        const double start = i * step, end = (i + 1) * step;

        for (int s = (int) std::floor (start); s < sourceLength && (double) s < end; ++s)
        {
            const double covered = juce::jmin (end, (double) s + 1.0) - juce::jmax (start, (double) s);

            if (covered > 1.0e-9)
                taps[(size_t) i].push_back ({ s, (float) (covered / step) });
        }
    }

    return taps;
}

// Reads a PNG held in memory one row at a time, as 8-bit RGBA: a whole decoded strip
// would be twice the pixels of all the strips made from it, and the allocator would
// keep them after they are freed.
class PngRows
{
public:
    PngRows (const void* data, size_t size) : input { static_cast<const png_byte*> (data), size, 0 }
    {
        png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &errorJump, onError, onWarning);

        if (png != nullptr)
            info = png_create_info_struct (png);

        valid = info != nullptr && readHeader (png, info, &input, &errorJump, &width, &height);
    }

    ~PngRows()
    {
        if (png != nullptr)
            png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    }

    bool isValid() const { return valid; }
    int getWidth() const { return (int) width; }
    int getHeight() const { return (int) height; }

    // The next row, width * 4 bytes; false if the data is broken.
    bool readRow (png_byte* row) { return valid && readOneRow (png, row, &errorJump); }

private:
    struct Input
    {
        const png_byte* data;
        size_t size, position;
    };

    // libpng reports errors by jumping back to the last setjmp: only the two functions
    // below set one, and nothing between them and libpng needs cleaning up.
    static void onError (png_structp p, png_const_charp) { longjmp (*static_cast<jmp_buf*> (png_get_error_ptr (p)), 1); }

    static void onWarning (png_structp, png_const_charp) {}

    static void read (png_structp p, png_bytep out, png_size_t count)
    {
        auto* in = static_cast<Input*> (png_get_io_ptr (p));

        if (count > in->size - in->position)
            png_error (p, "truncated");

        std::memcpy (out, in->data + in->position, count);
        in->position += count;
    }

    static bool readHeader (png_structp p, png_infop i, Input* in, jmp_buf* jump, png_uint_32* w, png_uint_32* h) noexcept
    {
        if (setjmp (*jump) != 0)
            return false;

        png_set_read_fn (p, in, read);
        png_read_info (p, i);

        int bitDepth = 0, colourType = 0, interlace = 0;
        png_get_IHDR (p, i, w, h, &bitDepth, &colourType, &interlace, nullptr, nullptr);

        if (interlace != PNG_INTERLACE_NONE)
            return false; // its rows come in several passes; the artwork tool never writes one

        if (bitDepth == 16)
            png_set_strip_16 (p);

        if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid (p, i, PNG_INFO_tRNS))
            png_set_expand (p);

        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb (p);

        png_set_add_alpha (p, 0xff, PNG_FILLER_AFTER);
        png_read_update_info (p, i);
        return png_get_rowbytes (p, i) == (size_t) *w * 4;
    }

    static bool readOneRow (png_structp p, png_bytep row, jmp_buf* jump) noexcept
    {
        if (setjmp (*jump) != 0)
            return false;

        png_read_row (p, row, nullptr);
        return true;
    }

    Input input;
    jmp_buf errorJump;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    bool valid = false;
};

// Hands each frame of the strip, decoded into premultiplied ARGB (as the framework's
// own decoder gives it), to `frameArrived`, holding one frame at a time. False if the
// artwork is broken or not the size expected, or if `frameArrived` returns false (to
// stop).
bool forEachFrame (Strip strip, const std::function<bool (int, const juce::Image&)>& frameArrived)
{
    const auto& source = sourceOf (strip);
    PngRows rows (source.data, (size_t) source.size);
    const int width = source.frame.getWidth(), height = source.frame.getHeight();

    if (! rows.isValid() || rows.getWidth() != width || rows.getHeight() != height * numFrames)
        return false;

    juce::Image frame (juce::Image::ARGB, width, height, false);
    std::vector<png_byte> row ((size_t) width * 4);

    for (int index = 0; index < numFrames; ++index)
    {
        {
            const juce::Image::BitmapData out (frame, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
            {
                if (! rows.readRow (row.data()))
                    return false;

                for (int x = 0; x < width; ++x)
                {
                    const auto* rgba = row.data() + x * 4;
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
                    pixel->setARGB (rgba[3], rgba[0], rgba[1], rgba[2]);
                    pixel->premultiply();
                }
            }
        }

        if (! frameArrived (index, frame))
            return false;
    }

    return true;
}

// The part of the frames that has something in it: the bounds of every pixel that is
// not wholly transparent, in any frame. Found once per process (and per strip).
juce::Rectangle<int> contentOfFrames (Strip strip, const std::function<bool()>& shouldStop)
{
    static std::mutex mutex;
    static std::array<std::optional<juce::Rectangle<int>>, sources.size()> found;

    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (const auto& known = found[(size_t) strip])
            return *known;
    }

    const auto frameSize = sourceOf (strip).frame;
    int left = frameSize.getWidth(), right = 0, top = frameSize.getHeight(), bottom = 0;

    const bool read = forEachFrame (strip, [&] (int, const juce::Image& frame) {
        const juce::Image::BitmapData in (frame, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
                if (reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x, y))->getAlpha() != 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x + 1);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y + 1);
                }

        return ! shouldStop();
    });

    if (! read)
        return {}; // not kept: stopped, or broken artwork (which stays broken)

    const auto content = left < right ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
    const std::lock_guard<std::mutex> lock (mutex);
    found[(size_t) strip] = content;
    return content;
}

// Reduces each frame to `size` on its own (nothing bleeds from one frame into the
// next), every pixel the mean of the source area it covers; only the pixels that cover
// some of the frames' content are made. The pixels are premultiplied, so the mean of a
// transparent edge stays clean.
class FrameReducer
{
public:
    FrameReducer (Size sourceSize, juce::Rectangle<int> content, Size size)
        : frameSize (size), across (tapsFor (sourceSize.x, size.x)), down (tapsFor (sourceSize.y, size.y))
    {
        const int x0 = content.getX() * size.x / sourceSize.x;
        const int y0 = content.getY() * size.y / sourceSize.y;
        const int x1 = juce::jmin (size.x, (content.getRight() * size.x + sourceSize.x - 1) / sourceSize.x);
        const int y1 = juce::jmin (size.y, (content.getBottom() * size.y + sourceSize.y - 1) / sourceSize.y);
        madeContent = { x0, y0, x1 - x0, y1 - y0 };

        if (! madeContent.isEmpty())
        {
            reduced = juce::Image (juce::Image::ARGB, madeContent.getWidth(), madeContent.getHeight() * numFrames, false);
            rows.resize ((size_t) (sourceSize.y * madeContent.getWidth() * 4));
        }
    }

    void add (int index, const juce::Image& frame)
    {
        if (reduced.isNull())
            return;

        const int width = madeContent.getWidth();
        const juce::Image::BitmapData in (frame, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (reduced, juce::Image::BitmapData::writeOnly);

        // Across first, every source row of the frame...
        for (int y = 0; y < frame.getHeight(); ++y)
        {
            const auto* line = in.getLinePointer (y);
            auto* row = rows.data() + (size_t) (y * width * 4);

            for (int x = 0; x < width; ++x)
            {
                float sum[4] {};

                for (const auto& tap : across[(size_t) (madeContent.getX() + x)])
                    for (int c = 0; c < 4; ++c)
                        sum[c] += tap.weight * (float) line[tap.index * in.pixelStride + c];

                for (int c = 0; c < 4; ++c)
                    row[x * 4 + c] = sum[c];
            }
        }

        // ...then down.
        for (int y = 0; y < madeContent.getHeight(); ++y)
        {
            auto* line = out.getLinePointer (index * madeContent.getHeight() + y);

            for (int x = 0; x < width; ++x)
            {
                float sum[4] {};

                for (const auto& tap : down[(size_t) (madeContent.getY() + y)])
                    for (int c = 0; c < 4; ++c)
                        sum[c] += tap.weight * rows[(size_t) ((tap.index * width + x) * 4 + c)];

                for (int c = 0; c < 4; ++c)
                    line[x * out.pixelStride + c] = (juce::uint8) juce::jlimit (0, 255, (int) (sum[c] + 0.5f));
            }
        }
    }

    Frames result() const { return { reduced, frameSize, madeContent }; }

private:
    Size frameSize;
    std::vector<std::vector<Tap>> across, down;
    juce::Rectangle<int> madeContent;
    juce::Image reduced;
    std::vector<float> rows;
};

// The strip made for each of `sizes`, from one reading of the artwork. Null strips for
// broken artwork; an empty list if told to stop.
std::vector<Frames> make (Strip strip, const std::vector<Size>& sizes, const std::function<bool()>& shouldStop)
{
    const auto content = contentOfFrames (strip, shouldStop);

    if (shouldStop())
        return {};

    if (content.isEmpty())
        return std::vector<Frames> (sizes.size());

    const Size sourceSize { sourceOf (strip).frame.getWidth(), sourceOf (strip).frame.getHeight() };
    std::vector<FrameReducer> reducers;

    for (const auto size : sizes)
        reducers.emplace_back (sourceSize, content, size);

    const bool read = forEachFrame (strip, [&] (int index, const juce::Image& frame) {
        for (auto& reducer : reducers)
            reducer.add (index, frame);

        return ! shouldStop();
    });

    if (shouldStop())
        return {};

    std::vector<Frames> made;

    for (const auto& reducer : reducers)
        made.push_back (read ? reducer.result() : Frames());

    return made;
}

class Store : public juce::DeletedAtShutdown,
              private juce::AsyncUpdater
{
public:
    ~Store() override
    {
        // A decode still running writes into this object: stop it at its next frame and
        // wait for it, however long that takes.
        pool.removeAllJobs (true, -1);
        cancelPendingUpdate();
        clearSingletonInstance();

        {
            const juce::ScopedLock lock (stateLock);
            made.clear();
        }

        returnFreedMemory();
    }

    Frames get (Strip strip, Size asked)
    {
        const auto size = madeSizeFor (strip, asked);

        if (size.x <= 0 || size.y <= 0)
            return {};

        {
            const juce::ScopedLock lock (stateLock);

            if (auto* entry = find (strip, size))
            {
                entry->askedIn = epoch;
                return entry->frames;
            }
        }

        if (makeAtOnceScopes > 0)
        {
            const auto frames = make (strip, { size }, [] { return false; }).front();
            arrive (strip, size, frames);
            return frames;
        }

        const juce::ScopedLock lock (stateLock);
        request (strip, size);
        return nearest (strip, size);
    }

    bool isMade (Strip strip, Size size)
    {
        const juce::ScopedLock lock (stateLock);
        return find (strip, madeSizeFor (strip, size)) != nullptr;
    }

    bool allArrived()
    {
        const juce::ScopedLock lock (stateLock);
        return wanted.empty();
    }

    void sizesChanged()
    {
        const juce::ScopedLock lock (stateLock);
        ++epoch;
    }

    size_t bytesHeld()
    {
        const juce::ScopedLock lock (stateLock);
        size_t bytes = 0;

        for (const auto& entry : made)
            bytes += (size_t) entry.frames.image.getWidth() * (size_t) entry.frames.image.getHeight() * 4;

        return bytes;
    }

    juce::ChangeBroadcaster arrivals;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Store)

private:
    struct Made
    {
        Strip strip;
        Size size;
        Frames frames;
        int askedIn; // the epoch it was last asked for in
    };

    struct Wanted
    {
        Strip strip;
        Size size;
    };

    // Makes every size of one strip that is wanted, from one reading of the artwork,
    // until none is left.
    class MakeJob : public juce::ThreadPoolJob
    {
    public:
        MakeJob (Store& s, Strip stripToMake) : juce::ThreadPoolJob ("strip artwork"), store (s), strip (stripToMake) {}

        JobStatus runJob() override
        {
            ++runningDecodes;

            for (;;)
            {
                std::vector<Size> sizes;

                {
                    const juce::ScopedLock lock (store.stateLock);

                    for (const auto& w : store.wanted)
                        if (w.strip == strip)
                            sizes.push_back (w.size);

                    if (sizes.empty() || shouldExit())
                    {
                        store.finishedMaking (strip);
                        break;
                    }
                }

                const auto made = make (strip, sizes, [this] { return shouldExit(); });

                for (size_t i = 0; i < made.size() && ! shouldExit(); ++i)
                    store.arrive (strip, sizes[i], made[i]);
            }

            returnFreedMemory();
            --runningDecodes;
            return jobHasFinished;
        }

    private:
        Store& store;
        const Strip strip;
    };

    Made* find (Strip strip, Size size)
    {
        for (auto& entry : made)
            if (entry.strip == strip && entry.size == size)
                return &entry;

        return nullptr;
    }

    // Under the lock.
    void request (Strip strip, Size size)
    {
        for (const auto& w : wanted)
            if (w.strip == strip && w.size == size)
                return;

        wanted.push_back ({ strip, size });

        if (! making[(size_t) strip])
        {
            making[(size_t) strip] = true;
            pool.addJob (new MakeJob (*this, strip), true);
        }
    }

    // Under the lock: the made size whose frame is nearest in width, drawn stretched
    // until the one asked for arrives.
    Frames nearest (Strip strip, Size size) const
    {
        const Made* best = nullptr;

        for (const auto& entry : made)
            if (entry.strip == strip && ! entry.frames.isNull()
                && (best == nullptr || std::abs (entry.size.x - size.x) < std::abs (best->size.x - size.x)))
                best = &entry;

        return best != nullptr ? best->frames : Frames();
    }

    // Under the lock: the job's last look found nothing more to make (or was told to
    // stop).
    void finishedMaking (Strip strip)
    {
        making[(size_t) strip] = false;
        wanted.erase (std::remove_if (wanted.begin(), wanted.end(), [strip] (const Wanted& w) { return w.strip == strip; }), wanted.end());
    }

    // Any thread. A strip that failed to decode is kept as a null image, so that it is
    // not asked for again and again.
    void arrive (Strip strip, Size size, Frames frames)
    {
        {
            const juce::ScopedLock lock (stateLock);
            made.push_back ({ strip, size, std::move (frames), epoch });
            wanted.erase (std::remove_if (wanted.begin(), wanted.end(),
                                          [strip, size] (const Wanted& w) { return w.strip == strip && w.size == size; }),
                          wanted.end());
        }

        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        {
            // Once every size asked for since the window was resized has arrived, no
            // control draws the older ones any more.
            const juce::ScopedLock lock (stateLock);

            if (wanted.empty())
                made.erase (std::remove_if (made.begin(), made.end(), [this] (const Made& entry) { return entry.askedIn != epoch; }),
                            made.end());
        }

        returnFreedMemory();

        arrivals.sendSynchronousChangeMessage();
    }

    juce::CriticalSection stateLock;
    std::vector<Made> made;
    std::vector<Wanted> wanted;
    std::array<bool, sources.size()> making {};
    int epoch = 0;

    // At normal priority: the framework's background priority is the idle scheduling
    // class on Linux, which a host that keeps every core busy starves. Two threads at
    // most: the strips take well under a second, and the host keeps its other cores.
    juce::ThreadPool pool { juce::jlimit (1, 2, juce::SystemStats::getNumCpus() - 1), 0, juce::Thread::Priority::normal };
};

JUCE_IMPLEMENT_SINGLETON (Store)
} // namespace

juce::Rectangle<int> sourceFrame (Strip strip) { return sourceOf (strip).frame; }

User::User (juce::ChangeListener* listenerToAdd) : listener (listenerToAdd)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++users;
    auto* store = Store::getInstance();

    if (listener != nullptr)
        store->arrivals.addChangeListener (listener);
}

User::~User()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* store = Store::getInstanceWithoutCreating(); store != nullptr && listener != nullptr)
        store->arrivals.removeChangeListener (listener);

    if (--users == 0)
        Store::deleteInstance();
}

Frames get (Strip strip, juce::Point<int> frameSize)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* store = Store::getInstanceWithoutCreating())
        return store->get (strip, frameSize);

    return {};
}

bool isMade (Strip strip, juce::Point<int> frameSize)
{
    auto* store = Store::getInstanceWithoutCreating();
    return store != nullptr && store->isMade (strip, frameSize);
}

bool allArrived()
{
    auto* store = Store::getInstanceWithoutCreating();
    return store == nullptr || store->allArrived();
}

void sizesChanged()
{
    if (auto* store = Store::getInstanceWithoutCreating())
        store->sizesChanged();
}

ScopedMakeAtOnce::ScopedMakeAtOnce()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++makeAtOnceScopes;
}

ScopedMakeAtOnce::~ScopedMakeAtOnce() { --makeAtOnceScopes; }

namespace Inspection
{
size_t bytesHeld()
{
    auto* store = Store::getInstanceWithoutCreating();
    return store != nullptr ? store->bytesHeld() : 0;
}

bool isAlive() { return Store::getInstanceWithoutCreating() != nullptr; }

int decodesRunning() { return runningDecodes.load(); }
} // namespace Inspection
} // namespace StripArtwork
