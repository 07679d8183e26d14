#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// What the rendered-files folder needs of the library's own actions, which
// implement this: removing a library source with its files, and watching a
// library folder for files that appear. Message thread.
class LibraryFolderActions
{
public:
    virtual ~LibraryFolderActions() = default;
    virtual void removeSource (int sourceId) = 0;
    virtual void startWatching (const juce::File& folder) = 0;
};

} // namespace vexa
