#pragma once

#include "controller/LibraryActions.h"
#include "controller/LibraryFolderActions.h"
#include "indexing/LibraryJobServices.h"

namespace vexa
{

// Library folders that other actions keep (the folder of rendered files),
// added and removed the way the user's own libraries are: a scan job that
// waits for the library-operation flag and refuses a folder the library
// already covers or that holds one of its folders (storing it again would
// take rows from the library that has them), then the folder sync watches
// the new root. Owned by the instance's controller. Message thread.
class LibraryFolderJobs : public LibraryFolderActions
{
public:
    LibraryFolderJobs (LibraryActions::Controller& controller, LibraryActions& actions, LibraryJobServices& services);

    bool addWatchedSource (const juce::File& folder, const juce::String& name) override;
    bool removeSource (int sourceId) override { return actions.removeSource (sourceId); }

private:
    LibraryActions::Controller& controller;
    LibraryActions& actions;
    LibraryJobServices& services;

    JUCE_DECLARE_NON_COPYABLE (LibraryFolderJobs)
};

} // namespace vexa
