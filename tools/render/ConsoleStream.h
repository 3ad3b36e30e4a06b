#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace render
{
// Lets the renderer, which writes to juce::OutputStream, talk to stdout and stderr.
class ConsoleStream final : public juce::OutputStream
{
public:
    explicit ConsoleStream (std::FILE* fileToUse) : file (fileToUse) {}

    void flush() override { std::fflush (file); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return written; }

    bool write (const void* data, size_t numBytes) override
    {
        const auto done = std::fwrite (data, 1, numBytes, file);
        written += (juce::int64) done;
        return done == numBytes;
    }

private:
    std::FILE* file;
    juce::int64 written = 0;
};
} // namespace render
