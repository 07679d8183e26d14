/*
 * Acts as a small LV2 host for one plug-in: it loads a bundle with lilv, instantiates the plug-in,
 * connects its ports to buffers the host owns, and runs it block by block. Parameters travel as
 * patch messages in the atom ports, and state goes through the plug-in's state interface or
 * through lilv's state files. The constructor does not throw on a setup problem but leaves a text
 * in failure, so callers check that before using the instance. Port buffers are shared by all runs
 * and are rewritten before each one.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <cmath>
#include <cstring>

namespace vexa::hostcheck
{

namespace
{
    // The buffer size is used both to allocate the atom ports and to tell the plug-in and the
    // forge how much they may write, so the uses must stay in step.
    constexpr double sampleRate = 48000.0;
    constexpr std::size_t atomBufferBytes = 65536;

    struct SavedProperties
    {
        std::vector<Lv2TestHost::Property> properties;
    };

    // Callback for the plug-in's save: the handle is the SavedProperties that saveState passes in.
    // The bytes are copied because the plug-in's pointer need not outlast the call.
    LV2_State_Status storeProperty (LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                    uint32_t type, uint32_t)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (value);
        static_cast<SavedProperties*> (handle)->properties.push_back ({ key, type, Bytes (bytes, bytes + size) });
        return LV2_STATE_SUCCESS;
    }

    struct RestoredProperty
    {
        LV2_URID key, type;
        Bytes valueWithTerminator;
    };

    // Callback for the plug-in's restore, which knows a single key and answers null for others.
    // The returned pointer leads into the RestoredProperty that restoreState keeps alive during
    // the call.
    const void* retrieveProperty (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto& property = *static_cast<const RestoredProperty*> (handle);

        if (key != property.key)
            return nullptr;

        *size = property.valueWithTerminator.size();
        *type = property.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return property.valueWithTerminator.data();
    }
}

// Sets up in a fixed order: world, plug-in, features, instance, state interface, ports,
// activation. Each early return leaves the later members as they were, with the reason in failure.
Lv2TestHost::Lv2TestHost (const std::string& bundleFolder)
{
    world = lilv_world_new();

    {
        // A bundle URI names a directory and has to end in a slash, which is added here, so the
        // folder is passed without one.
        const LilvNodeHolder bundleUri (lilv_new_file_uri (world, nullptr, (bundleFolder + "/").c_str()));
        lilv_world_load_bundle (world, bundleUri.node);
    }

    const auto* all = lilv_world_get_all_plugins (world);

    LILV_FOREACH (plugins, i, all)
        plugin = lilv_plugins_get (all, i);

    if (plugin == nullptr)
    {
        failure = "lilv finds no plug-in in " + bundleFolder;
        return;
    }

    // Stores the address of the given member, not its value, so the block sizes must stay in place
    // for as long as the plug-in may read the options.
    const auto option = [this] (const char* key, int32_t& value)
    {
        return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map (key), sizeof (int32_t), map (LV2_ATOM__Int), &value };
    };
    // The entry with key 0 and a null value ends the array; the plug-in gets no separate count.
    options = { option (LV2_BUF_SIZE__maxBlockLength, maxBlock),
                option (LV2_BUF_SIZE__minBlockLength, minBlock),
                option (LV2_BUF_SIZE__sequenceSize, sequenceSize),
                LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    mapFeature = { LV2_URID__map, &mapFeatureData };
    unmapFeature = { LV2_URID__unmap, &unmapFeatureData };
    // Taken after the options are filled in, because assigning to them may move their storage.
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The list ends with a null pointer, as LV2 requires. It is kept as a member since saving and
    // restoring state pass it again.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
    {
        failure = "the plug-in does not instantiate";
        return;
    }

    stateInterface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    if (stateInterface == nullptr)
    {
        failure = "the plug-in has no state interface";
        return;
    }

    // The ports must point at valid memory before the first run, so they are connected ahead of
    // activation.
    connectPorts();
    lilv_instance_activate (instance);
}

Lv2TestHost::~Lv2TestHost()
{
    // The instance goes before the world, because the plug-in description it was made from belongs
    // to that world. After a failed setup there may be no instance to release.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    lilv_world_free (world);
}

// Gives each URI a stable number, which is its index in uris. A known URI returns its earlier
// number; a new one is appended first, so with 5 entries present it becomes number 5. Entries must
// not be removed or reordered, or numbers the plug-in already holds would change meaning.
LV2_URID Lv2TestHost::map (const char* uri)
{
    const auto found = urids.find (uri);

    if (found != urids.end())
        return found->second;

    uris.emplace_back (uri);
    return urids[uri] = (LV2_URID) (uris.size() - 1);
}

LV2_URID Lv2TestHost::mapCallback (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Lv2TestHost*> (handle)->map (uri);
}

// Number 0 is reserved in LV2 for "no URI", so it yields null just like a number that was never
// handed out.
const char* Lv2TestHost::unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& uris = static_cast<Lv2TestHost*> (handle)->uris;
    return urid > 0 && urid < uris.size() ? uris[urid].c_str() : nullptr;
}

// An unknown number gives an empty string instead of reading past the end.
std::string Lv2TestHost::uriOf (LV2_URID urid) const
{
    return urid < uris.size() ? uris[urid] : std::string();
}

void Lv2TestHost::connectPorts()
{
    const LilvNodeHolder inputClass (lilv_new_uri (world, LV2_CORE__InputPort));
    const LilvNodeHolder audioClass (lilv_new_uri (world, LV2_CORE__AudioPort));
    const LilvNodeHolder controlClass (lilv_new_uri (world, LV2_CORE__ControlPort));
    const LilvNodeHolder atomClass (lilv_new_uri (world, LV2_ATOM__AtomPort));

    const auto count = lilv_plugin_get_num_ports (plugin);
    // lilv fills in NaN for a port without a default, which is why the control ports below test
    // for it and start at 0.
    std::vector<float> defaults (count);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    // Sized once, before addresses into the elements are given to the plug-in. Resizing later
    // could move them and leave the plug-in with dangling pointers.
    ports.resize (count);

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = lilv_port_is_a (plugin, port, inputClass.node);
        auto& p = ports[i];
        p.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

        if (lilv_port_is_a (plugin, port, audioClass.node))
        {
            // Audio inputs are classed as other but still get a zeroed buffer, so the plug-in
            // reads silence from them.
            p.kind = input ? Port::Kind::other : Port::Kind::audioOut;
            p.audio.assign ((std::size_t) maxBlock, 0.0f);
            lilv_instance_connect_port (instance, i, p.audio.data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass.node))
        {
            p.kind = input ? Port::Kind::controlIn : Port::Kind::controlOut;
            p.control = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &p.control);
        }
        else if (lilv_port_is_a (plugin, port, atomClass.node))
        {
            p.kind = input ? Port::Kind::atomIn : Port::Kind::atomOut;
            // Counted in 8-byte units, 65536 / 8 = 8192, because atoms need 64-bit alignment.
            p.atom.assign (atomBufferBytes / sizeof (uint64_t), 0);
            lilv_instance_connect_port (instance, i, p.atom.data());
        }
    }

    writeMidiInput (false);
}

// Prepares the atom ports for one run, with either an empty input sequence or a single note. It
// has to be called before each run, since the plug-in overwrites the output header with what it
// wrote.
void Lv2TestHost::writeMidiInput (bool withNote)
{
    for (auto& p : ports)
    {
        if (p.kind == Port::Kind::atomOut)
        {
            // An output sequence starts as a chunk the size of the buffer.
            auto* atom = reinterpret_cast<LV2_Atom*> (p.atom.data());
            atom->type = map (LV2_ATOM__Chunk);
            // The size tells the plug-in how much room follows the header: 65536 - 8 = 65528
            // bytes.
            atom->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        }

        if (p.kind != Port::Kind::atomIn)
            continue;

        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (p.atom.data());
        sequence->atom.type = map (LV2_ATOM__Sequence);
        // An atom's size leaves out its own header, so an empty sequence counts just the 8-byte
        // body.
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;

        if (withNote)
        {
            auto* event = reinterpret_cast<LV2_Atom_Event*> (sequence + 1);
            event->time.frames = 10;
            event->body.type = map (LV2_MIDI__MidiEvent);
            event->body.size = 3;
            const std::uint8_t noteOn[] = { 0x90, 60, 100 };
            std::memcpy (event + 1, noteOn, sizeof (noteOn));
            // The 3 MIDI bytes are padded to 8 to keep events aligned. With the 16-byte event
            // header that adds 24, making the sequence 8 + 24 = 32 bytes, while the event's own
            // size stays 3.
            sequence->atom.size += (uint32_t) (sizeof (LV2_Atom_Event) + 8);
        }
    }
}

// Runs the given number of blocks with a note in the first one, and returns false at the first NaN
// or infinite sample.
bool Lv2TestHost::runBlocks (int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        writeMidiInput (block == 0);
        lilv_instance_run (instance, (uint32_t) maxBlock);

        for (const auto& p : ports)
            for (const auto sample : p.audio)
                if (! std::isfinite (sample))
                    return false;
    }

    return true;
}

std::string Lv2TestHost::pluginUri() const
{
    return plugin != nullptr ? lilv_node_as_uri (lilv_plugin_get_uri (plugin)) : "";
}

// The values the plug-in sends during this block are dropped; call currentValues to see the
// effect.
void Lv2TestHost::setParameter (const std::string& property, float value)
{
    runWithObject (map (LV2_PATCH__Set), property, value);
}

// The empty property leaves the request without one, which asks for all the parameters instead of
// a particular one.
std::map<std::string, float> Lv2TestHost::currentValues()
{
    return runWithObject (map (LV2_PATCH__Get), {}, 0.0f);
}

// Type 0 means no message is written, so the plug-in runs one block on empty input and whatever it
// sends is its own doing.
std::map<std::string, float> Lv2TestHost::valuesSentUnasked()
{
    return runWithObject (0, {}, 0.0f);
}

// Writes at most one patch message into each atom input, runs one block, and returns the values
// found in the plug-in's patch:Set messages, keyed by property URI. Each call therefore advances
// the plug-in by a block.
std::map<std::string, float> Lv2TestHost::runWithObject (LV2_URID type, const std::string& property, float value)
{
    // Empties the inputs, so a note or message from an earlier run is not played again, and resets
    // the outputs to their full capacity.
    writeMidiInput (false);

    for (auto& p : ports)
    {
        if (p.kind != Port::Kind::atomIn || type == 0)
            continue;

        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeatureData);
        // The forge starts at the beginning of the buffer and replaces the empty sequence just
        // written there.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (p.atom.data()), atomBufferBytes);
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, type);

        if (! property.empty())
        {
            lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, map (property.c_str()));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
        }

        // Frames are closed in the reverse order of opening: the object lies inside the sequence.
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    lilv_instance_run (instance, (uint32_t) maxBlock);

    std::map<std::string, float> sent;
    const auto setType = map (LV2_PATCH__Set), objectType = map (LV2_ATOM__Object), floatType = map (LV2_ATOM__Float);
    const auto propertyKey = map (LV2_PATCH__property), valueKey = map (LV2_PATCH__value);
    const auto uridType = map (LV2_ATOM__URID);

    for (auto& p : ports)
    {
        if (p.kind != Port::Kind::atomOut)
            continue;

        const auto* output = reinterpret_cast<const LV2_Atom_Sequence*> (p.atom.data());

        // An output that still has the chunk type was not written as a sequence by the plug-in, so
        // there are no events to walk.
        if (output->atom.type != map (LV2_ATOM__Sequence))
            continue;

        LV2_ATOM_SEQUENCE_FOREACH (output, event)
        {
            if (event->body.type != objectType)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (object->body.otype != setType)
                continue;

            const LV2_Atom* key = nullptr;
            const LV2_Atom* number = nullptr;
            // The 0 ends the list of key and pointer pairs. A key the object lacks leaves its
            // pointer null.
            lv2_atom_object_get (object, propertyKey, &key, valueKey, &number, 0);

            // Both types are checked before the casts, so messages with values other than floats
            // are skipped. If a property is sent twice in the block, the later value stays.
            if (key != nullptr && number != nullptr && key->type == uridType && number->type == floatType)
                sent[uriOf (reinterpret_cast<const LV2_Atom_URID*> (key)->body)] =
                    reinterpret_cast<const LV2_Atom_Float*> (number)->body;
        }
    }

    return sent;
}

std::optional<Lv2TestHost::Property> Lv2TestHost::saveState()
{
    SavedProperties saved;
    const auto status = stateInterface->save (lilv_instance_get_handle (instance), storeProperty, &saved,
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());

    // The rest of this class handles state as one property, so a plug-in that stores none or
    // several counts as a failed save.
    if (status != LV2_STATE_SUCCESS || saved.properties.size() != 1)
        return std::nullopt;

    return saved.properties.front();
}

// Takes key and type from one property and the bytes separately, so a caller can offer altered
// bytes under the saved key.
LV2_State_Status Lv2TestHost::restoreState (const Property& like, const Bytes& value)
{
    RestoredProperty property { like.key, like.type, value };
    // Adds one zero byte after the value, and retrieveProperty reports the size with it: 10 saved
    // bytes are offered as 11.
    property.valueWithTerminator.push_back (0);
    return stateInterface->restore (lilv_instance_get_handle (instance), retrieveProperty, &property,
                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

std::string Lv2TestHost::saveStateFile (const std::string& folder)
{
    // Called by lilv for port values. It returns a pointer into the port itself, which stays valid
    // after the call, or null for a symbol that is not a control input.
    const auto getValue = [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void*
    {
        auto& host = *static_cast<Lv2TestHost*> (self);

        for (const auto& p : host.ports)
        {
            if (p.kind == Port::Kind::controlIn && p.symbol == symbol)
            {
                *size = sizeof (float);
                *type = host.map (LV2_ATOM__Float);
                return &p.control;
            }
        }

        return nullptr;
    };

    auto* state = lilv_state_new_from_instance (plugin, instance, &mapFeatureData, nullptr, nullptr, nullptr,
                                                folder.c_str(), getValue, this,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());

    if (state == nullptr)
        return {};

    const auto result = lilv_state_save (world, &mapFeatureData, &unmapFeatureData, state, nullptr, folder.c_str(), "state.ttl");
    lilv_state_free (state);
    // The path is returned on success and an empty string on failure; the state has been freed in
    // both cases.
    return result == 0 ? folder + "/state.ttl" : std::string();
}

// Returns false when the file gives no state. True means that it was read and handed to the
// plug-in, not that each value in it was accepted.
bool Lv2TestHost::restoreStateFile (const std::string& path)
{
    auto* state = lilv_state_new_from_file (world, &mapFeatureData, nullptr, path.c_str());

    if (state == nullptr)
        return false;

    // Port values are set the way common hosts do: numbers only.
    const auto setValue = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        // Type and size must both fit before the bytes are read, and other values leave the port
        // as it was. The ports are connected to p.control, so the plug-in sees a new number at its
        // next run. A Double of 0.5 arrives as the float 0.5.
        auto& host = *static_cast<Lv2TestHost*> (self);
        float number = 0.0f;

        if (type == host.map (LV2_ATOM__Float) && size == sizeof (float))
            std::memcpy (&number, value, sizeof (float));
        else if (type == host.map (LV2_ATOM__Double) && size == sizeof (double))
            number = (float) *static_cast<const double*> (value);
        else if (type == host.map (LV2_ATOM__Int) && size == sizeof (int32_t))
            number = (float) *static_cast<const int32_t*> (value);
        else
            return;

        for (auto& p : host.ports)
            if (p.kind == Port::Kind::controlIn && p.symbol == symbol)
                p.control = number;
    };

    lilv_state_restore (state, instance, setValue, this, 0, features.data());
    lilv_state_free (state);
    return true;
}

} // namespace vexa::hostcheck
