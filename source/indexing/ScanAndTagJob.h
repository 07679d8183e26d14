#pragma once

#include "indexing/LibraryJobServices.h"
#include "indexing/Tagger.h"
#include "platform/ThreadWithModal.h"

namespace vexa
{

// Adds one folder of the disk as a new library source: waits for the
// library-operation flag, checks the folder is not part of the library yet,
// walks it for folders and audio files, creates the source and has its tagger
// store and tag every file. Built and run on the message thread by its
// launcher, which reads the tagger's result afterwards.
class ScanAndTagJob : public ThreadWithModal
{
public:
    ScanAndTagJob (LibraryJobServices& services, Overlay* modals, const juce::String& bodyText);
    ~ScanAndTagJob() override;

    void setFolder (const juce::File& folderToAdd) { folder = folderToAdd; }
    // The source's name when it must not come from the folder's.
    void setSourceName (const juce::String& name) { sourceName = name; }
    const TaggingResult& getResult() const noexcept { return tagger.getResult(); }

    void run() override;

    static constexpr const char* title = "Add Library";
    static constexpr const char* stopText = "Stop";
    static constexpr int stopTimeoutMs = 10000;

    // The source's name: the folder's, or its parent's when a source has that name.
    static juce::String chooseName (const juce::File& folder, const LibraryState& library);

private:
    bool walk();

    LibraryJobServices& services;
    Tagger tagger;
    juce::File folder;
    juce::String sourceName;
    juce::Array<juce::File> foldersFound, filesFound;
};

} // namespace vexa
