#pragma once

#include "DamagedStateCases.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa::hostcheck
{

// Frees a node lilv made for us.
struct LilvNodeHolder
{
    explicit LilvNodeHolder (LilvNode* n) : node (n) {}
    ~LilvNodeHolder() { lilv_node_free (node); }
    LilvNodeHolder (const LilvNodeHolder&) = delete;
    LilvNodeHolder& operator= (const LilvNodeHolder&) = delete;
    LilvNode* node;
};

// A small LV2 host on lilv: loads one plug-in from a bundle, runs it, and
// saves and restores its state through the LV2 state interface and through
// lilv's state files, as LV2 hosts do. One thread: the caller's.
class Lv2TestHost
{
public:
    explicit Lv2TestHost (const std::string& bundleFolder);
    ~Lv2TestHost();

    // Empty when the plug-in is loaded and running, else why not.
    const std::string& error() const { return failure; }

    // Runs `blocks` blocks with a note played in the first; true while every
    // output sample is finite.
    bool runBlocks (int blocks);

    // The plug-in's one state property, through the state interface.
    struct Property
    {
        LV2_URID key = 0;
        LV2_URID type = 0;
        Bytes value;
    };
    std::optional<Property> saveState();

    // Restores a state whose property holds `value` (the host adds the
    // terminating zero a string atom carries).
    LV2_State_Status restoreState (const Property& like, const Bytes& value);

    // lilv's own snapshot of the instance, saved as a state file in `folder`;
    // returns the file's path, or empty.
    std::string saveStateFile (const std::string& folder);

    // Loads a state file with lilv and restores it; false when lilv refuses
    // the file (which is a host's right with a damaged file).
    bool restoreStateFile (const std::string& path);

    std::string uriOf (LV2_URID urid) const;
    std::string pluginUri() const;

    // Sets a parameter as a host's control does (patch:Set of `property`, a
    // full URI) and runs one block.
    void setParameter (const std::string& property, float value);

    // Asks for the current values as a host does (patch:Get) and runs one
    // block: the values the plug-in sent in it, by property URI.
    std::map<std::string, float> currentValues();

    // Runs one block with nothing in its input: the values the plug-in sent
    // in it of its own accord, by property URI.
    std::map<std::string, float> valuesSentUnasked();

private:
    LV2_URID map (const char* uri);
    static LV2_URID mapCallback (LV2_URID_Map_Handle, const char* uri);
    static const char* unmapCallback (LV2_URID_Unmap_Handle, LV2_URID);
    void connectPorts();
    void writeMidiInput (bool withNote);
    // One block whose input holds one object (patch:Set or patch:Get, none
    // for type 0); the values the plug-in sent in the block.
    std::map<std::string, float> runWithObject (LV2_URID type, const std::string& property, float value);

    std::string failure;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    const LV2_State_Interface* stateInterface = nullptr;

    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris { "" };
    LV2_URID_Map mapFeatureData { this, mapCallback };
    LV2_URID_Unmap unmapFeatureData { this, unmapCallback };
    int32_t maxBlock = 512, minBlock = 1, sequenceSize = 16384;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    struct Port
    {
        enum class Kind { audioOut, controlIn, controlOut, atomIn, atomOut, other } kind = Kind::other;
        std::string symbol;
        float control = 0.0f;
        std::vector<float> audio;
        std::vector<uint64_t> atom; // 8-byte aligned
    };
    std::vector<Port> ports;
};

} // namespace vexa::hostcheck
