#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A small LV2 host on lilv, for testing the built LV2 the way Ardour and jalv drive
// it: through its description, its atom ports (patch:Set, patch:Get, time:Position)
// and the state interface. No part of the plug-in or its framework is linked.
namespace lv2host
{
// URIs to numbers and back, shared by the world and every instance.
class UridMap
{
public:
    UridMap();
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// The world with one bundle loaded.
class World
{
public:
    explicit World (const std::string& bundleFolder);
    ~World();

    LilvWorld* get() const { return world; }
    const LilvPlugin* plugin (const std::string& uri) const;

    // The values of `predicate` on `subject` (a URI or a blank node).
    std::vector<const LilvNode*> objects (const LilvNode* subject, const char* predicate);
    std::string string (const LilvNode* subject, const char* predicate);
    std::optional<float> number (const LilvNode* subject, const char* predicate);
    LilvNode* uri (const std::string& text); // kept alive by the world object

    UridMap urids;

private:
    LilvWorld* world = nullptr;
    std::vector<LilvNode*> ownedNodes;
    std::vector<LilvNodes*> ownedLists;
};

// What the plug-in sent back as patch:Set in one run.
struct PatchSet
{
    std::string property;
    float value;
};

class Instance
{
public:
    static constexpr uint32_t maximumBlockSize = 4096;

    // `maxBlockSize` is the largest block the host promises (at most maximumBlockSize).
    Instance (World& world, const std::string& pluginUri, double sampleRate, uint32_t maxBlockSize = maximumBlockSize);
    ~Instance();

    bool isValid() const { return instance != nullptr; }

    // Runs one block. `writeEvents` may add events to the input sequence (all at frame
    // 0) with the given forge.
    void run (uint32_t numFrames, const std::function<void (LV2_Atom_Forge&)>& writeEvents = {});

    // The two halves of `run`, for measuring the plug-in's run() on its own: the input
    // sequence is written (which maps URIs, and may allocate), then the plug-in runs.
    void writeInput (const std::function<void (LV2_Atom_Forge&)>& writeEvents = {});
    void process (uint32_t numFrames);

    float* input (int channel) { return audioIn[(size_t) channel].data(); }
    int numInputs() const { return (int) audioIn.size(); }
    // Leaves an audio input unconnected (a null buffer), as hosts may an optional port.
    void disconnectInput (int channel);
    const float* output (int channel) const { return audioOut[(size_t) channel].data(); }

    // The patch:Set messages of the last run, in order.
    std::vector<PatchSet> patchSets() const;

    // Saves and restores through the plug-in's state interface, as hosts do for projects.
    LilvState* saveState();
    void restoreState (const LilvState* state);

    // Message writers for `run`.
    void writePatchSet (LV2_Atom_Forge& forge, const std::string& property, float value);
    void writePatchGet (LV2_Atom_Forge& forge, const std::optional<std::string>& property, const std::optional<std::string>& subject = {});

    struct Position
    {
        double bpm = 120.0;
        bool rolling = true;
        int64_t frame = 0;
        std::optional<double> beat;                 // time:beat, in quarter notes here
        std::optional<std::pair<int64_t, double>> barAndBarBeat; // time:bar, time:barBeat
        double beatsPerBar = 4.0;
        int beatUnit = 4;
    };
    void writePosition (LV2_Atom_Forge& forge, const Position& position);

    LV2_URID map (const std::string& uri) { return world.urids.map (uri.c_str()); }
    std::string pluginUri;

private:
    World& world;
    LilvInstance* instance = nullptr;
    const LilvPlugin* plugin = nullptr;

    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<uint32_t> audioInPorts;
    std::vector<float> controlValues;
    std::vector<uint64_t> atomIn, atomOut; // 8-byte aligned sequences
    LV2_Atom_Forge forge;
    LV2_URID chunkType = 0;

    int32_t maxBlock;
    int32_t minBlock = 1;
    int32_t sequenceSize;
    float sampleRateOption;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> features;
};
} // namespace lv2host
