#include "FuzzHarness.h"

#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace fuzzharness
{
namespace
{
std::string describe (const juce::String& what)
{
    return what.toStdString();
}

// Every parameter's value must be a finite number inside its range, whatever it was given.
std::string checkParameters (BrevantAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto normalised = ranged->getValue();
        const auto plain = ranged->convertFrom0to1 (normalised);
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f
            || ! std::isfinite (plain) || plain < range.start || plain > range.end)
            return describe ("parameter " + ranged->getParameterID() + " is " + juce::String (plain));
    }

    return {};
}

// The XML text of a state block the plug-in wrote.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::MemoryBlock stateOf (BrevantAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// What is restored must be what is saved: a second instance restoring the first one's
// state saves the very same bytes. The second instance is kept from input to input (a
// restore replaces its whole state): building one costs more than most checks.
std::string checkStateRoundTrip (BrevantAudioProcessor& processor)
{
    static auto* restored = new BrevantAudioProcessor();
    const auto saved = stateOf (processor);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    if (const auto savedAgain = stateOf (*restored); savedAgain != saved)
        return describe ("a saved state restores differently:\n" + textOf (saved) + "\nbecomes\n" + textOf (savedAgain));

    return {};
}

// A few blocks of noise through the prepared processor come out finite.
std::string checkAudio (BrevantAudioProcessor& processor)
{
    constexpr int blockSize = 64;
    processor.prepareToPlay (48000.0, blockSize);

    if (auto failure = checkParameters (processor); ! failure.empty())
        return failure + " after the first preparation";

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int block = 0; block < 4; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return "the output is not finite";
    }

    return {};
}

std::string checkProcessor (BrevantAudioProcessor& processor)
{
    for (auto* check : { checkParameters, checkStateRoundTrip, checkAudio })
        if (auto failure = check (processor); ! failure.empty())
            return failure;

    return {};
}

std::filesystem::path presetFolder()
{
    return std::filesystem::path (PresetManager::defaultDirectory.getFullPathName().toStdString());
}

void writeFile (const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream (path, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
}

// The file name part of a preset input, as raw bytes that can name a file.
std::string rawNameOf (std::string_view name)
{
    std::string raw (name);

    for (auto& byte : raw)
        if (byte == '/' || byte == '\0')
            byte = '_';

    return raw.empty() || raw == "." || raw == ".." ? "default" : raw;
}

// A name that saves must load back, to the state that was saved. The name is the raw
// bytes read as UTF-8, whatever they are (so it is never printed).
std::string checkSaveAndLoad (BrevantAudioProcessor& processor, const std::string& rawName)
{
    std::error_code ignored;
    std::filesystem::remove_all (presetFolder(), ignored);

    auto& store = *processor.presetManager;
    const auto name = juce::String::fromUTF8 (rawName.data(), (int) rawName.size());

    if (! store.savePreset (name))
        return {};

    const auto saved = stateOf (processor);

    if (! store.loadPreset (name))
        return "the input's name saves as a preset but does not load";

    if (stateOf (processor) != saved)
        return "the preset saved under the input's name loads back differently";

    return {};
}

// Hosts call plug-ins on threads with small stacks (1 MB, some less): every check runs
// on a thread with half a megabyte. It is one long-lived thread: a new one per input
// would start each time with a cold heap and spend most of its time in page faults.
class SmallStackThread
{
public:
    using Check = std::string (*) (const uint8_t*, size_t);

    SmallStackThread()
    {
        constexpr size_t stackBytes = 512 * 1024;
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstacksize (&attributes, stackBytes);
        started = pthread_create (&thread, &attributes, [] (void* self) -> void* {
            static_cast<SmallStackThread*> (self)->serve();
            return nullptr;
        }, this) == 0;
        pthread_attr_destroy (&attributes);
    }

    std::string run (Check check, const uint8_t* data, size_t size)
    {
        if (! started)
            return "cannot start a thread";

        std::unique_lock<std::mutex> lock (mutex);
        job = { check, data, size };
        hasJob = true;
        changed.notify_all();
        changed.wait (lock, [this] { return ! hasJob; });
        return result;
    }

private:
    struct Job
    {
        Check check = nullptr;
        const uint8_t* data = nullptr;
        size_t size = 0;
    };

    [[noreturn]] void serve()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return hasJob; });
            const auto current = job;
            lock.unlock();

            auto outcome = current.check (current.data, current.size);

            lock.lock();
            result = std::move (outcome);
            hasJob = false;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    Job job;
    bool hasJob = false;
    std::string result;
    pthread_t thread {};
    bool started = false;
};

// Lives as long as the process, which ends with the thread still waiting.
std::string onSmallStack (SmallStackThread::Check check, const uint8_t* data, size_t size)
{
    static auto* worker = new SmallStackThread();
    return worker->run (check, data, size);
}

std::string restoreStateBlock (const uint8_t* data, size_t size)
{
    BrevantAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    return checkProcessor (processor);
}

std::string storePresetFile (const uint8_t* data, size_t size)
{
    constexpr size_t longestName = 200;
    const std::string_view input (reinterpret_cast<const char*> (data), size);
    const auto lineFeed = input.substr (0, longestName + 1).find ('\n');
    const auto name = rawNameOf (lineFeed == std::string_view::npos ? "default" : input.substr (0, lineFeed));
    const auto content = lineFeed == std::string_view::npos ? input : input.substr (lineFeed + 1);

    const auto folder = presetFolder();
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
    std::filesystem::create_directories (folder / name, ignored);
    writeFile (folder / (name + ".preset"), content);
    writeFile (folder / name / "default.preset", content);
    writeFile (folder / FactoryPresets::recordFileName.toStdString(), content);

    std::string failure;
    {
        BrevantAudioProcessor processor;
        auto& store = *processor.presetManager;

        for (const auto& listed : store.getAllPresets())
        {
            store.loadPreset (listed);

            if (failure = checkParameters (processor); ! failure.empty())
                break;
        }

        if (failure.empty())
            failure = checkProcessor (processor);

        if (failure.empty())
            failure = checkSaveAndLoad (processor, name);
    }

    std::filesystem::remove_all (folder, ignored);
    return failure;
}
} // namespace

std::string initialise()
{
    // Never shut down: the targets and the tests end with the process.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);

    const juce::File scratch (juce::SystemStats::getEnvironmentVariable ("PLINDO2_TEST_SCRATCH", {}));

    if (scratch == juce::File() || ! PresetManager::defaultDirectory.isAChildOf (scratch))
        return describe ("the preset folder " + PresetManager::defaultDirectory.getFullPathName()
                         + " is not inside a scratch folder: run through tests/run-isolated.sh");

    return {};
}

std::string checkStateBlock (const uint8_t* data, size_t size)
{
    return onSmallStack (restoreStateBlock, data, size);
}

std::string checkPresetFile (const uint8_t* data, size_t size)
{
    return onSmallStack (storePresetFile, data, size);
}
} // namespace fuzzharness
