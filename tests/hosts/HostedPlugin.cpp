/*
 * Finds the built plug-in through environment variables and hosts it for the tests. load() turns a
 * format into a bundle path, has the shared format object describe what is there, then creates,
 * configures and prepares one instance. The format objects are made on first use and shared by
 * later loads, so instances must be destroyed before the test environment is torn down.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace hosted
{
namespace
{
juce::File binaryFromEnvironment (const char* variable)
{
    const auto* path = std::getenv (variable);
    // An unset and an empty variable both give an empty File, which load() reports as a missing
    // build.
    return path != nullptr && *path != 0 ? juce::File (path) : juce::File();
}

// The formats live as long as the tests (an LV2 instance uses its format's world), and
// go before the framework shuts down at the end of main().
class Formats : public testing::Environment
{
public:
    void TearDown() override
    {
        vst3.reset();
        lv2.reset();
    }

    juce::AudioPluginFormat& get (Format format)
    {
        if (format == Format::vst3)
        {
            if (vst3 == nullptr)
                vst3 = std::make_unique<juce::VST3PluginFormat>();

            return *vst3;
        }

        if (lv2 == nullptr)
        {
            // The search path is the folder holding the bundle, not the bundle: for /b/X.lv2/X.so
            // it is /b.
            lv2 = std::make_unique<juce::LV2PluginFormat>();
            // Loads the bundles in the build's LV2 folder besides the usual places.
            lv2->searchPathsForPlugins (juce::FileSearchPath (bundleOf (Format::lv2).getParentDirectory().getFullPathName()), true, false);
        }

        return *lv2;
    }

private:
    std::unique_ptr<juce::VST3PluginFormat> vst3;
    std::unique_ptr<juce::LV2PluginFormat> lv2;
};

Formats& formats()
{
    static auto* environment = static_cast<Formats*> (testing::AddGlobalTestEnvironment (new Formats));
    return *environment;
}

// Registers the environment during static initialisation, since GoogleTest needs it before the
// tests start; waiting for the first load() would be too late.
[[maybe_unused]] const auto registered = &formats();
} // namespace

juce::File bundleOf (Format format)
{
    if (format == Format::vst3)
    {
        // <bundle>.vst3/Contents/<architecture>/<name>.so
        const auto binary = binaryFromEnvironment ("PLINDO2_VST3_BINARY");
        // Three levels up: /b/X.vst3/Contents/arch/X.so gives /b/X.vst3.
        return binary == juce::File() ? binary : binary.getParentDirectory().getParentDirectory().getParentDirectory();
    }

    // <bundle>.lv2/<name>.so
    const auto binary = binaryFromEnvironment ("PLINDO2_LV2_BINARY");
    return binary == juce::File() ? binary : binary.getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error,
                                                 const std::function<void (juce::AudioPluginInstance&)>& beforePreparing, bool withSideChain)
{
    const auto bundle = bundleOf (format);

    if (! bundle.exists())
    {
        error = juce::String ("no built ") + nameOf (format) + " (PLINDO2_" + nameOf (format) + "_BINARY)";
        return nullptr;
    }

    auto& pluginFormat = formats().get (format);
    juce::OwnedArray<juce::PluginDescription> types;
    // A VST3 is looked up by path but an LV2 by URI, which resolves only because get() has already
    // loaded the bundles.
    pluginFormat.findAllTypesForFile (types, format == Format::vst3 ? bundle.getFullPathName() : juce::String (PLINDO2_LV2_URI));

    if (types.isEmpty())
    {
        error = juce::String ("the ") + nameOf (format) + " host found no plug-in in " + bundle.getFullPathName();
        return nullptr;
    }

    auto instance = pluginFormat.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance != nullptr)
    {
        instance->enableAllBuses();

        if (! withSideChain && instance->getBusCount (true) > 1)
        {
            auto layout = instance->getBusesLayout();

            // Starts at 1 so that the main input, bus 0, stays on.
            for (int bus = 1; bus < layout.inputBuses.size(); ++bus)
                layout.inputBuses.getReference (bus) = juce::AudioChannelSet::disabled();

            instance->setBusesLayout (layout); // an LV2 keeps its ports: refused there
        }
        // Comes before the callback, so beforePreparing already sees the final rate and block
        // size.
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);

        if (beforePreparing != nullptr)
            beforePreparing (*instance);

        instance->prepareToPlay (sampleRate, blockSize);
    }

    return instance;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace hosted
