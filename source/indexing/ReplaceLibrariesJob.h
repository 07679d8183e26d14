#pragma once

#include "indexing/RefreshReplaceCommon.h"

namespace vexa
{

// Turns a folder that contains library sources into one new source: their
// folders, files, tags and analysis move to it in one transaction, their
// source rows go, then the new source is refreshed so the folders between the
// old roots are scanned. The launcher removes the replaced sources from
// LibraryState and the folder watch afterwards.
class ReplaceLibrariesJob : public RefreshReplaceCommon
{
public:
    ReplaceLibrariesJob (LibraryJobServices& services, Overlay* modals);
    ~ReplaceLibrariesJob() override;

    void run() override;

    juce::File newRoot;
    std::vector<LibraryState::SourcePtr> replacedSources;

    static constexpr const char* title = "Replacing libraries";
    static constexpr const char* savepointName = "replaceLibraries";

private:
    LibraryState::SourcePtr mergeSources (const juce::String& name);
};

} // namespace vexa
