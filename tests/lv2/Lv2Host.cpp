/*
 * Hosts an LV2 plug-in in-process through lilv, so that a caller can feed it audio and atom events
 * block by block and read back what it answers. A World loads one bundle, answers queries on its
 * data and holds the URID map that its instances share, so it must outlive them. An Instance
 * connects each port to storage of its own, then activates the plug-in. Per block, events are
 * forged into the input sequence, the plug-in runs, and its patch:Set replies are parsed from the
 * output sequence.
 */
#include "Lv2Host.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstring>

namespace lv2host
{
namespace
{
// Size of each atom buffer, also announced to the plug-in as its sequence size. A multiple of 8,
// so the division into uint64_t elements loses nothing.
constexpr size_t atomBufferBytes = 65536;
} // namespace

UridMap::UridMap()
{
    // The C callbacks cannot capture, so the object travels in the handle. A copied or moved map
    // would still carry the old address.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const char* uri)
{
    // URIDs are positions plus one, as 0 is not a valid URID: the first URI gets 1 and sits at
    // uris[0]. A known URI leaves the table as it is and returns its earlier number.
    const auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);

    if (added)
        uris.push_back (uri);

    return it->second;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
World::World (const std::string& bundleFolder)
    : world (lilv_world_new())
{
    auto folder = bundleFolder;

    // A bundle URI has to end in a slash. The empty test comes first because back() on an empty
    // string is undefined.
    if (folder.empty() || folder.back() != '/')
        folder += '/';

    auto* bundle = lilv_new_file_uri (world, nullptr, folder.c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);
}

World::~World()
{
    // Lists and nodes go before the world they were made in. Pointers handed out by objects() and
    // uri() end here too.
    for (auto* list : ownedLists)
        lilv_nodes_free (list);

    for (auto* node : ownedNodes)
        lilv_node_free (node);

    lilv_world_free (world);
}

const LilvPlugin* World::plugin (const std::string& pluginUri) const
{
    auto* node = lilv_new_uri (world, pluginUri.c_str());
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

// The World keeps the node until its destruction, so callers must not free it.
LilvNode* World::uri (const std::string& text)
{
    ownedNodes.push_back (lilv_new_uri (world, text.c_str()));
    return ownedNodes.back();
}

std::vector<const LilvNode*> World::objects (const LilvNode* subject, const char* predicate)
{
    auto* found = lilv_world_find_nodes (world, subject, uri (predicate), nullptr);
    std::vector<const LilvNode*> result;

    if (found == nullptr)
        return result;

    // The result points at nodes inside this list, so the list has to live as long as the World.
    ownedLists.push_back (found);

    LILV_FOREACH (nodes, i, found)
        result.push_back (lilv_nodes_get (found, i));

    return result;
}

std::string World::string (const LilvNode* subject, const char* predicate)
{
    const auto found = objects (subject, predicate);
    return found.empty() ? std::string() : lilv_node_as_string (found.front());
}

// Only a float or integer literal counts, and an integer 1 comes back as 1.0f. Missing or of
// another type gives nullopt, which keeps it apart from a real 0.
std::optional<float> World::number (const LilvNode* subject, const char* predicate)
{
    const auto found = objects (subject, predicate);

    if (found.empty() || ! (lilv_node_is_float (found.front()) || lilv_node_is_int (found.front())))
        return std::nullopt;

    return lilv_node_as_float (found.front());
}

//==============================================================================
Instance::Instance (World& w, const std::string& uri, double sampleRate, uint32_t maxBlockSize)
    : pluginUri (uri), world (w), maxBlock ((int32_t) std::min (maxBlockSize, maximumBlockSize)),
      sequenceSize ((int32_t) atomBufferBytes), sampleRateOption ((float) sampleRate)
{
    plugin = world.plugin (uri);

    if (plugin == nullptr)
        return;

    auto& urids = world.urids;
    lv2_atom_forge_init (&forge, &urids.mapFeature);
    chunkType = urids.map (LV2_ATOM__Chunk);

    const auto intType = urids.map (LV2_ATOM__Int);
    // The entries hold the addresses of members, so the Instance must stay where it is while the
    // plug-in lives. The zeroed entry ends the list.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), urids.map (LV2_ATOM__Float), &sampleRateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    featureStore = {
        { LV2_URID__map, &urids.mapFeature },
        { LV2_URID__unmap, &urids.unmapFeature },
        { LV2_OPTIONS__options, options.data() },
        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
    };

    // These pointers lead into featureStore, which must not be refilled or resized afterwards:
    // saving and restoring state pass the same array again. The null pointer pushed last ends it.
    for (auto& feature : featureStore)
        features.push_back (&feature);

    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
        return;

    // 65536 / 8 = 8192 elements. The uint64_t type gives the 8-byte alignment that atoms need.
    atomIn.assign (atomBufferBytes / sizeof (uint64_t), 0);
    atomOut.assign (atomBufferBytes / sizeof (uint64_t), 0);

    auto* audioClass = world.uri (LV2_CORE__AudioPort);
    auto* atomClass = world.uri (LV2_ATOM__AtomPort);
    auto* inputClass = world.uri (LV2_CORE__InputPort);
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized once before the loop, since the ports are connected to the addresses of single
    // elements.
    controlValues.assign (numPorts, 0.0f);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const auto isInput = lilv_port_is_a (plugin, port, inputClass);

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            // Full capacity whatever block size was asked for; the announced maximum is capped to
            // the same limit.
            buffers.emplace_back (maximumBlockSize, 0.0f);

            if (isInput)
                audioInPorts.push_back (index);

            lilv_instance_connect_port (instance, index, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            // Atom ports of one direction share one buffer.
            lilv_instance_connect_port (instance, index, isInput ? atomIn.data() : atomOut.data());
        }
        else
        {
            // Control ports (enabled, free-wheeling, latency) at their defaults.
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);

            // A port without a default keeps the 0 assigned above.
            if (defaultValue != nullptr)
                controlValues[index] = lilv_node_as_float (defaultValue);

            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance, index, &controlValues[index]);
        }
    }

    // The vectors above do not move any more: their storage stays connected.
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// numFrames may be at most maximumBlockSize, the length of the audio buffers.
void Instance::run (uint32_t numFrames, const std::function<void (LV2_Atom_Forge&)>& writeEvents)
{
    writeInput (writeEvents);
    process (numFrames);
}

// Starts the sequence afresh at the head of atomIn. Without a callback the result is a valid,
// empty sequence. process() alone leaves atomIn as it is, so the plug-in is shown the same events
// again.
void Instance::writeInput (const std::function<void (LV2_Atom_Forge&)>& writeEvents)
{
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    if (writeEvents)
        writeEvents (forge);

    // Until this pop the forge holds a pointer to the local frame, which would dangle after the
    // return.
    lv2_atom_forge_pop (&forge, &sequence);
}

void Instance::process (uint32_t numFrames)
{
    // An output sequence is handed over as an empty chunk of the buffer's capacity.
    auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
    // Needed before every run, because the plug-in replaces type and size with those of the
    // sequence it writes. The size leaves out the 8-byte header: 65536 - 8 = 65528.
    out->type = chunkType;
    out->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));

    lilv_instance_run (instance, numFrames);
}

// Reads the replies of the latest process() call, which the next one overwrites.
std::vector<PatchSet> Instance::patchSets() const
{
    auto& urids = world.urids;
    const auto objectType = urids.map (LV2_ATOM__Object);
    const auto setType = urids.map (LV2_PATCH__Set);
    const auto propertyKey = urids.map (LV2_PATCH__property);
    const auto valueKey = urids.map (LV2_PATCH__value);
    const auto floatType = urids.map (LV2_ATOM__Float);
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
    std::vector<PatchSet> result;

    // Still the chunk type set by process() if the plug-in wrote no sequence.
    if (sequence->atom.type != urids.map (LV2_ATOM__Sequence))
        return result;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != objectType)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != setType)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, propertyKey, &property, valueKey, &value, 0);

        if (property == nullptr || value == nullptr || value->type != floatType)
        {
            // Reported under a marker name instead of skipped, so that a caller comparing the
            // results notices it.
            result.push_back ({ "(malformed patch:Set)", 0.0f });
            continue;
        }

        const auto* name = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        result.push_back ({ name != nullptr ? name : "", reinterpret_cast<const LV2_Atom_Float*> (value)->body });
    }

    return result;
}

// The callback returns null for each port, so the state holds no port values, just what the
// plug-in stores itself. The caller frees the result with lilv_state_free.
LilvState* Instance::saveState()
{
    return lilv_state_new_from_instance (plugin, instance, &world.urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                         [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; },
                                         nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

void Instance::restoreState (const LilvState* state)
{
    // With no callback to set ports, control values stay as they are.
    lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
}

// For use inside a writeEvents callback, where the sequence is open. The time stamp has to precede
// the object, and 0 puts the event on the block's first frame.
void Instance::writePatchSet (LV2_Atom_Forge& f, const std::string& property, float value)
{
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time (&f, 0);
    lv2_atom_forge_object (&f, &frame, 0, map (LV2_PATCH__Set));
    lv2_atom_forge_key (&f, map (LV2_PATCH__property));
    lv2_atom_forge_urid (&f, map (property));
    lv2_atom_forge_key (&f, map (LV2_PATCH__value));
    lv2_atom_forge_float (&f, value);
    lv2_atom_forge_pop (&f, &frame);
}

// An absent subject or property is left out of the message altogether; without a property the
// request is not limited to a single one.
void Instance::writePatchGet (LV2_Atom_Forge& f, const std::optional<std::string>& property, const std::optional<std::string>& subject)
{
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time (&f, 0);
    lv2_atom_forge_object (&f, &frame, 0, map (LV2_PATCH__Get));

    if (subject.has_value())
    {
        lv2_atom_forge_key (&f, map (LV2_PATCH__subject));
        lv2_atom_forge_urid (&f, map (*subject));
    }

    if (property.has_value())
    {
        lv2_atom_forge_key (&f, map (LV2_PATCH__property));
        lv2_atom_forge_urid (&f, map (*property));
    }

    lv2_atom_forge_pop (&f, &frame);
}

// The atom types differ by key: long for frame and bar, int for beatUnit, double for beat, float
// for the others. A stopped transport is sent as speed 0.
void Instance::writePosition (LV2_Atom_Forge& f, const Position& position)
{
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time (&f, 0);
    lv2_atom_forge_object (&f, &frame, 0, map (LV2_TIME__Position));
    lv2_atom_forge_key (&f, map (LV2_TIME__frame));
    lv2_atom_forge_long (&f, position.frame);
    lv2_atom_forge_key (&f, map (LV2_TIME__speed));
    lv2_atom_forge_float (&f, position.rolling ? 1.0f : 0.0f);
    lv2_atom_forge_key (&f, map (LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float (&f, (float) position.bpm);
    lv2_atom_forge_key (&f, map (LV2_TIME__beatsPerBar));
    lv2_atom_forge_float (&f, (float) position.beatsPerBar);
    lv2_atom_forge_key (&f, map (LV2_TIME__beatUnit));
    lv2_atom_forge_int (&f, position.beatUnit);

    // Bar and bar beat come as a pair, and beat separately. Nothing is derived from one for the
    // other: in 4/4, bar 2 with bar beat 1.5 matches beat 9.5 only if the caller passes that.
    // Unset values are omitted, not sent as 0.
    if (position.barAndBarBeat.has_value())
    {
        lv2_atom_forge_key (&f, map (LV2_TIME__bar));
        lv2_atom_forge_long (&f, position.barAndBarBeat->first);
        lv2_atom_forge_key (&f, map (LV2_TIME__barBeat));
        lv2_atom_forge_float (&f, (float) position.barAndBarBeat->second);
    }

    if (position.beat.has_value())
    {
        lv2_atom_forge_key (&f, map (LV2_TIME__beat));
        lv2_atom_forge_double (&f, *position.beat);
    }

    lv2_atom_forge_pop (&f, &frame);
}
// The channel counts audio inputs in port order, not port indices, and must be below their number.
// The port stays at null for later runs, as process() connects nothing.
void Instance::disconnectInput (int channel)
{
    lilv_instance_connect_port (instance, audioInPorts[(size_t) channel], nullptr);
}
} // namespace lv2host
