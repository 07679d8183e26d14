#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// What the rendered-files folder needs of the library's own actions, which
// implement this: adding a folder as a library source under a given name,
// scanned and watched like any library, and removing a source with its
// files. Message thread.
class LibraryFolderActions
{
public:
    virtual ~LibraryFolderActions() = default;
    // False when nothing was added: the folder is missing, already part of
    // the library or holds one of its folders, or the instance went.
    virtual bool addWatchedSource (const juce::File& folder, const juce::String& name) = 0;
    // False when the instance went while it ran: the caller must then touch nothing.
    virtual bool removeSource (int sourceId) = 0;
};

} // namespace vexa
