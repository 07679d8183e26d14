#pragma once

#include "indexing/LibraryJobServices.h"
#include "indexing/TagMatcher.h"
#include "indexing/TaggingResult.h"
#include "platform/ThreadWithModal.h"

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

namespace vexa
{

// What a library job or the folder-sync service tags files through; each owns
// one for its duration. It matches a file's path words to tags and stores the
// file with them. The word-matching mode is read once, when it is made, so
// creating or deleting the marker takes effect with the next job.
// One thread at a time.
class Tagger
{
public:
    explicit Tagger (LibraryJobServices& services);
    ~Tagger();

    // Stores the files of one source and their folder rows in one savepoint,
    // counting and reporting into the result. The job (or the other thread)
    // stops the run when asked to exit; what was stored stays. The caller
    // holds the library-operation flag.
    void tagFiles (ThreadWithModal* job, const std::shared_ptr<FileSource>& source, const juce::Array<juce::File>& folders,
                   const juce::Array<juce::File>& files, double progressStart, double progressSpan,
                   juce::Thread* abortThread = nullptr);

    // One file of a known source, its tag counts included. False when the
    // database refused it (stored already, outside the source): nothing counted.
    bool tagFile (const FileSource& source, const juce::File& file);

    // One new file of a watched folder, with the folder rows it needs. Throws
    // std::runtime_error when no source covers it. True only when it stored a
    // new row: then the folder's child count and the source's stored file
    // count are one higher, and the caller raises the counts in memory.
    bool addNewFile (const juce::File& file);

    // The rows of a folder inside a source and of the folders between it and
    // the root, added where missing; the folder's id (the root's for a folder
    // outside the source).
    static int ensureFolderRows (LocalDataService& data, const FileSource& source, const juce::File& folder);

    // Matches one source's stored files again; files whose base name has two
    // characters or fewer keep their tags.
    void retagLibrary (ThreadWithModal* job, const FileSource& source, const std::vector<std::pair<int, juce::File>>& files);

    std::vector<TagNode::Ptr> getTagsForFile (const FileSource& source, const juce::File& file);

    TaggingResult& getResult() noexcept { return result; }
    const TaggingResult& getResult() const noexcept { return result; }
    void setProgressWindow (double start, double span) noexcept { progressStart = start; progressSpan = span; }

    bool isUsingRegex() const noexcept { return useRegex; }
    // Whether the marker asks for word matching now.
    static bool wordMatchingSelected();

    static constexpr const char* useRegexMarker = "config/useRegex";
    static constexpr const char* savepointName = "tagFiles";
    static constexpr const char* noSourceError = "File doesn't belong to an existing source";
    // Files matched before they are stored together.
    static constexpr int storeBatchSize = 128;

private:
    static bool isUsable (const TagNode::Ptr& tag) { return tag != nullptr && ! tag->isStoreTag(); }
    void matchAndStoreFiles (ThreadWithModal* job, FileSource& source, const juce::Array<juce::File>& files,
                             juce::Thread* abortThread);

    TaggingResult result;
    double progressStart = 0.0;
    double progressSpan = 1.0;

    LibraryJobServices& services;
    TagMatcher matcher;
    const bool useRegex;

    JUCE_DECLARE_NON_COPYABLE (Tagger)
};

} // namespace vexa
