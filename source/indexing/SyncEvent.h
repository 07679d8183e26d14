#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// One queued change of the folder sync service.
struct SyncEvent
{
    enum Kind : int
    {
        created = 0,
        deleted = 1,
        changed = 2,
        renamed = 4, // within one folder: path new, otherPath old
        moved = 5    // to another folder: path new, otherPath old
    };

    juce::String path;
    juce::String otherPath;
    int kind = created;

    static juce::String getLogName (int kind)
    {
        switch (kind)
        {
            case created: return "create";
            case deleted: return "delete";
            case changed: return "update";
            case renamed: return "rename";
            case moved:   return "move";
            default:      return juce::String (kind);
        }
    }
};

} // namespace vexa
