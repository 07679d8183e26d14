#pragma once

#include "indexing/LibraryJobServices.h"
#include "indexing/Tagger.h"
#include "platform/ThreadWithModal.h"

#include <map>
#include <vector>

namespace vexa
{

// What the refresh and replace jobs share: finishing sources an interrupted
// scan left incomplete, finding the folders of sources that changed on disk,
// and bringing the database in line with them. Run inside the start-up
// refresh thread, a job touches no overlay and stops when that thread is
// asked to exit.
class RefreshReplaceCommon : public ThreadWithModal
{
public:
    struct SourceChanges
    {
        bool changed = false;
        juce::Array<juce::File> modifiedFolders, deletedFolders, newFolders;
        std::map<juce::File, int> storedChildCounts;
    };

    using ChangeMap = std::map<int, SourceChanges>;

    RefreshReplaceCommon (LibraryJobServices& services, Overlay* modals, const juce::String& title, juce::Thread* startupThread);
    ~RefreshReplaceCommon() override;

    void setProgress (double value) override;

    bool checkIncompleteSources();
    ChangeMap findChangedSources (const std::vector<LibraryState::SourcePtr>& sources);
    bool processSourceChanges (const ChangeMap& changes, bool apply);
    juce::Array<juce::File> compareSourceFiles (FileSource& source, const juce::File& folder, const juce::Array<juce::File>& filesOnDisk,
                                                int storedChildCount);

    const TaggingResult& getResult() const noexcept { return tagger.getResult(); }

    bool skipKeepMissing = false;
    bool applyChanges = true;

    static constexpr int stopTimeoutMs = 20000;

protected:
    bool shouldStop() const;
    int countAnalysed (const juce::File& folder, const juce::String* name);
    void setTitle (const juce::String& text);

    LibraryJobServices& services;
    Tagger tagger;
    juce::Thread* const startupThread;
};

} // namespace vexa
